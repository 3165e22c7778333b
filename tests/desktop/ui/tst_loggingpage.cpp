// "Data Log Configuration" against the logging engine stand-in: start and
// stop, the folder checks with a simulated mount table, the data folder
// change that carries the active files along, and edits that outlive a refresh.
#include "tests/desktop/ui/enginefixture.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/activefiles.h"
#include "desktop/ui/pages/framelogging.h"
#include "desktop/ui/pages/localdisk.h"
#include "desktop/ui/statuspanels.h"
#include "platform/datetimeformat.h"
#include "platform/daynumber.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <unistd.h>

namespace {
// setText alone does not emit textEdited, which Qt sends only for user edits, so the signal is
// raised by hand to make the page treat the change as typed.
void Type(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->textEdited(text);
}

// Parent folders are made first, so month-folder paths can be written into a folder that does not
// exist yet.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

class TestLoggingPage : public TWindowOnEngineTest {
  Q_OBJECT
 private slots:
  // Each test starts its own engine, writes a mount table in mountinfo format into the test folder
  // and points the drive checks at it, all before the window opens.
  void init() {
    const QString error = StartEngine();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The mount table: the root on a local disk, and a network mount inside the test folder.
    QDir().mkpath(fDir.filePath(QStringLiteral("nfs")));
    QDir().mkpath(fDir.filePath(QStringLiteral("usb")));
    QFile table(fDir.filePath(QStringLiteral("mountinfo")));
    QVERIFY(table.open(QIODevice::WriteOnly));
    // Fields per line are mount ID, parent ID, device, root, mount point, options, optional
    // fields, a dash, filesystem type, source and its options; the root is ext4, the nfs folder an
    // nfs4 mount and the usb folder a vfat mount from a device that does not exist.
    table.write(QStringLiteral("27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                               "90 27 0:51 / %1 rw,relatime shared:9 - nfs4 fileserver:/export rw\n"
                               "91 27 0:52 / %2 rw,relatime - vfat /dev/does-not-exist rw\n")
                    .arg(fDir.filePath(QStringLiteral("nfs")), fDir.filePath(QStringLiteral("usb")))
                    .toUtf8());
    table.close();
    SetMountInfoPath(table.fileName());
    OpenWindow();
  }
  void cleanup() {
    SetMountInfoPath(QStringLiteral("/proc/self/mountinfo"));
    TearDown();
  }

  // DIR stands for the test folder; a path not yet there or deeper below a mount takes that
  // mount's kind, the absent vfat device still counts as fixed, and share and smb forms are remote
  // without any mount.
  void driveKinds_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("kind");
    QTest::newRow("local disk") << QStringLiteral("DIR/local") << int(dkFixed);
    QTest::newRow("not there yet, on the local disk") << QStringLiteral("DIR/local/a/b") << int(dkFixed);
    QTest::newRow("network mount") << QStringLiteral("DIR/nfs") << int(dkRemote);
    QTest::newRow("below a network mount") << QStringLiteral("DIR/nfs/data/2026") << int(dkRemote);
    QTest::newRow("device without a disk behind it") << QStringLiteral("DIR/usb") << int(dkFixed);
    QTest::newRow("share name") << QStringLiteral("\\\\server\\share\\data") << int(dkRemote);
    QTest::newRow("smb address") << QStringLiteral("smb://server/share") << int(dkRemote);
    QTest::newRow("empty") << QString() << int(dkNoRoot);
    QTest::newRow("relative") << QStringLiteral("data") << int(dkUnknown);
  }
  void driveKinds() {
    QFETCH(QString, folder);
    folder.replace(QLatin1String("DIR"), fDir.path());
    QTEST(int(DriveKindOf(folder)), "kind");
  }

  void networkDataFolderIsRefusedUntilACheckPasses() {
    TframeLogging* page = Open();
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Data Log Configuration"));
    QCOMPARE(page->fldDataPath->text(), fEngine->DataFolder());
    QVERIFY(page->lblDataPathError->text().isEmpty());
    // Logging is stopped and the page refreshed so the data folder field becomes editable, as it
    // is locked while the engine runs.
    gTcpClient->StopLogging();
    page->Refresh(false);
    // A folder under the simulated nfs mount sets the error label as soon as it is typed.
    Type(page->fldDataPath, fDir.filePath(QStringLiteral("nfs/data")));
    QCOMPARE(page->lblDataPathError->text(), QStringLiteral("Data collection must be to a local fixed disk."));
    TMessageDlgRecorder boxes;
    // Submitting with the label set shows one refusal box and leaves DocsPath at the engine's
    // folder.
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Cannot save changes.  There is an error in your settings")});
    QCOMPARE(gSondelSettings->DocsPath(), fEngine->DataFolder());
    // The archive test runs through the service; one flag serves both checks.
    Type(page->fldArchivePath, fDir.filePath(QStringLiteral("missing")));
    // The missing folder fails the service's test, and SettingsValid turns false with it.
    page->btnTestPathClick();
    QCOMPARE(page->lblArchivePathError->text(),
             QStringLiteral("Data collector service has insufficient access rights to work in this directory"));
    QVERIFY(!page->SettingsValid());
    // fDir exists, so the next test passes, clears the label and makes SettingsValid true again.
    Type(page->fldArchivePath, fDir.path());
    page->btnTestPathClick();
    QVERIFY(page->lblArchivePathError->text().isEmpty());
    QVERIFY(page->SettingsValid());
  }

  void readOnlyFolderIsNotTaken() {
    TframeLogging* page = Open();
    QString folder = fDir.filePath(QStringLiteral("readonly"));
    QDir().mkpath(folder);
    // Owner and group get read and search rights only, so a non-root process cannot create files
    // there.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    if (geteuid() == 0) folder = QStringLiteral("/proc/self");  // root writes anywhere a disk allows
    TMessageDlgRecorder boxes;
    // The refusal box gives the reason and the field keeps the engine's folder; a writable folder
    // is then taken as given.
    page->SetDataPathChecked(folder);
    QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Cannot change to selected directory because:\r\n"
                                                       "Cannot create files in this directory\r\n")});
    QCOMPARE(page->fldDataPath->text(), fEngine->DataFolder());
    page->SetDataPathChecked(fDir.path());
    QCOMPARE(page->fldDataPath->text(), fDir.path());
    // The write check leaves no file named sondeltest.tmp behind.
    QVERIFY(!QFile::exists(fDir.filePath(QStringLiteral("sondeltest.tmp"))));
  }

  void startAndStopFollowTheService() {
    TframeLogging* page = Open();
    QVERIFY(page->Running());  // the engine logs from its start
    // While running, Stop is enabled and Start and the data field are not; stopping flips all
    // three.
    QVERIFY(page->spdbtnStop->isEnabled());
    QVERIFY(!page->spdbtnStart->isEnabled());
    QVERIFY(!page->fldDataPath->isEnabled());
    page->spdbtnStop->click();
    QVERIFY(!page->Running());
    QVERIFY(page->spdbtnStart->isEnabled());
    QVERIFY(page->fldDataPath->isEnabled());
    page->spdbtnStart->click();
    QVERIFY(page->Running());
  }

  void dataFolderChangeCopiesTheActiveFiles() {
    TframeLogging* page = Open();
    page->spdbtnStop->click();
    // The engine's folder is emptied first so the three files written next are the only
    // candidates.
    const QString old = fEngine->DataFolder();
    // Today's files of two receivers, one flat and one in its month folder, and yesterday's.
    const QString month = FormatDateTime(QStringLiteral("YYYY-MM"), Now());
    const QString today = FormatDateTime(QStringLiteral("yyyy-mmm-dd"), Now());
    const QString yesterday = FormatDateTime(QStringLiteral("yyyy-mmm-dd"), Now() - 1);
    for (const QString& f : QDir(old).entryList({QStringLiteral("*")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
      QFileInfo(old + QLatin1Char('/') + f).isDir() ? (void)QDir(old + QLatin1Char('/') + f).removeRecursively()
                                                    : (void)QFile::remove(old + QLatin1Char('/') + f);
    Write(old + QStringLiteral("/%1_RXA.drc").arg(today), "flat file");
    Write(old + QStringLiteral("/%1/%2_RXB.drc").arg(month, today), "month file");
    Write(old + QStringLiteral("/%1/%2_RXB.drc").arg(month, yesterday), "old file");
    // Of the three files, only the two dated today count as active; yesterday's in the month
    // folder does not.
    QCOMPARE(ActiveDataFiles(old, Now()).size(), 2);

    QTemporaryDir target;
    const QString fresh = target.filePath(QStringLiteral("new data"));
    // A different file of the same name already there: nothing is overwritten or switched.
    Write(fresh + QStringLiteral("/%1_RXA.drc").arg(today), "other scans");
    Type(page->fldDataPath, fresh);
    TMessageDlgRecorder boxes;
    // The first box announces the copy and the second names the clashing file; the settings,
    // status panel and field then stay on the old folder.
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(boxes.Texts().value(0), QStringLiteral("Active data files will be copied to the new location."));
    QVERIFY(boxes.Texts().value(1).contains(QStringLiteral("%1_RXA.drc: a different file").arg(today)));
    QCOMPARE(gSondelSettings->DocsPath(), old);
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QStringLiteral("Directory Not Changed"));
    QCOMPARE(page->fldDataPath->text(), old);

    // With the clash removed, the second submit switches the folder and copies today's two files
    // with their contents, leaving yesterday's behind.
    QFile::remove(fresh + QStringLiteral("/%1_RXA.drc").arg(today));
    Type(page->fldDataPath, fresh);
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(gSondelSettings->DocsPath(), fresh);
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QStringLiteral("Settings Saved"));
    QFile flat(fresh + QStringLiteral("/%1_RXA.drc").arg(today)),
        inMonth(fresh + QStringLiteral("/%1/%2_RXB.drc").arg(month, today));
    QVERIFY(flat.open(QIODevice::ReadOnly) && inMonth.open(QIODevice::ReadOnly));
    QCOMPARE(flat.readAll(), QByteArray("flat file"));
    QCOMPARE(inMonth.readAll(), QByteArray("month file"));
    QVERIFY(!QFile::exists(fresh + QStringLiteral("/%1/%2_RXB.drc").arg(month, yesterday)));
    QVERIFY(QFile::exists(old + QStringLiteral("/%1_RXA.drc").arg(today)));  // copied, not moved
  }

  void editsOutliveTheRefreshAndSave() {
    gSondelSettings->SetArchiveMoveOrCopy(aaMove);
    TframeLogging* page = Open();
    QVERIFY(page->rbMove->isChecked());
    const QString archive = fDir.filePath(QStringLiteral("archive/not yet"));
    Type(page->fldArchivePath, archive);
    page->rbCopy->click();
    page->Refresh(false);  // the window's periodic refresh
    page->Refresh(false);
    QCOMPARE(page->fldArchivePath->text(), archive);
    QVERIFY(page->rbCopy->isChecked());
    TMessageDlgRecorder boxes;
    // Answering No declines creating the folder, yet the rest of the save still goes through.
    boxes.Answer(QMessageBox::No);
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Directory '%1' does not exist.  Create it now?").arg(archive)});
    QCOMPARE(gSondelSettings->ArchivePath(), archive);  // stored although not created
    QCOMPARE(gSondelSettings->ArchiveMoveOrCopy(), aaCopy);
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QString());  // only a data folder change says so
    page->Refresh(false);
    QVERIFY(page->rbCopy->isChecked());
    // Leaving with changes and answering Discard brings the stored values back.
    Type(page->fldArchivePath, fDir.filePath(QStringLiteral("elsewhere")));
    boxes.Answer(QMessageBox::Discard);
    // Showing another page leaves this one with Discard as the answer, so the field shows the
    // stored path again and Edited is false.
    fWindow->ShowFrame(QStringLiteral("TframeAlarmView"), pnAlarmStatus, QString(), true);
    QCOMPARE(page->fldArchivePath->text(), archive);
    QVERIFY(!page->Edited());
  }

 private:
  // Triggers the action and casts the current page; the result is null if some other page is
  // current.
  TframeLogging* Open() {
    fWindow->actConfigLog->trigger();
    return qobject_cast<TframeLogging*>(fWindow->CurrentPage());
  }

  // QTEST_MAIN builds one test object for the whole run, so this folder and the nfs and usb
  // folders made in init are shared by every test function.
  QTemporaryDir fDir;
};

QTEST_MAIN(TestLoggingPage)
#include "tst_loggingpage.moc"
