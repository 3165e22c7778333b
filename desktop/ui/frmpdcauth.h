#pragma once
// "Data Archive Authentication": the archive account's three values, with a
// test against the archive's host. The caller fills the fields and stores
// them after OK.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmPDCAuth : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPDCAuth(QWidget* parent = nullptr);
  void SetArchivePath(const QString& path) { fArchivePath = path; }
  void btnAuthTestClick();

  QLineEdit* fldUserId;
  QLineEdit* fldUserPass;
  QLineEdit* fldUserDomain;
  QPushButton* btnAuthTest;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  QString fArchivePath;
};
