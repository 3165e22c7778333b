/*
 * Runs smtptestserver.py under the system Python as a child process, makes a self-signed
 * certificate when the mode needs TLS, and learns the port from the script's first output line.
 * Mails are read back from numbered JSON files that the script writes to a mails folder.
 */
#include "tests/support/smtptestserver.h"

#include "tests/support/toolrunner.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

namespace {
// The system's Python, which the Debian package serves.
constexpr char kPython[] = "/usr/bin/python3";

bool OpenSslCertificate(const QString& folder, QString* error) {
  QProcess openssl;
  openssl.setWorkingDirectory(folder);
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
                 QStringLiteral("cert.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
  if (openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0)
    return true;
  if (error) *error = QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
  return false;
}
}  // namespace

// done is checked before the deadline, so a zero wait still reports a condition that is already
// true.
bool WaitUntil(const std::function<bool()>& done, int waitMs) {
  QDeadlineTimer deadline(waitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

TSmtpTestServer::TSmtpTestServer(TSmtpTestServerSetup setup) : fSetup(std::move(setup)) {
  QDir(fDir.path()).mkpath(QStringLiteral("mails"));
  // The script's errors reach the test's own output; standard output stays readable for the ready
  // line.
  fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

TSmtpTestServer::~TSmtpTestServer() { Stop(); }

bool TSmtpTestServer::MakeCertificate(QString* error) {
  // An existing certificate is kept, so a restarted server shows the same one a client already
  // trusts.
  return QFile::exists(CAFile()) || OpenSslCertificate(fDir.path(), error);
}

bool TSmtpTestServer::Start(QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (fSetup.mode != TSmtpTestServerSetup::kPlain && fSetup.mode != TSmtpTestServerSetup::kStall &&
      !MakeCertificate(error))
    return false;
  // Indexed by TMode, in the enum's order.
  static const char* const kModes[] = {"starttls", "tls", "plain", "stall"};
  QStringList args{SourceDir() + QStringLiteral("/tests/support/smtptestserver.py"),
                   QStringLiteral("--port"),
                   QString::number(fSetup.port),
                   QStringLiteral("--mails"),
                   fDir.filePath(QStringLiteral("mails")),
                   QStringLiteral("--mode"),
                   QLatin1String(kModes[fSetup.mode]),
                   QStringLiteral("--user"),
                   fSetup.user,
                   QStringLiteral("--password"),
                   fSetup.password};
  // Passed whenever cert.pem exists, in plain or stall mode as well.
  if (QFile::exists(CAFile()))
    args << QStringLiteral("--cert") << CAFile() << QStringLiteral("--key") << fDir.filePath(QStringLiteral("key.pem"));
  fProcess.start(QLatin1String(kPython), args);
  QByteArray line;
  while (!line.endsWith('\n') && fProcess.waitForReadyRead(30000)) line += fProcess.readLine();
  if (!line.startsWith("ready ")) {
    fProcess.kill();
    fProcess.waitForFinished();
    return fail(QStringLiteral("the mail server did not start (%1; is python3-aiosmtpd installed?)")
                    .arg(QString::fromLocal8Bit(line.trimmed())));
  }
  // "ready 40123" gives 40123; keeping it in fSetup makes the next Start ask for the same port.
  fSetup.port = quint16(line.mid(6).trimmed().toUInt());
  return true;
}

void TSmtpTestServer::Stop() {
  if (fProcess.state() == QProcess::NotRunning) return;
  fProcess.kill();
  fProcess.waitForFinished();
}

QList<QJsonObject> TSmtpTestServer::Mails() const {
  QList<QJsonObject> out;
  const QDir dir(fDir.filePath(QStringLiteral("mails")));
  // Reads 1.json, 2.json and on, stopping at the first file that cannot be opened; a file that is
  // not a JSON object adds an empty object.
  for (int n = 1;; ++n) {
    QFile f(dir.filePath(QStringLiteral("%1.json").arg(n)));
    if (!f.open(QIODevice::ReadOnly)) break;
    out << QJsonDocument::fromJson(f.readAll()).object();
  }
  return out;
}

bool TSmtpTestServer::WaitForMails(int count, int waitMs) const {
  // Only the file numbered count is looked for.
  const QString last = QDir(fDir.filePath(QStringLiteral("mails"))).filePath(QStringLiteral("%1.json").arg(count));
  return WaitUntil([&] { return QFile::exists(last); }, waitMs);
}
