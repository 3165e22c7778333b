#pragma once
// "Add Nodecase Receiver": records the web address of a network receiver.
#include <QDialog>

class QLineEdit;

class TNodecaseReceiverAdd : public QDialog {
  Q_OBJECT
 public:
  explicit TNodecaseReceiverAdd(QWidget* parent = nullptr);
  QLineEdit* fldSerialNumber;
  QLineEdit* fldWebAddress;

 public slots:
  void accept() override;
};
