/*
 * Builds the tabbed page of one receiver. Tab 0 is a summary view, and tabs 1 to SlotCount each
 * hold a transmitter configuration page for the slot of the same number, so the tab index, the
 * slot number and the fPages index agree. Initialize creates the summary once. Refresh creates any
 * missing slot tabs hidden, then passes the receiver's name, its type and each slot's record from
 * the summary down to the pages. The Select methods leave at most one slot tab visible, and
 * submitting, edit checks and discarding fan out to the created pages.
 */
#include "desktop/ui/pages/framereceiverset.h"

#include "desktop/ui/pages/framereceiverview.h"
#include "desktop/ui/pages/frametxconfig.h"

#include "common/sondeldevconst.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TframeReceiverSet::TframeReceiverSet(QWidget* owner) : TframeBase(owner) {
  pcSensors = new QTabWidget(this);
  pcSensors->setObjectName(QStringLiteral("pcSensors"));
  pcSensors->setUsesScrollButtons(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pcSensors);
  connect(pcSensors, &QTabWidget::currentChanged, this, &TframeReceiverSet::TabChanged);
}

QString TframeReceiverSet::GetCaption() { return QStringLiteral("Receiver ") + ItemName(); }

// Capped at kMaxSlots, so a receiver type that reports more slots than that gets only kMaxSlots
// tabs.
int TframeReceiverSet::SlotCount() const {
  return qMin(int(kMaxSlots), ReceiverSlotCount(TReceiverType(ReceiverType())));
}

// Slot 0 (the summary tab) and out-of-range slots give nullptr.
TframeTxConfig* TframeReceiverSet::TransmitterPage(int slot) const {
  return slot >= 1 && slot <= kMaxSlots ? fPages[slot] : nullptr;
}

void TframeReceiverSet::Initialize() {
  TframeBase::Initialize();
  // The guard makes repeated calls add only one summary.
  if (fSummary) return;
  fSummary = new TFrameReceiverView(pcSensors);
  fSummary->setObjectName(QStringLiteral("Summary"));
  fSummary->SetStatusBar(StatusBar());
  fSummary->SetDesktop(Desktop());
  fSummary->SetItemName(ItemName());
  fSummary->SetReceiverType(ReceiverType());
  fSummary->SetReceiverPage(this);
  // Blocks currentChanged while the first tab is added, so TabChanged does not run in the middle
  // of setup.
  const QSignalBlocker block(pcSensors);
  pcSensors->addTab(fSummary, QStringLiteral("Summary"));
  fSummary->Initialize();
  fSummary->show();
}

void TframeReceiverSet::Finalize() {
  TframeBase::Finalize();
  if (fSummary) fSummary->Finalize();
}

bool TframeReceiverSet::CanHide() {
  if (fSummary) fSummary->CanHide();
  return TframeBase::CanHide();
}

void TframeReceiverSet::ShowFirstPage() { pcSensors->setCurrentIndex(0); }

void TframeReceiverSet::Refresh(bool full) {
  TframeBase::Refresh(full);
  // Does nothing before Initialize, because the slot pages take their records from the summary.
  if (!fSummary) return;
  const int slotCount = SlotCount();
  // Tabs are only ever added. fSheets holds the highest slot created, so with fSheets 2 and
  // SlotCount 4 this creates slots 3 and 4; a smaller count later leaves the extra tabs in place.
  for (int i = fSheets + 1; i <= slotCount; ++i) {
    // The page scrolls when the window is smaller than its form.
    auto* sheet = new QScrollArea;
    sheet->setObjectName(QStringLiteral("tsSlot%1").arg(i));
    sheet->setWidgetResizable(true);
    sheet->setFrameShape(QFrame::NoFrame);
    sheet->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new TframeTxConfig(sheet);
    page->setObjectName(QStringLiteral("TxConfig%1").arg(i));
    page->setProperty("Tag", i);
    page->SetSlot(i);
    page->SetReceiverPage(this);
    page->SetStatusBar(StatusBar());
    page->SetDesktop(Desktop());
    page->SetItemName(ItemName());
    page->SetReceiverType(ReceiverType());
    sheet->setWidget(page);
    const QSignalBlocker block(pcSensors);
    pcSensors->addTab(sheet, QStringLiteral("Unassigned"));
    // New tabs start hidden; one is shown only through the Select methods.
    pcSensors->setTabVisible(i, false);
    fPages[i] = page;
    page->Initialize();
    page->show();
    fSheets = i;
  }
  fSummary->SetItemName(ItemName());
  fSummary->SetReceiverType(ReceiverType());
  fSummary->Refresh(false);
  for (int i = 1; i <= fSheets; ++i) {
    TframeTxConfig* page = fPages[i];
    page->SetItemName(ItemName());
    page->SetReceiverType(ReceiverType());
    // Each page gets the summary's record for its slot, and its caption is then rebuilt from it.
    page->SetRecord(fSummary->Record(i));
    page->Refresh(false);
    UpdateTabCaption(i);
  }
}

// The typed name comes first; otherwise a nonzero serial such as 4711 gives "Tx 4711", and serial
// 0 gives "Unassigned".
void TframeReceiverSet::UpdateTabCaption(int slot) {
  TframeTxConfig* page = fPages[slot];
  QString caption = page->fldTxName->text();
  if (caption.isEmpty())
    caption = page->Record().sn != 0 ? QStringLiteral("Tx ") + QString::number(page->Record().sn)
                                     : QStringLiteral("Unassigned");
  pcSensors->setTabText(slot, caption);
}

bool TframeReceiverSet::SubmitChanges() {
  // The result of each page is ignored, so this always reports success.
  for (int i = 1; i <= fSheets; ++i) fPages[i]->SubmitChanges();
  return true;
}

// The summary tab and out-of-range indexes are ignored; the chosen slot page is initialized again
// each time it is shown.
void TframeReceiverSet::TabChanged(int index) {
  if (index < 1 || index > fSheets || !fPages[index]) return;
  fPages[index]->Initialize();
  fPages[index]->show();
}

void TframeReceiverSet::HideTransmitterTabs() {
  for (int i = 1; i <= fSheets; ++i) pcSensors->setTabVisible(i, false);
}

// An in-range value shows that slot's tab and selects summary row value-1, since rows start at 0
// for slot 1. Zero or values above fSheets select the summary tab. A negative value also selects
// the summary and removes the first row whose third column reads its magnitude, so -1234 removes
// the row showing "1234".
bool TframeReceiverSet::SelectTransmitterPage(int value) {
  HideTransmitterTabs();
  if (value > 0 && value <= fSheets) {
    pcSensors->setTabVisible(value, true);
    pcSensors->setCurrentIndex(value);
    QTreeWidget* list = fSummary->lvReceiverView;
    if (QTreeWidgetItem* row = list->topLevelItem(value - 1)) list->setCurrentItem(row);
  } else {
    // A slot number the service did not give (refused add) also lands here.
    pcSensors->setCurrentIndex(0);
    if (value < 0) {
      QTreeWidget* list = fSummary->lvReceiverView;
      for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(2) == QString::number(-qint64(value))) {
          delete list->topLevelItem(r);
          break;
        }
      list->clearSelection();
    }
  }
  return true;
}

// An exact serial match wins over the first empty slot (serial 0). If there is neither, this
// returns false and all slot tabs stay hidden.
bool TframeReceiverSet::SelectTransmitterBySerial(const QString& serial) {
  HideTransmitterTabs();
  int found = 0;
  for (int i = 1; i <= fSheets && !found; ++i)
    if (QString::number(fPages[i]->Record().sn) == serial) found = i;
  for (int i = 1; i <= fSheets && !found; ++i)
    if (fPages[i]->Record().sn == 0) found = i;
  if (!found) return false;
  pcSensors->setTabVisible(found, true);
  pcSensors->setCurrentIndex(found);
  return true;
}

void TframeReceiverSet::ServiceStatusChanged() {
  if (fSummary) fSummary->ServiceStatusChanged();
}

bool TframeReceiverSet::HasUnsavedEdits() const {
  if (TframeBase::HasUnsavedEdits()) return true;
  // Entries of fPages that were never created are null and are skipped.
  for (const TframeTxConfig* page : fPages)
    if (page && page->HasUnsavedEdits()) return true;
  return false;
}

void TframeReceiverSet::DiscardEdits() {
  // Only pages that report edits are discarded, and the base state is discarded last.
  for (TframeTxConfig* page : fPages)
    if (page && page->HasUnsavedEdits()) page->DiscardEdits();
  TframeBase::DiscardEdits();
}
