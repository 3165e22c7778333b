// "Server sign-in" of the alarm page: its settings round trip (the password
// enciphered), and its server test against a real mail server that requires
// STARTTLS and a sign-in, run off the window's thread.
#include "tests/support/isolatedenvironment.h"
#include "tests/support/smtptestserver.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/mail/smtpsettings.h"
#include "desktop/ui/pages/smtpsigninpanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

class TestSmtpSignInPanel : public QObject {
  Q_OBJECT
 private slots:
  // The panel is checked both ways: Load fills the widgets from the store, and Save writes the
  // edited widgets back.
  void loadsAndSavesTheSettings() {
    // Each test gets its own settings store, so the keys written here do not leak into other
    // tests.
    TIsolatedEnvironment env;
    TRfConfiguration& st = *gSondelSettings;
    st.SetIntegerValue(kSmtpPortKey, 587);
    st.SetStringValue(kSmtpUserKey, QStringLiteral("alarms"));
    // Writing the protected value can fail, so the test checks its result.
    QVERIFY(st.SetProtectedStringValue(kSmtpPassKey, QStringLiteral("Frost-42")));
    TSmtpSignInPanel panel;
    QSignalSpy edited(&panel, &TSmtpSignInPanel::Edited);
    panel.Load(st);
    // Load itself must not count as an edit.
    QCOMPARE(edited.count(), 0);
    QCOMPARE(panel.seSMTPPort->value(), 587);
    // No security key was stored, yet with port 587 the panel shows STARTTLS.
    QCOMPARE(panel.cbSMTPSecurity->currentText(), QStringLiteral("STARTTLS"));
    QCOMPARE(panel.fldSMTPPassword->text(), QStringLiteral("Frost-42"));
    QCOMPARE(panel.fldSMTPPassword->echoMode(), QLineEdit::Password);

    panel.cbSMTPSecurity->setCurrentIndex(ssTls);
    panel.seSMTPPort->setValue(465);
    panel.fldSMTPPassword->setText(QStringLiteral("Schnee-7"));
    panel.fldSMTPCAFile->setText(QStringLiteral("/etc/sondel/relay-ca.pem"));
    // Four widgets were changed, so at least four Edited signals are expected; a widget may emit
    // more than once.
    QVERIFY(edited.count() >= 4);
    QVERIFY(panel.Save(st));
    const TSmtpSettings s = ReadSmtpSettings(st);
    QCOMPARE(s.port, 465);
    QCOMPARE(s.security, ssTls);
    QCOMPARE(s.password, QStringLiteral("Schnee-7"));
    QCOMPARE(s.caFile, QStringLiteral("/etc/sondel/relay-ca.pem"));
    // The raw stored string carries the enciphered form under a prefix, never the plain password.
    QVERIFY(st.GetStringValue(kSmtpPassKey, {}).startsWith(QStringLiteral("X-PASS:")));

    TMessageDlgRecorder boxes;
    // A 200-character password makes Save fail. The failure is reported in a message box, and the
    // password saved before is kept.
    panel.fldSMTPPassword->setText(QString(200, QLatin1Char('x')));
    QVERIFY(!panel.Save(st));
    QVERIFY(boxes.Texts().value(0).startsWith(QStringLiteral("The mail server password was not saved: ")));
    QCOMPARE(ReadSmtpSettings(st).password, QStringLiteral("Schnee-7"));
  }

  void serverTestSignsInAndReportsTheAnswer() {
    TIsolatedEnvironment env;
    TSmtpTestServer server;
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    TRfConfiguration& st = *gSondelSettings;
    // The host and the test server's port are stored together in one string.
    st.SetAlarmSMTPHost(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    st.SetStringValue(kSmtpUserKey, server.Setup().user);
    QVERIFY(st.SetProtectedStringValue(kSmtpPassKey, server.Setup().password));
    st.SetStringValue(kSmtpCAFileKey, server.CAFile());

    TSmtpSignInPanel panel;
    QPushButton test;
    QSignalSpy done(&panel, &TSmtpSignInPanel::ServerTestDone);
    TMessageDlgRecorder boxes;
    // The button passed in stays disabled while the test runs on another thread. ServerTestDone
    // re-enables it and carries the result.
    panel.StartServerTest(&test);
    QVERIFY(!test.isEnabled());
    QVERIFY(done.wait(30000));
    QCOMPARE(done.last().value(0).toBool(), true);
    QVERIFY(test.isEnabled());
    const QString ok = boxes.Texts().value(0);
    // On success the box shows the server's raw replies, from the greeting through the accepted
    // sign-in, followed by a question to the operator.
    QVERIFY2(ok.startsWith(QStringLiteral("220 ")), qPrintable(ok));
    QVERIFY2(ok.endsWith(QStringLiteral("\r\n235 2.7.0 Authentication successful\r\nWas the response from the "
                                        "configured mail server")),
             qPrintable(ok));

    // Only the store is changed here, so the second run reads its password from the settings, not
    // from the panel's field.
    QVERIFY(st.SetProtectedStringValue(kSmtpPassKey, QStringLiteral("wrong")));
    panel.StartServerTest(&test);
    QVERIFY(done.wait(30000));
    QCOMPARE(done.last().value(0).toBool(), false);
    const QString refused = boxes.Texts().value(1);
    QVERIFY2(refused.startsWith(QStringLiteral("The configured SMTP server answered, but the test failed:\r\n")),
             qPrintable(refused));
    QVERIFY2(refused.contains(QStringLiteral("refused the sign-in as alarms")), qPrintable(refused));
    QVERIFY2(refused.contains(QStringLiteral("535 5.7.8 Authentication credentials invalid")), qPrintable(refused));
    // The refusal message names the user but must never echo the password.
    QVERIFY(!refused.contains(QStringLiteral("wrong")));
    // The test only signs in, so the server must have received no mail.
    QVERIFY(server.Mails().isEmpty());
  }
};

QTEST_MAIN(TestSmtpSignInPanel)
#include "tst_smtpsigninpanel.moc"
