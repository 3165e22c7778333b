#include "desktop/service_link/rftcpclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/sondelsettings.h"
#include "desktop/data/rfnotifier.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/service_link/rfbase64.h"
#include "desktop/service_link/rfservicefetcher.h"
#include "nvlib/nvtempfiles.h"
#include "platform/textformat.h"

TRfTCPClientConnection* gTcpClient = nullptr;

namespace {
constexpr int kHelpConnectionLost = 621;
constexpr int kHelpNoFiles = 620;
constexpr qsizetype kMaxTablePayloadChars = 4096;

bool SameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// A number line as the service writes it; anything else counts as 0.
int WholeNumber(const QString& line) {
  bool ok = false;
  const int v = line.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// Command arguments travel on one line: line breaks inside them would
// smuggle in a second command.
QString OneLine(QString s) {
  s.remove(QLatin1Char('\r'));
  s.remove(QLatin1Char('\n'));
  return s;
}

// Creates the target's folder and checks that, with links resolved, it is
// still inside the download folder (the temporary folder is shared).
bool InsideFolder(const QString& folder, const QString& target) {
  const QFileInfo info(target);
  if (!QDir().mkpath(info.absolutePath()) || info.isSymLink()) return false;
  const QString root = QFileInfo(folder).canonicalFilePath();
  const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
  return !root.isEmpty() && (dir == root || dir.startsWith(root + QLatin1Char('/')));
}

void AppendNoReport(QStringList& lines) {
  lines << QStringLiteral("No report!") << QString() << QStringLiteral("Check service status.");
}
}  // namespace

TRfTCPClientConnection::TRfTCPClientConnection() {
  if (gSondelSettings) {
    fPort = quint16(gSondelSettings->SystemPort());
    const int c = gSondelSettings->GetIntegerValue(kConnectTimeoutKey, 5);
    const int l = gSondelSettings->GetIntegerValue(kLineTimeoutKey, 15);
    SetTimeouts(c > 0 ? c * 1000 : 5000, l > 0 ? l * 1000 : 15000);
  }
}

void TRfTCPClientConnection::SetTimeouts(int connectMs, int lineMs) {
  fSocket.SetConnectTimeoutMs(connectMs);
  fSocket.SetLineTimeoutMs(lineMs);
}

QString TRfTCPClientConnection::GetServiceIP() const {
  if (!fHostOverride.isEmpty()) return fHostOverride;
  return gSondelSettings ? gSondelSettings->ServiceIP() : QStringLiteral("localhost");
}

QString TRfTCPClientConnection::DownloadFolder() const {
  return fDownloadFolder.isEmpty() ? GetTempDirectory() : fDownloadFolder;
}

bool TRfTCPClientConnection::Connect(const QString& host) {
  if (!fSocket.Open(host, fPort)) return false;
  ReadLine();  // greeting
  return true;
}

bool TRfTCPClientConnection::SendCommand(const QString& line) { return fSocket.WriteLine(line); }

void TRfTCPClientConnection::Finish() {
  if (fSocket.IsOpen()) {
    fSocket.WriteLine(QStringLiteral("QUIT "));
  } else if (gNotifier()) {
    gNotifier()->ShowMessage(QStringLiteral("Failed to connect to server"), TMsgIcon::Error, kHelpConnectionLost);
  }
  fSocket.Close();
}

bool TRfTCPClientConnection::GetAlarmReport(QStringList& lines) {
  if (!Connect(GetServiceIP())) {
    AppendNoReport(lines);
    return false;
  }
  lines.clear();
  SendCommand(QStringLiteral("ALARM "));
  bool closed = false;
  for (;;) {
    const QString line = ReadLine();
    if (Lost()) break;
    if (line == QLatin1String("201 Ok")) {
      closed = true;
      break;
    }
    lines << line;
  }
  Finish();
  return closed;
}

bool TRfTCPClientConnection::TestArchivePath(const QString& path) {
  if (!Connect(GetServiceIP())) return false;
  SendCommand(QStringLiteral("ARCH_TEST  ") + OneLine(path));
  const QString verdict = ReadLine();
  ReadLine();
  Finish();
  return SameText(verdict, "PASS");
}

bool TRfTCPClientConnection::GetConfigTest(QStringList& lines) {
  if (!Connect(GetServiceIP())) return true;
  lines.clear();
  SendCommand(QStringLiteral("CONF_TEST "));
  bool closed = false;
  for (;;) {
    const QString line = ReadLine();
    if (Lost()) break;
    lines << line;
    if (SameText(line, "293 Ok")) {
      closed = true;
      break;
    }
  }
  Finish();
  return closed;
}

QString TRfTCPClientConnection::SafeDownloadPath(const QString& folder, const QString& fileName) {
  QString rel = fileName;
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (rel.isEmpty() || folder.isEmpty()) return {};
  // Absolute forms: "/x", "//host/x", "C:x", "C:/x".
  if (rel.startsWith(QLatin1Char('/')) || (rel.size() >= 2 && rel[1] == QLatin1Char(':'))) return {};
  const QStringList parts = rel.split(QLatin1Char('/'));
  for (const QString& p : parts)
    if (p == QLatin1String("..")) return {};
  if (parts.last().isEmpty() || parts.last() == QLatin1String(".")) return {};
  QString base = QDir::cleanPath(folder);
  const QString target = QDir::cleanPath(base + QLatin1Char('/') + rel);
  if (!target.startsWith(base + QLatin1Char('/'))) return {};
  return target;
}

void TRfTCPClientConnection::FetchDataFile(const QString& fileName, QString& localPath) {
  localPath.clear();
  const QString target = SafeDownloadPath(DownloadFolder(), fileName);
  if (target.isEmpty()) return;  // never let the service's name steer the write elsewhere
  if (!Connect(GetServiceIP())) return;
  SendCommand(QStringLiteral("DATA ") + OneLine(fileName));
  ReadLine();
  const QString second = ReadLine();
  if (SameText(second, "211 Ok") || (Lost() && second.isEmpty())) {
    Finish();
    return;
  }
  const int announced = WholeNumber(second);
  const QString spoolPath = GetUniqueTempFileName(QStringLiteral("KVX"));
  QFile spool(spoolPath);
  const bool spoolOk = !spoolPath.isEmpty() && spool.open(QIODevice::WriteOnly | QIODevice::Truncate);
  int count = 0;
  bool closed = false;
  for (;;) {
    const QString line = ReadLine();
    if (Lost()) break;
    if (SameText(line, "END")) {
      closed = true;
      break;
    }
    if (spoolOk) spool.write(line.toLatin1() + "\r\n");
    ++count;
  }
  const bool written = spoolOk && spool.error() == QFileDevice::NoError;
  spool.close();
  Finish();
  if (closed && written && count == announced && InsideFolder(DownloadFolder(), target))
    DecodeBase64File(spoolPath, target);
  if (!spoolPath.isEmpty()) QFile::remove(spoolPath);
  localPath = target;
}

bool TRfTCPClientConnection::GetFileList(QStringList& names) {
  if (!Connect(GetServiceIP())) return false;
  SendCommand(QStringLiteral("FILES "));
  int received = 0;
  for (;;) {
    const QString line = ReadLine();
    if (Lost() || line == QLatin1String("END")) break;
    names << line;
    ++received;
  }
  const bool lost = Lost();
  Finish();
  if (received == 0 && !lost && gNotifier())
    gNotifier()->ShowMessage(QStringLiteral("Server did not report any files available"), TMsgIcon::Warning,
                             kHelpNoFiles);
  return received > 0 && !lost;
}

bool TRfTCPClientConnection::GetHistory(QStringList* fileNames, QStringList* receiversFound,
                                        const QStringList* knownReceivers) {
  if (!Connect(GetServiceIP())) return false;
  if (fileNames) fileNames->clear();
  if (receiversFound) receiversFound->clear();
  SendCommand(QStringLiteral("HIST "));
  bool ok = false;
  for (;;) {
    const QString key = ReadLine();
    if (key == QLatin1String("241 Ok") || key.isEmpty()) {
      ok = true;  // an empty line is how a closed connection reads
      break;
    }
    const QString path = ReadLine();
    if (Lost() && path.isEmpty()) break;
    if (fileNames) {
      const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')));
      fileNames->append(path.mid(cut + 1));
    }
    if (knownReceivers && receiversFound) {
      for (const QString& entry : *knownReceivers) {
        if (entry.section(QLatin1Char('='), 0, 0) == key) {
          receiversFound->append(entry);
          break;
        }
      }
    }
  }
  Finish();
  return ok;
}

bool TRfTCPClientConnection::GetTransmitterTable(QByteArray& buffer, int size, TDateTime& tableTime,
                                                 const QString& receiver) {
  if (!Connect(GetServiceIP())) return false;
  SendCommand(QStringLiteral("RAW ") + OneLine(receiver));
  bool result = true;
  if (ReadLine() == QLatin1String("OK")) {
    double when = 0;
    if (!TryStrToFloat(ReadLine().trimmed(), when)) {
      result = false;
    } else {
      QByteArray payload;
      bool closed = false;
      for (;;) {
        const QString line = ReadLine();
        if (Lost()) break;
        if (line == QLatin1String("END")) {
          closed = true;
          break;
        }
        if (payload.size() <= kMaxTablePayloadChars) payload += line.toLatin1();
      }
      if (!closed) {
        result = false;
      } else {
        ReadLine();
        const qsizetype eq = payload.indexOf('=');
        if (eq >= 0) payload.truncate(eq + 1);
        payload.truncate(kMaxTablePayloadChars);
        tableTime = when;
        if (!payload.isEmpty()) {
          const QByteArray decoded = DecodeBase64Lenient(payload);
          buffer = decoded.left(qMax(0, size));
          if (buffer.size() < size) buffer.append(QByteArray(size - buffer.size(), '\0'));
        }
      }
    }
  }
  Finish();
  return result;
}

void TRfTCPClientConnection::GetReceiverList(QStringList& receivers) {
  if (!Connect(GetServiceIP())) return;
  SendCommand(QStringLiteral("RCVRS "));
  LastReply = ReadLine();
  if (LastReply == QLatin1String("OK")) {
    for (;;) {
      LastReply = ReadLine();
      if (Lost() || LastReply == QLatin1String("END")) break;
      const QString name = LastReply;
      LastReply = ReadLine();
      if (Lost() && LastReply.isEmpty()) break;
      receivers << name + QStringLiteral("= ") + LastReply;
      if (LastReply == QLatin1String("END")) break;
    }
  }
  Finish();
}

bool TRfTCPClientConnection::IsLogging() {
  if (!Connect(GetServiceIP())) return false;
  SendCommand(QStringLiteral("STATE "));
  const QString state = ReadLine();
  ReadLine();
  Finish();
  return state == QLatin1String("OK");
}

bool TRfTCPClientConnection::GetStatus(QStringList& lines) {
  if (!Connect(GetServiceIP())) return false;
  SendCommand(QStringLiteral("STATUS "));
  lines.clear();
  bool ok = false;
  if (ReadLine() == QLatin1String("OK")) {
    for (;;) {
      const QString line = ReadLine();
      if (Lost()) break;
      if (line == QLatin1String("END")) {
        ok = true;
        ReadLine();
        break;
      }
      lines << line;
    }
  } else {
    ReadLine();
  }
  if (!ok) {
    lines.clear();
    AppendNoReport(lines);
  }
  Finish();
  return ok;
}

bool TRfTCPClientConnection::GetVersion(QStringList& versionParts, const QString& host) {
  if (!Connect(host.isEmpty() ? GetServiceIP() : host)) return false;
  SendCommand(QStringLiteral("VERSION "));
  const QString version = ReadLine();
  if (version.isEmpty()) {
    Finish();
    return false;
  }
  ReadLine();
  versionParts = version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
  Finish();
  return versionParts.size() == 4;
}

bool TRfTCPClientConnection::StopLogging() {
  if (!Connect(GetServiceIP())) return false;
  SendCommand(QStringLiteral("DOWN "));
  ReadLine();
  LastReply = ReadLine();
  LastState = LastReply;
  Finish();
  return SameText(LastState, "STARTED");
}

bool TRfTCPClientConnection::StartLogging() {
  if (!Connect(GetServiceIP())) return true;
  SendCommand(QStringLiteral("UP "));
  ReadLine();
  LastReply = ReadLine();
  LastState = LastReply;
  Finish();
  return SameText(LastState, "ALLSTOP");
}

bool TRfTCPClientConnection::SendTestAlarm(const QString& addresses) {
  if (!Connect(GetServiceIP())) return false;
  SendCommand(QStringLiteral("ALARM_TEST ") + OneLine(addresses));
  bool closed = false;
  for (;;) {
    const QString line = ReadLine();
    if (Lost()) break;
    if (SameText(line, "294 Ok")) {
      closed = true;
      break;
    }
  }
  Finish();
  return closed;
}

void TRfTCPClientConnection::SendTransmitterCommand(const QString& receiver, const QString& operation, const TTxMod& tx,
                                                    int channel, int& replyNumber) {
  if (!Connect(GetServiceIP())) return;
  QString line = QStringLiteral("TX ") + OneLine(receiver) + QLatin1Char(' ') + OneLine(operation) + QLatin1Char(' ') +
                 QString::number(quint32(tx.sn)) + QLatin1Char(' ');
  if (channel >= 0) line += QString::number(channel) + QLatin1Char(' ');
  SendCommand(line);
  if (SameText(operation, "add") || SameText(operation, "drop")) replyNumber = WholeNumber(ReadLine());
  for (;;) {
    const QString reply = ReadLine();
    if (Lost() || SameText(reply, "282 Ok")) break;
  }
  Finish();
}

namespace {
TRfServiceFetcher gServiceFetcher;  // follows gTcpClient
}

TTcpClientScope::TTcpClientScope() {
  delete gTcpClient;
  gTcpClient = new TRfTCPClientConnection();
  SetDataFetcher(&gServiceFetcher);
}

TTcpClientScope::~TTcpClientScope() {
  SetDataFetcher(nullptr);
  delete gTcpClient;
  gTcpClient = nullptr;
}
