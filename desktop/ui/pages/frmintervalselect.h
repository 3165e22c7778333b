#pragma once
// "Liveview Interval": how much of the live chart to keep.
#include <QDialog>

class QComboBox;

class TfrmIntervalSelect : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmIntervalSelect(QWidget* parent = nullptr);
  // Minutes of the selected entry; -1 when none is selected.
  int SelectedMinutes() const;
  // Shows the dialog; on "OK" with an entry chosen the setting takes its minutes.
  static bool Execute(QWidget* parent);

  QComboBox* ComboBox1;

  // Entries and their minutes, in list order.
  static const QList<QPair<QString, int>>& Entries();
};
