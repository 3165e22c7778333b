/*
 * Shows one receiver's occupied transmitter slots as a list and offers to add a transmitter.
 * Refresh asks the service client for the whole slot table, copies it into fTable and notes
 * whether the service answered. ShowRows then makes a row for each slot with a non-zero serial and
 * marks it as stale, alarmed or by its state. Column widths come from a comma-separated setting at
 * Initialize; columns the user never sized follow their texts on every ShowRows, and the widths
 * are written back when the page hides or finalises. A double click or an add hands control to the
 * owning receiver page when one is set.
 */
#include "desktop/ui/pages/framereceiverview.h"

#include "desktop/ui/pages/framereceiverset.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/serviceloss.h"
#include "desktop/ui/servicewatch.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {
// Column indexes in display order, with kColumns as their count. kDefaultWidths covers the first
// seven columns; Status is last and stretches to fill the rest.
enum { colState, colName, colSerial, colType, colValue, colSignal, colNoise, colStatus, kColumns };
const int kDefaultWidths[7] = {20, 75, 60, 50, 120, 50, 50};

// Small drawn marks for the list: a dot per state, a tag per sensor kind.
QIcon Mark(const QColor& colour, const QString& letters = QString()) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(colour.darker(140));
  p.setBrush(colour);
  // With no letters a filled dot is drawn. With letters a rounded tag is drawn, carrying the
  // letters in white 8-pixel bold.
  if (letters.isEmpty()) {
    p.drawEllipse(QRectF(3, 3, 10, 10));
  } else {
    p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 2, 2);
    QFont font = p.font();
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 2, 16, 12), Qt::AlignCenter, letters);
  }
  return QIcon(pixmap);
}

QIcon NoConnectionIcon() { return Mark(QColor(0x9a, 0x9a, 0x9a)); }
QIcon AlarmIcon() { return Mark(QColor(0xe0, 0x10, 0x10)); }

// tmsNone gets an empty icon. Every state other than none, no signal and low battery falls to the
// green dot.
QIcon StateIcon(TTxModState state) {
  switch (state) {
    case tmsNone:
      return QIcon();
    case tmsNoSignal:
      return Mark(QColor(0xd0, 0x30, 0x30));
    case tmsBatteryLow:
      return Mark(QColor(0xe0, 0xa0, 0x20));
    default:
      return Mark(QColor(0x30, 0xa0, 0x40));
  }
}
}  // namespace

TFrameReceiverView::TFrameReceiverView(QWidget* owner) : TframeBase(owner) {
  lvReceiverView = new QTreeWidget(this);
  lvReceiverView->setObjectName(QStringLiteral("lvReceiverView"));
  lvReceiverView->setRootIsDecorated(false);
  lvReceiverView->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvReceiverView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvReceiverView->setUniformRowHeights(true);
  btnAddTransmitter = new QPushButton(QStringLiteral("New Transmitter"), this);
  btnAddTransmitter->setObjectName(QStringLiteral("btnAddTransmitter"));
  lblAvailable = new QLabel(this);
  lblAvailable->setObjectName(QStringLiteral("lblAvailable"));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnAddTransmitter);
  bottom->addWidget(lblAvailable, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(lvReceiverView, 1);
  layout->addLayout(bottom);
  connect(btnAddTransmitter, &QPushButton::clicked, this, &TFrameReceiverView::AddTransmitter);
  // sectionResized also fires for widths set by code, so fSettingWidths screens those out. Only a
  // resize by the user marks a column as chosen and keeps FitColumns away from it. Columns outside
  // 0..6 are not tracked.
  connect(lvReceiverView->header(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
    if (!fSettingWidths && column >= 0 && column < 7) fChosenWidth[column] = true;
  });
  connect(lvReceiverView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // The row's serial is passed, so the receiver page opens whichever slot holds that serial.
    if (fReceiverPage) fReceiverPage->SelectTransmitterBySerial(item->text(colSerial));
  });
}

void TFrameReceiverView::Initialize() {
  TframeBase::Initialize();
  lvReceiverView->setColumnCount(kColumns);
  lvReceiverView->setHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Serial #"),
                                   QStringLiteral("Type"), QStringLiteral("Current Value"), QStringLiteral("Signal"),
                                   QStringLiteral("Noise"), QStringLiteral("Status")});
  // Example: a stored "20,,60" gives column 0 a width of 20 and column 2 a width of 60, both
  // chosen. Column 1 and columns 3 to 6 start at their defaults, because empty or missing parts
  // read as 0, and are widened to their texts later.
  const QStringList widths = gSondelSettings->SummaryColumns().split(QLatin1Char(','));
  fSettingWidths = true;
  for (int k = 0; k < 7; ++k) {
    // A part that is no number (or empty) keeps the default, widened to the
    // column's texts: a zero width would hide the column.
    bool ok = false;
    const int width = k < widths.size() ? widths[k].trimmed().toInt(&ok) : 0;
    fChosenWidth[k] = ok && width > 0;
    lvReceiverView->setColumnWidth(k, fChosenWidth[k] ? width : kDefaultWidths[k]);
  }
  fSettingWidths = false;
  // The Status column takes whatever width is left.
  lvReceiverView->header()->setStretchLastSection(true);
}

void TFrameReceiverView::FitColumns() {
  fSettingWidths = true;
  // Starts at 1, so the state icon column keeps its width. Example: a Name column whose texts need
  // 40 pixels is set back up to 75, while one needing 140 stays at 140.
  for (int k = 1; k < 7; ++k) {
    if (fChosenWidth[k]) continue;
    lvReceiverView->resizeColumnToContents(k);  // the texts and the heading
    if (lvReceiverView->columnWidth(k) < kDefaultWidths[k]) lvReceiverView->setColumnWidth(k, kDefaultWidths[k]);
  }
  fSettingWidths = false;
}

void TFrameReceiverView::Finalize() {
  TframeBase::Finalize();
  SaveColumnWidths();
}

bool TFrameReceiverView::CanHide() {
  SaveColumnWidths();
  return true;
}

void TFrameReceiverView::SaveColumnWidths() {
  // Before Initialize has set the columns there are no widths worth storing, and writing now would
  // overwrite the setting.
  if (lvReceiverView->columnCount() < kColumns) return;  // never initialised
  QStringList widths;
  // Columns that follow their texts are stored empty, so they go on doing so.
  for (int k = 0; k < kColumns; ++k)
    widths << (k < 7 && !fChosenWidth[k] ? QString() : QString::number(lvReceiverView->columnWidth(k)));
  // Example: with only column 0 chosen at 20, the stored text starts "20,,,,,,," and ends with the
  // Status column's width, because that column is always stored as a number.
  gSondelSettings->SetSummaryColumns(widths.join(QLatin1Char(',')));
}

// The slot count follows the receiver's type.
int TFrameReceiverView::SlotCount() const { return ReceiverSlotCount(TReceiverType(ReceiverType())); }

TTxMod TFrameReceiverView::Record(int slot) const {
  TTxMod tx{};
  // Slots are 1-based, so slot 1 is fTable[0]. Slot 0, or any slot past the end of the table,
  // returns the zeroed record.
  if (slot >= 1 && slot <= fTable.size()) tx = fTable[slot - 1];
  return tx;
}

void TFrameReceiverView::Refresh(bool full) {
  TframeBase::Refresh(full);
  const int slotCount = SlotCount();
  // When the slot count changes, for example with another receiver type, every record is reset to
  // zero instead of keeping records laid out for the old count.
  if (fTable.size() != slotCount) fTable = QVector<TTxMod>(slotCount, TTxMod{});
  // The request buffer is sized to exactly slotCount records and starts as a copy of the current
  // table.
  QByteArray buffer(reinterpret_cast<const char*>(fTable.constData()), slotCount * int(sizeof(TTxMod)));
  TDateTime when = 0;
  // An unreachable service leaves the table as it was; its rows are then marked stale.
  if (gTcpClient->GetTransmitterTable(buffer, buffer.size(), when, ItemName()) &&
      buffer.size() >= slotCount * int(sizeof(TTxMod))) {
    // The reply is copied back only when it covers every slot. fTableRead then dates the readings
    // that StaleReading shows once the service stops answering.
    std::memcpy(fTable.data(), buffer.constData(), size_t(slotCount) * sizeof(TTxMod));
    fTableRead = QDateTime::currentDateTime();
    fReachable = true;
  } else {
    // fTableRead is left untouched, so stale rows keep the time of their last good read.
    fReachable = false;
  }
  ShowRows();
}

void TFrameReceiverView::ServiceStatusChanged() {
  // Mark at once; the readings themselves come with the next refresh.
  fReachable = CurrentServiceStatus().Reachable;
  // A reachable service is asked again for readings; an unreachable one only gets its rows
  // repainted, with no request sent.
  if (fReachable)
    Refresh(false);
  else
    ShowRows();
}

void TFrameReceiverView::ShowRows() {
  const int slotCount = SlotCount();
  const TServiceStatus& status = CurrentServiceStatus();
  // A check of another address (the one left by a connect) says nothing of this one.
  const bool reachable =
      fReachable && (!status.Checked || status.Reachable || (gTcpClient && status.Host != gTcpClient->GetServiceIP()));
  int rows = 0;
  // Free slots (serial 0) get no row, so row numbers are not slot numbers. Existing items are
  // reused in order, and surplus ones are deleted after the loop.
  for (const TTxMod& tx : std::as_const(fTable)) {
    if (tx.sn == 0) continue;
    QTreeWidgetItem* item = lvReceiverView->topLevelItem(rows);
    if (!item) item = new QTreeWidgetItem(lvReceiverView);
    ++rows;
    // The name is a fixed array that need not end in a zero byte, so qstrnlen stops at the array's
    // size.
    const QString name = QString::fromLatin1(tx.name, int(qstrnlen(tx.name, sizeof tx.name)));
    const QString shownName = name.isEmpty() ? QStringLiteral("Tx ") + QString::number(tx.sn) : name;
    item->setText(colName, shownName);
    item->setText(colSerial, QString::number(tx.sn));
    QString type;
    QIcon typeIcon;
    // The first matching kind wins. A record of none of these kinds gets no badge, an empty
    // accessible text and no tooltip.
    if (gBiz->IsRedTemperature(tx)) {
      type = QStringLiteral("TR");
      typeIcon = Mark(QColor(0xc0, 0x30, 0x30), type);
    } else if (gBiz->IsBlueTemperature(tx)) {
      type = QStringLiteral("TB");
      typeIcon = Mark(QColor(0x30, 0x60, 0xc0), type);
    } else if (gBiz->IsTempHumidity(tx)) {
      type = QStringLiteral("TH");
      typeIcon = Mark(QColor(0x20, 0x90, 0x90), type);
    } else if (gBiz->IsVoltageCurrent(tx)) {
      type = QStringLiteral("VI");
      typeIcon = Mark(QColor(0x80, 0x60, 0x20), type);
    } else if (gBiz->IsRTD(tx)) {
      type = QStringLiteral("RT");
      typeIcon = Mark(QColor(0x70, 0x40, 0xa0), type);
    } else if (gBiz->IsPressure(tx)) {
      type = QStringLiteral("PR");
      typeIcon = Mark(QColor(0x40, 0x70, 0x70), type);
    }
    // The badge carries the letters; the kind is read out in words.
    item->setIcon(colType, typeIcon);
    item->setData(colType, Qt::AccessibleTextRole, type);
    item->setToolTip(colType, type.isEmpty() ? QString() : type + QStringLiteral(": ") + gBiz->TxDeviceType(tx));
    item->setText(colSignal, QString::number(tx.SNR));
    item->setText(colNoise, QString::number(gBiz->TxNoise(tx)));
    const QString reading = gBiz->TxReadingText(tx, false);
    // Alarms are looked up only while the service is reachable. An unreachable service shows the
    // no-connection text in place of any alarm.
    const QString alarm = reachable ? AlarmFor(status, shownName, tx.sn) : QString();
    if (!reachable) {
      item->setIcon(colState, NoConnectionIcon());
      item->setText(colValue, StaleReading(reading, fTableRead));
      item->setText(colStatus, NoConnectionText(status));
    } else if (!alarm.isEmpty()) {
      item->setIcon(colState, AlarmIcon());
      item->setText(colValue, reading);
      // The status column shows the alarm text after its first ": ", so "Tx 12: Too hot" shows as
      // "Too hot".
      item->setText(colStatus, alarm.mid(alarm.indexOf(QStringLiteral(": ")) + 2).trimmed());
    } else {
      item->setIcon(colState, StateIcon(gBiz->TxState(tx)));
      item->setText(colValue, reading);
      item->setText(colStatus, gBiz->TxStatusOrOK(tx));
    }
    // Stale rows are drawn in the disabled text colour. An alarmed row's status cell is then
    // recoloured red.
    const QColor text = reachable ? lvReceiverView->palette().color(QPalette::Text)
                                  : lvReceiverView->palette().color(QPalette::Disabled, QPalette::Text);
    for (int c = 0; c < kColumns; ++c) item->setForeground(c, text);
    if (!alarm.isEmpty()) item->setForeground(colStatus, QColor(0xc0, 0x10, 0x10));
    // A text cut at the column's edge can still be read whole.
    for (const int c : {int(colName), int(colValue), int(colStatus)}) item->setToolTip(c, item->text(c));
  }
  while (lvReceiverView->topLevelItemCount() > rows) delete lvReceiverView->topLevelItem(rows);
  // Run after the texts are set, so the fitted widths follow the new contents.
  FitColumns();
  // Adding needs a reachable service and at least one free slot.
  btnAddTransmitter->setEnabled(reachable && rows < slotCount);
  // Example: 16 slots with 3 rows shows "13 transmitter channels available."
  lblAvailable->setText(QString::number(slotCount - rows) + QStringLiteral(" transmitter channels available."));
}

void TFrameReceiverView::AddTransmitter() {
  QString entry;
  InputQuery(QStringLiteral("Enter Transmitter Serial Number"),
             QStringLiteral("Enter the serial number of transmitter you wish to add to this receiver."), entry);
  bool ok = false;
  // Text that is not a number, and serial 0, are never sent to the service.
  const uint serial = entry.trimmed().toUInt(&ok);
  int number = 0;
  if (ok && serial != 0) {
    TTxMod tx{};
    tx.sn = serial;
    // The slot number of the reply comes back in number, which the check below reads.
    gTcpClient->SendTransmitterCommand(ItemName(), QStringLiteral("add"), tx, -1, number);
  }
  // A refused or unreachable service gives no slot number.
  if (!ok || serial == 0 || number <= 0) MessageDlg(QStringLiteral("Add failed"), mtError, QMessageBox::Ok);
  // The whole receiver page: its transmitter pages must hold the new record too, or a double
  // click on the new row opens a page still showing the free slot.
  if (fReceiverPage)
    fReceiverPage->Refresh(false);
  else
    Refresh(false);
}
