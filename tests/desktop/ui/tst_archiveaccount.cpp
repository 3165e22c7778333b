// The archive account check: against a real smbd on a loopback port for a
// share, through PAM for a local account; and the dialog that edits the account.
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rfsecuredatauser.h"
#include "desktop/service_link/sharethread.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmpdcauth.h"
#include "desktop/ui/pages/framelogging.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <thread>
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

  // libsmbclient is called from one thread only: checks asked at once, from
  // dialogs and from several threads, take turns there in the order asked; a
  // check stopped before its turn never starts, one stopped during its turn
  // gives no answer, and every caller gets the answer to its own check.
  void checksTakeTurnsOnTheShareThread() {
    TMessageDlgRecorder boxes;
    // Takes connections and says nothing until the test lets them go.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
      while (QTcpSocket* s = silent.nextPendingConnection()) held << s;
    });
    quint16 closedPort = 0;  // nobody listens there: refused at once
    {
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress::LocalHost));
      closedPort = probe.serverPort();
    }
    const QString silentShare = QStringLiteral("smb://127.0.0.1:%1/archive/").arg(silent.serverPort());
    const QString refusedShare = QStringLiteral("smb://127.0.0.1:%1/archive/").arg(closedPort);

    QStringList ended;  // dialog names, in the order their answers came
    std::map<QString, QString> answers;
    std::vector<std::unique_ptr<TfrmPDCAuth>> dialogs;
    auto dialog = [&](const QString& name, const QString& folder, const QString& user, const QString& password) {
      auto d = std::make_unique<TfrmPDCAuth>();
      d->SetArchivePath(folder);
      d->fldUserId->setText(user);
      d->fldUserPass->setText(password);
      connect(d.get(), &TfrmPDCAuth::TestEnded, this, [&, name](bool, const QString& text) {
        ended << name;
        answers[name] = text;
      });
      dialogs.push_back(std::move(d));
      return dialogs.back().get();
    };
    TfrmPDCAuth* held1 = dialog(QStringLiteral("held"), silentShare, QStringLiteral("someone"), QStringLiteral("pw"));
    TfrmPDCAuth* refused =
        dialog(QStringLiteral("refused"), refusedShare, QStringLiteral("someone"), QStringLiteral("pw"));
    TfrmPDCAuth* skipped =
        dialog(QStringLiteral("skipped"), silentShare, QStringLiteral("someone"), QStringLiteral("pw"));
    TfrmPDCAuth* control =
        dialog(QStringLiteral("control"), silentShare, QStringLiteral("some\x01one"), QStringLiteral("pw"));
    QList<TfrmPDCAuth*> order{held1, refused, skipped, control};
    if (fSamba->Running()) {
      order << dialog(QStringLiteral("wrong"), fSamba->Share(), fSamba->User(), QStringLiteral("wrong"))
            << dialog(QStringLiteral("right"), fSamba->Share(), fSamba->User(), kPassword);
    }

    // The first check holds the share thread until its server lets go.
    QSignalSpy connected(&silent, &QTcpServer::newConnection);
    held1->btnAuthTestClick();
    QVERIFY(connected.wait(20000));
    for (TfrmPDCAuth* d : order.mid(1)) d->btnAuthTestClick();
    // And from threads of their own, at once: each waits for its turn there.
    struct TCaller {
      QString Folder, User;
      bool Ok = true;
      qint32 Error = 0;
      QString Message;
    };
    std::vector<TCaller> callers(3);
    callers[0].Folder = refusedShare;
    callers[0].User = QStringLiteral("a");
    callers[1].Folder = silentShare;
    callers[1].User = QStringLiteral("b\x02");
    callers[2].Folder = refusedShare;
    callers[2].User = QStringLiteral("c");
    std::vector<std::thread> threads;
    std::atomic<int> shareAnswers{0};  // of callers whose check reached libsmbclient
    // A failed comparison leaves early: let the checks end and the threads go first.
    const auto release = qScopeGuard([&] {
      for (QTcpSocket* s : std::as_const(held)) s->close();
      for (std::thread& t : threads)
        if (t.joinable()) t.join();
    });
    for (TCaller& c : callers)
      threads.emplace_back([&c, &shareAnswers] {
        TRfSecureDataUser user;
        user.SetArchivePath(c.Folder);
        c.Ok = user.Logon(c.User, QString(), QStringLiteral("pw"));
        c.Error = user.LastLogonError();
        c.Message = user.LastLogonMessage();
        if (c.Message.isEmpty()) ++shareAnswers;
      });
    // Jobs on the share thread itself, between the checks: where and in what order they ran.
    std::mutex logMutex;
    QStringList log;
    std::set<std::thread::id> ranOn;
    auto probe = [&](const QString& name) {
      return TShareThread::Run([&, name] {
        const std::lock_guard lock(logMutex);
        log << name;
        ranOn.insert(std::this_thread::get_id());
        return TShareThread::OnShareThread();
      });
    };
    QFuture<bool> middle = probe(QStringLiteral("middle"));
    skipped->CancelTest();  // before its turn
    held1->CancelTest();    // during its turn
    QVERIFY(held1->btnAuthTest->isEnabled());
    QCOMPARE(held1->lblTestResult->text(), QStringLiteral("Test stopped."));
    QCOMPARE(held.size(), 1);
    // Every check but the held one waits its turn, with the probe: the dialogs',
    // those of the threads that reach a share, not those refused before any logon.
    QTRY_COMPARE(TShareThread::Waiting(), int(order.size()) - 1 + 2 + 1);
    QVERIFY(!middle.isFinished());
    QCOMPARE(shareAnswers.load(), 0);
    QVERIFY(ended.isEmpty());
    held.first()->close();  // the first check ends now; its answer is dropped

    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), order.size() - 2, 60000);
    for (std::thread& t : threads) t.join();
    QFuture<bool> last = probe(QStringLiteral("last"));
    last.waitForFinished();
    QVERIFY(middle.isFinished());
    QVERIFY(middle.result() && last.result());
    QCOMPARE(log, QStringList({QStringLiteral("middle"), QStringLiteral("last")}));
    QCOMPARE(ranOn.size(), size_t(1));
    QVERIFY(*ranOn.begin() != std::this_thread::get_id());

    // In the order asked, each with its own answer; the stopped ones gave none.
    QStringList expected{QStringLiteral("refused"), QStringLiteral("control")};
    if (fSamba->Running()) expected << QStringLiteral("wrong") << QStringLiteral("right");
    QCOMPARE(ended, expected);
    QVERIFY2(answers["refused"].startsWith(QStringLiteral("Login unsuccessful\r\nCould not reach the server: ")),
             qPrintable(answers["refused"]));
    QVERIFY(answers["control"].endsWith(QStringLiteral("cannot hold a zero or another control character.")));
    if (fSamba->Running()) {
      QVERIFY(answers["wrong"].startsWith(QStringLiteral("Login unsuccessful\r\nThe server refused the logon: ")));
      QCOMPARE(answers["right"], QStringLiteral("Login successful"));
    }
    QCOMPARE(held1->lblTestResult->text(), QStringLiteral("Test stopped."));
    QCOMPARE(skipped->lblTestResult->text(), QStringLiteral("Test stopped."));
    QCOMPARE(held.size(), 1);  // the check stopped before its turn never reached its server
    QCOMPARE(boxes.Texts().size(), expected.size());
    for (const TCaller& c : callers) QVERIFY(!c.Ok);
    QCOMPARE(callers[0].Error, qint32(ECONNREFUSED));
    QCOMPARE(callers[1].Error, qint32(EINVAL));
    QVERIFY(!callers[1].Message.isEmpty());
    QCOMPARE(callers[2].Error, qint32(ECONNREFUSED));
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
