// The debug view on data files the logging engine stand-in wrote: its walk,
// filter and searches, and statistics that agree with drc on the same file.
#include "tests/desktop/ui/enginefixture.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/frmdebugview.h"
#include "nvlib/widgets/nvprogress.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {
// A day of history, one scan a minute, with a transmitter that drops out.
const QString kConfig = QStringLiteral(
    "scan_seconds 3600\n"
    "history_days 1\n"
    "receiver USB8-0417 1\n"
    "tx 1 1101 red Cold room\n"
    "tx 3 1103 th Office\n"
    "tx 5 1105 red flaky Walk-in cooler\n");

struct TCounts {
  int samples = 0, valid = 0, invalid = 0, recoveries = 0, longest = 0;
  int run = 0;
  bool previousValid = true;
  QString Line() const {
    return QString::asprintf("%04d:%04d:%04d:%04d:%04d", samples, valid, invalid, recoveries, longest);
  }
};
}  // namespace

class TestDebugView : public TWindowOnEngineTest {
  Q_OBJECT
 private slots:
  void init() {
    const QString error = StartEngine(kConfig);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    fWindow = new TfrmConfiguration(nullptr);
    fWindow->actDebugView->trigger();
    fPage = qobject_cast<TfrmDebugView*>(fWindow->CurrentPage());
    QVERIFY(fPage);
  }
  void cleanup() { TearDown(); }

  void opensAFileOfAMonthFolder() {
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Data Collector Debug View"));
    QCOMPARE(fPage->memSampleView->toPlainText(), QStringLiteral("No data collector present"));
    QVERIFY(fPage->cbMonthPick->count() >= 1);
    fPage->cbMonthPick->setCurrentIndex(0);
    fPage->cbMonthPickSelect();
    QVERIFY(fPage->lbDataFiles->count() >= 1);
    fPage->lbDataFiles->setCurrentRow(0);
    QSignalSpy read(fPage, &TfrmDebugView::FileRead);
    fPage->lbDataFilesDblClick();
    QVERIFY(read.wait(60000));  // read on a worker thread
    QVERIFY(fPage->Collector());
    QVERIFY(fPage->lblFileInUse->text().startsWith(QStringLiteral("Using data file: ") + fPage->MonthFolder()));
    QCOMPARE(fPage->lbTransmitters->item(0)->text(), QStringLiteral("All"));
    QCOMPARE(fPage->lbTransmitters->count(), 4);
    QCOMPARE(fPage->lbAttribs->item(1)->text(), QStringLiteral("USB8-0417:$10"));
    // 8 channels, 3 transmitters: three blocks and five "Missed sample." lines.
    const QString text = fPage->memSampleView->toPlainText();
    QCOMPARE(text.count(QStringLiteral("Missed sample.")), 5);
    QCOMPARE(text.count(QStringLiteral("SN: ")), 3);
    QVERIFY(!fPage->NVProgressBar1->isVisible());
  }

  void walksBothWays() {
    Open(LongestFile());
    QVERIFY(fPage->IsAtFirst());
    QVERIFY(!fPage->btnSamplePrevious->isEnabled());
    const QString first = fPage->lblSampleDateTime->text();
    fPage->btnSampleNext->click();
    fPage->btnSampleNext->click();
    QCOMPARE(fPage->Position(), 2);
    const QString third = fPage->lblSampleDateTime->text();
    fPage->btnSamplePrevious->click();
    QCOMPARE(fPage->Position(), 1);
    fPage->btnSampleFirst->click();
    QCOMPARE(fPage->lblSampleDateTime->text(), first);
    QVERIFY(third != first);
    // ">>" shows the last slot itself; "<" goes back from it.
    fPage->btnSampleLast->click();
    QVERIFY(fPage->IsAtLast());
    QVERIFY(!fPage->btnSampleNext->isEnabled());
    const int last = fPage->Position();
    QVERIFY(last > 100);
    fPage->btnSamplePrevious->click();
    QCOMPARE(fPage->Position(), last - 1);
    // The periodic refresh redraws without moving the walk.
    fPage->Refresh(false);
    QCOMPARE(fPage->Position(), last - 1);
  }

  void filterAndSearches() {
    Open(LongestFile());
    QVERIFY(!fPage->btnSampleNextInvalid->isEnabled());  // no transmitter chosen
    QListWidgetItem* flaky = fPage->lbTransmitters->findItems(QStringLiteral("1105"), Qt::MatchExactly).value(0);
    QVERIFY(flaky);
    flaky->setSelected(true);
    fPage->lbTransmittersClick();
    QCOMPARE(fPage->SerialFilter(), QStringLiteral("[1105]"));
    QCOMPARE(fPage->memSampleView->toPlainText().count(QStringLiteral("SN: ")), 1);
    QVERIFY(!fPage->memSampleView->toPlainText().contains(QStringLiteral("Missed sample.")));
    // The next sample of 1105 that is invalid for want of a signal, after a
    // valid one: the day may begin inside one of its silent spells.
    fPage->cbxValueSignal->setChecked(true);
    fPage->btnSampleNextValid->click();
    QVERIFY(fPage->memSampleView->toPlainText().startsWith(QStringLiteral("Valid Sample")));
    fPage->btnSampleNextInvalid->click();
    QVERIFY(!fPage->IsAtLast());
    const int invalidAt = fPage->Position();
    QVERIFY(fPage->memSampleView->toPlainText().startsWith(QStringLiteral("Invalid Sample")));
    QVERIFY(TfrmDebugView::LightOn(fPage->liteValueLED));
    // Back to the nearest earlier valid one, then forward to the next valid one.
    fPage->btnSamplePreviousValid->click();
    QVERIFY(fPage->Position() < invalidAt);
    QVERIFY(fPage->memSampleView->toPlainText().startsWith(QStringLiteral("Valid Sample")));
    fPage->btnSampleNextValid->click();
    QVERIFY(fPage->memSampleView->toPlainText().startsWith(QStringLiteral("Valid Sample")));
    // Double-clicking "All" clears the filter.
    fPage->lbTransmitters->setCurrentRow(0);
    fPage->lbTransmittersDblClick();
    QCOMPARE(fPage->SerialFilter(), QString());
    QCOMPARE(fPage->lbTransmitters->selectedItems().size(), 0);
  }

  void statisticsAgreeWithDrc() {
    const QString file = LongestFile();
    Open(file);
    const int position = 5;
    for (int i = 0; i < position; ++i) fPage->btnSampleNext->click();
    fPage->btnStatscan->click();
    QCOMPARE(fPage->Position(), 0);  // back at the start
    // The same walk read by drc, counted per transmitter.
    QProcess drc;
    drc.start(qEnvironmentVariable("SONDEL_BIN_DIR") + QStringLiteral("/drc"), {QStringLiteral("collect"), file});
    QVERIFY(drc.waitForFinished(120000));
    QCOMPARE(drc.exitCode(), 0);
    QHash<QString, TCounts> counts;
    int invalidSeen = 0;
    for (const QByteArray& line : drc.readAllStandardOutput().split('\n')) {
      const QJsonObject slot = QJsonDocument::fromJson(line).object();
      for (const QJsonValue& v : slot.value(QStringLiteral("samples")).toArray()) {
        const QJsonObject s = v.toObject();
        TCounts& c = counts[QString::number(s.value(QStringLiteral("sn")).toInteger())];
        ++c.samples;
        if (s.value(QStringLiteral("valid")).toObject().value(QStringLiteral("0")).toBool()) {
          ++c.valid;
          if (!c.previousValid) {
            ++c.recoveries;
            c.longest = qMax(c.longest, c.run);
          }
          c.previousValid = true;
        } else {
          ++c.invalid;
          ++invalidSeen;
          c.run = c.previousValid ? 1 : c.run + 1;
          c.previousValid = false;
        }
      }
    }
    QVERIFY(invalidSeen > 0);  // the file does hold invalid samples
    QCOMPARE(fPage->lbStats->count(), fPage->lbTransmitters->count());
    QCOMPARE(fPage->lbStats->item(0)->text(), QString());  // "All"
    for (int r = 1; r < fPage->lbTransmitters->count(); ++r) {
      const QString serial = fPage->lbTransmitters->item(r)->text();
      QVERIFY(counts.contains(serial));
      QCOMPARE(fPage->lbStats->item(r)->text(), counts.value(serial).Line());
    }
  }

  void aFileWithoutScansIsShownSafely() {
    const QString empty = fEngine->DataFolder() + QStringLiteral("/empty.drc");
    QFile(empty).open(QIODevice::WriteOnly);
    TMessageDlgRecorder boxes;
    Open(empty);
    QVERIFY(fPage->Collector());
    QCOMPARE(fPage->memSampleView->toPlainText(), QStringLiteral("No scans in this file."));
    for (QPushButton* b : {fPage->btnSampleNext, fPage->btnSampleLast, fPage->btnSamplePrevious, fPage->btnStatscan,
                           fPage->btnSampleFirst})
      b->click();
    fPage->Search(true, true);
    fPage->Search(false, false);
    QCOMPARE(fPage->memSampleView->toPlainText(), QStringLiteral("No scans in this file."));
    // A file that is not there: the error is shown, the page stays usable.
    Open(fEngine->DataFolder() + QStringLiteral("/missing.drc"));
    QVERIFY(!boxes.Texts().isEmpty());
    QVERIFY(!fPage->NVProgressBar1->isVisible());
  }

 private:
  void Open(const QString& path) {
    QSignalSpy read(fPage, &TfrmDebugView::FileRead);
    fPage->OpenFile(path);  // read on a worker thread
    QVERIFY(read.wait(60000));
  }
  // The data file with the most scans (a whole day).
  QString LongestFile() const {
    QString best;
    qint64 size = -1;
    for (QDirIterator it(fEngine->DataFolder(), {QStringLiteral("*.drc")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
      const QString f = it.next();
      if (QFileInfo(f).size() > size) {
        size = QFileInfo(f).size();
        best = f;
      }
    }
    return best;
  }

  TfrmDebugView* fPage = nullptr;
};

QTEST_MAIN(TestDebugView)
#include "tst_debugview.moc"
