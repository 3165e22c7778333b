/*
 * Turns a shell command line into one call on the logging service's client connection and prints
 * what that call returns. RunSondelCtl parses options and words with Parse and checks the command
 * and its operand count against a table. It then points a TRfTCPClientConnection at the given host
 * and port, or at the connection's own defaults, and hands it to RunCommand, which dispatches by
 * name to a client call or to Raw and Tx. Every path ends in exit code 0, 1 or 2. On 1, a separate
 * TCP probe decides whether the service was unreachable, and only then is a reason written to
 * stderr.
 */
#include "tools/sondelctl/sondelctl.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <algorithm>
#include <cstring>

#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/service_link/rftcpclient.h"

namespace {
// Exit codes as the usage text promises: the operation succeeded, it did not, or the command line
// was wrong.
constexpr int kOk = 0, kFalse = 1, kBadArgs = 2;

// Parsed options; an empty host, port -1 and slotCount 0 mean the option was not given, so
// RunSondelCtl falls back to the connection's defaults and Raw asks the service, while channel is
// handed to the transmitter command as it stands.
struct TArgs {
  QString host;
  int port = -1;
  int slotCount = 0;
  int channel = -1;
  QStringList words;  // command and its operands
};

// Accepts only a whole number within min..max inclusive and leaves out untouched on failure, so a
// field keeps its default; "0" for --port fails because its range starts at 1.
bool ParseNumber(const QString& text, int min, int max, int& out) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < min || v > max) return false;
  out = v;
  return true;
}

bool Parse(const QStringList& args, TArgs& a, QString& error) {
  for (int i = 0; i < args.size(); ++i) {
    const QString& s = args[i];
    // Takes the next argument as this option's value and advances i past it, so the loop never
    // sees that value again as a word; at the end of the list it sets the error and fails.
    auto value = [&](QString& v) {
      if (i + 1 >= args.size()) {
        error = s + QStringLiteral(" needs a value");
        return false;
      }
      v = args[++i];
      return true;
    };
    QString v;
    if (s == QLatin1String("--host")) {
      if (!value(a.host)) return false;
    } else if (s == QLatin1String("--port")) {
      // The comma expression sets the message and returns false in one statement, replacing any
      // message the lambda left for a missing value.
      if (!value(v) || !ParseNumber(v, 1, 65535, a.port)) return error = QStringLiteral("bad --port"), false;
    } else if (s == QLatin1String("--slots")) {
      // ParseNumber admits 8..32 and the following test narrows that to exactly 8 or 32, so 16
      // passes the range but is rejected here.
      if (!value(v) || !ParseNumber(v, 8, 32, a.slotCount) || (a.slotCount != 8 && a.slotCount != 32))
        return error = QStringLiteral("--slots is 8 or 32"), false;
    } else if (s == QLatin1String("--channel")) {
      if (!value(v) || !ParseNumber(v, 0, 255, a.channel)) return error = QStringLiteral("bad --channel"), false;
    } else if (s.startsWith(QLatin1String("--")) && s != QLatin1String("--")) {
      error = QStringLiteral("unknown option ") + s;
      return false;
    } else {
      // Options and words may be mixed in any order; words keep their relative order, and the
      // first one is the command.
      a.words << s;
    }
  }
  if (a.words.isEmpty()) {
    error = QStringLiteral("no command");
    return false;
  }
  return true;
}

void Print(QTextStream& out, const QStringList& lines) {
  for (const QString& l : lines) out << l << '\n';
}

// QByteArray::toHex gives two lowercase digits per byte, e.g. bytes 0x0A 0xFF become "0aff".
QString Hex(const uint8_t* bytes, int n) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), n).toHex());
}

QString StateName(int state) {
  static const char* const kNames[] = {"tmsNone",     "tmsLive",     "tmsNoSignal",   "tmsError",
                                       "tmsUpdating", "tmsNoConfig", "tmsBatteryLow", "tmsInvalidData"};
  // Indices 0..7 map to the names; any other state, such as 9 or -1, is printed as its number.
  return state >= 0 && state < 8 ? QString::fromLatin1(kNames[state]) : QString::number(state);
}

// Prints the receiver's transmitter table as one compact JSON line per slot, with channels
// numbered from 1. The size requested is slotCount TTxMod records. Without --slots it looks the
// receiver up in the service's "NAME= TYPE" list and falls back to 32 when the name is absent or
// its type yields 0.
int Raw(TRfTCPClientConnection& c, const TArgs& a, QTextStream& out) {
  const QString receiver = a.words.value(1);
  int slotCount = a.slotCount;
  if (slotCount == 0) {  // ask the service which kind of receiver it is
    QStringList rx;
    c.GetReceiverList(rx);
    for (const QString& e : rx) {
      const qsizetype eq = e.indexOf(QStringLiteral("= "));
      // An entry "R1= 3" splits at "= " into name "R1" and type 3; a later entry with the same
      // name overrides an earlier one.
      if (eq >= 0 && e.left(eq) == receiver) slotCount = ReceiverSlotCount(TReceiverType(e.mid(eq + 2).toInt()));
    }
    if (slotCount == 0) slotCount = 32;
  }
  QByteArray table;
  TDateTime when = 0;
  // An empty reply counts as failure, like a false return, so the loop below is not reached with
  // an empty buffer.
  if (!c.GetTransmitterTable(table, slotCount * int(sizeof(TTxMod)), when, receiver) || table.isEmpty()) return kFalse;
  TKVXBiz biz;
  for (int i = 0; i < slotCount; ++i) {
    TTxMod tx;
    // Each record is copied out of the byte buffer rather than cast in place, so the buffer's
    // alignment does not matter.
    std::memcpy(&tx, table.constData() + i * sizeof(TTxMod), sizeof(TTxMod));
    QJsonObject o;
    o[QStringLiteral("channel")] = i + 1;
    o[QStringLiteral("sn")] = qint64(tx.sn);
    // The name field need not end in a NUL; strnlen stops at the field's size.
    o[QStringLiteral("name")] = QString::fromLatin1(tx.name, int(strnlen(tx.name, sizeof tx.name)));
    o[QStringLiteral("led")] = tx.led;
    o[QStringLiteral("port")] = tx.port;
    o[QStringLiteral("snr")] = tx.SNR;
    o[QStringLiteral("noise")] = tx.Noise;
    o[QStringLiteral("data")] = Hex(tx.data, sizeof tx.data);
    o[QStringLiteral("temperature")] = biz.TxTemperature(tx, ttCelsius);
    o[QStringLiteral("humidity")] = biz.TxHumidity(tx);
    o[QStringLiteral("state")] = StateName(biz.TxState(tx));
    o[QStringLiteral("reading")] = biz.TxReadingText(tx, false);
    out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
  }
  return kOk;
}

// Sends add, drop or reload for one serial to a receiver, comparing op in lower case so "ADD" also
// works. Exactly four words are required: tx, receiver, op and serial. For add and drop the number
// the service reports is printed, and only a positive number is success; reload prints nothing and
// returns success whatever the service did.
int Tx(TRfTCPClientConnection& c, const TArgs& a, QTextStream& out, QTextStream& err) {
  const QString op = a.words.value(2).toLower();
  bool ok = false;
  const uint serial = a.words.value(3).toUInt(&ok);
  if (a.words.size() != 4 || !ok ||
      (op != QLatin1String("add") && op != QLatin1String("drop") && op != QLatin1String("reload"))) {
    err << "usage: sondelctl tx RECEIVER add|drop|reload SERIAL [--channel N]\n";
    return kBadArgs;
  }
  // Value-initialised, so every field except the serial is zero when sent.
  TTxMod tx{};
  tx.sn = serial;
  int number = -1;
  c.SendTransmitterCommand(a.words[1], op, tx, a.channel, number);
  if (op == QLatin1String("reload")) return kOk;
  out << number << '\n';
  return number > 0 ? kOk : kFalse;
}
// Why the service cannot be reached, or empty when it can: asked only after
// an operation failed, so a refused or unanswered connection is told apart
// from a service that answered "no".
QString UnreachableReason(const QString& host, quint16 port) {
  QTcpSocket probe;
  probe.connectToHost(host, port);
  // Five seconds to connect. Success means the service is reachable and the earlier false was its
  // own answer, so the probe is dropped and no reason is given.
  if (probe.waitForConnected(5000)) {
    probe.abort();
    return {};
  }
  QString why = probe.errorString();
  // Lower-cases the first letter so the message reads on after the colon, e.g. "Connection
  // refused" becomes "connection refused".
  if (!why.isEmpty()) why[0] = why[0].toLower();
  return QStringLiteral("cannot connect to %1:%2: %3").arg(host).arg(port).arg(why);
}

// Finds a bare file name in the service's list, which names files with their
// month folder ("2026-12\\2026-Dec-13_R1.drc"); names with a folder stay.
QString ServiceFileName(TRfTCPClientConnection& c, const QString& name) {
  // Either separator counts as a folder, so a path typed with forward slashes is also left alone.
  if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'))) return name;
  QStringList files;
  c.GetFileList(files);
  for (const QString& f : files)
    if (f.section(QLatin1Char('\\'), -1).compare(name, Qt::CaseInsensitive) == 0) return f;
  // When nothing matches, or the list is empty, the name is sent exactly as typed.
  return name;
}
}  // namespace

namespace {
int RunCommand(TRfTCPClientConnection& c, const TArgs& a, const QString& cmd, QTextStream& out, QTextStream& err);
}

QString SondelCtlUsage() {
  return QStringLiteral(
      "usage: sondelctl [--host H] [--port P] COMMAND\n"
      "commands:\n"
      "  alarm                 current alarms\n"
      "  archtest PATH         can the service work in the folder (PASS/FAIL)\n"
      "  conftest              configuration check report\n"
      "  fetch NAME            download a data file (with or without its month\n"
      "                        folder), print its local path\n"
      "  files                 data files of the service\n"
      "  history               data files being written\n"
      "  raw RECEIVER [--slots 8|32]  transmitter table, one JSON object per channel\n"
      "  receivers             receivers as NAME= TYPE\n"
      "  state                 is logging running\n"
      "  status                status report\n"
      "  version [HOST]        version of the service\n"
      "  start | stop          start or stop logging; prints the state after it\n"
      "  testalarm ADDRESSES   send a test alarm\n"
      "  tx RECEIVER add|drop|reload SERIAL [--channel N]\n"
      "  --help | --version\n"
      "An unreachable service is named with the reason on stderr.\n"
      "exit status: 0 the operation succeeded, 1 it did not, 2 bad arguments\n");
}

int RunSondelCtl(const QStringList& args, QTextStream& out, QTextStream& err) {
  TArgs a;
  QString error;
  if (!Parse(args, a, error)) {
    err << "sondelctl: " << error << " (see sondelctl --help)\n";
    return kBadArgs;
  }
  // The command word is lower-cased, so "STATUS" is accepted; operands keep their case.
  const QString cmd = a.words[0].toLower();
  struct TArity {
    const char* name;
    int min, max;
  };
  // Allowed operand counts, not counting the command word: tx needs receiver, op and serial (3),
  // and version takes an optional host (0 or 1).
  static const TArity kCommands[] = {{"alarm", 0, 0}, {"archtest", 1, 1},  {"conftest", 0, 0}, {"fetch", 1, 1},
                                     {"files", 0, 0}, {"history", 0, 0},   {"raw", 1, 1},      {"receivers", 0, 0},
                                     {"state", 0, 0}, {"status", 0, 0},    {"version", 0, 1},  {"start", 0, 0},
                                     {"stop", 0, 0},  {"testalarm", 1, 1}, {"tx", 3, 3}};
  const TArity* found = nullptr;
  for (const TArity& c : kCommands)
    if (cmd == QLatin1String(c.name)) found = &c;
  // Options are not words, so "raw R1 --slots 8" has exactly one operand.
  const int operands = int(a.words.size()) - 1;
  if (!found || operands < found->min || operands > found->max) {
    err << "sondelctl: "
        << (found ? QStringLiteral("wrong arguments for ") + cmd : QStringLiteral("unknown command ") + cmd)
        << " (see sondelctl --help)\n";
    return kBadArgs;
  }

  TRfTCPClientConnection c;
  // An empty host and a port of -1 mean the option was not given, and the connection's own values
  // fill in.
  const QString host = a.host.isEmpty() ? c.GetServiceIP() : a.host;
  const quint16 port = a.port > 0 ? quint16(a.port) : c.GetSystemPort();
  c.SetServer(host, port);
  const int rc = RunCommand(c, a, cmd, out, err);
  // Only a false result leads to the probe; a bad-arguments result from Tx does not, and a
  // reachable service leaves stderr silent.
  if (rc == kFalse) {
    const QString reason = UnreachableReason(host, port);
    if (!reason.isEmpty()) err << "sondelctl: " << reason << '\n';
  }
  return rc;
}

namespace {
int RunCommand(TRfTCPClientConnection& c, const TArgs& a, const QString& cmd, QTextStream& out, QTextStream& err) {
  auto result = [](bool b) { return b ? kOk : kFalse; };
  QStringList lines;

  if (cmd == QLatin1String("alarm")) {
    const bool ok = c.GetAlarmReport(lines);
    Print(out, lines);
    return result(ok);
  }
  if (cmd == QLatin1String("archtest")) {
    const bool ok = c.TestArchivePath(a.words[1]);
    out << (ok ? "PASS" : "FAIL") << '\n';
    return result(ok);
  }
  if (cmd == QLatin1String("conftest")) {
    const bool ok = c.GetConfigTest(lines);
    Print(out, lines);
    return result(ok);
  }
  if (cmd == QLatin1String("fetch")) {
    QString local;
    const bool ok = c.FetchDataFile(ServiceFileName(c, a.words[1]), local);
    if (ok) out << local << '\n';
    return result(ok);
  }
  if (cmd == QLatin1String("files")) {
    const bool ok = c.GetFileList(lines);
    Print(out, lines);
    return result(ok);
  }
  if (cmd == QLatin1String("history")) {
    // Only the list of names is wanted, so the other two outputs are passed as null.
    const bool ok = c.GetHistory(&lines, nullptr, nullptr);
    Print(out, lines);
    return result(ok);
  }
  if (cmd == QLatin1String("raw")) return Raw(c, a, out);
  if (cmd == QLatin1String("receivers")) {
    c.GetReceiverList(lines);
    Print(out, lines);
    // Success is judged by the list alone: an empty one counts as failure.
    return result(!lines.isEmpty());
  }
  if (cmd == QLatin1String("state")) {
    // "Not logging" also gives exit 1, so a script can test the state by exit status alone.
    const bool ok = c.IsLogging();
    out << (ok ? "logging" : "not logging") << '\n';
    return result(ok);
  }
  if (cmd == QLatin1String("status")) {
    const bool ok = c.GetStatus(lines);
    Print(out, lines);
    return result(ok);
  }
  if (cmd == QLatin1String("version")) {
    const bool ok = c.GetVersion(lines, a.words.value(1));
    // Version parts are joined with dots, e.g. {"2","4","1"} prints "2.4.1"; nothing is printed
    // when the list is empty.
    if (!lines.isEmpty()) out << lines.join(QLatin1Char('.')) << '\n';
    return result(ok);
  }
  if (cmd == QLatin1String("start") || cmd == QLatin1String("stop")) {
    const bool start = cmd == QLatin1String("start");
    const bool ok = start ? c.StartLogging() : c.StopLogging();
    if (c.LastState.isEmpty()) return kFalse;  // no answer: the service was not reached
    // The reply tells the state before the command; the user wants the one after.
    out << (c.IsLogging() ? "logging" : "not logging") << '\n';
    return result(ok);
  }
  if (cmd == QLatin1String("testalarm")) {
    // The service says how the mail went; a "FAIL" line is a failed test.
    const bool ok = c.SendTestAlarm(a.words[1], &lines);
    Print(out, lines);
    const bool failed =
        std::any_of(lines.cbegin(), lines.cend(), [](const QString& l) { return l.startsWith(QLatin1String("FAIL")); });
    return result(ok && !failed);
  }
  // Every command in the table other than those handled above is tx, so only tx reaches this line.
  return Tx(c, a, out, err);
}
}  // namespace
