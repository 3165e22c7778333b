#pragma once
// "Server sign-in" of the alarm page: port, TLS, user, password and an extra
// CA file of the mail server, and the server test, which runs off the
// window's thread and shows the server's answer when it is done.
#include <QFutureWatcher>
#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TRfConfiguration;

class TSmtpSignInPanel : public QGroupBox {
  Q_OBJECT
 public:
  explicit TSmtpSignInPanel(QWidget* parent = nullptr);

  void Load(const TRfConfiguration& settings);
  // False, after a message box, when the password cannot be stored.
  bool Save(TRfConfiguration& settings);

  // Tests the stored settings; `button` stays disabled until the box is shown.
  void StartServerTest(QPushButton* button);
  bool Testing() const { return fTest.isRunning(); }

  QSpinBox* seSMTPPort;
  QComboBox* cbSMTPSecurity;
  QLineEdit* fldSMTPUser;
  QLineEdit* fldSMTPPassword;
  QLineEdit* fldSMTPCAFile;

 signals:
  void Edited();
  // After the test's message box.
  void ServerTestDone(bool ok);

 private:
  struct TResult {
    bool ok = false, reached = false;
    QString text;
  };
  void ServerTestFinished();

  bool fLoading = false;
  QPushButton* fTestButton = nullptr;
  QFutureWatcher<TResult> fTest;
};
