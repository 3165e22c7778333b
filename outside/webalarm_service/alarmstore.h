#pragma once
// Durable state of the web alarm service stand-in: the systems that sent
// beacons and the open alarms, kept in "webalarm-store.json" in the store
// folder and rewritten atomically after every change.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TBeaconRecord {
  QString SID;
  QString Name;
  QDateTime LastBeacon;  // UTC
  QString Mark;
  QStringList Receivers;
  QStringList Transmitters;
};

struct TAlarmRecord {
  QString Id;
  QString SID;
  QString SerialNumber;
  QString BeaconName;
  QString Name;
  int AlertType = 0;
  QString RangeLo, RangeHi, Current, Elapsed, EventTime;
  QDateTime Opened;  // UTC
};

class TWebAlarmStore {
 public:
  explicit TWebAlarmStore(const QString& aFolder);
  // Reads the store file; a missing file is an empty store, a file that
  // does not parse or has the wrong shape an error.
  bool Load(QString* aError = nullptr);

  bool RecordBeacon(const TBeaconRecord& aBeacon, QString* aError = nullptr);
  // Opens an alarm under an id no open alarm has, or gives the id of the one
  // already open for the same subscriber, transmitter and alert type, whose
  // current value and event time then follow the new call.
  QString OpenAlarm(const TAlarmRecord& aAlarm, QString* aError = nullptr);
  const TAlarmRecord* FindOpenAlarm(const QString& aSID, const QString& aSerial, int aAlertType) const;
  // Number of alarms closed, or -1 when the store could not be written.
  int CloseAlarms(const QString& aSID, const QString& aSerial, int aAlertType, QString* aError = nullptr);

  const QList<TBeaconRecord>& Beacons() const { return fBeacons; }
  const QList<TAlarmRecord>& Alarms() const { return fAlarms; }
  QString FileName() const;

 private:
  bool Save(QString* aError);
  bool IdInUse(const QString& aId) const;

  QString fFolder;
  QList<TBeaconRecord> fBeacons;
  QList<TAlarmRecord> fAlarms;
  qint64 fNextId = 1;
};
