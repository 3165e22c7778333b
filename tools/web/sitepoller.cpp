#include "tools/web/sitepoller.h"

#include <QDateTime>
#include <QTimer>

#include "common/sondeldevconst.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/service_link/rftcpclient.h"

TSitePoller::TSitePoller(std::unique_ptr<TRfTCPClientConnection> client, int intervalMs)
    : fClient(std::move(client)), fIntervalMs(intervalMs) {}

TSitePoller::~TSitePoller() = default;

void TSitePoller::Start() {
  fTimer = new QTimer(this);
  fTimer->setSingleShot(true);
  connect(fTimer, &QTimer::timeout, this, &TSitePoller::Poll);
  Poll();
}

void TSitePoller::Poll() {
  emit ReadingTaken(Read(*fClient));
  fTimer->start(fIntervalMs);  // the pause follows the reading: readings never overlap
}

TSiteReading TSitePoller::Read(TRfTCPClientConnection& client) {
  TSiteReading r;
  auto done = [&r](bool reached) {
    r.reached = reached;
    r.takenMs = QDateTime::currentMSecsSinceEpoch();
    return r;
  };
  // The alarm report is the one exchange that tells a service that answered
  // from one that did not; the rest is asked only when it came whole.
  if (!client.GetAlarmReport(r.alarms)) return done(false);
  QStringList receivers;
  client.GetReceiverList(receivers);
  for (const QString& entry : receivers) {
    const qsizetype eq = entry.indexOf(QStringLiteral("= "));
    if (eq < 0) continue;
    TSiteReading::TReceiver rx;
    rx.name = entry.left(eq);
    rx.type = entry.mid(eq + 2).toInt();
    const int slotCount = ReceiverSlotCount(TReceiverType(rx.type));
    if (slotCount <= 0) continue;
    if (!client.GetTransmitterTable(rx.table, slotCount * int(sizeof(TTxMod)), rx.tableTime, rx.name))
      return done(false);
    if (rx.table.size() < slotCount * int(sizeof(TTxMod))) rx.table.clear();  // no table: the receiver shows empty
    r.receivers << rx;
  }
  r.logging = client.IsLogging();
  if (!client.GetStatus(r.status)) return done(false);
  return done(true);
}
