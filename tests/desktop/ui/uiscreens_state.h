#pragma once
// Pictures of what the window shows of the service's state and of refused
// input: alarms (none, active), the service gone, the question on unsaved
// edits, refused limits, and a printed chart (PDF).
#include <QDir>
#include <QMessageBox>
#include <functional>

class QWidget;
class TfrmConfiguration;
class TfrmSysTray;
struct TMessageDlgCall;

// The answer the picture run gives a message box in place of an operator: one
// of the box's own buttons, the one that lets the run go on and changes
// nothing stored (OK, Discard for unsaved edits, No, Cancel).
QMessageBox::StandardButton AutoAnswer(const TMessageDlgCall& call);

void TakeStatePages(TfrmSysTray* tray, TfrmConfiguration* window, const QDir& out,
                    const std::function<void(QWidget*, const QString&)>& save,
                    const std::function<bool(const std::function<bool()>&, int)>& waitFor);
