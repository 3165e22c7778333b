#pragma once
// Modal message boxes with the suite's fixed texts, an icon kind, buttons and an
// optional help context. Every box of the desktop program goes through MessageDlg,
// so widget tests can answer them through a hook instead of a real dialog.
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

struct TMessageDlgCall {
  QString Text;
  TMsgDlgType Type = mtInformation;
  QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
  int HelpContext = 0;
  QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;  // NoButton: the style's choice
};

// Returns the button the user chose. Help buttons open the context's help page
// and leave the box open; they are never returned.
QMessageBox::StandardButton MessageDlg(const QString& text, TMsgDlgType type, QMessageBox::StandardButtons buttons,
                                       int helpContext = 0,
                                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The box MessageDlg shows for a call (for pictures of it).
std::unique_ptr<QMessageBox> NewMessageBox(const TMessageDlgCall& call, QWidget* parent);

// Text prompt ("InputQuery"): true when the user confirmed; value is in/out.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

using TMessageDlgHook = std::function<QMessageBox::StandardButton(const TMessageDlgCall&)>;
using TInputQueryHook = std::function<bool(const QString& caption, const QString& prompt, QString& value)>;

// Replace the real dialogs (tests); an empty hook restores them. Returns the previous hook.
TMessageDlgHook SetMessageDlgHook(TMessageDlgHook hook);
TInputQueryHook SetInputQueryHook(TInputQueryHook hook);
