#include "desktop/ui/servicewatch.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"

#include <QtConcurrent>
#include <memory>

namespace {
TServiceStatus& Published() {
  static TServiceStatus status;
  return status;
}

// Runs on a worker thread with a client of its own: the program's client
// belongs to the GUI thread.
TServiceStatus Check(std::shared_ptr<TRfTCPClientConnection> client, const QString& host) {
  TServiceStatus status;
  status.Checked = true;
  status.Host = host;
  QStringList parts;
  if (!client->GetVersion(parts, host) || parts.size() != 4) return status;
  status.Reachable = true;
  status.Version = parts;
  status.LastAnswer = QDateTime::currentDateTime();
  QStringList lines;
  if (client->GetAlarmReport(lines))
    for (const QString& line : std::as_const(lines))
      if (!line.trimmed().isEmpty()) status.Alarms << line.trimmed();
  return status;
}
}  // namespace

const TServiceStatus& CurrentServiceStatus() { return Published(); }

void PublishServiceStatus(const TServiceStatus& status) {
  TServiceStatus next = status;
  // A failed check keeps the time of the last answer: readings are marked with it.
  if (!next.Reachable && !next.LastAnswer.isValid() && next.Host == Published().Host)
    next.LastAnswer = Published().LastAnswer;
  Published() = next;
}

QString AlarmFor(const TServiceStatus& status, const QString& transmitterName, quint32 serial) {
  if (transmitterName.isEmpty()) return {};
  for (const QString& line : status.Alarms) {
    const int colon = int(line.indexOf(QStringLiteral(": ")));
    if (colon < 0) continue;
    const QString head = line.left(colon);
    if (head == transmitterName) return line;
    if (!head.endsWith(QLatin1Char(' ') + transmitterName)) continue;
    if (serial == 0 || head.split(QLatin1Char(' ')).contains(QString::number(serial))) return line;
  }
  return {};
}

TServiceWatch::TServiceWatch(QObject* parent) : QObject(parent) {
  connect(&fTimer, &QTimer::timeout, this, &TServiceWatch::CheckNow);
  connect(&fWatcher, &QFutureWatcher<TServiceStatus>::finished, this, &TServiceWatch::CheckEnded);
}

TServiceWatch::~TServiceWatch() {
  fTimer.stop();
  // The check holds its own client; it ends on its time-outs without us.
  fWatcher.disconnect(this);
}

void TServiceWatch::Start(int intervalMs) {
  fStopped = false;
  fTimer.start(intervalMs);
  CheckNow();
}

void TServiceWatch::Stop() {
  fStopped = true;
  fTimer.stop();
  if (!Busy()) QTimer::singleShot(0, this, &TServiceWatch::Idle);
}

void TServiceWatch::CheckNow() {
  if (fStopped || !fTimer.isActive() || Busy() || !gSondelSettings || !gTcpClient) return;
  auto client = std::make_shared<TRfTCPClientConnection>();  // reads the settings here, on the GUI thread
  // Where the program's own client goes.
  const QString host = gTcpClient->GetServiceIP();
  client->SetServer(host, gTcpClient->GetSystemPort());
  client->SetTimeouts(kConnectTimeoutMs, kLineTimeoutMs);
  fWatcher.setFuture(QtConcurrent::run(Check, client, host));
}

void TServiceWatch::CheckEnded() {
  const TServiceStatus status = fWatcher.result();
  if (fStopped) {
    emit Idle();
    return;
  }
  PublishServiceStatus(status);
  emit Checked(CurrentServiceStatus());
}
