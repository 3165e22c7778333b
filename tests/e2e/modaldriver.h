#pragma once
// Answers the program's modal dialogs (file dialogs, the report preview) the
// way an operator would, while the dialog's own event loop runs: each step
// waits for the dialog its test accepts and then acts on it once, in order.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>

class QWidget;

class TModalDriver : public QObject {
  Q_OBJECT
 public:
  using TTest = std::function<bool(QWidget* dialog)>;
  using TAction = std::function<void(QWidget* dialog)>;

  TModalDriver();
  // Acts on the first modal dialog that passes `test`, after the steps before.
  void Then(const QString& what, TTest test, TAction action);
  bool Done() const { return fSteps.isEmpty(); }
  // A step that finds no dialog of its kind within this time closes whatever
  // modal dialog is open, so that a test fails instead of hanging in it.
  static constexpr int kStepTimeoutMs = 120000;
  // The steps still waiting, for messages.
  QString Pending() const;

  // Steps an operator takes in the program's dialogs.
  // The file dialog: types the path into its file name box and presses its accept button.
  void SaveFileAs(const QString& path);
  // A dialog with a tool bar: clicks the tool button of the action with this text.
  void ClickToolAction(const QString& dialogClass, const QString& text);
  // Closes a dialog of the class once `ready` holds (as the title bar's close button does).
  void CloseWhen(const QString& dialogClass, std::function<bool()> ready);

 private:
  void Poll();
  struct TStep {
    QString what;
    TTest test;
    TAction action;
  };
  QVector<TStep> fSteps;
  QTimer fTimer;
  QElapsedTimer fWaiting;  // since the first step began to wait
};
