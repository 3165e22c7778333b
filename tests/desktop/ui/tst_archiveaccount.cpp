// The archive account check: against a real smbd on a loopback port for a
// share, through PAM for a local account; and the dialog that edits the account.
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rfsecuredatauser.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmpdcauth.h"
#include "desktop/ui/pages/framelogging.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>
#include <pwd.h>
#include <unistd.h>

namespace {
const QString kPassword = QStringLiteral("Archive-Pass-7");

// smbd with a throwaway configuration: one share, one account (the user
// running the test, whom smbd maps the account to), loopback only.
class TSambaServer {
 public:
  TSambaServer() {
    const QString smbd = QStandardPaths::findExecutable(QStringLiteral("smbd"), {"/usr/sbin", "/usr/bin"});
    const QString smbpasswd = QStandardPaths::findExecutable(QStringLiteral("smbpasswd"), {"/usr/bin", "/usr/sbin"});
    if (smbd.isEmpty() || smbpasswd.isEmpty()) {
      fWhy = QStringLiteral("smbd or smbpasswd is not installed (Debian package samba)");
      return;
    }
    const passwd* me = getpwuid(geteuid());
    fUser = me ? QString::fromLocal8Bit(me->pw_name) : QString();
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    fPort = probe.serverPort();
    probe.close();
    const QString d = fDir.path();
    for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc", "share", "log"})
      QDir(d).mkpath(QLatin1String(sub));
    QFile conf(d + QStringLiteral("/smb.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("[global]\n"
                              "  workgroup = TESTGROUP\n  server role = standalone server\n"
                              "  smb ports = %2\n  interfaces = 127.0.0.1\n  bind interfaces only = yes\n"
                              "  private dir = %1/private\n  lock directory = %1/lock\n  state directory = %1/state\n"
                              "  cache directory = %1/cache\n  pid directory = %1/pid\n  ncalrpc dir = %1/ncalrpc\n"
                              "  log file = %1/log/log.%m\n  passdb backend = tdbsam:%1/private/passdb.tdb\n"
                              "  disable netbios = yes\n  map to guest = never\n  load printers = no\n"
                              "  printcap name = /dev/null\n  disable spoolss = yes\n"
                              "[archive]\n  path = %1/share\n  read only = no\n")
                   .arg(d)
                   .arg(fPort)
                   .toUtf8());
    conf.close();
    QProcess add;
    add.start(smbpasswd, {QStringLiteral("-c"), conf.fileName(), QStringLiteral("-a"), QStringLiteral("-s"), fUser});
    add.write((kPassword + QStringLiteral("\n") + kPassword + QStringLiteral("\n")).toUtf8());
    add.closeWriteChannel();
    if (!add.waitForFinished(30000) || add.exitCode() != 0) {
      fWhy = QStringLiteral("smbpasswd could not add the account: ") + QString::fromLocal8Bit(add.readAll());
      return;
    }
    fSmbd.setProcessChannelMode(QProcess::MergedChannels);
    // Its own session: smbd signals its whole process group when it stops.
    fSmbd.setChildProcessModifier([] { ::setsid(); });
    fSmbd.start(smbd, {QStringLiteral("--foreground"), QStringLiteral("--no-process-group"),
                       QStringLiteral("--configfile=") + conf.fileName(), QStringLiteral("--debug-stdout")});
    if (!fSmbd.waitForStarted(10000)) {
      fWhy = QStringLiteral("smbd did not start: ") + fSmbd.errorString();
      return;
    }
    for (int i = 0; i < 200; ++i) {  // up to 20 s on a busy machine
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, fPort);
      if (s.waitForConnected(100)) return;
      if (fSmbd.state() != QProcess::Running) break;
      QTest::qWait(100);
    }
    fWhy = QStringLiteral("smbd did not listen on port %1: %2").arg(fPort).arg(QString::fromLocal8Bit(fSmbd.readAll()));
  }
  ~TSambaServer() {
    if (fSmbd.state() == QProcess::NotRunning) return;
    fSmbd.terminate();
    if (!fSmbd.waitForFinished(10000)) fSmbd.kill();
    fSmbd.waitForFinished(5000);
  }
  bool Running() const { return fWhy.isEmpty(); }
  QString Why() const { return fWhy; }
  QString User() const { return fUser; }
  QString Share() const { return QStringLiteral("smb://127.0.0.1:%1/archive/sondel").arg(fPort); }

 private:
  QTemporaryDir fDir;
  QProcess fSmbd;
  quint16 fPort = 0;
  QString fUser, fWhy;
};
}  // namespace

class TestArchiveAccount : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { fSamba = std::make_unique<TSambaServer>(); }
  void cleanupTestCase() { fSamba.reset(); }
  void init() { fEnv = std::make_unique<TUiTestEnvironment>(); }
  void cleanup() { fEnv.reset(); }

  void shareUrls_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("url");
    QTest::newRow("share name") << QStringLiteral("\\\\nas\\archive\\sondel") << QStringLiteral("smb://nas/archive/");
    QTest::newRow("smb address") << QStringLiteral("smb://nas:445/archive/a/b")
                                 << QStringLiteral("smb://nas:445/archive/");
    QTest::newRow("forward slashes") << QStringLiteral("//nas/archive") << QStringLiteral("smb://nas/archive/");
    QTest::newRow("local folder") << QStringLiteral("/srv/archive") << QString();
    QTest::newRow("server without share") << QStringLiteral("\\\\nas") << QString();
  }
  void shareUrls() {
    QFETCH(QString, folder);
    QTEST(TRfSecureDataUser::ShareUrl(folder), "url");
  }

  void shareLogonNeedsTheRightPassword() {
    if (!fSamba->Running()) QSKIP(qPrintable(QStringLiteral("no SMB server to test against: ") + fSamba->Why()));
    TRfSecureDataUser user;
    user.SetArchivePath(fSamba->Share());
    QVERIFY(!user.Logoff());  // nothing held yet
    QVERIFY(user.Logon(fSamba->User(), QString(), kPassword));
    QVERIFY(user.LogonToken() != 0);
    QVERIFY(user.Logoff());
    QCOMPARE(user.LogonToken(), quintptr(0));
    QVERIFY(!user.Logon(fSamba->User(), QString(), QStringLiteral("wrong")));
    QVERIFY(user.LastLogonError() != 0);
    QVERIFY(!user.Logon(QStringLiteral("nobody-here"), QStringLiteral("TESTGROUP"), kPassword));
  }

  void dialogTestsAndOnlyOkStores() {
    if (!fSamba->Running()) QSKIP(qPrintable(QStringLiteral("no SMB server to test against: ") + fSamba->Why()));
    gSondelSettings->SetArchiveUserId(QStringLiteral("old"));
    gSondelSettings->SetArchivePath(fSamba->Share());
    TfrmConfiguration window(nullptr);
    window.RefreshAll();
    window.actConfigLog->trigger();
    auto* page = qobject_cast<TframeLogging*>(window.CurrentPage());
    QVERIFY(page);
    TMessageDlgRecorder boxes;
    QStringList seen;
    // The dialog is modal: drive it from inside its own loop.
    auto drive = [&](const QString& password, bool ok) {
      QTimer::singleShot(0, [&, password, ok] {
        auto* dialog = qobject_cast<TfrmPDCAuth*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen << dialog->windowTitle() << dialog->fldUserId->text();
        dialog->fldUserId->setText(fSamba->User());
        dialog->fldUserPass->setText(password);
        QSignalSpy ended(dialog, &TfrmPDCAuth::TestEnded);
        dialog->btnAuthTest->click();  // the logon runs on a worker thread
        ended.wait(30000);
        (ok ? dialog->btnOK : dialog->btnCancel)->click();
      });
      page->btnAuthenticationClick();
    };
    drive(QStringLiteral("wrong"), false);
    QCOMPARE(seen, QStringList({QStringLiteral("Data Archive Authentication"), QStringLiteral("old")}));
    QCOMPARE(boxes.Texts().size(), 1);
    QVERIFY(boxes.Texts()[0].startsWith(QStringLiteral("Login unsuccessful\r\nThe server refused the logon: ")));
    QCOMPARE(gSondelSettings->ArchiveUserId(), QStringLiteral("old"));  // Cancel stores nothing
    drive(kPassword, true);
    QCOMPARE(boxes.Texts().value(1), QStringLiteral("Login successful"));
    QCOMPARE(gSondelSettings->ArchiveUserId(), fSamba->User());
    QCOMPARE(gSondelSettings->ArchiveUserPass(), kPassword);
    QVERIFY(gSondelSettings->GetStringValue(QStringLiteral("ArchiveUserPass"), QString()) != kPassword);
  }

  void localAccountThroughPam() {
    // A local folder checks this machine's accounts: one that does not exist never logs on.
    TRfSecureDataUser user;
    user.SetArchivePath(QStringLiteral("/srv/archive"));
    QVERIFY(!user.Logon(QStringLiteral("sondel-no-such-user"), QString(), QStringLiteral("x")));
    QVERIFY(user.LastLogonError() != 0);
    QVERIFY(!user.Logoff());
  }

 private:
  std::unique_ptr<TSambaServer> fSamba;
  std::unique_ptr<TUiTestEnvironment> fEnv;
};

QTEST_MAIN(TestArchiveAccount)
#include "tst_archiveaccount.moc"
