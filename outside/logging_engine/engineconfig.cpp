/*
 * Defines the simulation's receivers and transmitters and reads them from, and writes them to, a
 * line-based text file. Parse builds a TEngineConfig from text one line at a time. Each "tx" line
 * attaches to the most recent "receiver" line, so the order of lines matters. ToText writes the
 * same keywords back, so a saved file parses again. Load and Save wrap these two with file access.
 * KindWord and KindFromWord convert between TSimKind and the words a file uses.
 */
#include "outside/logging_engine/engineconfig.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

namespace {
// Placed at the top of both the default text and every ToText result, so any saved file carries
// its own format description; Parse skips it because each line starts with "#".
const char* const kHeader =
    "# Simulated logging engine configuration.\n"
    "#   scan_seconds N          seconds between two scans of every receiver (default 60)\n"
    "#   history_days N          days of history written when a receiver has no data files yet\n"
    "#   receiver NAME TYPE      a receiver; TYPE 1 = 8-slot USB, 2 = 32-slot USB (receiver type number)\n"
    "#   tx CHANNEL SERIAL KIND [lowbattery] [flaky] NAME...\n"
    "#                           a transmitter on the receiver above it; KIND is one of\n"
    "#                           red, blue, th (temperature/humidity), pressure, voltage, rtd;\n"
    "#                           lowbattery reports a weak battery, flaky goes silent now and then\n";

struct TKindWord {
  TSimKind kind;
  const char* word;
};
// One table serves both directions, so a kind added here is known to KindWord and KindFromWord
// alike.
constexpr TKindWord kKinds[] = {{TSimKind::Red, "red"},         {TSimKind::Blue, "blue"},
                                {TSimKind::TempHumidity, "th"}, {TSimKind::Pressure, "pressure"},
                                {TSimKind::Voltage, "voltage"}, {TSimKind::Rtd, "rtd"}};
}  // namespace

QString KindWord(TSimKind kind) {
  for (const TKindWord& k : kKinds)
    if (k.kind == kind) return QString::fromLatin1(k.word);
  // An empty string means the kind is not in kKinds.
  return {};
}

// Matches without regard to case, so "TH" and "th" both give TempHumidity; on failure kind keeps
// whatever it held before.
bool KindFromWord(const QString& word, TSimKind& kind) {
  for (const TKindWord& k : kKinds)
    if (word.compare(QLatin1String(k.word), Qt::CaseInsensitive) == 0) {
      kind = k.kind;
      return true;
    }
  return false;
}

// Several type numbers share each slot count; 0 marks an unknown type, and Parse uses that to
// reject the receiver line.
int TSimReceiver::SlotCount() const {
  switch (type) {
    case 1:
    case 4:
    case 8:
      return 8;
    case 2:
    case 3:
    case 5:
    case 9:
      return 32;
    default:
      return 0;
  }
}

// Returns the first transmitter on that channel, or nullptr if the channel is free; Parse and
// TxCommand rely on this to refuse a second transmitter on one channel.
const TSimTransmitter* TSimReceiver::OnChannel(int channel) const {
  for (const TSimTransmitter& t : transmitters)
    if (t.channel == channel) return &t;
  return nullptr;
}

// Names compare without regard to case, so Parse's duplicate check also rejects two receivers
// whose names differ only in case.
TSimReceiver* TEngineConfig::Receiver(const QString& name) {
  for (TSimReceiver& r : receivers)
    if (r.name.compare(name, Qt::CaseInsensitive) == 0) return &r;
  return nullptr;
}

QString TEngineConfig::DefaultConfigText() {
  return QString::fromLatin1(kHeader) + QStringLiteral(
                                            "scan_seconds 60\n"
                                            "history_days 7\n"
                                            "\n"
                                            "receiver USB8-0417 1\n"
                                            "tx 1 1101 red Cold room\n"
                                            "tx 2 1102 blue Freezer A\n"
                                            "tx 3 1103 th Office\n"
                                            "tx 4 1104 red lowbattery Loading dock\n"
                                            "tx 6 1106 pressure Compressor\n"
                                            "\n"
                                            "receiver USB32-2290 2\n"
                                            "tx 1 2201 th Lab bench\n"
                                            "tx 2 2202 th Clean room\n"
                                            "tx 3 2203 blue Freezer B\n"
                                            "tx 5 2205 voltage Mains monitor\n"
                                            "tx 7 2207 rtd Oven\n"
                                            "tx 8 2208 red flaky Walk-in cooler\n"
                                            "tx 12 2212 pressure Gas line\n"
                                            "tx 20 2220 th Archive\n");
}

// The error is ignored because DefaultConfigText is fixed text that this parser accepts.
TEngineConfig TEngineConfig::Default() {
  TEngineConfig cfg;
  QString error;
  Parse(DefaultConfigText(), cfg, error);
  return cfg;
}

// Builds into a local cfg and copies it to out only at the end, so out is left untouched when any
// line fails; scanSeconds and historyDays keep their defaults (60, 7) when their lines are
// missing.
bool TEngineConfig::Parse(const QString& text, TEngineConfig& out, QString& error) {
  TEngineConfig cfg;
  cfg.receivers.clear();
  const QStringList lines = text.split(QLatin1Char('\n'));
  // The index i counts every line, blanks and comments included, so the "line N" in an error
  // matches the line number a text editor shows.
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    QStringList w;
    QList<qsizetype> at;  // where each word starts, so names keep their spacing
    static const QRegularExpression kWord(QStringLiteral("\\S+"));
    for (auto it = kWord.globalMatch(line); it.hasNext();) {
      const auto m = it.next();
      w << m.captured();
      at << m.capturedStart();
    }
    auto fail = [&](const QString& why) {
      error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
      return false;
    };
    bool ok = false;
    // Both settings accept 0 to 3650, and a word after the number makes the line fail; for
    // example, "scan_seconds 30 s" has three words and is rejected.
    if (w[0] == QLatin1String("scan_seconds") || w[0] == QLatin1String("history_days")) {
      const int v = w.value(1).toInt(&ok);
      if (!ok || w.size() != 2 || v < 0 || v > 3650) return fail(QStringLiteral("bad number"));
      if (w[0] == QLatin1String("scan_seconds")) {
        // A zero scan interval is refused separately, while history_days 0 is allowed.
        if (v < 1) return fail(QStringLiteral("scan_seconds must be at least 1"));
        cfg.scanSeconds = v;
      } else {
        cfg.historyDays = v;
      }
    } else if (w[0] == QLatin1String("receiver")) {
      if (w.size() != 3) return fail(QStringLiteral("receiver needs NAME TYPE"));
      TSimReceiver r;
      r.name = w[1];
      // The name becomes part of data file names, after the "_" and before the ".".
      static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9-]{1,32}$"));
      // Only letters, digits and "-", 1 to 32 of them, so the name cannot add another "_" or "."
      // to a data file name.
      if (!kName.match(r.name).hasMatch()) return fail(QStringLiteral("bad receiver name \"%1\"").arg(r.name));
      r.type = w[2].toInt(&ok);
      if (!ok || r.SlotCount() == 0) return fail(QStringLiteral("unknown receiver type \"%1\"").arg(w[2]));
      if (cfg.Receiver(r.name)) return fail(QStringLiteral("receiver \"%1\" twice").arg(r.name));
      cfg.receivers << r;
    } else if (w[0] == QLatin1String("tx")) {
      // A tx line always belongs to the last receiver read, so it cannot come before the first
      // one.
      if (cfg.receivers.isEmpty()) return fail(QStringLiteral("tx before any receiver"));
      if (w.size() < 4) return fail(QStringLiteral("tx needs CHANNEL SERIAL KIND"));
      TSimReceiver& r = cfg.receivers.last();
      TSimTransmitter t;
      t.channel = w[1].toInt(&ok);
      // The channel range depends on that receiver's type: 1 to 8 for an 8-slot type, 1 to 32 for
      // a 32-slot type.
      if (!ok || t.channel < 1 || t.channel > r.SlotCount())
        return fail(QStringLiteral("bad channel \"%1\"").arg(w[1]));
      t.serial = w[2].toUInt(&ok);
      // Serial 0 and anything above 0x7fffffff, the largest signed 32-bit value, are refused.
      if (!ok || t.serial == 0 || t.serial > 0x7fffffffu) return fail(QStringLiteral("bad serial \"%1\"").arg(w[2]));
      if (!KindFromWord(w[3], t.kind)) return fail(QStringLiteral("unknown kind \"%1\"").arg(w[3]));
      // Flags count only while they directly follow KIND; the first other word starts the name, so
      // in "tx 4 1104 red lowbattery Loading dock" next ends at 5 and a later "flaky" would be
      // part of the name.
      int next = 4;
      for (; next < w.size(); ++next) {
        if (w[next] == QLatin1String("lowbattery"))
          t.lowBattery = true;
        else if (w[next] == QLatin1String("flaky"))
          t.flaky = true;
        else
          break;
      }
      // The name is cut from the line at the word's start offset, not joined from words, so inner
      // spacing survives; it is cut to 19 characters and is empty when nothing follows the flags.
      t.name = next < w.size() ? line.mid(at[next]).left(19) : QString();
      // Checked after the whole line has parsed, so a line with two faults reports its first fault
      // in column order.
      if (r.OnChannel(t.channel)) return fail(QStringLiteral("channel %1 used twice").arg(t.channel));
      r.transmitters << t;
    } else {
      return fail(QStringLiteral("unknown keyword \"%1\"").arg(w[0]));
    }
  }
  out = cfg;
  return true;
}

// Writes the flags in the order Parse reads them, before the name, so Parse(ToText()) yields the
// same settings, with names already limited to 19 characters.
QString TEngineConfig::ToText() const {
  QString s = QString::fromLatin1(kHeader);
  s += QStringLiteral("scan_seconds %1\nhistory_days %2\n").arg(scanSeconds).arg(historyDays);
  for (const TSimReceiver& r : receivers) {
    s += QStringLiteral("\nreceiver %1 %2\n").arg(r.name).arg(r.type);
    for (const TSimTransmitter& t : r.transmitters) {
      s += QStringLiteral("tx %1 %2 %3").arg(t.channel).arg(t.serial).arg(KindWord(t.kind));
      if (t.lowBattery) s += QStringLiteral(" lowbattery");
      if (t.flaky) s += QStringLiteral(" flaky");
      if (!t.name.isEmpty()) s += QLatin1Char(' ') + t.name;
      s += QLatin1Char('\n');
    }
  }
  return s;
}

// Files over 1 MiB are refused before they are read, and the bytes are decoded as UTF-8.
bool TEngineConfig::Load(const QString& path, QString& error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
    return false;
  }
  if (f.size() > 1024 * 1024) {
    error = QStringLiteral("%1 is too large").arg(path);
    return false;
  }
  // Parses straight into *this; because Parse assigns only on success, a bad file leaves the
  // current configuration as it was.
  return Parse(QString::fromUtf8(f.readAll()), *this, error);
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
// leaves the old file whole; the result reports only whether commit succeeded.
bool TEngineConfig::Save(const QString& path) const {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(ToText().toUtf8());
  return f.commit();
}
