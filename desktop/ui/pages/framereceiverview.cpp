#include "framereceiverview.h"

#include "framereceiverset.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/messagedlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

namespace {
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
  connect(lvReceiverView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (fReceiverPage) fReceiverPage->SelectTransmitterBySerial(item->text(colSerial));
  });
}

void TFrameReceiverView::Initialize() {
  TframeBase::Initialize();
  lvReceiverView->setColumnCount(kColumns);
  lvReceiverView->setHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Serial #"),
                                   QStringLiteral("Type"), QStringLiteral("Current Value"), QStringLiteral("Signal"),
                                   QStringLiteral("Noise"), QStringLiteral("Status")});
  const QStringList widths = gSondelSettings->SummaryColumns().split(QLatin1Char(','));
  for (int k = 0; k < 7; ++k) {
    // A part that is no number (or empty) keeps the default: a zero width would hide the column.
    bool ok = false;
    const int width = k < widths.size() ? widths[k].trimmed().toInt(&ok) : 0;
    lvReceiverView->setColumnWidth(k, ok && width > 0 ? width : kDefaultWidths[k]);
  }
  lvReceiverView->header()->setStretchLastSection(true);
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
  if (lvReceiverView->columnCount() < kColumns) return;  // never initialised
  QStringList widths;
  for (int k = 0; k < kColumns; ++k) widths << QString::number(lvReceiverView->columnWidth(k));
  gSondelSettings->SetSummaryColumns(widths.join(QLatin1Char(',')));
}

int TFrameReceiverView::SlotCount() const { return ReceiverSlotCount(TReceiverType(ReceiverType())); }

TTxMod TFrameReceiverView::Record(int slot) const {
  TTxMod tx{};
  if (slot >= 1 && slot <= fTable.size()) tx = fTable[slot - 1];
  return tx;
}

void TFrameReceiverView::Refresh(bool full) {
  TframeBase::Refresh(full);
  const int slotCount = SlotCount();
  if (fTable.size() != slotCount) fTable = QVector<TTxMod>(slotCount, TTxMod{});
  QByteArray buffer(reinterpret_cast<const char*>(fTable.constData()), slotCount * int(sizeof(TTxMod)));
  TDateTime when = 0;
  // An unreachable service leaves the table as it was.
  if (gTcpClient->GetTransmitterTable(buffer, buffer.size(), when, ItemName()) &&
      buffer.size() >= slotCount * int(sizeof(TTxMod)))
    std::memcpy(fTable.data(), buffer.constData(), size_t(slotCount) * sizeof(TTxMod));

  int rows = 0;
  for (const TTxMod& tx : std::as_const(fTable)) {
    if (tx.sn == 0) continue;
    QTreeWidgetItem* item = lvReceiverView->topLevelItem(rows);
    if (!item) item = new QTreeWidgetItem(lvReceiverView);
    ++rows;
    const QString name = QString::fromLatin1(tx.name, int(qstrnlen(tx.name, sizeof tx.name)));
    item->setIcon(colState, StateIcon(gBiz->TxState(tx)));
    item->setText(colName, name.isEmpty() ? QStringLiteral("Tx ") + QString::number(tx.sn) : name);
    item->setText(colSerial, QString::number(tx.sn));
    QString type;
    QIcon typeIcon;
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
    }
    item->setText(colType, type);
    item->setIcon(colType, typeIcon);
    item->setText(colValue, gBiz->TxReadingText(tx, false));
    item->setText(colSignal, QString::number(tx.SNR));
    item->setText(colNoise, QString::number(gBiz->TxNoise(tx)));
    item->setText(colStatus, gBiz->TxStatusOrOK(tx));
  }
  while (lvReceiverView->topLevelItemCount() > rows) delete lvReceiverView->topLevelItem(rows);
  btnAddTransmitter->setEnabled(rows < slotCount);
  lblAvailable->setText(QString::number(slotCount - rows) + QStringLiteral(" transmitter channels available."));
}

void TFrameReceiverView::AddTransmitter() {
  QString entry;
  InputQuery(QStringLiteral("Enter Transmitter Serial Number"),
             QStringLiteral("Enter the serial number of transmitter you wish to add to this receiver."), entry);
  bool ok = false;
  const uint serial = entry.trimmed().toUInt(&ok);
  int number = 0;
  if (ok && serial != 0) {
    TTxMod tx{};
    tx.sn = serial;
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
