/*
 * Runs the subcommands of drc on data files and prints the results as JSON lines on out, with
 * messages prefixed "drc: " on err. Each command parses its "--name N" options through Parse. Then
 * it does one of four things: reads scans with a TRFDataStream and a sample buffer made for the
 * channel layout (info, dump); checks files through ReadDataFile in parallel, with results kept in
 * argument order (verify); groups scans into time slots with TRfDataCollector (collect); or turns
 * dump-form lines from standard input back into a file with TRFDataStreamWriter (write). A dump's
 * output can be fed to write, which skips its closing line. Status 2 means bad arguments or
 * unreadable input; verify returns 1 for damage.
 */
#include "tools/drc/drccommands.h"

#include <cmath>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include "common/sondelsettings.h"
#include "desktop/data/datafilename.h"
#include "desktop/data/orderedahead.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfdatastreamwriter.h"
#include "desktop/data/samplebuffer.h"
#include "tools/drc/drcjson.h"
#include "desktop/data/scanstore.h"
#include "platform/ansi.h"
#include "platform/datapath.h"
#include "platform/datetimeformat.h"

namespace {

// Writes the bytes as they are, then one newline, so each result takes exactly one line.
void Line(FILE* out, const QByteArray& json) {
  std::fwrite(json.constData(), 1, size_t(json.size()), out);
  std::fputc('\n', out);
}

// The text goes out in the local 8-bit encoding.
void Message(FILE* err, const QString& text) {
  const QByteArray bytes = ("drc: " + text + "\n").toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err);
}

// "--name value" options with integer values; everything else is a file.
struct TArgs {
  QMap<QString, int> options;
  QStringList files;
  QString error;
};

// Any argument without a leading -- is a file, wherever it stands, and known names are given
// without the dashes. Every option takes the next argument as a whole number and skips past it; a
// repeated option overwrites the earlier value. Example: --layout 2 a.drc gives layout 2 and file
// a.drc, while --layout alone or --layout x stops with an error, since ok stays false.
TArgs Parse(const QStringList& args, const QStringList& known) {
  TArgs r;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!a.startsWith("--")) {
      r.files << a;
      continue;
    }
    if (!known.contains(a.mid(2))) {
      r.error = QStringLiteral("unknown option %1").arg(a);
      return r;
    }
    bool ok = false;
    // A negative value such as -3 is taken as the value, not as an option.
    const int v = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
    if (!ok) {
      r.error = QStringLiteral("option %1 needs a whole number").arg(a);
      return r;
    }
    r.options[a.mid(2)] = v;
    ++i;
  }
  return r;
}

// Opens a file; on failure reports it and returns false.
bool OpenStream(TRFDataStream& s, const QString& path, FILE* err) {
  try {
    // Only ERfError is caught; anything else that Open throws goes on to the caller.
    s.Open(path);
    return true;
  } catch (const ERfError& e) {
    Message(err, path + ": " + e.Message());
    return false;
  }
}

// The header's layout; --layout for files without one (or without a layout).
int Layout(const TRFDataStream& s, const TArgs& a) {
  int layout = s.ChannelLayout();
  // A layout in the header wins: --layout counts only for a file without a header or with layout
  // 0.
  if ((!s.HasHeader() || layout == 0) && a.options.contains("layout")) layout = a.options.value("layout");
  return layout;
}

QByteArray ScanJson(const TSondelSampleBuffer& buf) {
  QByteArray channels = "[";
  // Channels are numbered from 1. A channel with serial number 0 is left out, and a comma goes in
  // only once the array holds something beyond its opening bracket.
  for (int i = 1; i <= buf.ChannelCount(); ++i) {
    const TTHData* r = buf.Channel(i);
    if (r->serialNumber == 0) continue;
    if (channels.size() > 1) channels += ", ";
    channels += TJsonLine()
                    .Add("ch", i)
                    .Add("sn", qint64(r->serialNumber))
                    .Add("name", FromAnsi(r->NameBytes()))
                    .Add("state", int(r->LEDstate))
                    .Add("port", int(r->Port))
                    .Add("snr", int(r->SNR))
                    .Add("noise", int(r->Noise))
                    .Add("size", int(r->size))
                    .Add("t", r->Temperature)
                    .Add("rh", r->relativeHumidity)
                    .Text();
  }
  channels += "]";
  return TJsonLine().Add("time", buf.GetTime()).AddRaw("channels", channels).Text();
}

}  // namespace

void DrcUsage(FILE* to) {
  std::fputs(
      "usage: drc info [--layout N] FILE\n"
      "       drc dump [--layout N] FILE\n"
      "       drc verify [--layout N] FILE...\n"
      "       drc collect [--interval N] [--start-hour H] [--start-minute M] [--end-hour H] [--end-minute M] FILE...\n"
      "         (the end is the last slot included; a part not given is the first or last scan's)\n"
      "       drc write OUT [--layout 1|2|3|4] [--kind 1|2|3]   (scans in dump form on standard input)\n"
      "--layout gives the channel layout of files without a header.\n",
      to);
}

// Reads the header, then every scan in order to count them, and prints one JSON line.
int DrcInfo(const QStringList& args, FILE* out, FILE* err) {
  const TArgs a = Parse(args, {"layout"});
  if (!a.error.isEmpty() || a.files.size() != 1) {
    Message(err, a.error.isEmpty() ? "info needs exactly one file" : a.error);
    return 2;
  }
  TRFDataStream s;
  if (!OpenStream(s, a.files.first(), err)) return 2;
  const TRFDataHeader header = s.Header();
  // Taken before the scans are read, so it tells the state after opening, not after reading.
  const int headerError = s.ErrorCode();
  // The header's count is what the writer announced; the file may hold
  // fewer or more. "scans" is what a reader gets (0 without a layout).
  qint64 scans = 0;
  // NewSampleBuffer gives nothing for a layout it cannot use, and scans then stays 0.
  if (auto buf = NewSampleBuffer(Layout(s, a)))
    while (s.ReadScan(*buf)) ++scans;
  Line(out, TJsonLine()
                .Add("has_header", s.HasHeader())
                .Add("signature", QString::fromLatin1(header.Signature))
                .Add("version", header.Version)
                .Add("file_time", header.FileTime)
                .Add("scan_count", int(header.ScanCount))
                .Add("scans", scans)
                .Add("channel_layout", int(header.ChannelLayout))
                .Add("error_code", headerError)
                .Text());
  return 0;
}

int DrcDump(const QStringList& args, FILE* out, FILE* err) {
  const TArgs a = Parse(args, {"layout"});
  if (!a.error.isEmpty() || a.files.size() != 1) {
    Message(err, a.error.isEmpty() ? "dump needs exactly one file" : a.error);
    return 2;
  }
  TRFDataStream s;
  if (!OpenStream(s, a.files.first(), err)) return 2;
  const int layout = Layout(s, a);
  // Unlike info, dump refuses a layout it has no buffer for.
  auto buf = NewSampleBuffer(layout);
  if (!buf) {
    Message(err, QStringLiteral("%1: channel layout %2 is not 1 to 4 (give --layout for a file without a header)")
                     .arg(a.files.first())
                     .arg(layout));
    return 2;
  }
  qint64 scans = 0, lost = 0;
  for (;;) {
    // LostScans is added after every read, including the failing last one, so scans lost just
    // before the end are counted.
    const bool read = s.ReadScan(*buf);
    lost += s.LostScans();
    if (!read) break;
    Line(out, ScanJson(*buf));
    ++scans;
  }
  // The closing line has scans but no time, which is how write recognises and skips it; offset is
  // where reading stopped.
  TJsonLine closing;
  closing.Add("scans", scans).Add("error_code", int(s.ErrorCode())).Add("offset", qint64(s.Position()));
  if (lost > 0) closing.Add("lost_scans", lost);
  Line(out, closing.Text());
  return 0;
}

namespace {
// What verifying one file found: a JSON line for a damaged file, a message
// for one that could not be opened.
struct TVerified {
  QByteArrayList kept;  // lines for damaged files set aside beside it
  QByteArray line;
  QString message;
};

// Damaged files the logging service set aside, keeping them as they were.
QByteArrayList KeptLines(const QString& path) {
  QByteArrayList lines;
  const QFileInfo info(path);
  for (const QString& kept :
       info.dir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name))
    lines << TJsonLine()
                 .Add("file", path)
                 .Add("kept", info.dir().filePath(kept))
                 .Add("reason", QStringLiteral("damaged file set aside; scans in it are not read"))
                 .Text();
  return lines;
}

TVerified VerifyFile(const QString& path, const TArgs& a) {
  TVerified v;
  v.kept = KeptLines(path);
  // Without --layout, -1 is passed as the layout.
  const TFileReading r = ReadDataFile(path, nullptr, a.options.value("layout", -1), false);
  qint64 lost = 0;
  for (const TFileReading::TDamage& d : r.damage) lost += d.lostScans;
  // Builds the file's single result line, with lost_scans only when scans were lost and reason
  // only when one is given.
  auto fail = [&](int code, qint64 offset, const QString& reason) {
    TJsonLine l;
    l.Add("file", path).Add("error_code", code).Add("offset", offset);
    if (lost > 0) l.Add("lost_scans", lost);
    if (!reason.isEmpty()) l.Add("reason", reason);
    v.line = l.Text();
    return v;
  };
  // A file that cannot be opened gets a message and no line, which DrcVerify turns into status 2.
  if (!r.opened) {
    v.message = path + ": " + r.openError;
    return v;
  }
  // Checks run from the most basic fault down, and only the first that applies is reported: an
  // empty file, then a missing or unusable layout, then a damaged header, then the first damage
  // found among the scans. Example: a file with no header and no --layout gives error code
  // ecHeader, offset 0 and "channel layout 0 is not 1 to 4".
  if (r.empty) return fail(TRFDataStream::ecHeader, 0, ERfEmptyFile().Message());
  if (r.needsLayout || LayoutChannelCount(r.layout) == 0)
    return fail(TRFDataStream::ecHeader, r.hasHeader ? r.openErrorOffset : 0,
                QStringLiteral("channel layout %1 is not 1 to 4").arg(r.needsLayout ? 0 : r.layout));
  if (r.headerDamaged) return fail(TRFDataStream::ecHeader, r.openErrorOffset, QString());
  if (!r.damage.empty()) return fail(r.damage.front().code, r.damage.front().offset, QString());
  // A file with no fault returns no line, though any set-aside copies still count.
  return v;
}
}  // namespace

int DrcVerify(const QStringList& args, FILE* out, FILE* err) {
  const TArgs a = Parse(args, {"layout"});
  if (!a.error.isEmpty() || a.files.isEmpty()) {
    Message(err, a.error.isEmpty() ? "verify needs at least one file" : a.error);
    return 2;
  }
  // Files are checked on all cores, a few ahead; results come out in the
  // order of the arguments.
  bool failed = false, unreadable = false;
  // This callback gets each result in argument order and is the only code here that writes to out,
  // err and the two flags.
  TOrderedAhead<TVerified> ahead([&](TVerified& v) {
    for (const QByteArray& kept : v.kept) Line(out, kept);
    if (!v.kept.isEmpty()) failed = true;
    if (!v.message.isEmpty()) {
      Message(err, v.message);
      unreadable = true;
    }
    if (!v.line.isEmpty()) {
      Line(out, v.line);
      failed = true;
    }
  });
  // Each task gets its own copies of the path and the parsed arguments.
  for (const QString& path : a.files) ahead.Run([path, a] { return VerifyFile(path, a); });
  ahead.Finish();
  // Any unreadable file gives 2, ahead of damage, which gives 1; 0 means no file had a fault or a
  // set-aside copy.
  return unreadable ? 2 : failed ? 1 : 0;
}

int DrcCollect(const QStringList& args, FILE* out, FILE* err) {
  const TArgs a = Parse(args, {"interval", "start-hour", "start-minute", "end-hour", "end-minute"});
  if (!a.error.isEmpty() || a.files.isEmpty()) {
    Message(err, a.error.isEmpty() ? "collect needs at least one file" : a.error);
    return 2;
  }
  // The allowed ranges of the options; an option that is not given is not checked. Example:
  // --end-minute 60 stops with "--end-minute 60 is out of range (0 to 59)".
  const struct {
    const char* name;
    int low, high;
  } ranges[] = {{"interval", 1, 1440},
                {"start-hour", 0, 23},
                {"start-minute", 0, 59},
                {"end-hour", 0, 23},
                {"end-minute", 0, 59}};
  for (const auto& r : ranges) {
    const QString name = QString::fromLatin1(r.name);
    if (!a.options.contains(name)) continue;
    const int v = a.options.value(name);
    if (v < r.low || v > r.high) {
      Message(err, QStringLiteral("--%1 %2 is out of range (%3 to %4)").arg(name).arg(v).arg(r.low).arg(r.high));
      return 2;
    }
  }
  // A name that is neither a file nor under the data folder is a mistake here:
  // drc does not download from the logging service.
  for (const QString& f : a.files) {
    // Every name is checked before any file is read, so one wrong name stops the run with nothing
    // printed on out.
    if (FindLocalDataFile(f).isEmpty()) {
      Message(err, f + ": no such data file");
      return 2;
    }
  }
  TRfDataCollector c;
  // Without --interval, the map's default of 0 is passed.
  c.SetInterval(a.options.value("interval"));
  // A time given is the time meant (00 included); one not given is the
  // first or last scan's. The end is the last slot included.
  c.SetWindowTimes(a.options.value("start-hour", -1), a.options.value("start-minute", -1),
                   a.options.value("end-hour", -1), a.options.value("end-minute", -1));
  try {
    c.ReadFiles(a.files);
  } catch (const ERfError& e) {
    Message(err, e.Message());
    return 2;
  }
  qint64 slotCount = 0;
  // First returns false when there is no slot, and the closing line then reports 0 slots.
  if (c.First()) {
    do {
      const TSondelSampleList* list = c.CurrentList();
      QByteArray samples = "[";
      for (int i = 0; i < list->Count(); ++i) {
        const TTHData& d = list->GetSample(i)->THData;
        if (samples.size() > 1) samples += ", ";
        // The validity flags of sample i in the current slot, one per check, each under a fixed
        // key.
        const QByteArray valid = TJsonLine()
                                     .Add("0", c.IsValid(i, csAny))
                                     .Add("1", c.IsValid(i, csTemperature))
                                     .Add("2", c.IsValid(i, csHumidity))
                                     .Add("5", c.IsValid(i, csNoise))
                                     .Add("6", c.IsValid(i, csSignal))
                                     .Text();
        samples += TJsonLine()
                       .Add("sn", qint64(d.serialNumber))
                       .Add("port", int(d.Port))
                       .Add("state", int(d.LEDstate))
                       .Add("t", d.Temperature)
                       .Add("rh", d.relativeHumidity)
                       .AddRaw("valid", valid)
                       .Text();
      }
      samples += "]";
      Line(out, TJsonLine()
                    .Add("slot", FormatDateTime("yyyy-mm-dd hh:nn", c.SlotTime()))
                    .Add("gap", c.IsGap())
                    .AddRaw("samples", samples)
                    .Text());
      ++slotCount;
    } while (c.Next());
  }
  Line(out, TJsonLine().Add("slots", slotCount).Add("width", c.Width()).Text());
  return 0;
}

namespace {
// A missing field reads as 0. A present one must be a JSON number with no fraction, from 0 to 255,
// so 3.5, 256, null and "7" are all refused.
bool ByteField(const QJsonObject& o, const char* key, uint8_t& v, QString& error) {
  const QJsonValue j = o.value(QLatin1String(key));
  if (j.isUndefined()) {
    v = 0;
    return true;
  }
  const double d = j.toDouble(-1);
  if (!j.isDouble() || d < 0 || d > 255 || d != std::floor(d)) {
    error = QStringLiteral("\"%1\" must be a whole number from 0 to 255").arg(QLatin1String(key));
    return false;
  }
  v = uint8_t(d);
  return true;
}

double RealField(const QJsonObject& o, const char* key) {
  const QJsonValue j = o.value(QLatin1String(key));
  // A number stays as it is, null becomes NaN, and a missing or non-number value becomes 0.
  return j.isDouble() ? j.toDouble() : (j.isNull() ? NAN : 0.0);
}

bool ScanFromJson(const QJsonObject& o, TRFScan& scan, QString& error) {
  // time is the only required field; without channels, the scan has none.
  if (!o.value("time").isDouble()) {
    error = "\"time\" must be a number";
    return false;
  }
  scan.Time = o.value("time").toDouble();
  for (const QJsonValue& v : o.value("channels").toArray()) {
    const QJsonObject c = v.toObject();
    TRFScanChannel ch;
    const double number = c.value("ch").toDouble(0), sn = c.value("sn").toDouble(0);
    // A missing ch reads as 0 and is refused, while a missing sn reads as 0 and is accepted.
    if (number < 1 || number > 32 || number != std::floor(number)) {
      error = "\"ch\" must be a channel number from 1 to 32";
      return false;
    }
    // sn must fit int32_t before the cast below.
    if (sn < INT32_MIN || sn > INT32_MAX || sn != std::floor(sn)) {
      error = "\"sn\" must be a 32-bit whole number";
      return false;
    }
    ch.Channel = int(number);
    ch.SerialNumber = int32_t(sn);
    ch.Name = ToAnsi(c.value("name").toString());
    if (!ByteField(c, "state", ch.State, error) || !ByteField(c, "port", ch.Port, error) ||
        !ByteField(c, "snr", ch.SNR, error) || !ByteField(c, "noise", ch.Noise, error) ||
        !ByteField(c, "size", ch.Size, error))
      return false;
    ch.Temperature = RealField(c, "t");
    ch.RelativeHumidity = RealField(c, "rh");
    scan.Channels << ch;
  }
  return true;
}
}  // namespace

int DrcWrite(const QStringList& args, FILE* in, FILE* out, FILE* err) {
  const TArgs a = Parse(args, {"layout", "kind"});
  if (!a.error.isEmpty() || a.files.size() != 1) {
    Message(err, a.error.isEmpty() ? "write needs exactly one output file" : a.error);
    return 2;
  }
  // kind defaults to 3. layout is checked here only when given, because otherwise it is chosen
  // from the channels read.
  const int kind = a.options.value("kind", 3);
  if (kind < 1 || kind > 3 || (a.options.contains("layout") && (a.options["layout"] < 1 || a.options["layout"] > 4))) {
    Message(err, "--kind must be 1, 2 or 3 and --layout 1 to 4");
    return 2;
  }
  // Standard input is wrapped through its FILE handle.
  QFile input;
  if (!input.open(in, QIODevice::ReadOnly)) {
    Message(err, "cannot read standard input");
    return 2;
  }
  QList<TRFScan> scans;
  int highest = 0;
  // All of standard input is read before the output file is made, so a bad line leaves no file
  // behind. lineNo counts blank lines too, so messages name the line as it stands in the input.
  for (int lineNo = 1; !input.atEnd(); ++lineNo) {
    const QByteArray line = input.readLine().trimmed();
    if (line.isEmpty()) continue;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &pe);
    if (!doc.isObject()) {
      // Valid JSON that is not an object, such as [1], has no parse error and gets "not a JSON
      // object".
      Message(err, QStringLiteral("line %1: %2").arg(lineNo).arg(pe.error ? pe.errorString() : "not a JSON object"));
      return 2;
    }
    const QJsonObject o = doc.object();
    if (!o.contains("time") && o.contains("scans")) continue;  // the closing line of a dump
    TRFScan scan;
    QString error;
    if (!ScanFromJson(o, scan, error)) {
      Message(err, QStringLiteral("line %1: %2").arg(lineNo).arg(error));
      return 2;
    }
    for (const TRFScanChannel& c : scan.Channels) highest = std::max(highest, c.Channel);
    scans << scan;
  }
  // The layout is 1 when no channel is above 8, else 2: a highest channel of 12 gives layout 2,
  // and empty input gives 1.
  const int layout = a.options.value("layout", highest <= 8 ? 1 : 2);
  const QString path = a.files.first();
  TRFDataStreamWriter w;
  // The header time is the first scan's time rounded down, or 0 when there are no scans or the
  // time is not finite.
  const TDateTime fileTime = scans.isEmpty() || !std::isfinite(scans.first().Time) ? 0 : std::floor(scans.first().Time);
  // The header announces as many scans as were read.
  if (!w.Create(path, fileTime, uint8_t(layout), int(scans.size()))) {
    Message(err, path + ": " + w.ErrorString());
    return 2;
  }
  TRFScanOptions o;
  o.Kind = kind;
  for (int i = 0; i < scans.size(); ++i) {
    // A scan that cannot be written closes and deletes the file, so no half-written file stays.
    if (!w.WriteScan(scans[i], o)) {
      Message(err, QStringLiteral("scan %1: %2").arg(i + 1).arg(w.ErrorString()));
      w.Close();
      QFile::remove(path);
      return 2;
    }
  }
  w.Close();
  Line(out, TJsonLine().Add("file", path).Add("scans", qint64(scans.size())).Add("channel_layout", layout).Text());
  return 0;
}
