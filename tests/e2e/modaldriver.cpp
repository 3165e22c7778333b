/*
 * Drives modal dialogs from a 200 ms timer. Steps queued by Then wait in order, and on each tick
 * the oldest one is tested against the active modal widget. When its test passes, the step is
 * removed and its action is posted for a later event, so a dialog that the action opens can still
 * be found by this timer from inside that dialog's own event loop. fWaiting times the head step
 * and restarts when a step is queued into an empty list, when a step is taken and when the timeout
 * fires.
 */
#include "tests/e2e/modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

TModalDriver::TModalDriver() {
  fTimer.setInterval(200);
  connect(&fTimer, &QTimer::timeout, this, &TModalDriver::Poll);
  fTimer.start();
}

void TModalDriver::Then(const QString& what, TTest test, TAction action) {
  // The clock restarts only on an empty queue, so adding a second step while the first waits does
  // not extend the first step's timeout.
  if (fSteps.isEmpty()) fWaiting.start();
  fSteps.append({what, std::move(test), std::move(action)});
}

QString TModalDriver::Pending() const {
  QStringList out;
  for (const TStep& s : fSteps) out << s.what;
  return out.join(QStringLiteral(", "));
}

void TModalDriver::Poll() {
  QWidget* dialog = QApplication::activeModalWidget();
  if (fSteps.isEmpty()) return;
  // On timeout the clock restarts and the open dialog is closed, but the step stays queued and
  // waits again.
  if (fWaiting.hasExpired(kStepTimeoutMs)) {
    fWaiting.start();
    qWarning("dialog step \"%s\" found no dialog; closing %s", qPrintable(fSteps.first().what),
             dialog ? dialog->metaObject()->className() : "nothing");
    if (dialog) dialog->close();
    return;
  }
  if (!dialog || !dialog->isVisible() || !fSteps.first().test(dialog)) return;
  // The action runs from a fresh event of its own and the step is gone
  // before it runs: an action that opens the next dialog blocks in that
  // dialog's event loop, where this timer goes on polling for the next step.
  TAction action = fSteps.takeFirst().action;
  fWaiting.start();
  // The QPointer turns null if the dialog is deleted before the posted call runs, and the action
  // is then skipped.
  QPointer<QWidget> target(dialog);
  QTimer::singleShot(0, this, [action, target] {
    if (target) action(target);
  });
}

void TModalDriver::SaveFileAs(const QString& path) {
  Then(
      QStringLiteral("save as %1").arg(path), [](QWidget* d) { return qobject_cast<QFileDialog*>(d) != nullptr; },
      [path](QWidget* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = d->findChild<QDialogButtonBox*>();
        // Without the name box or the button box the action does nothing, yet the step has already
        // been consumed.
        if (!name || !buttons) return;
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClicks(name, path);
        const auto role = buttons->buttons();
        for (QAbstractButton* b : role)
          if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
          }
      });
}

void TModalDriver::ClickToolAction(const QString& dialogClass, const QString& text) {
  Then(
      QStringLiteral("%1: %2").arg(dialogClass, text),
      [dialogClass](QWidget* d) { return d->inherits(dialogClass.toLatin1().constData()); },
      [text](QWidget* d) {
        for (QToolBar* bar : d->findChildren<QToolBar*>())
          for (QAction* a : bar->actions())
            if (a->text() == text)
              if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
              }
      });
}

void TModalDriver::CloseWhen(const QString& dialogClass, std::function<bool()> ready) {
  Then(
      QStringLiteral("close %1").arg(dialogClass),
      [dialogClass, ready](QWidget* d) { return d->inherits(dialogClass.toLatin1().constData()) && ready(); },
      [](QWidget* d) { d->close(); });
}
