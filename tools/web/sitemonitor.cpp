/*
 * Keeps the latest TSiteReading from the poller and builds from it the JSON for the site and
 * receivers views, plus a list for looking up transmitters by serial. Start moves a TSitePoller
 * onto fThread. Its ReadingTaken signal crosses threads to Take, which stores every reading but
 * rebuilds only from readings that were reached. An incomplete reading therefore changes only
 * Connected and "checked" while the old JSON stays. SiteJson and ReceiversJson add the
 * time-dependent fields each time they are called.
 */
#include "tools/web/sitemonitor.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <cstring>

#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/service_link/rftcpclient.h"
#include "tools/web/webjson.h"

namespace {
// States 0 to 7 map to words; any other value is sent as its number.
QString StateWord(int state) {
  static const char* const kWords[] = {"none",     "live",      "no signal",   "error",
                                       "updating", "no config", "battery low", "invalid data"};
  return state >= 0 && state < 8 ? QString::fromLatin1(kWords[state]) : QString::number(state);
}

// Whether an alarm line names the serial as a word of its own.
bool NamesSerial(const QStringList& alarms, quint32 serial) {
  // The serial must be preceded by the start of the line or whitespace, and followed by
  // whitespace, a colon or the end. Serial 12 therefore matches "12: high" but not "123" or
  // "4123".
  const QRegularExpression word(QStringLiteral("(^|\\s)%1(\\s|:|$)").arg(serial));
  for (const QString& line : alarms)
    if (word.match(line).hasMatch()) return true;
  return false;
}

// Outside the limits of the store (only limits that form a range count).
bool OutOfRange(const TTxMod& tx, bool hasTemperature, double t, bool hasHumidity, double rh) {
  // A check applies only when its high limit exceeds its low limit; equal or reversed limits turn
  // that check off.
  const int s = int(tx.sn);
  const double lowT = gSondelSettings->LowLimitTemp(s), highT = gSondelSettings->HighLimitTemp(s);
  if (hasTemperature && highT > lowT && (t > highT || t < lowT)) return true;
  const double lowRH = gSondelSettings->LowLimitRH(s), highRH = gSondelSettings->HighLimitRH(s);
  return hasHumidity && highRH > lowRH && (rh > highRH || rh < lowRH);
}

// A "reading" needs a state that has one and is not invalid data; without it every measured field
// is null. A transmitter that is both pressure and voltage reports voltage, because the second
// assignment overwrites the first.
QJsonObject TransmitterJson(const TTxMod& tx, int channel, const QStringList& alarms) {
  const TKVXBiz& biz = *gBiz;
  const int state = biz.TxState(tx);
  const bool reading = biz.HasReading(state) && state != tmsInvalidData;
  const bool hasT = reading && biz.TxHasTemperature(tx);
  const bool hasRH = reading && biz.IsTempHumidity(tx);
  const double t = hasT ? biz.TxTemperature(tx, ttCelsius) : 0;
  const double rh = hasRH ? biz.TxHumidity(tx) : 0;
  QJsonObject o;
  o[QStringLiteral("serial")] = qint64(tx.sn);
  // The name is a fixed-size array that may fill up without a terminator, so strnlen bounds it.
  o[QStringLiteral("name")] = QString::fromLatin1(tx.name, int(strnlen(tx.name, sizeof tx.name)));
  o[QStringLiteral("channel")] = channel;
  o[QStringLiteral("kind")] = biz.TxDeviceType(tx);
  o[QStringLiteral("temperature")] = hasT ? QJsonValue(Rounded(t, 2)) : QJsonValue();
  o[QStringLiteral("humidity")] = hasRH ? QJsonValue(Rounded(rh, 2)) : QJsonValue();
  QJsonValue other;  // pressure (psi) and voltage (V) sensors
  QString unit;
  if (reading && biz.IsPressure(tx)) other = Rounded(biz.TxPressure(tx), 2), unit = QStringLiteral("psi");
  if (reading && biz.IsVoltageCurrent(tx)) other = Rounded(biz.TxVoltage(tx), 2), unit = QStringLiteral("V");
  o[QStringLiteral("value")] = other;
  o[QStringLiteral("unit")] = unit;
  o[QStringLiteral("reading")] = reading ? biz.TxReadingText(tx, false) : QString();
  o[QStringLiteral("state")] = StateWord(state);
  o[QStringLiteral("status")] = biz.TxStatusOrOK(tx);
  const double battery = biz.TxBattery(tx);
  // Battery is null when there is no reading or when the value is not positive.
  o[QStringLiteral("battery")] = reading && battery > 0 ? QJsonValue(Rounded(battery, 2)) : QJsonValue();
  o[QStringLiteral("signal")] = int(tx.SNR);
  o[QStringLiteral("noise")] = biz.TxNoise(tx);
  o[QStringLiteral("alarm")] = NamesSerial(alarms, tx.sn);
  o[QStringLiteral("outOfRange")] = OutOfRange(tx, hasT, t, hasRH, rh);
  return o;
}
}  // namespace

// Registration lets a TSiteReading travel through the queued signal from the poller's thread.
TSiteMonitor::TSiteMonitor(int refreshSeconds, QObject* parent) : QObject(parent), fRefreshSeconds(refreshSeconds) {
  qRegisterMetaType<TSiteReading>();
}

// The poller is deleted through deleteLater when the thread finishes, after wait returns.
TSiteMonitor::~TSiteMonitor() {
  fThread.quit();
  fThread.wait();  // a reading in progress ends within the client's time limits
}

void TSiteMonitor::Start(std::unique_ptr<TRfTCPClientConnection> client) {
  // The poller owns the client from here on. started runs its Start on the new thread, so the
  // first reading begins at once.
  auto* poller = new TSitePoller(std::move(client), fRefreshSeconds * 1000);
  poller->moveToThread(&fThread);
  connect(&fThread, &QThread::finished, poller, &QObject::deleteLater);
  connect(&fThread, &QThread::started, poller, &TSitePoller::Start);
  connect(poller, &TSitePoller::ReadingTaken, this, &TSiteMonitor::Take);
  fThread.setObjectName(QStringLiteral("site poller"));
  fThread.start();
}

// fLast is replaced even by a failed reading, which Connected and "checked" then reflect.
void TSiteMonitor::Take(const TSiteReading& reading) {
  fLast = reading;
  if (!reading.reached) return;  // the last whole reading stays for reference
  fLastContactMs = reading.takenMs;
  Build();
}

// Each receiver's table is sliced into TTxMod records; the channel is the record's index plus one,
// and serial 0 marks a free channel. fTransmitters is rebuilt from scratch, so FindTransmitter
// knows only the last whole reading.
void TSiteMonitor::Build() {
  QJsonArray receivers;
  fTransmitters.clear();
  for (const TSiteReading::TReceiver& rx : fLast.receivers) {
    QJsonArray transmitters;
    const int slotCount = int(rx.table.size() / qsizetype(sizeof(TTxMod)));
    for (int i = 0; i < slotCount; ++i) {
      TTxMod tx;
      std::memcpy(&tx, rx.table.constData() + i * sizeof(TTxMod), sizeof(TTxMod));
      if (tx.sn == 0) continue;  // a free channel
      const QJsonObject o = TransmitterJson(tx, i + 1, fLast.alarms);
      transmitters.append(o);
      fTransmitters << TSiteTransmitter{rx.name, tx.sn, o.value(QStringLiteral("name")).toString(), i + 1};
    }
    QJsonObject r;
    r[QStringLiteral("name")] = rx.name;
    r[QStringLiteral("type")] = rx.type;
    r[QStringLiteral("slots")] = ReceiverSlotCount(TReceiverType(rx.type));
    // An empty table means the poller got none or cleared a short one; scanTime is then null.
    r[QStringLiteral("scanTime")] = rx.table.isEmpty() ? QJsonValue() : QJsonValue(TimeJson(rx.tableTime));
    r[QStringLiteral("transmitters")] = transmitters;
    receivers.append(r);
  }
  fReceivers = QJsonObject{{QStringLiteral("receivers"), receivers}};
  fDetail = QJsonObject{{QStringLiteral("logging"), fLast.logging},
                        {QStringLiteral("alarms"), QJsonArray::fromStringList(fLast.alarms)},
                        {QStringLiteral("status"), QJsonArray::fromStringList(fLast.status)}};
}

bool TSiteMonitor::Connected(qint64 nowMs) const {
  // The reading must be reached and no older than two refresh periods plus one second: with
  // 30-second refresh, 61000 ms.
  return fLast.reached && nowMs - fLast.takenMs <= 2 * qint64(fRefreshSeconds) * 1000 + 1000;
}

QJsonObject TSiteMonitor::ReceiversJson(qint64 nowMs) const {
  QJsonObject o = fReceivers;
  // Before any whole reading fReceivers is empty, so an empty array stands in.
  if (!o.contains(QStringLiteral("receivers"))) o[QStringLiteral("receivers")] = QJsonArray();
  o[QStringLiteral("connected")] = Connected(nowMs);
  return o;
}

QJsonObject TSiteMonitor::SiteJson(qint64 nowMs) const {
  QJsonObject o = ReceiversJson(nowMs);
  for (auto it = fDetail.begin(); it != fDetail.end(); ++it) o.insert(it.key(), it.value());
  // "checked" is null before any reading and "lastContact" is null before a whole one.
  o[QStringLiteral("checked")] = fLast.takenMs ? QJsonValue(MsJson(fLast.takenMs)) : QJsonValue();
  o[QStringLiteral("lastContact")] = fLastContactMs ? QJsonValue(MsJson(fLastContactMs)) : QJsonValue();
  o[QStringLiteral("refreshSeconds")] = fRefreshSeconds;
  o[QStringLiteral("timeZone")] = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  return o;
}

// Returns the first match in receiver order.
bool TSiteMonitor::FindTransmitter(quint32 serial, TSiteTransmitter& out) const {
  for (const TSiteTransmitter& t : fTransmitters)
    if (t.serial == serial) return out = t, true;
  return false;
}
