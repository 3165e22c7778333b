/*
 * Keeps beacons and open alarms in memory lists mirrored to one JSON file in the folder. Load
 * replaces memory with the file after checking its shape. Every change goes through Save, which
 * rewrites the whole file, and any change whose save fails restores the prior lists and counter so
 * memory matches the file. Alarm ids are decimal strings drawn from next_id, skipping ids already
 * in use.
 */
#include "outside/webalarm_service/alarmstore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>

namespace {

QJsonArray ToArray(const QStringList& aList) { return QJsonArray::fromStringList(aList); }

QStringList FromArray(const QJsonValue& aValue) {
  QStringList out;
  for (const QJsonValue& v : aValue.toArray()) out << v.toString();
  return out;
}

// Stamps are written in UTC ISO form, and ParseStamp reads them back as UTC.
QString Stamp(const QDateTime& aTime) { return aTime.toUTC().toString(Qt::ISODate); }

QDateTime ParseStamp(const QJsonValue& aValue) {
  QDateTime t = QDateTime::fromString(aValue.toString(), Qt::ISODate);
  // A missing or malformed stamp gives an invalid time.
  t.setTimeSpec(Qt::UTC);
  return t;
}

// The shape a store file must have; the first fault found, or empty text.
// A file that is wrong here would be read as empty and then overwritten.
QString ShapeFault(const QJsonObject& aRoot) {
  // next_id may be absent, but when present must be a whole number of at least 1; 2.5 and 0 both
  // fail.
  const QJsonValue next = aRoot.value(QStringLiteral("next_id"));
  if (!next.isUndefined() && (!next.isDouble() || next.toDouble() < 1 || next.toDouble() != double(next.toInteger())))
    return QStringLiteral("\"next_id\" is not a positive whole number");
  // A missing list passes. A present one must be an array of objects whose listed fields, when
  // present, are strings.
  auto records = [&](const QString& aKey, const QStringList& aTexts, QString& aFault) {
    const QJsonValue list = aRoot.value(aKey);
    if (list.isUndefined()) return;
    if (!list.isArray()) {
      aFault = QStringLiteral("\"%1\" is not a list").arg(aKey);
      return;
    }
    int n = 0;
    for (const QJsonValue& v : list.toArray()) {
      ++n;
      if (!v.isObject()) {
        aFault = QStringLiteral("entry %1 of \"%2\" is not an object").arg(n).arg(aKey);
        return;
      }
      for (const QString& field : aTexts) {
        const QJsonValue f = v.toObject().value(field);
        if (!f.isUndefined() && !f.isString()) {
          aFault = QStringLiteral("entry %1 of \"%2\": \"%3\" is not text").arg(n).arg(aKey, field);
          return;
        }
      }
    }
  };
  QString fault;
  records(QStringLiteral("systems"), {QStringLiteral("sid"), QStringLiteral("bn"), QStringLiteral("mark")}, fault);
  if (!fault.isEmpty()) return fault;
  records(QStringLiteral("alarms"),
          {QStringLiteral("id"), QStringLiteral("sid"), QStringLiteral("sn"), QStringLiteral("current"),
           QStringLiteral("event_time")},
          fault);
  if (!fault.isEmpty()) return fault;
  // Alarm ids must be present, unique and non-empty, and alert_type is required to be a number.
  QSet<QString> ids;
  int n = 0;
  for (const QJsonValue& v : aRoot.value(QStringLiteral("alarms")).toArray()) {
    ++n;
    const QJsonObject o = v.toObject();
    const QString id = o.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) return QStringLiteral("entry %1 of \"alarms\" has no id").arg(n);
    if (ids.contains(id)) return QStringLiteral("alarm id %1 is used twice").arg(id);
    ids.insert(id);
    if (!o.value(QStringLiteral("alert_type")).isDouble())
      return QStringLiteral("entry %1 of \"alarms\": \"alert_type\" is not a number").arg(n);
  }
  return {};
}

}  // namespace

TWebAlarmStore::TWebAlarmStore(const QString& aFolder) : fFolder(aFolder) {}

QString TWebAlarmStore::FileName() const { return QDir(fFolder).filePath(QStringLiteral("webalarm-store.json")); }

bool TWebAlarmStore::Load(QString* aError) {
  // State is cleared first, so a failed load leaves an empty store with next id 1. A missing file
  // counts as an empty store.
  fBeacons.clear();
  fAlarms.clear();
  fNextId = 1;
  QFile file(FileName());
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) {
    if (aError) *aError = QStringLiteral("cannot read %1: %2").arg(FileName(), file.errorString());
    return false;
  }
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
  if (!doc.isObject()) {
    if (aError) *aError = QStringLiteral("%1 is not a store file: %2").arg(FileName(), parseError.errorString());
    return false;
  }
  const QJsonObject root = doc.object();
  const QString fault = ShapeFault(root);
  if (!fault.isEmpty()) {
    if (aError) *aError = QStringLiteral("%1 is not a store file: %2").arg(FileName(), fault);
    return false;
  }
  // A missing next_id gives 1.
  fNextId = qMax<qint64>(1, root.value(QStringLiteral("next_id")).toInteger(1));
  for (const QJsonValue& v : root.value(QStringLiteral("systems")).toArray()) {
    const QJsonObject o = v.toObject();
    TBeaconRecord b;
    b.SID = o.value(QStringLiteral("sid")).toString();
    b.Name = o.value(QStringLiteral("bn")).toString();
    b.LastBeacon = ParseStamp(o.value(QStringLiteral("last_beacon")));
    b.Mark = o.value(QStringLiteral("mark")).toString();
    b.Receivers = FromArray(o.value(QStringLiteral("receivers")));
    b.Transmitters = FromArray(o.value(QStringLiteral("transmitters")));
    fBeacons << b;
  }
  for (const QJsonValue& v : root.value(QStringLiteral("alarms")).toArray()) {
    const QJsonObject o = v.toObject();
    TAlarmRecord a;
    a.Id = o.value(QStringLiteral("id")).toString();
    a.SID = o.value(QStringLiteral("sid")).toString();
    a.SerialNumber = o.value(QStringLiteral("sn")).toString();
    a.BeaconName = o.value(QStringLiteral("bn")).toString();
    a.Name = o.value(QStringLiteral("name")).toString();
    a.AlertType = o.value(QStringLiteral("alert_type")).toInt();
    a.RangeLo = o.value(QStringLiteral("range_lo")).toString();
    a.RangeHi = o.value(QStringLiteral("range_hi")).toString();
    a.Current = o.value(QStringLiteral("current")).toString();
    a.Elapsed = o.value(QStringLiteral("elapsed_time")).toString();
    a.EventTime = o.value(QStringLiteral("event_time")).toString();
    a.Opened = ParseStamp(o.value(QStringLiteral("opened")));
    fAlarms << a;
  }
  return true;
}

bool TWebAlarmStore::Save(QString* aError) {
  QJsonArray systems;
  for (const TBeaconRecord& b : std::as_const(fBeacons)) {
    systems.append(QJsonObject{
        {QStringLiteral("sid"), b.SID},
        {QStringLiteral("bn"), b.Name},
        {QStringLiteral("last_beacon"), Stamp(b.LastBeacon)},
        {QStringLiteral("mark"), b.Mark},
        {QStringLiteral("receivers"), ToArray(b.Receivers)},
        {QStringLiteral("transmitters"), ToArray(b.Transmitters)},
    });
  }
  QJsonArray alarms;
  for (const TAlarmRecord& a : std::as_const(fAlarms)) {
    alarms.append(QJsonObject{
        {QStringLiteral("id"), a.Id},
        {QStringLiteral("sid"), a.SID},
        {QStringLiteral("sn"), a.SerialNumber},
        {QStringLiteral("bn"), a.BeaconName},
        {QStringLiteral("name"), a.Name},
        {QStringLiteral("alert_type"), a.AlertType},
        {QStringLiteral("range_lo"), a.RangeLo},
        {QStringLiteral("range_hi"), a.RangeHi},
        {QStringLiteral("current"), a.Current},
        {QStringLiteral("elapsed_time"), a.Elapsed},
        {QStringLiteral("event_time"), a.EventTime},
        {QStringLiteral("opened"), Stamp(a.Opened)},
    });
  }
  const QJsonObject root{
      {QStringLiteral("next_id"), fNextId},
      {QStringLiteral("systems"), systems},
      {QStringLiteral("alarms"), alarms},
  };
  QDir().mkpath(fFolder);
  // QSaveFile writes to a temporary file and replaces the store only on commit. A failed write
  // therefore leaves the old file in place.
  QSaveFile file(FileName());
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
    if (aError) *aError = QStringLiteral("cannot write %1: %2").arg(FileName(), file.errorString());
    return false;
  }
  return true;
}

bool TWebAlarmStore::RecordBeacon(const TBeaconRecord& aBeacon, QString* aError) {
  // The snapshot lets a failed save undo both a replacement and an append.
  const QList<TBeaconRecord> before = fBeacons;
  bool found = false;
  for (TBeaconRecord& b : fBeacons) {
    // A beacon is matched by exact SID and case-insensitive name, and the new record replaces the
    // old one whole.
    if (b.SID == aBeacon.SID && b.Name.compare(aBeacon.Name, Qt::CaseInsensitive) == 0) {
      b = aBeacon;
      found = true;
      break;
    }
  }
  if (!found) fBeacons << aBeacon;
  if (!Save(aError)) {
    fBeacons = before;
    return false;
  }
  return true;
}

// The pointer refers into the alarm list and is invalid after any change to it.
const TAlarmRecord* TWebAlarmStore::FindOpenAlarm(const QString& aSID, const QString& aSerial, int aAlertType) const {
  for (const TAlarmRecord& a : fAlarms) {
    if (a.SID == aSID && a.SerialNumber == aSerial && a.AlertType == aAlertType) return &a;
  }
  return nullptr;
}

bool TWebAlarmStore::IdInUse(const QString& aId) const {
  for (const TAlarmRecord& a : fAlarms)
    if (a.Id == aId) return true;
  return false;
}

QString TWebAlarmStore::OpenAlarm(const TAlarmRecord& aAlarm, QString* aError) {
  for (TAlarmRecord& open : fAlarms) {
    if (open.SID != aAlarm.SID || open.SerialNumber != aAlarm.SerialNumber || open.AlertType != aAlarm.AlertType)
      continue;
    // Set again while open: the alarm follows the reading.
    if (open.Current == aAlarm.Current && open.EventTime == aAlarm.EventTime) return open.Id;
    const TAlarmRecord before = open;
    // Only the reading and event time change; the id, range and opening time stay.
    open.Current = aAlarm.Current;
    open.EventTime = aAlarm.EventTime;
    if (!Save(aError)) {
      open = before;
      return QString();
    }
    return open.Id;
  }
  const qint64 firstTried = fNextId;
  while (IdInUse(QString::number(fNextId))) ++fNextId;
  TAlarmRecord alarm = aAlarm;
  alarm.Id = QString::number(fNextId);
  ++fNextId;
  fAlarms << alarm;
  if (!Save(aError)) {
    fAlarms.removeLast();
    // A failed save removes the alarm and restores the counter. An empty id tells the caller
    // nothing was opened.
    fNextId = firstTried;
    return QString();
  }
  return alarm.Id;
}

int TWebAlarmStore::CloseAlarms(const QString& aSID, const QString& aSerial, int aAlertType, QString* aError) {
  const QList<TAlarmRecord> before = fAlarms;
  const auto removed = fAlarms.removeIf(
      [&](const TAlarmRecord& a) { return a.SID == aSID && a.SerialNumber == aSerial && a.AlertType == aAlertType; });
  // Closing nothing writes nothing and returns 0. A failed save restores the list and returns -1;
  // otherwise the count removed is returned.
  if (removed == 0) return 0;
  if (!Save(aError)) {
    fAlarms = before;
    return -1;
  }
  return int(removed);
}
