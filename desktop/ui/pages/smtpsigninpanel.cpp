/*
 * Edits the mail server sign-in fields of a configuration. Load fills the widgets with fLoading
 * set, so Edited fires only for the user's own changes. Save writes the fields back, the password
 * last. StartServerTest probes the server stored in the global settings, not the unsaved widgets,
 * on a QtConcurrent thread. The fTest watcher then calls ServerTestFinished on the GUI thread,
 * which re-enables the button, shows one of three messages and emits ServerTestDone.
 */
#include "desktop/ui/pages/smtpsigninpanel.h"

#include "common/mail/smtpsettings.h"
#include "common/sondelsettings.h"
#include "common/webalarm/smtpprobe.h"
#include "desktop/ui/messagedlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtConcurrent/QtConcurrentRun>

TSmtpSignInPanel::TSmtpSignInPanel(QWidget* parent) : QGroupBox(QStringLiteral("Server sign-in"), parent) {
  setObjectName(QStringLiteral("pnlServerSignIn"));
  seSMTPPort = new QSpinBox(this);
  seSMTPPort->setObjectName(QStringLiteral("seSMTPPort"));
  seSMTPPort->setRange(1, 65535);
  seSMTPPort->setValue(kDefaultSmtpPort);
  seSMTPPort->setToolTip(QStringLiteral("A port written after the server address (host:port) takes precedence"));
  cbSMTPSecurity = new QComboBox(this);
  cbSMTPSecurity->setObjectName(QStringLiteral("cbSMTPSecurity"));
  // The item's index is the stored security value: Load sets it from s.security, and Save writes
  // currentIndex back.
  cbSMTPSecurity->addItems({QStringLiteral("None"), QStringLiteral("STARTTLS"), QStringLiteral("TLS")});
  fldSMTPUser = new QLineEdit(this);
  fldSMTPUser->setObjectName(QStringLiteral("fldSMTPUser"));
  fldSMTPPassword = new QLineEdit(this);
  fldSMTPPassword->setObjectName(QStringLiteral("fldSMTPPassword"));
  fldSMTPPassword->setEchoMode(QLineEdit::Password);
  fldSMTPCAFile = new QLineEdit(this);
  fldSMTPCAFile->setObjectName(QStringLiteral("fldSMTPCAFile"));
  fldSMTPCAFile->setPlaceholderText(QStringLiteral("only for a relay with its own certificate authority"));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Port"), seSMTPPort);
  form->addRow(QStringLiteral("Security"), cbSMTPSecurity);
  form->addRow(QStringLiteral("User"), fldSMTPUser);
  form->addRow(QStringLiteral("Password"), fldSMTPPassword);
  form->addRow(QStringLiteral("CA certificate file"), fldSMTPCAFile);

  auto edited = [this] {
    // Every widget change funnels through here; fLoading mutes the signal while Load sets the
    // values.
    if (!fLoading) emit Edited();
  };
  connect(seSMTPPort, &QSpinBox::valueChanged, this, edited);
  connect(cbSMTPSecurity, &QComboBox::currentIndexChanged, this, edited);
  for (QLineEdit* e : {fldSMTPUser, fldSMTPPassword, fldSMTPCAFile}) connect(e, &QLineEdit::textChanged, this, edited);
  connect(&fTest, &QFutureWatcherBase::finished, this, &TSmtpSignInPanel::ServerTestFinished);
}

void TSmtpSignInPanel::Load(const TRfConfiguration& st) {
  fLoading = true;
  const TSmtpSettings s = ReadSmtpSettings(st);
  // The port is read straight from its key, with kDefaultSmtpPort when the key is missing.
  seSMTPPort->setValue(st.GetIntegerValue(QLatin1String(kSmtpPortKey), kDefaultSmtpPort));
  cbSMTPSecurity->setCurrentIndex(s.security);
  fldSMTPUser->setText(s.user);
  fldSMTPPassword->setText(s.password);
  fldSMTPCAFile->setText(s.caFile);
  // Cleared only after every widget is set, so Load itself never emits Edited.
  fLoading = false;
}

bool TSmtpSignInPanel::Save(TRfConfiguration& st) {
  st.SetIntegerValue(QLatin1String(kSmtpPortKey), seSMTPPort->value());
  st.SetIntegerValue(QLatin1String(kSmtpSecurityKey), cbSMTPSecurity->currentIndex());
  // The user and CA file are stored trimmed, while the password is stored exactly as typed.
  st.SetStringValue(QLatin1String(kSmtpUserKey), fldSMTPUser->text().trimmed());
  st.SetStringValue(QLatin1String(kSmtpCAFileKey), fldSMTPCAFile->text().trimmed());
  // The password goes last, as a protected value. If it fails, the other fields are already
  // written and only the message box and false report it.
  if (st.SetProtectedStringValue(QLatin1String(kSmtpPassKey), fldSMTPPassword->text())) return true;
  MessageDlg(QStringLiteral("The mail server password was not saved: %1")
                 .arg(TRfConfiguration::ProtectedValueError(fldSMTPPassword->text())),
             mtError, QMessageBox::Ok);
  return false;
}

void TSmtpSignInPanel::StartServerTest(QPushButton* button) {
  // One test at a time: a second call is ignored and leaves the first button in charge.
  if (fTest.isRunning()) return;
  fTestButton = button;
  if (fTestButton) fTestButton->setEnabled(false);
  // Read here: the settings store belongs to this thread.
  const TSmtpSettings server = ReadSmtpSettings(*gSondelSettings);
  // The settings are captured by value, so the worker uses its own copy and never touches the
  // store.
  fTest.setFuture(QtConcurrent::run([server] {
    TResult r;
    r.ok = ProbeSMTPServer(server, r.text, &r.reached);
    return r;
  }));
}

void TSmtpSignInPanel::ServerTestFinished() {
  // Called from the finished signal, so the result is ready.
  const TResult r = fTest.result();
  if (fTestButton) fTestButton->setEnabled(true);
  // Three outcomes: success shows the server's answer, an unreached server asks the user to check
  // the settings, and a reached server that failed shows its reply.
  if (r.ok)
    MessageDlg(r.text + QStringLiteral("\r\nWas the response from the configured mail server"), mtInformation,
               QMessageBox::Ok);
  else if (!r.reached)
    MessageDlg(QStringLiteral("Unable to establish communication with the configured SMTP server.\r\nPlease check "
                              "the settings on the Alarm Configuration page\r\n\r\n") +
                   r.text,
               mtError, QMessageBox::Ok);
  else
    MessageDlg(QStringLiteral("The configured SMTP server answered, but the test failed:\r\n") + r.text, mtError,
               QMessageBox::Ok);
  emit ServerTestDone(r.ok);
}
