/*
 * Builds a modal, always-on-top dialog offering a fixed list of intervals, each item carrying its
 * minutes as item data. It preselects the entry matching the stored live-view interval and writes
 * the chosen minutes back to the settings only when the dialog is accepted. Execute builds the
 * dialog on the stack and reads SelectedMinutes after exec returns, before the dialog is
 * destroyed.
 */
#include "desktop/ui/pages/frmintervalselect.h"

#include "common/sondelsettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Built once on the first call. "Unlimited" maps to 0 minutes, so 0 is a real choice, distinct
// from the -1 that SelectedMinutes returns for no selection.
const QList<QPair<QString, int>>& TfrmIntervalSelect::Entries() {
  static const QList<QPair<QString, int>> entries = {
      {QStringLiteral("Unlimited"), 0},   {QStringLiteral("15 minutes"), 15}, {QStringLiteral("30 minutes"), 30},
      {QStringLiteral("60 minutes"), 60}, {QStringLiteral("90 minutes"), 90}, {QStringLiteral("2 hours"), 120},
      {QStringLiteral("4 hours"), 240},   {QStringLiteral("8 hours"), 480},   {QStringLiteral("12 hours"), 720},
      {QStringLiteral("16 hours"), 960},  {QStringLiteral("1 day"), 1440},    {QStringLiteral("2 days"), 2880}};
  return entries;
}

TfrmIntervalSelect::TfrmIntervalSelect(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmIntervalSelect"));
  setWindowTitle(QStringLiteral("Liveview Interval"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Select Liveview Interval to maintain"), this));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  const int stored = gSondelSettings->LiveViewInterval();
  for (const auto& entry : Entries()) ComboBox1->addItem(entry.first, entry.second);
  // A stored value that matches no entry, for example 45, leaves the combo without a current item,
  // so OK then changes nothing.
  ComboBox1->setCurrentIndex(ComboBox1->findData(stored));  // -1: nothing selected
  layout->addWidget(ComboBox1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

int TfrmIntervalSelect::SelectedMinutes() const {
  return ComboBox1->currentIndex() < 0 ? -1 : ComboBox1->currentData().toInt();
}

bool TfrmIntervalSelect::Execute(QWidget* parent) {
  TfrmIntervalSelect dialog(parent);
  // Cancel, and OK with no entry chosen, both return false and leave the setting untouched.
  if (dialog.exec() != QDialog::Accepted || dialog.SelectedMinutes() < 0) return false;
  gSondelSettings->SetLiveViewInterval(dialog.SelectedMinutes());
  return true;
}
