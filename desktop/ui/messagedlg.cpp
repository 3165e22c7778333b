#include "desktop/ui/messagedlg.h"

#include "desktop/ui/helpsystem.h"
#include "desktop/ui/programidentity.h"

#include <QApplication>
#include <QGridLayout>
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

std::unique_ptr<QMessageBox> NewMessageBox(const TMessageDlgCall& call, QWidget* parent) {
  // Stored texts use CR LF; a box only needs the line feeds.
  QString shown = call.Text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto box = std::make_unique<QMessageBox>(IconFor(call.Type), TitleFor(call.Type), shown, call.Buttons, parent);
  if (call.DefaultButton != QMessageBox::NoButton) box->setDefaultButton(call.DefaultButton);
  // A box as narrow as a short text leaves its title cut to "E…r" by the window manager.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
    grid->addItem(new QSpacerItem(280, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  return box;
}

QMessageBox::StandardButton MessageDlg(const QString& text, TMsgDlgType type, QMessageBox::StandardButtons buttons,
                                       int helpContext, QMessageBox::StandardButton defaultButton) {
  if (Hook()) {
    TMessageDlgCall call{text, type, buttons, helpContext, defaultButton};
    return Hook()(call);
  }
  std::unique_ptr<QMessageBox> owned =
      NewMessageBox(TMessageDlgCall{text, type, buttons, helpContext, defaultButton}, QApplication::activeWindow());
  QMessageBox& box = *owned;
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
