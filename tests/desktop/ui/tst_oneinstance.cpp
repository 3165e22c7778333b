// Single instance: a second start is refused and raises the first; a guard
// left behind by a crashed instance never blocks a start.
#include "desktop/ui/oneinstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {
// Each call makes a new name from a random UUID in 128-bit hex form, so guards left by one test or
// by an earlier run never share a name with another test's guard.
QString UniqueName() { return QStringLiteral("sondel-test-") + QUuid::createUuid().toString(QUuid::Id128); }
}  // namespace

class TestOneInstance : public QObject {
  Q_OBJECT
  QTemporaryDir fRuntime;

 private slots:
  // Runs once before every test here; it points XDG_RUNTIME_DIR at a private temporary folder, so
  // every guard these tests make is looked up there and not in the user's real runtime folder.
  void initTestCase() {
    // A runtime folder of the test's own (the holder process inherits it).
    QVERIFY(fRuntime.isValid());
    // Owner-only read, write and search permissions, as a per-user runtime folder has.
    QFile::setPermissions(fRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", fRuntime.path().toLocal8Bit());
  }

  // Checks that both the lock file and the socket are made in the runtime folder and nothing of
  // that name in the temp folder, then that files already sitting in the temp folder under a
  // guard's name do not stop Acquire.
  void guardLivesInTheUsersRuntimeFolder() {
    const QString name = UniqueName();
    TOneInstance first(name);
    QVERIFY(first.Acquire());
    QCOMPARE(TOneInstance::Folder(), fRuntime.path());
    QVERIFY(QFileInfo::exists(fRuntime.filePath(name + QStringLiteral(".lock"))));
    QVERIFY(QFileInfo::exists(fRuntime.filePath(name + QStringLiteral(".socket"))));
    QVERIFY(!QFileInfo::exists(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock"))));
    QVERIFY(!QFileInfo::exists(QDir(QDir::tempPath()).filePath(name)));
    // Names another user made in /tmp block nothing.
    QFile squatter(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
    // One squatted lock file gets content and the other stays empty, so neither a filled nor an
    // empty leftover in the temp folder blocks a start.
    QVERIFY(squatter.open(QIODevice::WriteOnly));
    squatter.write("99999999\n");
    squatter.close();
    const QString other = UniqueName();
    QFile squat2(QDir(QDir::tempPath()).filePath(other + QStringLiteral(".lock")));
    QVERIFY(squat2.open(QIODevice::WriteOnly));
    squat2.close();
    TOneInstance fresh(other);
    QVERIFY(fresh.Acquire());
    squatter.remove();
    squat2.remove();
  }

  // The second instance must fail Acquire and not become Owner, and the first must get
  // RaiseRequested in response.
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
    // wait returns true only if the signal comes during the wait; the count check also passes when
    // it was already emitted and recorded by the spy before wait began.
    QVERIFY(raised.wait(10000) || raised.count() == 1);
  }

  // Destroying the owner must release the guard, so a new instance of the same name can take it at
  // once.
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
    // The helper program is looked for next to the test executable and must print "ready" once it
    // holds the guard, so the refusal check below runs against a guard that is surely held.
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sondel_ui_oneinstance_holder"), {name});
    QVERIFY(holder.waitForStarted(10000));
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("ready"));
    {
      TOneInstance blocked(name);
      QVERIFY(!blocked.Acquire());  // alive: refused
    }
    // On Unix QProcess::kill sends SIGKILL, so the holder runs no destructor and its lock file and
    // socket stay on disk.
    holder.kill();  // no clean-up: lock file and socket stay behind
    QVERIFY(holder.waitForFinished(10000));
    // Confirms the stale lock really remains, so the Acquire below has to reclaim it rather than
    // find a clean folder.
    QVERIFY(QFileInfo::exists(QDir(TOneInstance::Folder()).filePath(name + QStringLiteral(".lock"))));

    TOneInstance next(name);
    QVERIFY(next.Acquire());
    // The spy is made before the later instance starts, so a raise request it sends at once is
    // still recorded.
    QSignalSpy raised(&next, &TOneInstance::RaiseRequested);
    TOneInstance later(name);
    QVERIFY(!later.Acquire());  // the new owner listens on the reclaimed socket
    QVERIFY(raised.wait(10000) || raised.count() == 1);
  }
};

QTEST_MAIN(TestOneInstance)
#include "tst_oneinstance.moc"
