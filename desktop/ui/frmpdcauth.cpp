/*
 * Builds the archive-account dialog and runs its logon test away from the GUI thread.
 * btnAuthTestClick copies the path and the three fields into a job for TShareThread::Run, and
 * fTest watches the future that comes back. TestFinished turns the TLogonOutcome into the label
 * text, the TestEnded signal and a message box. CancelTest cancels and detaches that future, so a
 * late answer is never shown; it runs from the Stop Test button and whenever the dialog finishes.
 * ShowTesting keeps the progress row and the Test Login button in step with whether a check is
 * pending.
 */
#include "desktop/ui/frmpdcauth.h"

#include "desktop/ui/messagedlg.h"

#include "desktop/service_link/rfsecuredatauser.h"
#include "desktop/service_link/sharethread.h"

#include <QApplication>
#include <QProgressBar>
#include <cerrno>
#include <cstring>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Every widget is parented to the dialog, so Qt deletes them together; the grid only arranges
// them, in rows 0 to 5.
TfrmPDCAuth::TfrmPDCAuth(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPDCAuth"));
  setWindowTitle(QStringLiteral("Data Archive Authentication"));
  fldUserId = new QLineEdit(this);
  fldUserId->setObjectName(QStringLiteral("fldUserId"));
  fldUserPass = new QLineEdit(this);
  fldUserPass->setObjectName(QStringLiteral("fldUserPass"));
  fldUserPass->setEchoMode(QLineEdit::Password);
  fldUserDomain = new QLineEdit(this);
  fldUserDomain->setObjectName(QStringLiteral("fldUserDomain"));
  btnAuthTest = new QPushButton(QStringLiteral("Test Login"), this);
  btnAuthTest->setObjectName(QStringLiteral("btnAuthTest"));
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  pbTest = new QProgressBar(this);
  pbTest->setObjectName(QStringLiteral("pbTest"));
  pbTest->setRange(0, 0);  // no steps to count: the logon answers or times out
  pbTest->setTextVisible(false);
  btnCancelTest = new QPushButton(QStringLiteral("Stop Test"), this);
  btnCancelTest->setObjectName(QStringLiteral("btnCancelTest"));
  lblTestResult = new QLabel(this);
  lblTestResult->setObjectName(QStringLiteral("lblTestResult"));
  lblTestResult->setWordWrap(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("User Name"), this), 0, 0);
  grid->addWidget(fldUserId, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("User Password"), this), 1, 0);
  grid->addWidget(fldUserPass, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("User Domain"), this), 2, 0);
  grid->addWidget(fldUserDomain, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnAuthTest);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  auto* testing = new QHBoxLayout;
  testing->addWidget(pbTest, 1);
  testing->addWidget(btnCancelTest);
  grid->addLayout(testing, 4, 0, 1, 2);
  grid->addWidget(lblTestResult, 5, 0, 1, 2);
  // Starts with no check pending: the progress row is hidden and Test Login is enabled.
  ShowTesting(false);
  setTabOrder(fldUserId, fldUserPass);
  setTabOrder(fldUserPass, fldUserDomain);
  setTabOrder(fldUserDomain, btnAuthTest);
  setTabOrder(btnAuthTest, btnOK);
  setTabOrder(btnOK, btnCancel);
  setMinimumWidth(320);
  connect(btnAuthTest, &QPushButton::clicked, this, &TfrmPDCAuth::btnAuthTestClick);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnCancelTest, &QPushButton::clicked, this, &TfrmPDCAuth::CancelTest);
  // The watcher's finished signal is the only way a result reaches the dialog; it is emitted on
  // the GUI thread, where TestFinished may touch widgets.
  connect(&fTest, &QFutureWatcher<TLogonOutcome>::finished, this, &TfrmPDCAuth::TestFinished);
  // Closing the dialog drops a running check's answer.
  connect(this, &QDialog::finished, this, &TfrmPDCAuth::CancelTest);
}

// Static and given copies of every value, so it reads no widget and can run on the worker thread;
// the account logs on and straight off again, and only the outcome is kept.
TLogonOutcome TfrmPDCAuth::CheckLogon(const QString& archivePath, const QString& user, const QString& domain,
                                      const QString& password) {
  TRfSecureDataUser account;
  account.SetArchivePath(archivePath);
  TLogonOutcome outcome;
  outcome.Ok = account.Logon(user, domain, password);
  account.Logoff();
  if (outcome.Ok) return outcome;
  const int code = account.LastLogonError();
  // The check could not be made here (another local account, refused input): the account says why.
  if (!account.LastLogonMessage().isEmpty()) {
    outcome.Reason = account.LastLogonMessage();
    return outcome;
  }
  // An empty share URL means no server was asked, so the refusal is reported as this computer's,
  // not the server's.
  if (TRfSecureDataUser::ShareUrl(archivePath).isEmpty()) {
    outcome.Reason = QStringLiteral("This computer refused the user name or password.");
    return outcome;
  }
  // Codes saying the host or share was not there set Reached to false; any other code counts as
  // the server answering and refusing. Example: ETIMEDOUT gives "Could not reach the server: "
  // plus the strerror text, while EACCES falls to default.
  switch (code) {
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENOENT:
    case ENODEV:
    case EIO:
      outcome.Reached = false;
      outcome.Reason = QStringLiteral("Could not reach the server: ") + QString::fromLocal8Bit(std::strerror(code));
      break;
    default:
      outcome.Reason = QStringLiteral("The server refused the logon: ") + QString::fromLocal8Bit(std::strerror(code));
      break;
  }
  return outcome;
}

// Disabling Test Login while testing, together with the TestRunning guard, allows at most one
// pending check per dialog.
void TfrmPDCAuth::ShowTesting(bool testing) {
  pbTest->setVisible(testing);
  btnCancelTest->setVisible(testing);
  btnAuthTest->setEnabled(!testing);
}

// The lambda captures copies of the path and field texts, so editing the fields or closing the
// dialog cannot change a check already queued.
void TfrmPDCAuth::btnAuthTestClick() {
  if (TestRunning()) return;
  lblTestResult->setText(QStringLiteral("Testing the logon..."));
  ShowTesting(true);
  // On the share thread, in turn behind any check still under way there (a stopped one
  // whose server has not answered yet). Local checks queue there too: one way for all.
  fTest.setFuture(
      TShareThread::Run([path = fArchivePath, user = fldUserId->text(), domain = fldUserDomain->text(),
                         password = fldUserPass->text()] { return CheckLogon(path, user, domain, password); }));
}

void TfrmPDCAuth::CancelTest() {
  // Nothing to do when no check is pending, as when the dialog closes after a finished test.
  if (!TestRunning()) return;
  // A check still waiting for its turn never starts; one under way cannot be
  // interrupted, and its answer is dropped when it comes.
  fTest.future().cancel();
  // Detaching stops the watcher from reporting the old check; the empty future it gets instead is
  // a cancelled one, which TestFinished ignores.
  fTest.setFuture(QFuture<TLogonOutcome>());
  ShowTesting(false);
  lblTestResult->setText(QStringLiteral("Test stopped."));
}

void TfrmPDCAuth::TestFinished() {
  // Returns on a cancelled future, such as the one CancelTest leaves, or on one that ended without
  // a result.
  if (fTest.future().isCanceled() || fTest.future().resultCount() == 0) return;
  const TLogonOutcome outcome = fTest.result();
  ShowTesting(false);
  const QString text =
      outcome.Ok ? QStringLiteral("Login successful") : QStringLiteral("Login unsuccessful\r\n") + outcome.Reason;
  // The label puts the reason on one line: "Login unsuccessful\r\nNo route" shows as "Login
  // unsuccessful: No route". The signal and the box get the CR LF form, which MessageDlg turns
  // into a line break.
  lblTestResult->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(": ")));
  emit TestEnded(outcome.Ok, text);
  // The box is modal and comes after TestEnded, so listeners learn the result before the user
  // dismisses it.
  MessageDlg(text, outcome.Ok ? mtInformation : mtError, QMessageBox::Ok);
}
