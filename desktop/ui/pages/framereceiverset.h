#pragma once
// The receiver page: a "Summary" tab and one hidden tab per transmitter slot,
// the slot's tab shown while it is the selected one.
#include "desktop/ui/framebase.h"

class QTabWidget;
class TFrameReceiverView;
class TframeTxConfig;

class TframeReceiverSet : public TframeBase {
  Q_OBJECT
 public:
  static constexpr int kMaxSlots = 32;

  explicit TframeReceiverSet(QWidget* owner = nullptr);
  QString GetCaption() override;
  void Initialize() override;
  void Finalize() override;
  bool CanHide() override;
  void Refresh(bool full) override;
  bool SubmitChanges() override;
  void ServiceStatusChanged() override;
  // The transmitter pages' edits count as the page's.
  bool HasUnsavedEdits() const override;
  void DiscardEdits() override;

  // The window opens the page on its summary.
  Q_INVOKABLE void ShowFirstPage();
  // value > 0: show that slot's tab and select its summary row; value < 0:
  // back to the summary, without the row of serial -value.
  bool SelectTransmitterPage(int value);
  // The slot holding serial, else the first free slot.
  bool SelectTransmitterBySerial(const QString& serial);

  TFrameReceiverView* Summary() const { return fSummary; }
  TframeTxConfig* TransmitterPage(int slot) const;
  int SlotCount() const;

  QTabWidget* pcSensors;

 private:
  void HideTransmitterTabs();
  void TabChanged(int index);
  void UpdateTabCaption(int slot);
  TFrameReceiverView* fSummary = nullptr;
  TframeTxConfig* fPages[kMaxSlots + 1] = {};
  int fSheets = 0;  // transmitter tabs made so far (tab i is slot i)
};
