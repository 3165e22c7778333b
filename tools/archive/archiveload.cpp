/*
 * Loads logger data files into the archive. SetSite must come first: it fixes the site id, zone,
 * hypertable flag and ΔH/R that LoadFile uses. LoadFile checks the file against data_files by
 * SHA-256, verifies its scans with Verify, and splits it into passes where wall time goes back.
 * Each pass is read with a TRfDataCollector. Then, in one transaction, LoadFile streams readings
 * through binary COPY, adds per-day sums, upserts transmitters and records how far the file is
 * loaded. ImportFiles and PullFiles feed it files in name order and tally outcomes, which
 * LoadExitStatus turns into an exit status.
 */
#include "tools/archive/archiveload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "tools/archive/archivedaily.h"
#include "tools/archive/archivedb.h"
#include "tools/archive/archiveschema.h"
#include "desktop/data/datafilename.h"
#include "tools/archive/archivenames.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatafetcher.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/samplebuffer.h"
#include "nvlib/nvutils.h"
#include "platform/ansi.h"
#include "platform/datapath.h"
#include "platform/daynumber.h"

namespace {

QString Sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A wall time with its offset, as the database takes an instant.
QByteArray TimeText(TDateTime wall, int offset) {
  // Seconds precision; the milliseconds are dropped. OffsetText appends the offset, so the server
  // takes the text as an instant.
  int y, m, d, h, n, s, ms;
  DecodeDateTime(wall, y, m, d, h, n, s, ms);
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return QByteArray(out) + OffsetText(offset);
}

char Kind(uint8_t port) {
  if (gBiz->IsBlueTemperature(port)) return 'B';
  if (gBiz->IsRedTemperature(port)) return 'R';
  if (gBiz->IsTempHumidity(port)) return 'T';
  // Other ports give '-'. Their rows are stored, but the per-day sums skip them, as kRebuild's
  // kind filter does.
  return '-';
}

// One element of an array literal, quoted so that any text stays one element.
QString ArrayElement(QString text) {
  // The same escaping Store uses for names: the element stays one element whatever commas, braces
  // or quotes it holds.
  text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// A damaged stretch: where it begins and how many scans it held.
struct TDamage {
  qint64 offset = 0;
  int lost = 0;
};

// What a pass of the reader finds in a file: the scans that check out,
// the damage skipped, where the last good scan ends, and where the wall
// time goes back (the hour daylight saving repeats: a second pass).
struct TVerified {
  bool readable = false;
  int scans = 0;
  qint64 firstScan = 0, end = 0;
  QList<TDamage> damage;
  QList<qint64> passStarts;
  int Lost() const {
    int n = 0;
    for (const TDamage& d : damage) n += d.lost;
    return n;
  }
};

// An unopenable stream or an unknown channel layout leaves readable false. Layouts 1 and 3 read
// single-channel scans, 2 and 4 multi-channel ones.
TVerified Verify(const QByteArray& bytes) {
  TVerified v;
  TRFDataStream stream;
  try {
    stream.OpenData(bytes);
  } catch (const ERfError&) {
    return v;
  }
  std::unique_ptr<TSondelSampleBuffer> buffer;
  switch (stream.ChannelLayout()) {
    case 1:
    case 3:
      buffer = std::make_unique<TSondelSampleBufferSingle>();
      break;
    case 2:
    case 4:
      buffer = std::make_unique<TSondelSampleBufferMulti>();
      break;
    default:
      return v;
  }
  v.readable = true;
  // firstScan is where the head ends. Verify and LoadFile copy bytes up to it as the head of each
  // pass.
  v.firstScan = v.end = stream.Position();
  // Scans a stretch held, from the size of the intact ones.
  auto lost = [&](qint64 bytes) {
    const double average = v.scans > 0 ? double(v.end - v.firstScan) / v.scans : 0;
    // Example: 10 intact scans over 1000 bytes average 100 bytes, so a 250-byte stretch counts
    // lround(2.5) = 3 scans. With no intact scan yet it counts 1.
    return average > 0 ? std::max(1, int(std::lround(bytes / average))) : 1;
  };
  // Far below any real time, so the first scan never counts as going back.
  TDateTime previous = -1e9;
  while (stream.ReadScan(*buffer)) {
    if (stream.ErrorCode() != TRFDataStream::ecNone)  // a stretch skipped before this scan
      v.damage << TDamage{stream.ErrorOffset(), lost(stream.ScanStart() - stream.ErrorOffset())};
    // A scan earlier than the one before starts a new pass. Its start offset splits the file for
    // the collectors.
    if (buffer->GetTime() < previous) v.passStarts << stream.ScanStart();
    previous = buffer->GetTime();
    ++v.scans;
    v.end = stream.Position();
  }
  if (stream.ErrorCode() != TRFDataStream::ecNone)  // a bad checksum or damage up to the end
    v.damage << TDamage{stream.ErrorOffset(), lost(bytes.size() - std::min<qint64>(stream.ErrorOffset(), v.end))};
  stream.Close();
  return v;
}

QString LossText(const TVerified& v) {
  QStringList parts;
  for (const TDamage& d : v.damage) parts << QStringLiteral("offset %1 (%2 scan(s) lost)").arg(d.offset).arg(d.lost);
  return parts.join(QStringLiteral(", "));
}

// The numbers of out-of-range readings as the file holds them (reading a
// scan for use sets them aside), by minute of wall time and serial number.
struct TRawValues {
  double temperature = 0, humidity = 0;
};
using TRawReadings = QHash<QPair<qint64, int32_t>, TRawValues>;

// A second read of the whole stream, made only when a reading is marked out of range. For each
// minute and serial, a later scan's values replace an earlier one's.
TRawReadings OutOfRangeReadings(const QByteArray& bytes) {
  TRawReadings raw;
  TRFDataStream stream;
  try {
    stream.OpenData(bytes);
  } catch (const ERfError&) {
    return raw;
  }
  std::unique_ptr<TSondelSampleBuffer> buffer;
  if (stream.ChannelLayout() == 1 || stream.ChannelLayout() == 3)
    buffer = std::make_unique<TSondelSampleBufferSingle>();
  else if (stream.ChannelLayout() == 2 || stream.ChannelLayout() == 4)
    buffer = std::make_unique<TSondelSampleBufferMulti>();
  else
    return raw;
  while (stream.ReadScan(*buffer))
    for (int i = 1; i <= buffer->ChannelCount(); ++i) {
      const TTHData* rec = buffer->Channel(i);
      if (rec->serialNumber <= 0 || !gBiz->HasReading(rec->LEDstate)) continue;
      // Out when a temperature port's temperature is outside its range, or when the humidity is
      // outside its range.
      const bool out = (gBiz->HasTemperature(rec->Port) && !gBiz->IsTemperatureValid(rec->Port, rec->Temperature)) ||
                       !gBiz->IsHumidityValid(rec->Port, rec->relativeHumidity);
      if (out)
        raw.insert({DateTimeToUnix(buffer->GetTime()) / 60, rec->serialNumber},
                   TRawValues{rec->Temperature, rec->relativeHumidity});
    }
  stream.Close();
  return raw;
}

// The values a reading carries into the archive: NULL for what was not
// measured (no reading in the state, no such channel), and for a value out
// of the sensor's range (state 7), whose number goes to the raw column.
struct TArchivedValues {
  bool temperature = false, humidity = false, rawTemperature = false, rawHumidity = false;
  TRawValues raw;
};

TArchivedValues ArchivedValues(const TTHData& rec, const TRawValues* fileValues) {
  TArchivedValues v;
  if (!TRfDataCollector::HasLiveReading(rec)) return v;
  const bool twoValues = gBiz->IsTempHumidity(rec.Port);
  v.temperature = true;
  v.humidity = twoValues;
  // Readings that are not out of range, or that come from the always-live serial, keep their
  // values as measured.
  if (rec.LEDstate != tmsInvalidData || rec.serialNumber == kAlwaysLiveSerial) return v;
  if (!fileValues) {  // which value was out is unknown
    v.temperature = v.humidity = false;
    return v;
  }
  // Each channel is judged on its own. A temperature out of range goes to raw_temperature and
  // leaves temperature NULL, while an in-range humidity stays in humidity.
  v.raw = *fileValues;
  const bool temperatureOut = gBiz->HasTemperature(rec.Port) && !gBiz->IsTemperatureValid(rec.Port, v.raw.temperature);
  const bool humidityOut = twoValues && !gBiz->IsHumidityValid(rec.Port, v.raw.humidity);
  v.temperature = !temperatureOut;
  v.rawTemperature = temperatureOut;
  v.humidity = twoValues && !humidityOut;
  v.rawHumidity = humidityOut;
  return v;
}

// The 17 columns, in the order each row's fields are written in LoadFile's walk; the count matches
// CopyBinary::Row(rows, 17).
const char kColumns[] =
    "(time, site_id, receiver_id, file_id, serial, name, port, state, snr, noise, temperature, humidity, "
    "raw_temperature, raw_humidity, kind, valid, valid_temperature)";

}  // namespace

int LoadExitStatus(const TLoadTotals& totals) {
  // Example: one file changed gives 1 even if others loaded with losses. Losses alone give 3;
  // otherwise 0.
  if (totals.failed > 0 || totals.changed > 0) return 1;
  return totals.withLosses > 0 ? 3 : 0;
}

bool TArchiveLoader::SetSite(const QString& site, const QString& zone, QString* error) {
  const QString problem = SiteNameProblem(site);
  if (!problem.isEmpty()) {
    if (error) *error = problem;
    return false;
  }
  if (!zone.isEmpty() && !IsZoneName(zone)) {
    if (error)
      *error = QStringLiteral("unknown time zone %1 (write it as Area/City, for example Europe/Berlin)").arg(zone);
    return false;
  }
  // A site that moves to another zone has other days: its per-day sums are
  // made anew with the change.
  TArchiveResult before, r;
  if (!fDb.Exec("BEGIN", {}, nullptr, error)) return false;
  // A new site gets the given zone, or the machine's if none is given. An existing site keeps its
  // zone unless one is given, and RETURNING reports the zone in force.
  if (!fDb.Exec("SELECT time_zone FROM sites WHERE name = $1 FOR UPDATE", {site}, &before, error) ||
      !fDb.Exec("INSERT INTO sites (name, time_zone) VALUES ($1, COALESCE($2, $3)) ON CONFLICT (name) DO UPDATE "
                "SET time_zone = COALESCE($2, sites.time_zone) RETURNING id, time_zone",
                {site, zone.isEmpty() ? QString() : zone, MachineZone()}, &r, error)) {
    fDb.Exec("ROLLBACK");
    return false;
  }
  fSiteId = int(r.Int(0, 0));
  fZone = r.Text(0, 1);
  // Sums are rebuilt only for a site that existed with another zone, in the same transaction as
  // the zone change.
  if ((before.Rows() > 0 && before.Text(0, 0) != fZone && !RebuildDailySums(fDb, fSiteId, error)) ||
      !fDb.Exec("COMMIT", {}, nullptr, error)) {
    fDb.Exec("ROLLBACK");
    return false;
  }
  fHypertable = IsHypertable(fDb);
  return DailyActivation(fDb, fActivation, error);
}

bool TArchiveLoader::ReceiverId(const QString& receiver, int& id, QString* error) {
  TArchiveResult r;
  // The DO UPDATE changes nothing but lets RETURNING give the id of an existing receiver. Names
  // match without regard to case, and the stored spelling stays.
  if (!fDb.Exec("INSERT INTO receivers (site_id, name) VALUES ($1, $2) ON CONFLICT (site_id, lower(name)) "
                "DO UPDATE SET name = receivers.name RETURNING id",
                {QString::number(fSiteId), NormalReceiverName(receiver)}, &r, error))
    return false;
  id = int(r.Int(0, 0));
  return true;
}

TLoadOutcome TArchiveLoader::LoadFile(const QString& name, const QByteArray& bytes, QString* message, bool* lost) {
  QString error;
  auto failed = [&](const QString& why) {
    fDb.Exec("ROLLBACK");
    *message = name + QStringLiteral(": not loaded: ") + why;
    return TLoadOutcome::Failed;
  };
  const QString site = QString::number(fSiteId), digest = Sha256(bytes);
  // A file whose whole content is in already, under this name or another.
  auto sameContent = [&](TLoadOutcome& outcome) {
    TArchiveResult same;
    if (!fDb.Exec("SELECT name FROM data_files WHERE site_id = $1 AND content_sha256 = $2 "
                  "ORDER BY name = $3 DESC, id LIMIT 1",
                  {site, digest, name}, &same, &error)) {
      outcome = failed(error);
      return true;
    }
    if (same.Rows() == 0) return false;
    fDb.Exec("ROLLBACK");
    *message = same.Text(0, 0) == name
                   ? name + QStringLiteral(": nothing new")
                   : name + QStringLiteral(": same content as %1, loaded already: nothing new").arg(same.Text(0, 0));
    outcome = TLoadOutcome::Unchanged;
    return true;
  };
  TLoadOutcome outcome;
  if (sameContent(outcome)) return outcome;

  // Verification and reading run before the transaction opens.
  const TVerified verified = Verify(bytes);
  if (!verified.readable) return failed(QStringLiteral("not a readable data file"));
  // The collector decides what each reading is worth, as the reports do;
  // a pass of the file after its wall time went back gets one of its own.
  const QString fileName = FileNamePart(name);
  std::vector<std::unique_ptr<TRfDataCollector>> passes;
  // Example: firstScan 100, one pass start at 5000, end 9000. Pass 0 reads the head plus bytes 100
  // to 5000, pass 1 the head plus 5000 to 9000. Without a pass start, the whole file up to end is
  // read once.
  QList<qint64> bounds = QList<qint64>{verified.firstScan} + verified.passStarts;
  bounds << verified.end;
  for (int p = 0; p + 1 < bounds.size(); ++p) {
    passes.push_back(std::make_unique<TRfDataCollector>());
    passes.back()->ReadFileData(fileName, bounds.size() == 2 ? bytes.left(verified.end)
                                                             : bytes.left(verified.firstScan) +
                                                                   bytes.mid(bounds[p], bounds[p + 1] - bounds[p]));
  }
  TSiteClock clock(fZone);
  // Partitions for the months (of UTC) the readings fall in, before the load.
  QSet<QPair<int, int>> months;
  for (size_t p = 0; p < passes.size(); ++p) {
    TSondelSampleListCollection* lists = passes[p]->Collection();
    for (int i = 0; i < lists->Count(); ++i) {
      const qint64 wall = DateTimeToUnix(lists->ListTime(i));
      int y, m, d;
      // Passes after the first ask the clock with the flag set, so a repeated wall hour can map to
      // another offset. Months are months of UTC, matching the partitions.
      DecodeDate(UnixToDateTime(wall - clock.Offset(wall, p > 0)), y, m, d);
      if (!fPartitions.contains({y, m})) months.insert({y, m});
    }
  }
  // Partitions are made before BEGIN. fPartitions remembers months already made, so each month is
  // asked for once per loader.
  if (!fHypertable) {
    if (!EnsureMonthPartitions(fDb, months, &error)) return failed(error);
    fPartitions.unite(months);
  }

  // Loads of the same file, or of the same content, take turns; the second
  // sees what the first loaded.
  if (!fDb.Exec("BEGIN", {}, nullptr, &error) ||
      !fDb.Exec("SELECT pg_advisory_xact_lock($1::int, hashtext($2))", {site, name}, nullptr, &error) ||
      !fDb.Exec("SELECT pg_advisory_xact_lock($1::int, hashtext($2))", {site, digest}, nullptr, &error))
    return failed(error);
  // Checked again under the locks: a load of the same content that committed while this one waited
  // is now seen.
  if (sameContent(outcome)) return outcome;
  TArchiveResult known;
  if (!fDb.Exec("SELECT id, loaded_bytes, sha256, extract(epoch FROM last_scan)::bigint FROM data_files "
                "WHERE site_id = $1 AND name = $2",
                {site, name}, &known, &error))
    return failed(error);
  const bool seen = known.Rows() > 0;
  const qint64 loadedBytes = seen ? known.Int(0, 1) : 0;
  // Example: 4096 bytes loaded before. A file now shorter than that, or whose first 4096 bytes
  // hash differently, is refused as Changed.
  if (seen && (bytes.size() < loadedBytes || Sha256(bytes.left(loadedBytes)) != known.Text(0, 2))) {
    fDb.Exec("ROLLBACK");
    *message = name + QStringLiteral(": changed in its already loaded part; not loaded again");
    return TLoadOutcome::Changed;
  }
  // No intact scan lies past what was loaded: nothing to add.
  if (seen && verified.end <= loadedBytes) {
    fDb.Exec("ROLLBACK");
    *message = name + QStringLiteral(": nothing new");
    return TLoadOutcome::Unchanged;
  }
  // Readings up to the minute loaded last are in already.
  const qint64 after = seen && !known.IsNull(0, 3) ? known.Int(0, 3) : std::numeric_limits<qint64>::min();

  int receiverId = 0;
  if (!ReceiverId(ReceiverFromFileName(fileName), receiverId, &error)) return failed(error);
  TArchiveResult fileRow;
  // Placeholder values make the row, or reuse it through the no-op DO UPDATE. Its real values are
  // set after the rows go in.
  if (!fDb.Exec("INSERT INTO data_files (site_id, receiver_id, name, size, sha256, scans, damaged, loaded_bytes) "
                "VALUES ($1, $2, $3, 0, '', 0, 0, 0) ON CONFLICT (site_id, name) DO UPDATE SET name = EXCLUDED.name "
                "RETURNING id",
                {site, QString::number(receiverId), name}, &fileRow, &error))
    return failed(error);
  const QByteArray fileId = fileRow.Bytes(0, 0);
  // The same three fields follow the time in every row, so they are encoded once.
  QByteArray prefix;  // site, receiver and file of every row
  CopyBinary::Int32(prefix, fSiteId);
  CopyBinary::Int32(prefix, receiverId);
  CopyBinary::Int32(prefix, fileId.toInt());

  struct TSeen {
    QString name;
    uint8_t port;
    QByteArray first, last;
  };
  std::map<int32_t, TSeen> transmitters;
  // The newest UTC time walked. It stays at the minimum when every row was at or before after.
  qint64 lastScan = std::numeric_limits<qint64>::min();
  TRawReadings raw;
  bool rawRead = false;
  // The per-day sums of the rows the load adds (with keep, of those it says).
  TDailyTotals daily(fActivation);
  // Empty on the first walk, so every row of a known kind counts. The fallback sets it to count
  // only rows that went in.
  std::function<bool(int32_t, qint64)> keep;
  constexpr qint64 kJulian1970 = 2440588;
  // Walks the passes and hands the rows over a batch at a time.
  auto walk = [&](const std::function<bool(QByteArray&)>& send, long long& rowCount) {
    constexpr qsizetype kBatchBytes = 1 << 20;
    QByteArray rows = CopyBinary::Head();
    rowCount = 0;
    for (size_t p = 0; p < passes.size(); ++p) {
      TRfDataCollector& collector = *passes[p];
      TSondelSampleListCollection* lists = collector.Collection();
      if (lists->Count() == 0) continue;
      // Ends the collector's window at the last list's time, so the pass is read to its end.
      collector.SetWindowEnd(MinutesToDateTime(1, lists->GetList(lists->Count() - 1)->ListTime));
      if (collector.First()) do {
          // continue in a do-while jumps to the Next() test, so skipped lists still advance.
          if (collector.IsGap()) continue;
          const TSondelSampleList* list = collector.CurrentList();
          const qint64 wall = DateTimeToUnix(list->ListTime);
          const int offset = clock.Offset(wall, p > 0);
          const qint64 utc = wall - offset;
          if (utc <= after) continue;
          lastScan = std::max(lastScan, utc);
          const QByteArray time = TimeText(list->ListTime, offset);
          const qint64 local = utc + clock.UtcOffset(utc);
          // Floor division puts instants before 1970 on the right day. Local -1 gives
          // (-1-86399)/86400 = -1, so day 2440587; local 86400 gives day 2440589.
          const qint64 day = kJulian1970 + (local >= 0 ? local / 86400 : (local - 86399) / 86400);
          for (int i = 0; i < list->Count(); ++i) {
            const TTHData& rec = list->GetSample(i)->THData;
            // Serial 0 marks an empty slot: no row.
            if (rec.serialNumber == 0) continue;
            const QString txName = FromAnsi(rec.NameBytes());
            const TRawValues* fileValues = nullptr;
            if (rec.LEDstate == tmsInvalidData) {
              // Parsed once, and only from the verified part, the first time a reading is marked
              // out of range.
              if (!rawRead) raw = OutOfRangeReadings(bytes.left(verified.end)), rawRead = true;
              // Keyed by the wall-time minute, as OutOfRangeReadings keys its map.
              const auto found = raw.constFind({wall / 60, rec.serialNumber});
              if (found != raw.constEnd()) fileValues = &*found;
            }
            const TArchivedValues v = ArchivedValues(rec, fileValues);
            // Valid needs the collector's verdict plus a stored value: humidity on two-value
            // ports, temperature on the others.
            const bool valid =
                collector.IsValid(i, csAny) && (v.humidity || (v.temperature && !gBiz->IsTempHumidity(rec.Port)));
            const bool validTemperature = collector.IsValid(i, csTemperature) && v.temperature;
            const char kind = Kind(rec.Port);
            CopyBinary::Row(rows, 17);
            CopyBinary::Time(rows, utc);
            rows += prefix;
            CopyBinary::Int32(rows, rec.serialNumber);
            if (txName.isEmpty())
              CopyBinary::Null(rows);
            else
              CopyBinary::Text(rows, txName.toUtf8());
            CopyBinary::Int16(rows, int16_t(rec.Port));
            CopyBinary::Int16(rows, int16_t(rec.LEDstate));
            CopyBinary::Int16(rows, int16_t(rec.SNR));
            CopyBinary::Int16(rows, int16_t(rec.Noise));
            auto number = [&rows](bool present, double value) {
              if (present)
                CopyBinary::Float8(rows, value);
              else
                CopyBinary::Null(rows);
            };
            number(v.temperature, rec.Temperature);
            number(v.humidity, rec.relativeHumidity);
            number(v.rawTemperature, v.raw.temperature);
            number(v.rawHumidity, v.raw.humidity);
            CopyBinary::Char(rows, kind);
            CopyBinary::Bool(rows, valid);
            CopyBinary::Bool(rows, validTemperature);
            // Only B, R and T readings go into the sums, and on the second walk only those keep
            // accepts.
            if (kind != '-' && (!keep || keep(rec.serialNumber, utc))) {
              const double t = rec.Temperature, h = rec.relativeHumidity;
              // t and h live through the call, so the pointers Add receives stay good while it
              // reads them.
              daily.Add(TDailyKey{day, rec.serialNumber, txName, rec.Port, receiverId, kind}, utc, valid,
                        validTemperature, v.temperature ? &t : nullptr, v.humidity ? &h : nullptr);
            }
            ++rowCount;
            // first keeps the first time seen. name, port and last follow the latest reading.
            auto [it, fresh] = transmitters.try_emplace(rec.serialNumber, TSeen{txName, rec.Port, time, time});
            if (!fresh) {
              it->second.name = txName;
              it->second.port = rec.Port;
              it->second.last = time;
            }
          }
          // About 1 MiB is sent at a time. A refused send ends the walk with false.
          if (rows.size() >= kBatchBytes && !send(rows)) return false;
        } while (collector.Next());
    }
    CopyBinary::End(rows);
    // The end marker goes with the last batch, which is never empty because it holds at least the
    // marker.
    return send(rows);
  };
  // COPY into a table; false, with the database's error, when it refused.
  auto copyInto = [&](const char* table, long long& rowCount) {
    // COPY starts at the first non-empty batch. If CopyBegin fails, both flags go false, so
    // CopyEnd is not called and the walk stops.
    bool copying = false, sent = true;
    auto send = [&](QByteArray& batch) {
      if (batch.isEmpty()) return true;
      if (!copying) {
        copying = true;
        if (!fDb.CopyBegin(QStringLiteral("COPY %1 %2 FROM STDIN WITH (FORMAT binary)")
                               .arg(QLatin1String(table), QLatin1String(kColumns)),
                           &error))
          return sent = copying = false;
      }
      sent = fDb.CopyPut(batch);
      batch.clear();
      return sent;
    };
    const bool walked = walk(send, rowCount);
    // When the walk or a put failed, CopyEnd abandons the COPY, and the server keeps none of its
    // rows.
    return copying ? fDb.CopyEnd(walked && sent, &error) : walked && sent;
  };
  // Straight into readings; when some readings are in already (a copy, a
  // second receiver, a load beside this one) through a table of its own
  // that keeps only the new ones.
  long long rowCount = 0, loadedRows = 0;
  // Lets a duplicate-key failure undo only the COPY, keeping the data_files row and the locks.
  if (!fDb.Exec("SAVEPOINT rows", {}, nullptr, &error)) return failed(error);
  if (copyInto("readings", rowCount)) {
    loadedRows = rowCount;
  } else {
    // Only a unique violation falls back. Any other error fails the load.
    if (fDb.LastSqlState() != "23505") return failed(error);
    TArchiveResult inserted;
    // The second COPY's walk records the transmitters again.
    transmitters.clear();
    // The session's temp table is emptied at each commit and truncated here. ON CONFLICT DO
    // NOTHING keeps only new rows, and RETURNING names them by serial and time.
    if (!fDb.Exec("ROLLBACK TO SAVEPOINT rows", {}, nullptr, &error) ||
        !fDb.Exec("CREATE TEMP TABLE IF NOT EXISTS readings_new (LIKE readings) ON COMMIT DELETE ROWS", {}, nullptr,
                  &error) ||
        !fDb.Exec("TRUNCATE readings_new", {}, nullptr, &error) || !copyInto("readings_new", rowCount) ||
        !fDb.Exec("INSERT INTO readings SELECT * FROM readings_new ON CONFLICT DO NOTHING "
                  "RETURNING serial, extract(epoch FROM time)::bigint",
                  {}, &inserted, &error))
      return failed(error);
    loadedRows = inserted.Rows();
    // The per-day sums take only the rows that went in: a second walk
    // that sends nothing.
    QSet<QPair<int32_t, qint64>> added;
    added.reserve(inserted.Rows());
    // Times come back as whole epoch seconds, the same utc values the walk compares in keep.
    for (int i = 0; i < inserted.Rows(); ++i) added.insert({int32_t(inserted.Int(i, 0)), inserted.Int(i, 1)});
    daily.Clear();
    keep = [&added](int32_t serial, qint64 utc) { return added.contains({serial, utc}); };
    long long walked = 0;
    // The sums are rebuilt from a walk whose batches are thrown away. rowCount keeps the count of
    // rows offered.
    walk([](QByteArray& rows) { return rows.clear(), true; }, walked);
  }
  // Written in the load's transaction, so sums and readings commit or roll back together.
  if (!daily.Store(fDb, fSiteId, &error)) return failed(error);
  // All transmitters of the file in one statement: arrays as parameters.
  if (!transmitters.empty()) {
    QStringList serials, names, ports, firsts, lasts;
    for (const auto& [serial, t] : transmitters) {
      serials << QString::number(serial);
      names << ArrayElement(t.name);
      ports << QString::number(t.port);
      // The times are quoted because the text holds a space and a signed offset.
      firsts << ArrayElement(QString::fromLatin1(t.first));
      lasts << ArrayElement(QString::fromLatin1(t.last));
    }
    auto array = [](const QStringList& items) {
      return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
    };
    if (!fDb.Exec("INSERT INTO transmitters (serial, name, kind, first_seen, last_seen) "
                  "SELECT * FROM unnest($1::integer[], $2::text[], $3::smallint[], $4::timestamptz[], "
                  "$5::timestamptz[]) "
                  "ON CONFLICT (serial) DO UPDATE SET name = EXCLUDED.name, kind = EXCLUDED.kind, "
                  "first_seen = LEAST(transmitters.first_seen, EXCLUDED.first_seen), "
                  "last_seen = GREATEST(transmitters.last_seen, EXCLUDED.last_seen)",
                  {array(serials), array(names), array(ports), array(firsts), array(lasts)}, nullptr, &error))
      return failed(error);
  }
  const bool hasLast = lastScan != std::numeric_limits<qint64>::min();
  // loaded_bytes and sha256 cover exactly the verified part. The next load hashes the same prefix
  // for the Changed check. A null $7 leaves last_scan as it was.
  if (!fDb.Exec("UPDATE data_files SET size = $2, sha256 = $3, scans = $4, damaged = $5, loaded_bytes = $6, "
                "last_scan = COALESCE(to_timestamp($7::bigint), last_scan), receiver_id = $8, ingested_at = now(), "
                "content_sha256 = $9, lost = $10 WHERE id = $1",
                {QString::fromLatin1(fileId), QString::number(bytes.size()), Sha256(bytes.left(verified.end)),
                 QString::number(verified.scans), QString::number(verified.damage.size()),
                 QString::number(verified.end), hasLast ? QString::number(lastScan) : QString(),
                 QString::number(receiverId), digest, QString::number(verified.Lost())},
                nullptr, &error))
    return failed(error);
  if (!fDb.Exec("COMMIT", {}, nullptr, &error)) return failed(error);
  QString text = QStringLiteral("%1: %2 scan(s), %3 reading(s) loaded").arg(name).arg(verified.scans).arg(loadedRows);
  // Rows offered but not inserted were there already.
  if (loadedRows < rowCount) text += QStringLiteral(", %1 in the archive already").arg(rowCount - loadedRows);
  if (!verified.damage.isEmpty()) text += QStringLiteral("; loaded with losses: damaged at ") + LossText(verified);
  *message = text;
  // Losses are reported only for a load that committed.
  if (lost) *lost = !verified.damage.isEmpty();
  return TLoadOutcome::Loaded;
}

namespace {

void Count(TLoadOutcome o, bool lost, TLoadTotals& totals) {
  switch (o) {
    case TLoadOutcome::Loaded:
      ++totals.loaded;
      if (lost) ++totals.withLosses;
      break;
    case TLoadOutcome::Unchanged:
      ++totals.unchanged;
      break;
    case TLoadOutcome::Changed:
      ++totals.changed;
      break;
    case TLoadOutcome::Failed:
      ++totals.failed;
      break;
  }
}

}  // namespace

bool TArchiveLoader::ImportFiles(const QStringList& paths, TLoadTotals& totals, QStringList& messages) {
  QStringList sorted = paths;
  // Sorted by file name, not path, so files load in name order from any folder. A file that cannot
  // be opened counts as failed and the rest still load.
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& a, const QString& b) { return QFileInfo(a).fileName() < QFileInfo(b).fileName(); });
  for (const QString& path : sorted) {
    QFile f(path);
    QString message;
    if (!f.open(QIODevice::ReadOnly)) {
      messages << path + QStringLiteral(": cannot read: ") + f.errorString();
      ++totals.failed;
      continue;
    }
    bool lost = false;
    const TLoadOutcome outcome = LoadFile(QFileInfo(path).fileName(), f.readAll(), &message, &lost);
    Count(outcome, lost, totals);
    messages << message;
  }
  // Changed files count against the result as failures do; files loaded with losses do not.
  return totals.failed == 0 && totals.changed == 0;
}

bool TArchiveLoader::PullFiles(TRfDataFetcher& fetcher, TLoadTotals& totals, QStringList& messages, QString* error) {
  QStringList names;
  if (!fetcher.GetFileList(names)) {
    if (error) *error = QStringLiteral("the logging service listed no data files (unreachable or empty)");
    return false;
  }
  // Loaded in file-name order. Only .drc names, of any case, are taken.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return FileNamePart(a) < FileNamePart(b); });
  for (const QString& name : names) {
    if (!name.endsWith(QLatin1String(".drc"), Qt::CaseInsensitive)) continue;
    QString local, message;
    fetcher.FetchDataFile(name, local);
    QFile f(local);
    // An empty local path, or a file that cannot be opened, counts as failed. The local copy is
    // removed once read.
    if (local.isEmpty() || !f.open(QIODevice::ReadOnly)) {
      messages << name + QStringLiteral(": not delivered by the service");
      ++totals.failed;
      continue;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(local);
    bool lost = false;
    const TLoadOutcome outcome = LoadFile(FileNamePart(name), bytes, &message, &lost);
    Count(outcome, lost, totals);
    messages << message;
  }
  return totals.failed == 0 && totals.changed == 0;
}
