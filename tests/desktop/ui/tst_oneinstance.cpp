// Single instance: a second start is refused and raises the first; a guard
// left behind by a crashed instance never blocks a start.
#include "desktop/ui/oneinstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

namespace {
QString UniqueName() { return QStringLiteral("sondel-test-") + QUuid::createUuid().toString(QUuid::Id128); }
}  // namespace

class TestOneInstance : public QObject {
  Q_OBJECT
 private slots:
  void secondStartIsRefusedAndRaisesTheFirst() {
    const QString name = UniqueName();
    TOneInstance first(name);
    QVERIFY(first.Acquire());
    QVERIFY(first.Owner());
    QSignalSpy raised(&first, &TOneInstance::RaiseRequested);
    {
      TOneInstance second(name);
      QVERIFY(!second.Acquire());
      QVERIFY(!second.Owner());
    }
    QVERIFY(raised.wait(10000) || raised.count() == 1);
  }

  void guardIsFreeAgainAfterTheFirstEnds() {
    const QString name = UniqueName();
    {
      TOneInstance first(name);
      QVERIFY(first.Acquire());
    }
    TOneInstance again(name);
    QVERIFY(again.Acquire());
  }

  void crashedInstanceNeverBlocks() {
    const QString name = UniqueName();
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sondel_ui_oneinstance_holder"), {name});
    QVERIFY(holder.waitForStarted(10000));
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("ready"));
    {
      TOneInstance blocked(name);
      QVERIFY(!blocked.Acquire());  // alive: refused
    }
    holder.kill();  // no clean-up: lock file and socket stay behind
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock"))));

    TOneInstance next(name);
    QVERIFY(next.Acquire());
    QSignalSpy raised(&next, &TOneInstance::RaiseRequested);
    TOneInstance later(name);
    QVERIFY(!later.Acquire());  // the new owner listens on the reclaimed socket
    QVERIFY(raised.wait(10000) || raised.count() == 1);
  }
};

QTEST_MAIN(TestOneInstance)
#include "tst_oneinstance.moc"
