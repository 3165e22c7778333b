/*
 * Shows the audit trail of setting changes as a filterable table, under a banner saying whether
 * the trail verifies. Load runs ReadTrail on a worker thread, and the watcher's finished signal
 * hands the result to Show on the window's thread. Show writes the banner, then rebuilds the table
 * newest first from the entries inside the checked dates whose key matches the filter. Only one
 * read runs at a time, and the destructor waits for it.
 */
#include "desktop/ui/pages/frameaudittrail.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/auditformat.h"

// What one worker read hands back: every record read, any read error, and the verify outcome with
// its problem text and entry count.
struct TAuditPageData {
  std::vector<TAuditRecord> records;
  QString readError;
  bool verified = false;
  QString problem;
  qint64 entries = 0;
};

namespace {
// Runs on the worker thread, so it touches no widgets; the verify runs whatever the read returned.
TAuditPageData ReadTrail(const QString& folder) {
  TAuditPageData d;
  ReadAuditTrail(folder, d.records, &d.readError);
  d.verified = VerifyAuditTrail(folder, d.problem, &d.entries);
  return d;
}

// The site's settings all live under one key: the rest is what an operator reads.
QString ShortKey(const QString& key) {
  static const QString kBase = QStringLiteral("\\Software\\Nordvane\\Sondel\\");
  // The prefix is compared without case: a key made of the base path followed by Tx7 shows as Tx7,
  // while a key outside the base keeps its full text.
  return key.startsWith(kBase, Qt::CaseInsensitive) ? key.mid(kBase.size()) : key;
}

// Makes a From or To check box and hands its date edit back through edit; the edit starts disabled
// and follows the box, so a date filters only once its box is checked.
QCheckBox* DateBox(const QString& name, const QString& caption, QDateEdit*& edit, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  edit = new QDateEdit(QDate::currentDate(), parent);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
  edit->setEnabled(false);
  QObject::connect(box, &QCheckBox::toggled, edit, &QWidget::setEnabled);
  return box;
}
}  // namespace

TframeAuditTrail::TframeAuditTrail(QWidget* owner) : TframeBase(owner) {
  chkbxFrom = DateBox(QStringLiteral("chkbxFrom"), QStringLiteral("From"), fldFrom, this);
  fldFrom->setObjectName(QStringLiteral("fldFrom"));
  // From defaults to the first of the current month: on the 17th, addDays(1 - 17) moves back 16
  // days to the 1st.
  fldFrom->setDate(QDate::currentDate().addDays(1 - QDate::currentDate().day()));
  chkbxTo = DateBox(QStringLiteral("chkbxTo"), QStringLiteral("To"), fldTo, this);
  fldTo->setObjectName(QStringLiteral("fldTo"));
  fldKey = new QLineEdit(this);
  fldKey->setObjectName(QStringLiteral("fldKey"));
  fldKey->setPlaceholderText(QStringLiteral("Setting, e.g. Tx7 or *LowTemp"));
  fldKey->setClearButtonEnabled(true);
  auto* lbKey = new QLabel(QStringLiteral("&Setting:"), this);
  lbKey->setBuddy(fldKey);
  btnShow = new QPushButton(QStringLiteral("Show"), this);
  btnShow->setObjectName(QStringLiteral("btnShow"));
  lbVerified = new QLabel(this);
  lbVerified->setObjectName(QStringLiteral("lbVerified"));
  lbVerified->setWordWrap(true);
  lvEntries = new QTableWidget(0, 6, this);
  lvEntries->setObjectName(QStringLiteral("lvEntries"));
  lvEntries->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("User"), QStringLiteral("Program"),
                                        QStringLiteral("Event"), QStringLiteral("Setting"), QStringLiteral("Change")});
  lvEntries->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvEntries->verticalHeader()->hide();
  lvEntries->horizontalHeader()->setStretchLastSection(true);
  lvEntries->setWordWrap(false);

  auto* filters = new QHBoxLayout;
  filters->addWidget(chkbxFrom);
  filters->addWidget(fldFrom);
  filters->addWidget(chkbxTo);
  filters->addWidget(fldTo);
  filters->addWidget(lbKey);
  filters->addWidget(fldKey, 1);
  filters->addWidget(btnShow);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(lbVerified);
  layout->addWidget(lvEntries, 1);

  fWatcher = new QFutureWatcher<TAuditPageData>(this);
  // The result reaches Show on the page's thread, so Show may touch widgets.
  connect(fWatcher, &QFutureWatcher<TAuditPageData>::finished, this, [this] { Show(fWatcher->result()); });
  connect(btnShow, &QPushButton::clicked, this, &TframeAuditTrail::Load);
  connect(fldKey, &QLineEdit::returnPressed, this, &TframeAuditTrail::Load);
}

// Waits for a running read so the page is not destroyed while ReadTrail's result is pending.
TframeAuditTrail::~TframeAuditTrail() { fWatcher->waitForFinished(); }

QString TframeAuditTrail::GetCaption() { return QStringLiteral("Audit Trail"); }

void TframeAuditTrail::Initialize() { Load(); }

void TframeAuditTrail::Refresh(bool) { Load(); }

void TframeAuditTrail::Load() {
  // A Show click or Enter during a read is ignored; the button stays disabled until Show turns it
  // back on.
  if (fWatcher->isRunning()) return;
  btnShow->setEnabled(false);
  lbVerified->setText(QStringLiteral("Reading the audit trail..."));
  // AuditFolder is called here on the window's thread; only the reading moves to the worker.
  fWatcher->setFuture(QtConcurrent::run(ReadTrail, AuditFolder()));
}

void TframeAuditTrail::Show(const TAuditPageData& data) {
  btnShow->setEnabled(true);
  if (data.verified)
    lbVerified->setText(QStringLiteral("The audit trail verified: %1 entries, none changed since they were written.")
                            .arg(data.entries));
  else
    lbVerified->setText(QStringLiteral("The audit trail does not verify: %1").arg(data.problem));
  // An empty style sheet clears the red bold left by an earlier failed check.
  lbVerified->setStyleSheet(data.verified ? QString() : QStringLiteral("color: #b00020; font-weight: bold"));
  const QDateTime from = chkbxFrom->isChecked() ? fldFrom->date().startOfDay() : QDateTime();
  // An unchecked bound stays an invalid QDateTime and is skipped below; To ends at the next
  // midnight, so To 5-Mar keeps entries before 6-Mar 00:00.
  const QDateTime to = chkbxTo->isChecked() ? fldTo->date().addDays(1).startOfDay() : QDateTime();
  lvEntries->setRowCount(0);
  // Newest first: an inspector usually asks about the latest changes.
  for (auto it = data.records.rbegin(); it != data.records.rend(); ++it) {
    const QJsonObject& e = it->entry;
    const QDateTime when = QDateTime::fromString(e.value(QStringLiteral("utc")).toString(), Qt::ISODateWithMs);
    if ((from.isValid() && when < from) || (to.isValid() && when >= to)) continue;
    if (!AuditKeyMatches(e.value(QStringLiteral("key")).toString(), fldKey->text().trimmed())) continue;
    const int row = lvEntries->rowCount();
    lvEntries->insertRow(row);
    QString change = AuditChangeText(e);
    if (change.isEmpty()) change = e.value(QStringLiteral("detail")).toString();
    const QStringList cells{when.toLocalTime().toString(QStringLiteral("dd-MMM-yyyy hh:mm:ss")),
                            e.value(QStringLiteral("user")).toString(),
                            e.value(QStringLiteral("program")).toString(),
                            e.value(QStringLiteral("event")).toString(),
                            ShortKey(e.value(QStringLiteral("key")).toString()),
                            change};
    // setRowCount(0) above cleared the old rows, so a reload never doubles them; each cell gets a
    // new, trimmed item.
    for (int c = 0; c < cells.size(); ++c) lvEntries->setItem(row, c, new QTableWidgetItem(cells[c].trimmed()));
  }
  lvEntries->resizeColumnsToContents();
  // Long keys and values keep their full text in the tooltip; the change stays in sight.
  for (int c : {4, 5})
    if (lvEntries->columnWidth(c) > 260) lvEntries->setColumnWidth(c, 260);
  for (int r = 0; r < lvEntries->rowCount(); ++r)
    for (int c : {4, 5})
      if (QTableWidgetItem* item = lvEntries->item(r, c)) item->setToolTip(item->text());
  // The read error goes under the verify line, because reading and verifying are separate outcomes
  // and both may need showing.
  if (!data.readError.isEmpty()) lbVerified->setText(lbVerified->text() + QStringLiteral("\n") + data.readError);
}
