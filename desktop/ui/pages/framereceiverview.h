#pragma once
// The summary of one receiver: its occupied transmitter slots as the logging
// service reports them, and "New Transmitter".
#include "desktop/data/kvxbiz.h"
#include "desktop/ui/framebase.h"

#include <QDateTime>
#include <QVector>
#include <array>

class QLabel;
class QPushButton;
class QTreeWidget;
class TframeReceiverSet;

class TFrameReceiverView : public TframeBase {
  Q_OBJECT
 public:
  explicit TFrameReceiverView(QWidget* owner = nullptr);
  void Initialize() override;
  void Finalize() override;
  bool CanHide() override;
  void Refresh(bool full) override;
  void ServiceStatusChanged() override;

  int SlotCount() const;
  // The record of slot (1-based); a free record for slots outside the table.
  TTxMod Record(int slot) const;
  void SetReceiverPage(TframeReceiverSet* page) { fReceiverPage = page; }
  void AddTransmitter();

  QTreeWidget* lvReceiverView;
  QPushButton* btnAddTransmitter;
  QLabel* lblAvailable;

 private:
  void SaveColumnWidths();
  // Widens the columns the user has not sized to their texts.
  void FitColumns();
  // Fills the rows from the table, marked with the service's state and alarms.
  void ShowRows();
  QVector<TTxMod> fTable;
  QDateTime fTableRead;
  bool fReachable = true;  // the last table request was answered  // when the table was last read from the service
  TframeReceiverSet* fReceiverPage = nullptr;  // not owned
  // Columns whose width the user chose (by hand, or stored in the setting);
  // the others follow their texts.
  std::array<bool, 8> fChosenWidth{};
  bool fSettingWidths = false;
};
