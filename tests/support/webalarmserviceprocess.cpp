/*
 * Writes the subscriber file, starts sondel-webalarm-service from BinDir and reads its address
 * from its first output line; Stop asks it to end with SIGTERM before killing it.
 */
#include "tests/support/webalarmserviceprocess.h"

#include <QDir>
#include <QFile>

#include <csignal>

#include "common/sondelsettings.h"
#include "tests/support/toolrunner.h"

TWebAlarmServiceProcess::TWebAlarmServiceProcess(const QString& folder, const QByteArray& subscribers)
    : fFolder(folder) {
  QDir().mkpath(folder);
  WriteSubscribers(subscribers);
}

TWebAlarmServiceProcess::~TWebAlarmServiceProcess() { Stop(); }

void TWebAlarmServiceProcess::WriteSubscribers(const QByteArray& text) {
  QFile f(SubscriberFile());
  // Truncated on each call; if the file cannot be opened, nothing is written.
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

bool TWebAlarmServiceProcess::Start(quint16 port) {
  fProcess.setProgram(BinDir() + QStringLiteral("/sondel-webalarm-service"));
  fProcess.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                    QStringLiteral("--subscribers"), SubscriberFile(), QStringLiteral("--store"),
                                    StoreFolder()} +
                        fExtraArguments);
  fProcess.start();
  if (!fProcess.waitForStarted(10000)) return false;
  // Each wait allows 20 s for more output; Start fails if a whole line never arrives.
  while (!fProcess.canReadLine()) {
    if (!fProcess.waitForReadyRead(20000)) return false;
  }
  const QByteArray line = fProcess.readLine().trimmed();
  fUrl = QString::fromLatin1(line.mid(line.indexOf("http://")));
  fPort = quint16(fUrl.mid(fUrl.lastIndexOf(u':') + 1).toUInt());
  return fPort != 0;
}

void TWebAlarmServiceProcess::Stop() {
  if (fProcess.state() == QProcess::NotRunning) return;
  ::kill(pid_t(fProcess.processId()), SIGTERM);
  if (!fProcess.waitForFinished(10000)) {
    fProcess.kill();
    fProcess.waitForFinished(5000);
  }
}

QByteArray TWebAlarmServiceProcess::Store() const {
  QFile f(StoreFolder() + QStringLiteral("/webalarm-store.json"));
  // Empty when the store file is missing.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void SetAlarmgateAccount(const QString& servers, const QString& sid, const QString& pass) {
  // Writes through gSondelSettings, the store that TIsolatedEnvironment::OpenSettings opens.
  gSondelSettings->SetAlarmgateServers(servers);
  gSondelSettings->SetAlarmgateSID(sid);
  gSondelSettings->SetAlarmgatePass(pass);
}
