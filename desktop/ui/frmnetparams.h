#pragma once
// "Network Parameters": asks for the address of a remote logging service.
#include <QDialog>

class QLineEdit;

class TfrmNetParams : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmNetParams(QWidget* parent = nullptr);
  // The typed address with every blank removed (the mask pads each number to three places).
  QString Address() const;

  QLineEdit* fldIPAddress;
  QLineEdit* fldAddressName;

  // Shows the dialog modally; true and the address on OK. Tests replace the dialog with a hook.
  static bool Execute(QString& address);
  using TExecuteHook = std::function<bool(QString& address)>;
  static void SetExecuteHook(TExecuteHook hook);
};
