// sondel-settings: the shared settings store from the shell.

#include "tools/settings/commandline.h"
#include "tools/settings/propertytable.h"
#include "tools/settings/valuetext.h"
#include "platform/hivestore.h"

#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "platform/daynumber.h"
#include "platform/secretmemory.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

// Every failure leaves with this one code, whichever helper detected it.
constexpr int kExitError = 2;

struct TFailure {
  QString message;
};

// The throw unwinds through Run back to the catch in main, so the destructors of TWipeOnExit
// guards in Run still run.
[[noreturn]] void Fail(const QString& message) { throw TFailure{message}; }

void Print(const QString& text) {
  QTextStream out(stdout);
  out << text << '\n';
}

// The count must match exactly, so extra operands fail just as missing ones do.
void ExpectOperands(const TCommandLine& line, int count, const char* shape) {
  if (line.operands.size() != count) Fail(QStringLiteral("usage: sondel-settings %1").arg(QString::fromLatin1(shape)));
}

TValueKind KindOption(const TCommandLine& line) {
  TValueKind kind = TValueKind::Text;
  // Without --type the kind is text. KindFromName lowercases the name, so "INT" is accepted too.
  const QString name = line.options.value(QStringLiteral("--type"), QStringLiteral("text"));
  if (!KindFromName(name, kind))
    Fail(QStringLiteral("unknown type \"%1\" (text, int, float, bool or protected)").arg(name));
  return kind;
}

QVariant ParseOrFail(TValueKind kind, const QString& text) {
  QVariant value;
  QString error;
  if (!ParseValue(kind, text, value, &error)) Fail(error);
  return value;
}

// The QVariant default is converted to the kind's own type before the call, for example to an int
// for Integer.
QVariant GenericGet(TRfConfiguration& st, TValueKind kind, const QString& key, const QVariant& def) {
  switch (kind) {
    case TValueKind::Integer:
      return st.GetIntegerValue(key, def.toInt());
    case TValueKind::Float:
      return st.GetFloatValue(key, def.toDouble());
    case TValueKind::Boolean:
      return st.GetBooleanValue(key, def.toBool());
    case TValueKind::Protected:
      return st.GetProtectedStringValue(key, def.toString());
    default:
      return st.GetStringValue(key, def.toString());
  }
}

// Only the protected setter reports failure here. The other setters return nothing, so a refused
// write shows up only through the read-back check or TakeHiveWriteError in main.
void GenericSet(TRfConfiguration& st, TValueKind kind, const QString& key, const QVariant& value) {
  switch (kind) {
    case TValueKind::Integer:
      st.SetIntegerValue(key, value.toInt());
      break;
    case TValueKind::Float:
      st.SetFloatValue(key, value.toDouble());
      break;
    case TValueKind::Boolean:
      st.SetBooleanValue(key, value.toBool());
      break;
    case TValueKind::Protected:
      if (!st.SetProtectedStringValue(key, value.toString()))
        Fail(TRfConfiguration::ProtectedValueError(value.toString()));
      break;
    default:
      st.SetStringValue(key, value.toString());
  }
}

// "-" for a protected value: the value is the first line of standard input,
// so it never shows in the process list (/proc/PID/cmdline).
QString ValueOperand(TValueKind kind, const QString& operand) {
  // Every other operand, including "-" given for a kind that is not protected, is used exactly as
  // written.
  if (kind != TValueKind::Protected || operand != QStringLiteral("-")) return operand;
  // This call is made before any byte of the value is read into memory.
  MarkProcessNonDumpable();
  QByteArray line;
  const TWipeOnExit wipe(line);
  char c = 0;
  while (std::fread(&c, 1, 1, stdin) == 1 && c != '\n') line.append(c);
  // c still holds the last byte read, so it is cleared as well.
  WipeMemory(&c, sizeof c);
  // A line ended with CR LF loses its CR here.
  if (line.endsWith('\r')) line.chop(1);
  return QString::fromLocal8Bit(line);
}

// Account names and passwords go to the system's logon as they stand: a
// zero or control character would cut or change them there.
void CheckAccountValue(const QString& name, const QString& value) {
  // The names are compared with exact case. This still works after a case-insensitive lookup
  // because callers pass the table's own spelling, e.name.
  if ((name == QStringLiteral("ArchiveUserId") || name == QStringLiteral("ArchiveUserDomain") ||
       name == QStringLiteral("ArchiveUserPass")) &&
      HasControlCharacters(value))
    Fail(QStringLiteral("%1 cannot hold a zero or another control character").arg(name));
}

// This gives the zero-like default used by get when --default is absent, and by set when it reads
// the value back.
QVariant DefaultOf(TValueKind kind) {
  switch (kind) {
    case TValueKind::Integer:
      return 0;
    case TValueKind::Float:
      return 0.0;
    case TValueKind::Boolean:
      return false;
    default:
      return QString();
  }
}

// The value is read back after writing, and a mismatch fails with the text the store actually
// returned.
void CheckStored(const QString& what, TValueKind kind, const QVariant& readBack, const QVariant& written) {
  if (!ReadsBackAs(kind, readBack, written))
    Fail(QStringLiteral("%1 was not stored (it reads back as \"%2\"); is the settings store writable?")
             .arg(what, FormatValue(kind, readBack)));
}

// "LowLimitTemp:7" -> the entry and 7; checks the serial is given exactly when needed.
const TPropertyEntry& PropertyOrFail(const QString& word, int& serial) {
  // For "LowLimitTemp:-1" or "LowLimitTemp:" the serial text gives no usable number, and
  // "Metric:1" fails because Metric is not indexed.
  QString name = word;
  QString serialText;
  const qsizetype colon = word.indexOf(u':');
  if (colon >= 0) {
    name = word.left(colon);
    serialText = word.mid(colon + 1);
  }
  const TPropertyEntry* e = FindProperty(name);
  if (!e) Fail(QStringLiteral("unknown property \"%1\" (see sondel-settings properties)").arg(name));
  serial = 0;
  if (e->indexed) {
    bool ok = false;
    serial = serialText.toInt(&ok, 10);
    if (colon < 0 || !ok || serial < 0)
      Fail(QStringLiteral("%1 needs a transmitter serial number: %1:SERIAL").arg(e->name));
  } else if (colon >= 0) {
    Fail(QStringLiteral("%1 takes no serial number").arg(e->name));
  }
  return *e;
}

void RunLogfile(TRfConfiguration& st, const TCommandLine& line) {
  ExpectOperands(line, 3, "logfile TYPE NAME YYYY-MM-DD[Thh] [--path P]");
  bool ok = false;
  const int type = line.operands[0].toInt(&ok, 10);
  if (!ok) Fail(QStringLiteral("file type \"%1\" is not a number (1 .drf, 2 .drc)").arg(line.operands[0]));
  // The pattern is static, so it is compiled only once. The hour part is optional. TryEncodeDate
  // decides whether the month and day are valid.
  static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2}))?$"));
  const auto m = shape.match(line.operands[2]);
  TDateTime date = 0;
  // Without a T part the hour is 0. Hours of 24 to 99 match the pattern and are rejected just
  // below.
  const int hour = m.hasMatch() && m.hasCaptured(4) ? m.captured(4).toInt() : 0;
  if (!m.hasMatch() || !TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), date) ||
      hour > 23)
    Fail(QStringLiteral("\"%1\" is not a date of the form YYYY-MM-DD or YYYY-MM-DDThh").arg(line.operands[2]));
  // The hour is added as a time of day on top of the encoded day.
  date += EncodeTime(hour, 0, 0, 0);
  // When --path is absent, value() returns an empty QString, and that is passed on as it is.
  Print(st.GetLogFilename(type, line.operands[1], date, line.options.value(QStringLiteral("--path"))));
}

void Run(TRfConfiguration& st, const TCommandLine& line) {
  const QString& cmd = line.command;
  if (cmd == QStringLiteral("mode")) {
    ExpectOperands(line, 0, "mode");
    // The number printed is 1 for the registry and 2 for the INI file, as the usage text says.
    Print(QString::number(st.UsesRegistry() ? smReg : smIni));
  } else if (cmd == QStringLiteral("get")) {
    ExpectOperands(line, 1, "get KEY [--type T] [--default VALUE]");
    const TValueKind kind = KindOption(line);
    // A --default for a protected key is parsed as plain text, so the protected-value check in
    // ParseValue does not apply to it.
    const QVariant def = line.options.contains(QStringLiteral("--default"))
                             ? ParseOrFail(kind == TValueKind::Protected ? TValueKind::Text : kind,
                                           line.options.value(QStringLiteral("--default")))
                             : DefaultOf(kind);
    Print(FormatValue(kind, GenericGet(st, kind, line.operands[0], def)));
  } else if (cmd == QStringLiteral("set")) {
    ExpectOperands(line, 2, "set KEY VALUE [--type T]");
    const TValueKind kind = KindOption(line);
    QString text = ValueOperand(kind, line.operands[1]);
    const TWipeOnExit wipe(text);
    const QVariant value = ParseOrFail(kind, text);
    GenericSet(st, kind, line.operands[0], value);
    // The read-back uses DefaultOf, so a key that is still missing reads as the kind's zero value.
    CheckStored(line.operands[0], kind, GenericGet(st, kind, line.operands[0], DefaultOf(kind)), value);
  } else if (cmd == QStringLiteral("show")) {
    ExpectOperands(line, 1, "show PROPERTY[:SERIAL]");
    int serial = 0;
    const TPropertyEntry& e = PropertyOrFail(line.operands[0], serial);
    // Write-only entries such as SensorName have an empty get.
    if (!e.get) Fail(QStringLiteral("%1 can only be written").arg(e.name));
    Print(FormatValue(e.kind, e.get(st, serial)));
  } else if (cmd == QStringLiteral("put")) {
    ExpectOperands(line, 2, "put PROPERTY[:SERIAL] VALUE");
    int serial = 0;
    const TPropertyEntry& e = PropertyOrFail(line.operands[0], serial);
    if (!e.set) Fail(QStringLiteral("%1 can only be read").arg(e.name));
    QString text = ValueOperand(e.kind, line.operands[1]);
    const TWipeOnExit wipe(text);
    // The account check runs on the raw text before it is parsed.
    CheckAccountValue(e.name, text);
    const QVariant value = ParseOrFail(e.kind, text);
    e.set(st, serial, value);
    // A write-only entry cannot be read back, so its write goes unchecked here.
    if (e.get) CheckStored(e.name, e.kind, e.get(st, serial), value);
  } else if (cmd == QStringLiteral("history-add")) {
    ExpectOperands(line, 1, "history-add ADDRESS");
    // A blank or whitespace-only address is rejected, but the untrimmed operand is what gets
    // stored.
    if (line.operands[0].trimmed().isEmpty()) Fail(QStringLiteral("the address is empty"));
    st.ManageRemoveServerList(line.operands[0]);
    // After the change the whole history is printed, one entry a line.
    for (const QString& a : st.ServerHistory()) Print(a);
  } else if (cmd == QStringLiteral("logfile")) {
    RunLogfile(st, line);
  } else if (cmd == QStringLiteral("known-sensors")) {
    ExpectOperands(line, 0, "known-sensors");
    QStringList list;
    st.GetKnownSensorList(list);
    for (const QString& s : list) Print(s);
  } else if (cmd == QStringLiteral("properties")) {
    ExpectOperands(line, 0, "properties");
    for (const QString& n : PropertyNames()) Print(n);
  } else {
    Fail(QStringLiteral("unknown command \"%1\"; sondel-settings --help lists them").arg(cmd));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList words = app.arguments().mid(1);
  const QString program = QStringLiteral("sondel-settings");
  if (words.isEmpty()) return UsageError(program, QStringLiteral("no command given"));
  // AnswerHelpOrVersion is asked only about words starting with '-'. A dash word it does not
  // answer, such as "--foo", falls through and fails later as an unknown command.
  if (words.first() == QStringLiteral("help") ||
      (words.first().startsWith(QLatin1Char('-')) && AnswerHelpOrVersion({words.first()}, program, UsageText()))) {
    // Only the word "help" prints here. For a dash word, any output is left to
    // AnswerHelpOrVersion.
    if (words.first() == QStringLiteral("help")) QTextStream(stdout) << UsageText();
    return 0;
  }

  // The scope lives through the whole try block, across both Run and the write-error check.
  TSondelSettingsScope scope;
  try {
    TCommandLine line;
    QString error;
    if (!ParseCommandLine(words, line, &error)) Fail(error);
    Run(*gSondelSettings, line);
    // Setters answer nothing: a change the store refused must not pass for done.
    if (const QString refused = TakeHiveWriteError(); !refused.isEmpty()) Fail(refused);
  } catch (const TFailure& f) {
    QTextStream(stderr) << "sondel-settings: " << f.message << '\n';
    return kExitError;
  }
  return 0;
}
