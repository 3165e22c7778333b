#include "datafilecheck.h"

#include <QFileInfo>
#include <memory>

#include "common/sondelsettings.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/samplebuffer.h"
#include "platform/datapath.h"
#include "platform/datetimeformat.h"

namespace {
QString Stamp(TDateTime t) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), t); }

// What the reader lost between the last intact scan and the next one.
QString Between(bool haveLast, TDateTime last, bool haveNext, TDateTime next) {
  if (haveLast && haveNext) return QStringLiteral("the scans between %1 and %2 are lost").arg(Stamp(last), Stamp(next));
  if (haveNext) return QStringLiteral("the scans before %1 are lost").arg(Stamp(next));
  if (haveLast) return QStringLiteral("the scans after %1 are lost").arg(Stamp(last));
  return QStringLiteral("no scan could be read");
}
}  // namespace

TDataFileCheck CheckDataFile(const QString& path) {
  TDataFileCheck c;
  c.Path = path;
  TRFDataStream stream;
  try {
    stream.Open(path);
  } catch (const ERfEmptyFile&) {
    c.Opened = true;
    c.Damage.append({0, QStringLiteral("empty file: no scans")});
    return c;
  } catch (const ERfError& e) {
    c.Damage.append({0, QFileInfo::exists(path) ? QStringLiteral("cannot be read: ") + e.Message()
                                                : QStringLiteral("no such file")});
    return c;
  }
  c.Opened = true;
  std::unique_ptr<TSondelSampleBuffer> buffer;
  switch (stream.ChannelLayout()) {
    case 1:
    case 3:
      buffer = std::make_unique<TSondelSampleBufferSingle>();
      c.Slots = 8;
      break;
    case 2:
    case 4:
      buffer = std::make_unique<TSondelSampleBufferMulti>();
      c.Slots = 32;
      break;
    default:
      c.Damage.append(
          {stream.ErrorOffset(), QStringLiteral("no data file header (%1 bytes): nothing read").arg(stream.Size())});
      return c;
  }
  bool haveLast = false;
  TDateTime last = 0;
  for (;;) {
    const qint64 start = stream.Position();
    const bool read = stream.ReadScan(*buffer);
    const uint8_t code = stream.ErrorCode();
    if (read) {
      const TDateTime t = buffer->GetTime();
      if (code == TRFDataStream::ecFormat)
        c.Damage.append(
            {stream.ErrorOffset(), QStringLiteral("damaged data skipped; ") + Between(haveLast, last, true, t)});
      haveLast = true;
      last = t;
      ++c.Scans;
      continue;
    }
    const qint64 rest = stream.Size() - start;
    if (code == TRFDataStream::ecChecksum)
      c.Damage.append({stream.ErrorOffset(), QStringLiteral("checksum mismatch: this scan and the rest of the file "
                                                            "(%1 bytes) not read; %2")
                                                 .arg(rest)
                                                 .arg(Between(haveLast, last, false, 0))});
    else if (code == TRFDataStream::ecFormat)
      c.Damage.append({stream.ErrorOffset(), QStringLiteral("damaged data to the end of the file (%1 bytes); %2")
                                                 .arg(rest)
                                                 .arg(Between(haveLast, last, false, 0))});
    else if (rest > 0)
      c.Damage.append({start, QStringLiteral("unknown data: the rest of the file (%1 bytes) not read; %2")
                                  .arg(rest)
                                  .arg(Between(haveLast, last, false, 0))});
    break;
  }
  if (c.Scans == 0 && c.Damage.isEmpty()) c.Damage.append({stream.Position(), QStringLiteral("no scans")});
  return c;
}

QString LocateDataFile(const QString& entry) {
  const QString direct = ResolveDataPath(entry);
  if (!direct.isEmpty() && QFileInfo(direct).isFile()) return direct;
  if (gSondelSettings && !gSondelSettings->DataPath().isEmpty()) {
    const QString under = ResolveDataPath(gSondelSettings->DataPath() + QLatin1Char('/') + entry);
    if (!under.isEmpty() && QFileInfo(under).isFile()) return under;
  }
  return {};
}

QStringList DescribeDataFileCheck(const TDataFileCheck& check) {
  QStringList lines;
  for (const TDataFileDamage& d : check.Damage)
    lines.append(check.Opened ? QStringLiteral("%1: offset %2: %3").arg(check.Path).arg(d.Offset).arg(d.What)
                              : QStringLiteral("%1: %2").arg(check.Path, d.What));
  return lines;
}
