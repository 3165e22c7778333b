#pragma once
// "Data Archive Authentication": the archive account's three values, with a
// test against the archive's host. The caller fills the fields and stores
// them after OK.
#include <QDialog>
#include <QFutureWatcher>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// What a logon check found, in words for the operator.
struct TLogonOutcome {
  bool Ok = false;
  bool Reached = true;  // false: the server could not be reached at all
  QString Reason;       // why it failed
};

class TfrmPDCAuth : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPDCAuth(QWidget* parent = nullptr);
  void SetArchivePath(const QString& path) { fArchivePath = path; }
  // Runs the check on the share thread; the dialog stays usable and the check
  // can be cancelled (its answer is then dropped).
  void btnAuthTestClick();
  void CancelTest();
  bool TestRunning() const { return fTest.isRunning(); }
  // The check for an archive folder, as the worker runs it.
  static TLogonOutcome CheckLogon(const QString& archivePath, const QString& user, const QString& domain,
                                  const QString& password);

  QLineEdit* fldUserId;
  QLineEdit* fldUserPass;
  QLineEdit* fldUserDomain;
  QPushButton* btnAuthTest;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnCancelTest;
  QProgressBar* pbTest;
  QLabel* lblTestResult;

 signals:
  // A check ended (not when cancelled); the box with the result follows.
  void TestEnded(bool ok, const QString& text);

 private:
  void TestFinished();
  void ShowTesting(bool testing);

  QString fArchivePath;
  QFutureWatcher<TLogonOutcome> fTest;
};
