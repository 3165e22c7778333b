#pragma once
// One check of the logging service for the whole program: every second a
// worker thread asks the service for its version and its active alarms. The
// tray icon, the window's title and the pages all read the same answer, so a
// service that stops answering shows everywhere within the next check.
#include <QDateTime>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

struct TServiceStatus {
  bool Checked = false;    // at least one check has ended
  bool Reachable = false;  // the last check got a four-part version
  QString Host;
  QStringList Version;   // the version's four parts, when reachable
  QDateTime LastAnswer;  // when the service last answered (invalid: never)
  QStringList Alarms;    // active alarm lines of the last answer
};

// The last status any watch published; pages read it when told it changed.
const TServiceStatus& CurrentServiceStatus();
// Sets the published status (the watch does; tests may).
void PublishServiceStatus(const TServiceStatus& status);

// The alarm line of a transmitter, empty when it has none. The service names
// it before ": " ("USB32-2290 1 2201 Lab bench: temperature 20.4 above 15.0"
// or just "Lab bench: ..."): the name ends that part, the serial is a word of it.
QString AlarmFor(const TServiceStatus& status, const QString& transmitterName, quint32 serial = 0);

class TServiceWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr int kIntervalMs = 1000;
  static constexpr int kConnectTimeoutMs = 1000;
  static constexpr int kLineTimeoutMs = 1500;

  explicit TServiceWatch(QObject* parent = nullptr);
  ~TServiceWatch() override;

  void Start(int intervalMs = kIntervalMs);
  void Stop();
  // Starts a check now unless one is running (only once started).
  void CheckNow();
  bool Busy() const { return fWatcher.isRunning(); }

 signals:
  // Every ended check, with what it found.
  void Checked(const TServiceStatus& status);
  // No check is running any more (after Stop, once the running one ended).
  void Idle();

 private:
  void CheckEnded();

  QTimer fTimer;
  QFutureWatcher<TServiceStatus> fWatcher;
  bool fStopped = false;
};
