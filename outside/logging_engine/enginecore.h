#pragma once
// The logging engine stand-in's state and its answers to the service
// protocol. Plain class: the network server and the component shell sit
// around it, and tests drive it directly.
#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QThreadPool;
class TEngineMailer;

#include "outside/logging_engine/engineconfig.h"
#include "outside/logging_engine/enginesim.h"
#include "common/mail/smtpsettings.h"

struct TTxLimits {
  double lowTemp = 0, highTemp = 0, lowRH = 0, highRH = 0;
};

struct TEngineEnvironment {
  QString dataFolder;  // where data files are written and served from
  QString logsFolder;  // alarm test records
  QString configPath;  // the simulated receivers; TX changes persist here
  int alarmIntervalMinutes = 0;
  QString senderAddress;
  // The mail server as the settings give it now (no host: no mail).
  std::function<TSmtpSettings()> smtp;
  // Who gets a transmitter's alarm mails; empty: nobody.
  std::function<QString(quint32 serial)> alarmContacts;
  // Alarm mails the server has not taken yet; empty: no alarm mails.
  QString mailFolder;
  std::function<TTxLimits(quint32 serial)> limits;
  // Full path of the data file of a receiver for a scan time (naming rule).
  std::function<QString(const QString& receiver, TDateTime when)> fileName;
  std::function<TDateTime()> now;
};

class TEngineCore {
 public:
  static constexpr const char* kEngineVersion = "3.4.0.1460";

  TEngineCore(TEngineEnvironment env, TEngineConfig config);
  ~TEngineCore();  // waits for mails still being sent
  // Test mails go out on a worker; tests wait for them.
  void WaitForMail();

  void SetServiceVersion(const QString& v) { fServiceVersion = v; }
  void SetEngineVersion(const QString& v) { fEngineVersion = v; }

  QByteArray Greeting() const;
  // The whole reply to one command line, CR LF terminated lines. A test
  // mail's reply waits for the mail server: Reply's future finishes then
  // (on the mail worker), Execute blocks until then.
  QFuture<QByteArray> Reply(const QString& commandLine);
  QByteArray Execute(const QString& commandLine);
  static bool IsQuit(const QString& commandLine);

  // One scan of every receiver: files (while logging) and alarm tracking.
  void ScanAll(TDateTime when);
  // Writes history for receivers that have no data file yet, from
  // history_days back up to (not including) `until`, and goes on with a fill
  // that an earlier start did not finish. Returns scans written.
  int FillHistory(TDateTime until);

  bool Logging() const { return fLogging; }
  const TEngineConfig& Config() const { return fConfig; }
  QString LastError() const { return fLastError; }
  // Why the receiver's file cannot be written; empty while it logs.
  QString NotLogging(const QString& receiver) const { return fNotLogging.value(receiver); }
  qint64 ScansWritten() const { return fScansWritten; }

  // Data files below the data folder, "\" separated, sorted.
  QStringList DataFiles() const;
  // Absolute path of a data file the service may hand out, or empty.
  QString ServableFile(const QString& name) const;
  QStringList CurrentAlarms(TDateTime now) const;
  // One line per transmitter, as "TXS" sends them.
  QStringList TransmitterLines(TDateTime now) const;

 private:
  QByteArray Answer(const QString& commandLine);
  QStringList Status(TDateTime now) const;
  QStringList ConfigTest() const;
  QStringList ArchiveTest(const QString& folder, bool& pass) const;
  QFuture<QByteArray> AlarmTest(const QString& addresses);
  void MailAlarm(const TSimReceiver& rx, const TSimTransmitter& tx, const QString& what, TDateTime since);
  QString SenderAddress() const;
  QStringList TxCommand(const QString& args, int& number, bool& numbered);
  QString Relative(const QString& absolutePath) const;
  bool StartLogging(QString& error);
  void TrackAlarms(const TSimReceiver& rx, TDateTime when);
  bool WriteScans(const TSimReceiver& rx, const QList<TDateTime>& times);
  void SetNotLogging(const QString& receiver, const QString& reason);
  void Log(const QString& text) const;
  QString HistoryMarker(const QString& receiver) const;
  qint64 ResumeMinute(const TSimReceiver& rx, qint64 first, qint64 last);
  TDateTime Now() const;

  TEngineEnvironment fEnv;
  TEngineConfig fConfig;
  QString fServiceVersion, fEngineVersion;
  bool fLogging = true;
  QString fLastError;
  TDateTime fStarted = 0;
  qint64 fScansWritten = 0;
  QHash<QString, QString> fCurrentFile;  // receiver -> file being written
  QHash<QString, QString> fNotLogging;   // receiver -> why its file cannot be written
  struct TOutOfRange {
    TDateTime since;
    QString what;
    bool mailed = false;
  };
  QHash<quint32, TOutOfRange> fOutOfRange;
  int fAlarmTests = 0;
  std::unique_ptr<QThreadPool> fMail;
  std::unique_ptr<TEngineMailer> fMailer;
};
