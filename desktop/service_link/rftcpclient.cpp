/*
 * Speaks the logging-service protocol with one connection per command. Begin applies the command's
 * reply limits, connects, skips the greeting and sends the command line. The reply is read line by
 * line, often through ReadUntil up to the command's closing line, and Finish says QUIT or reports
 * the lost connection, then closes. Downloads spool the base64 lines to a temporary file, check
 * their count against the announced one and only then decode into the download folder.
 * TTcpClientScope owns gTcpClient and installs the fetcher that follows it.
 */
#include "desktop/service_link/rftcpclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfnotifier.h"
#include "desktop/service_link/rfbase64.h"
#include "desktop/service_link/rfservicefetcher.h"
#include "nvlib/nvtempfiles.h"
#include "platform/textformat.h"

TRfTCPClientConnection* gTcpClient = nullptr;

namespace {
constexpr int kHelpConnectionLost = 621;
constexpr int kHelpNoFiles = 620;
constexpr qsizetype kMaxTablePayloadChars = 4096;
constexpr qint64 kMiB = 1024 * 1024;

enum class TCompare { Exact, AnyCase };

bool Matches(const QString& line, QLatin1StringView text, TCompare compare) {
  return line.compare(text, compare == TCompare::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// A number line as the service writes it; anything else counts as 0.
int WholeNumber(const QString& line) {
  // For example " 42 " gives 42, while "4x" and an empty line give 0, the same as a real 0.
  bool ok = false;
  const int v = line.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// Command arguments travel on one line: line breaks inside them would
// smuggle in a second command.
QString OneLine(QString s) {
  // For example "a", CR LF, "QUIT" becomes "aQUIT": one argument instead of a second command.
  s.remove(QLatin1Char('\r'));
  s.remove(QLatin1Char('\n'));
  return s;
}

// Creates the target's folder when asked and checks that, with links
// resolved, it is inside the download folder (the temporary folder is
// shared) and the target itself is no link.
bool InsideFolder(const QString& folder, const QString& target, bool create) {
  const QFileInfo info(target);
  if (create && !QDir().mkpath(info.absolutePath())) return false;
  if (info.isSymLink()) return false;
  const QString root = QFileInfo(folder).canonicalFilePath();
  const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
  // The appended slash keeps a sibling such as /tmp/dl2 from passing for the root /tmp/dl. An
  // empty canonical path, from a folder that does not exist, fails the check.
  return !root.isEmpty() && !dir.isEmpty() && (dir == root || dir.startsWith(root + QLatin1Char('/')));
}

void AppendNoReport(QStringList& lines) {
  lines << QStringLiteral("No report!") << QString() << QStringLiteral("Check service status.");
}

constexpr TReplyLimits kReplyDefaults{};  // one minute, 16 MiB, a million lines
// Ten minutes, 256 MiB and sixteen million lines, in the order total milliseconds, bytes, lines.
constexpr TReplyLimits kDownloadDefaults{600 * 1000, 256 * kMiB, 16 * 1000 * 1000};

// Limits in the settings' units (seconds, MiB, lines); a missing or
// non-positive value keeps the default.
TReplyLimits LimitsFromSettings(const QString& secondsKey, const QString& mibKey, const QString& linesKey,
                                const TReplyLimits& def) {
  if (!gSondelSettings) return def;
  auto read = [](const QString& key, qint64 d) {
    const int v = gSondelSettings->GetIntegerValue(key, int(d));
    return v > 0 ? qint64(v) : d;
  };
  // A setting of 90 seconds gives 90000 ms, and a huge one is computed in 64 bits and capped at
  // the largest int. A setting of 300 MiB becomes 314572800 bytes.
  const qint64 ms = read(secondsKey, def.totalMs / 1000) * 1000;
  return {int(qMin<qint64>(ms, std::numeric_limits<int>::max())), read(mibKey, def.maxBytes / kMiB) * kMiB,
          read(linesKey, def.maxLines)};
}
}  // namespace

// Every command of the protocol in one place: the command line, the status
// line that decides its outcome, the line that closes its reply (none for a
// reply of fixed length) and how each is compared.
struct TRfServiceCommand {
  QLatin1StringView line;
  QLatin1StringView status;
  TCompare statusCompare;
  // Left empty for the commands read as a fixed number of lines; ReadUntil asserts it is set.
  QLatin1StringView closing;
  TCompare closingCompare;
  bool download = false;  // "DATA " replies have their own limits
};

namespace {
using namespace Qt::Literals::StringLiterals;
using C = TCompare;
using TCommand = TRfServiceCommand;
// clang-format off
constexpr TCommand kAlarm     {"ALARM "_L1,       {},            C::Exact,    "201 Ok"_L1,  C::Exact};
constexpr TCommand kArchTest  {"ARCH_TEST  "_L1,  "PASS"_L1,     C::AnyCase,  {},           C::Exact};
constexpr TCommand kConfTest  {"CONF_TEST "_L1,   {},            C::Exact,    "293 Ok"_L1,  C::AnyCase};
// For DATA the status is the refusal: Download gives up when it stands where the line count
// should.
constexpr TCommand kData      {"DATA "_L1,        "211 Ok"_L1,   C::AnyCase,  "END"_L1,     C::AnyCase,  true};
constexpr TCommand kFiles     {"FILES "_L1,       {},            C::Exact,    "END"_L1,     C::Exact};
constexpr TCommand kHist      {"HIST "_L1,        {},            C::Exact,    "241 Ok"_L1,  C::Exact};
constexpr TCommand kRaw       {"RAW "_L1,         "OK"_L1,       C::Exact,    "END"_L1,     C::Exact};
constexpr TCommand kRcvrs     {"RCVRS "_L1,       "OK"_L1,       C::Exact,    "END"_L1,     C::Exact};
constexpr TCommand kState     {"STATE "_L1,       "OK"_L1,       C::Exact,    {},           C::Exact};
constexpr TCommand kStatus    {"STATUS "_L1,      "OK"_L1,       C::Exact,    "END"_L1,     C::Exact};
constexpr TCommand kVersion   {"VERSION "_L1,     {},            C::Exact,    {},           C::Exact};
constexpr TCommand kDown      {"DOWN "_L1,        "STARTED"_L1,  C::AnyCase,  {},           C::Exact};
constexpr TCommand kUp        {"UP "_L1,          "ALLSTOP"_L1,  C::AnyCase,  {},           C::Exact};
constexpr TCommand kAlarmTest {"ALARM_TEST "_L1,  {},            C::Exact,    "294 Ok"_L1,  C::AnyCase};
constexpr TCommand kTx        {"TX "_L1,          {},            C::Exact,    "282 Ok"_L1,  C::AnyCase};
// clang-format on

bool IsStatus(const TCommand& c, const QString& line) { return Matches(line, c.status, c.statusCompare); }

// Sinks for ReadUntil.
bool Ignore(const QString&) { return true; }
auto Into(QStringList& lines) {
  return [&lines](const QString& line) {
    lines << line;
    return true;
  };
}
}  // namespace

TRfTCPClientConnection::TRfTCPClientConnection()
    : fReplyLimits(LimitsFromSettings(kReplyTimeoutKey, kReplyMaxMiBKey, kReplyMaxLinesKey, kReplyDefaults)),
      fDownloadLimits(LimitsFromSettings(kDataTimeoutKey, kDataMaxMiBKey, kDataMaxLinesKey, kDownloadDefaults)) {
  // Settings are in seconds, and zero or negative time-outs fall back to 5 and 15 seconds. Without
  // settings, fPort and the socket keep their own defaults.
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

// Limits reach the socket before it opens, so they hold for the whole reply. The greeting is
// dropped whatever it says, and the send is not checked. Arguments follow the command's own
// trailing space, so "DATA " and a.kvx make "DATA a.kvx".
bool TRfTCPClientConnection::Begin(const TRfServiceCommand& command, const QString& arguments, const QString& host) {
  fSocket.SetReplyLimits(command.download ? fDownloadLimits : fReplyLimits);
  if (!fSocket.Open(host.isEmpty() ? GetServiceIP() : host, fPort)) return false;
  ReadLine();  // greeting
  fSocket.WriteLine(command.line + arguments);
  return true;
}

// Lost is checked before the closing match, so the partial line handed out when the peer drops
// never reaches the sink. A sink answering false stops at once and leaves the rest for Finish to
// drop.
TRfTCPClientConnection::TReplyEnd TRfTCPClientConnection::ReadUntil(const TRfServiceCommand& command,
                                                                    const TLineSink& sink, bool keepClosing) {
  Q_ASSERT(!command.closing.isEmpty());
  for (;;) {
    const QString line = ReadLine();
    if (Lost()) return TReplyEnd::Lost;
    if (Matches(line, command.closing, command.closingCompare)) {
      if (keepClosing) sink(line);
      return TReplyEnd::Closed;
    }
    if (!sink(line)) return TReplyEnd::Stopped;
  }
}

QString TRfTCPClientConnection::ReadPair(int keep) {
  const QString first = ReadLine();
  const QString second = ReadLine();
  return keep == 1 ? first : second;
}

void TRfTCPClientConnection::Finish() {
  // QUIT goes out only while the exchange still stands, so a command that lost its connection
  // mid-reply also ends with the message. Close runs in every case and clears the socket's state
  // for the next command.
  if (fSocket.IsOpen()) {
    fSocket.WriteLine(QStringLiteral("QUIT "));
  } else if (gNotifier()) {
    gNotifier()->ShowMessage(QStringLiteral("Failed to connect to server"), TMsgIcon::Error, kHelpConnectionLost);
  }
  fSocket.Close();
}

bool TRfTCPClientConnection::GetAlarmReport(QStringList& lines) {
  // An unreachable service leaves the no-report text appended to whatever lines held; only a
  // reached service clears them first.
  if (!Begin(kAlarm)) {
    AppendNoReport(lines);
    return false;
  }
  lines.clear();
  const bool closed = ReadUntil(kAlarm, Into(lines)) == TReplyEnd::Closed;
  Finish();
  return closed;
}

bool TRfTCPClientConnection::TestArchivePath(const QString& path) { return FirstLineStatus(kArchTest, OneLine(path)); }

bool TRfTCPClientConnection::GetConfigTest(QStringList& lines) {
  // An unreachable service answers true with lines untouched; otherwise the result is true only
  // when the closing line arrived, and that line is kept at the end.
  if (!Begin(kConfTest)) return true;
  lines.clear();
  const bool closed = ReadUntil(kConfTest, Into(lines), true) == TReplyEnd::Closed;
  Finish();
  return closed;
}

QString TRfTCPClientConnection::SafeDownloadPath(const QString& folder, const QString& fileName) {
  // With folder /tmp/dl, "sub\a.kvx" gives /tmp/dl/sub/a.kvx and "a/./b" gives /tmp/dl/a/b.
  // "../x", "/x", "C:x", "a/" and "a/." give empty.
  QString rel = fileName;
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (rel.isEmpty() || folder.isEmpty()) return {};
  // Absolute forms: "/x", "//host/x", "C:x", "C:/x".
  if (rel.startsWith(QLatin1Char('/')) || (rel.size() >= 2 && rel[1] == QLatin1Char(':'))) return {};
  const QStringList parts = rel.split(QLatin1Char('/'));
  for (const QString& p : parts)
    if (p == QLatin1String("..")) return {};
  if (parts.last().isEmpty() || parts.last() == QLatin1String(".")) return {};
  // Cleaning the folder too keeps a trailing slash in it, as in /tmp/dl/, from breaking the prefix
  // test.
  QString base = QDir::cleanPath(folder);
  const QString target = QDir::cleanPath(base + QLatin1Char('/') + rel);
  if (!target.startsWith(base + QLatin1Char('/'))) return {};
  return target;
}

bool TRfTCPClientConnection::FetchDataFile(const QString& fileName, QString& localPath) {
  localPath.clear();
  const QString target = SafeDownloadPath(DownloadFolder(), fileName);
  if (target.isEmpty()) return false;  // never let the service's name steer the write elsewhere
  const bool written = Download(fileName, target, localPath);
  // A failed download leaves no file at the target: neither a partly decoded
  // one nor one an earlier download left there.
  if (!written && InsideFolder(DownloadFolder(), target, false)) QFile::remove(target);
  return written;
}

bool TRfTCPClientConnection::Download(const QString& fileName, const QString& target, QString& localPath) {
  if (!Begin(kData, OneLine(fileName))) return false;
  // The reply's first line is skipped; the second is either the refusal status or the number of
  // base64 lines to follow.
  ReadLine();
  const QString second = ReadLine();
  // A lost connection with nothing read counts as no reply, not as an announced count of 0.
  if (IsStatus(kData, second) || (Lost() && second.isEmpty())) {
    Finish();
    return false;
  }
  const int announced = WholeNumber(second);
  const QString spoolPath = GetUniqueTempFileName(QStringLiteral("KVX"));
  QFile spool(spoolPath);
  // A spool that cannot be written does not stop the reading: the reply is still drained, so
  // Finish can end with QUIT.
  const bool spoolOk = !spoolPath.isEmpty() && spool.open(QIODevice::WriteOnly | QIODevice::Truncate);
  int count = 0;
  const bool closed = ReadUntil(kData, [&](const QString& line) {
                        if (spoolOk) spool.write(line.toLatin1() + "\r\n");
                        ++count;
                        return true;
                      }) == TReplyEnd::Closed;
  const bool spooled = spoolOk && spool.flush() && spool.error() == QFileDevice::NoError;
  spool.close();
  Finish();
  bool written = false;
  // Decoding needs the closing line, a fully written spool, as many lines as announced and a
  // target folder inside the download folder. An announced 3 with 2 lines before END leaves
  // nothing written.
  if (closed && spooled && count == announced && InsideFolder(DownloadFolder(), target, true))
    written = DecodeBase64File(spoolPath, target);
  // The spool goes whether or not decoding ran; localPath names the target even when nothing was
  // written there.
  if (!spoolPath.isEmpty()) QFile::remove(spoolPath);
  localPath = target;
  return written;
}

bool TRfTCPClientConnection::GetFileList(QStringList& names) {
  // names is appended to, never cleared. Success needs at least one name and no lost connection;
  // the warning comes only when the service answered normally with none.
  if (!Begin(kFiles)) return false;
  int received = 0;
  ReadUntil(kFiles, [&](const QString& line) {
    names << line;
    ++received;
    return true;
  });
  const bool lost = Lost();
  Finish();
  if (received == 0 && !lost && gNotifier())
    gNotifier()->ShowMessage(QStringLiteral("Server did not report any files available"), TMsgIcon::Warning,
                             kHelpNoFiles);
  return received > 0 && !lost;
}

bool TRfTCPClientConnection::GetHistory(QStringList* fileNames, QStringList* receiversFound,
                                        const QStringList* knownReceivers) {
  if (!Begin(kHist)) return false;
  if (fileNames) fileNames->clear();
  if (receiversFound) receiversFound->clear();
  QString key;
  bool atKey = true;
  // Lines alternate between a key and a path. The file name is what follows the last backslash or
  // colon, so C:\logs\a.kvx gives a.kvx, and the receiver is the first known entry whose part
  // before = equals the key.
  const TReplyEnd end = ReadUntil(kHist, [&](const QString& line) {
    if (atKey) {
      key = line;
      atKey = false;
      return !key.isEmpty();  // an empty line in place of a key ends the reply
    }
    atKey = true;
    if (fileNames) {
      const qsizetype cut = qMax(line.lastIndexOf(QLatin1Char('\\')), line.lastIndexOf(QLatin1Char(':')));
      fileNames->append(line.mid(cut + 1));
    }
    if (knownReceivers && receiversFound) {
      for (const QString& entry : *knownReceivers) {
        if (entry.section(QLatin1Char('='), 0, 0) == key) {
          receiversFound->append(entry);
          break;
        }
      }
    }
    return true;
  });
  // A connection closed where a key would stand reads as the empty line
  // that ends the reply; one given up for passing a limit does not.
  const bool ok = end != TReplyEnd::Lost || (atKey && !fSocket.LimitPassed());
  Finish();
  return ok;
}

bool TRfTCPClientConnection::GetTransmitterTable(QByteArray& buffer, int size, TDateTime& tableTime,
                                                 const QString& receiver) {
  if (!Begin(kRaw, OneLine(receiver))) return false;
  bool result = true;
  // A first line other than OK leaves buffer and tableTime untouched and still answers true. After
  // OK come the time as a number, the base64 lines up to END and one more line.
  if (IsStatus(kRaw, ReadLine())) {
    double when = 0;
    QByteArray payload;
    if (!TryStrToFloat(ReadLine().trimmed(), when)) {
      result = false;
    } else if (ReadUntil(kRaw, [&](const QString& line) {
                 // Collection stops once past the limit, so payload is at most one line over it
                 // until cut below.
                 if (payload.size() <= kMaxTablePayloadChars) payload += line.toLatin1();
                 return true;
               }) != TReplyEnd::Closed) {
      result = false;
    } else {
      ReadLine();
      const qsizetype eq = payload.indexOf('=');
      // Anything after the first = is dropped: with = at index 5, six characters stay.
      if (eq >= 0) payload.truncate(eq + 1);
      payload.truncate(kMaxTablePayloadChars);
      tableTime = when;
      if (!payload.isEmpty()) {
        const QByteArray decoded = DecodeBase64Lenient(payload);
        // The table is fitted to size: a 10-byte decode for size 16 gets 6 zero bytes added, a
        // longer one is cut, and a negative size gives an empty buffer.
        buffer = decoded.left(qMax(0, size));
        if (buffer.size() < size) buffer.append(QByteArray(size - buffer.size(), '\0'));
      }
    }
  }
  Finish();
  return result;
}

void TRfTCPClientConnection::GetReceiverList(QStringList& receivers) {
  if (!Begin(kRcvrs)) return;
  LastReply = ReadLine();
  // Entries read "name= type", whose part before = is what GetHistory compares with its keys.
  // receivers is appended to, and LastReply ends on the last line read, cleared on a lost
  // connection.
  if (IsStatus(kRcvrs, LastReply)) {
    // Pairs of name and type; an "END" in place of a type is stored as the
    // type and ends the list too.
    QString name;
    bool atName = true;
    const TReplyEnd end = ReadUntil(
        kRcvrs,
        [&](const QString& line) {
          LastReply = line;
          if (atName) {
            name = line;
          } else {
            receivers << name + QStringLiteral("= ") + line;
          }
          atName = !atName;
          return true;
        },
        true);
    if (end == TReplyEnd::Lost) LastReply.clear();
  }
  Finish();
}

bool TRfTCPClientConnection::IsLogging() { return FirstLineStatus(kState); }

bool TRfTCPClientConnection::GetStatus(QStringList& lines) {
  if (!Begin(kStatus)) return false;
  lines.clear();
  bool ok = false;
  // After OK come the lines up to END and one trailing line; after any other status one line is
  // read. Once connected, every failure swaps lines for the no-report text.
  if (IsStatus(kStatus, ReadLine())) {
    ok = ReadUntil(kStatus, Into(lines)) == TReplyEnd::Closed;
    if (ok) ReadLine();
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
  if (!Begin(kVersion, {}, host)) return false;
  // host may name a machine other than the configured one. Success needs four dot-separated parts,
  // such as 3.2.0.15. A shorter version still fills versionParts but answers false.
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

bool TRfTCPClientConnection::StopLogging() { return SwitchLogging(kDown, false); }

bool TRfTCPClientConnection::StartLogging() { return SwitchLogging(kUp, true); }

bool TRfTCPClientConnection::FirstLineStatus(const TRfServiceCommand& command, const QString& arguments) {
  if (!Begin(command, arguments)) return false;
  const QString status = ReadPair(1);
  Finish();
  return IsStatus(command, status);
}

// unreachable is the answer when no connection can be made: true for starting, false for stopping.
// Otherwise the second of two lines is the status, kept in LastReply and LastState.
bool TRfTCPClientConnection::SwitchLogging(const TRfServiceCommand& command, bool unreachable) {
  if (!Begin(command)) return unreachable;
  LastReply = ReadPair(2);
  LastState = LastReply;
  Finish();
  return IsStatus(command, LastState);
}

bool TRfTCPClientConnection::SendTestAlarm(const QString& addresses, QStringList* reply) {
  if (!Begin(kAlarmTest, OneLine(addresses))) return false;
  QStringList lines;
  const bool closed = ReadUntil(kAlarmTest, Into(lines)) == TReplyEnd::Closed;
  if (reply) *reply = lines;
  Finish();
  return closed;
}

void TRfTCPClientConnection::SendTransmitterCommand(const QString& receiver, const QString& operation, const TTxMod& tx,
                                                    int channel, int& replyNumber) {
  QString arguments = OneLine(receiver) + QLatin1Char(' ') + OneLine(operation) + QLatin1Char(' ') +
                      QString::number(quint32(tx.sn)) + QLatin1Char(' ');
  // For receiver R1, operation add, serial 42 and channel 3, the arguments are "R1 add 42 3 ". A
  // negative channel is left out, and the serial is sent unsigned.
  if (channel >= 0) arguments += QString::number(channel) + QLatin1Char(' ');
  if (!Begin(kTx, arguments)) return;
  // Only add and drop, in any case, answer a number first; for other operations replyNumber keeps
  // its value. The rest is read up to 282 Ok and discarded.
  if (Matches(operation, "add"_L1, C::AnyCase) || Matches(operation, "drop"_L1, C::AnyCase))
    replyNumber = WholeNumber(ReadLine());
  ReadUntil(kTx, Ignore);
  Finish();
}

namespace {
TRfServiceFetcher gServiceFetcher;  // follows gTcpClient
}

TTcpClientScope::TTcpClientScope() {
  // A second scope replaces the first one's client, and whichever destructor runs first deletes
  // the current one.
  delete gTcpClient;
  gTcpClient = new TRfTCPClientConnection();
  SetDataFetcher(&gServiceFetcher);
}

TTcpClientScope::~TTcpClientScope() {
  // The fetcher goes before the client is deleted; with gTcpClient null, gServiceFetcher answers
  // empty rather than reaching a deleted client.
  SetDataFetcher(nullptr);
  delete gTcpClient;
  gTcpClient = nullptr;
}
