#include "messagedlg.h"

#include "helpsystem.h"
#include "programidentity.h"

#include <QApplication>
#include <QInputDialog>

namespace {
TMessageDlgHook& Hook() {
  static TMessageDlgHook hook;
  return hook;
}
TInputQueryHook& InputHook() {
  static TInputQueryHook hook;
  return hook;
}

QMessageBox::Icon IconFor(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    case mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

QString TitleFor(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QStringLiteral("Warning");
    case mtError:
      return QStringLiteral("Error");
    case mtInformation:
      return QStringLiteral("Information");
    case mtConfirmation:
      return QStringLiteral("Confirm");
    case mtCustom:
      break;
  }
  return kProgramCaption;
}
}  // namespace

TMessageDlgHook SetMessageDlgHook(TMessageDlgHook hook) {
  TMessageDlgHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

TInputQueryHook SetInputQueryHook(TInputQueryHook hook) {
  TInputQueryHook old = std::move(InputHook());
  InputHook() = std::move(hook);
  return old;
}

QMessageBox::StandardButton MessageDlg(const QString& text, TMsgDlgType type, QMessageBox::StandardButtons buttons,
                                       int helpContext) {
  if (Hook()) {
    TMessageDlgCall call{text, type, buttons, helpContext};
    return Hook()(call);
  }
  // Stored texts use CR LF; a box only needs the line feeds.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(IconFor(type), TitleFor(type), shown, buttons, QApplication::activeWindow());
  QMessageBox::StandardButton answer;
  // Help shows the page and brings the question back. The help window belongs
  // to the box meanwhile, so the box's modality does not lock it; it stays open after.
  while ((answer = static_cast<QMessageBox::StandardButton>(box.exec())) == QMessageBox::Help)
    ShowHelpContext(helpContext, &box);
  ReleaseHelpWindow(&box);
  return answer;
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
  if (InputHook()) return InputHook()(caption, prompt, value);
  bool ok = false;
  const QString text =
      QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
  if (ok) value = text;
  return ok;
}
