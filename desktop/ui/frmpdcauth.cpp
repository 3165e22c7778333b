#include "frmpdcauth.h"

#include "messagedlg.h"

#include "desktop/service_link/rfsecuredatauser.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
  setTabOrder(fldUserId, fldUserPass);
  setTabOrder(fldUserPass, fldUserDomain);
  setTabOrder(fldUserDomain, btnAuthTest);
  setTabOrder(btnAuthTest, btnOK);
  setTabOrder(btnOK, btnCancel);
  setMinimumWidth(320);
  connect(btnAuthTest, &QPushButton::clicked, this, &TfrmPDCAuth::btnAuthTestClick);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPDCAuth::btnAuthTestClick() {
  TRfSecureDataUser user;
  user.SetArchivePath(fArchivePath);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = user.Logon(fldUserId->text(), fldUserDomain->text(), fldUserPass->text());
  QApplication::restoreOverrideCursor();
  if (ok)
    MessageDlg(QStringLiteral("Login successful"), mtInformation, QMessageBox::Ok);
  else if (!user.LastLogonMessage().isEmpty())  // the check could not be made here
    MessageDlg(user.LastLogonMessage(), mtWarning, QMessageBox::Ok);
  else
    MessageDlg(QStringLiteral("Login unsuccessful"), mtError, QMessageBox::Ok);
  user.Logoff();
}
