#include "tools/archive/archiveload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "tools/archive/archivedb.h"
#include "tools/archive/archiveschema.h"
#include "desktop/data/datafilename.h"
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

// Local time as the database takes it.
QByteArray TimeText(TDateTime t) {
  int y, m, d, h, n, s, ms;
  DecodeDateTime(t, y, m, d, h, n, s, ms);
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return out;
}

char Kind(uint8_t port) {
  if (gBiz->IsBlueTemperature(port)) return 'B';
  if (gBiz->IsRedTemperature(port)) return 'R';
  if (gBiz->IsTempHumidity(port)) return 'T';
  return '-';
}

// One element of an array literal, quoted so that any text stays one element.
QString ArrayElement(QString text) {
  text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// What a pass of the reader finds in a file: scans that check out, damaged
// stretches skipped, and where the last good scan ends.
struct TVerified {
  bool readable = false;
  int scans = 0, damaged = 0;
  qint64 end = 0;
};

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
  v.end = stream.Position();
  while (stream.ReadScan(*buffer)) {
    if (stream.ErrorCode() == TRFDataStream::ecFormat) ++v.damaged;  // a stretch skipped before this scan
    ++v.scans;
    v.end = stream.Position();
  }
  if (stream.ErrorCode() != TRFDataStream::ecNone) ++v.damaged;  // a bad checksum or damage up to the end
  stream.Close();
  return v;
}

}  // namespace

bool TArchiveLoader::SetSite(const QString& site, QString* error) {
  TArchiveResult r;
  if (!fDb.Exec("INSERT INTO sites (name) VALUES ($1) ON CONFLICT (name) DO UPDATE SET name = EXCLUDED.name "
                "RETURNING id",
                {site}, &r, error))
    return false;
  fSiteId = int(r.Int(0, 0));
  fHypertable = IsHypertable(fDb);
  return true;
}

bool TArchiveLoader::ReceiverId(const QString& receiver, int& id, QString* error) {
  TArchiveResult r;
  if (!fDb.Exec("INSERT INTO receivers (site_id, name) VALUES ($1, $2) ON CONFLICT (site_id, name) "
                "DO UPDATE SET name = EXCLUDED.name RETURNING id",
                {QString::number(fSiteId), receiver}, &r, error))
    return false;
  id = int(r.Int(0, 0));
  return true;
}

TLoadOutcome TArchiveLoader::LoadFile(const QString& name, const QByteArray& bytes, QString* message) {
  QString error;
  auto failed = [&](const QString& why) {
    fDb.Exec("ROLLBACK");
    *message = name + QStringLiteral(": not loaded: ") + why;
    return TLoadOutcome::Failed;
  };
  // Loads of the same file (two pulls at once) take turns; the second sees
  // what the first loaded.
  if (!fDb.Exec("BEGIN", {}, nullptr, &error) || !fDb.Exec("SELECT pg_advisory_xact_lock($1::int, hashtext($2))",
                                                           {QString::number(fSiteId), name}, nullptr, &error))
    return failed(error);
  TArchiveResult known;
  if (!fDb.Exec("SELECT id, loaded_bytes, sha256, last_scan, scans, damaged FROM data_files "
                "WHERE site_id = $1 AND name = $2",
                {QString::number(fSiteId), name}, &known, &error))
    return failed(error);
  const bool seen = known.Rows() > 0;
  const qint64 loadedBytes = seen ? known.Int(0, 1) : 0;
  if (seen) {
    if (bytes.size() < loadedBytes || Sha256(bytes.left(loadedBytes)) != known.Text(0, 2)) {
      fDb.Exec("ROLLBACK");
      *message = name + QStringLiteral(": changed in its already loaded part; not loaded again");
      return TLoadOutcome::Changed;
    }
  }
  const TVerified verified = Verify(bytes);
  if (!verified.readable) return failed(QStringLiteral("not a readable data file"));
  if (seen && verified.end <= loadedBytes) {
    fDb.Exec("ROLLBACK");
    *message = name + QStringLiteral(": nothing new");
    return TLoadOutcome::Unchanged;
  }

  // The collector decides what each reading is worth, as the reports do.
  TRfDataCollector collector;
  const QString fileName = FileNamePart(name);
  collector.ReadFileData(fileName, bytes.left(verified.end));
  TSondelSampleListCollection* lists = collector.Collection();
  // Scans of the minute loaded last are in already (the collector keeps the
  // first reading of a transmitter in a minute).
  TDateTime after = -1e9;
  if (seen && !known.IsNull(0, 3)) {
    int y = 0, m = 0, d = 0, h = 0, n = 0;
    std::sscanf(known.Bytes(0, 3).constData(), "%d-%d-%d %d:%d", &y, &m, &d, &h, &n);
    after = EncodeDateTime(y, m, d, h, n, 0, 0) + 1.0 / 86400000;  // a millisecond past that minute
  }

  int receiverId = 0;
  if (!ReceiverId(ReceiverFromFileName(fileName), receiverId, &error)) return failed(error);
  TArchiveResult fileRow;
  if (!fDb.Exec("INSERT INTO data_files (site_id, receiver_id, name, size, sha256, scans, damaged, loaded_bytes) "
                "VALUES ($1, $2, $3, 0, '', 0, 0, 0) ON CONFLICT (site_id, name) DO UPDATE SET name = EXCLUDED.name "
                "RETURNING id",
                {QString::number(fSiteId), QString::number(receiverId), name}, &fileRow, &error))
    return failed(error);
  const QByteArray fileId = fileRow.Bytes(0, 0);
  const QByteArray prefix = QByteArray::number(fSiteId) + '\t' + QByteArray::number(receiverId) + '\t' + fileId;

  // The months the file's minutes fall in, from their times alone: their
  // partitions must be there before the rows go.
  QSet<QPair<int, int>> months;
  for (int i = 0; i < lists->Count(); ++i) {
    if (lists->ListTime(i) < after) continue;
    int y, m, d;
    DecodeDate(lists->ListTime(i), y, m, d);
    months.insert({y, m});
  }
  if (!fHypertable)
    for (const auto& month : months)
      if (!fPartitions.contains(month) && !EnsureMonthPartition(fDb, month.first, month.second, &error))
        return failed(error);
  // Rows go to the server a batch at a time while the walk makes the next.
  constexpr qsizetype kBatchBytes = 1 << 20;
  bool copying = false, sent = true;
  auto send = [&](QByteArray& batch) {
    if (batch.isEmpty() || !sent) return;
    if (!copying) {
      copying = true;
      sent = fDb.CopyBegin(
          QStringLiteral("COPY readings (time, site_id, receiver_id, file_id, serial, name, port, state, snr, "
                         "noise, temperature, humidity, kind, valid, valid_temperature) FROM STDIN"),
          &error);
      if (!sent) {
        copying = false;
        return;
      }
    }
    sent = fDb.CopyPut(batch);
    batch.clear();
  };
  QByteArray rows;
  long long rowCount = 0;
  struct TSeen {
    QString name;
    uint8_t port;
    TDateTime first, last;
  };
  std::map<int32_t, TSeen> transmitters;
  TDateTime lastScan = 0;
  if (lists->Count() > 0) {
    collector.SetWindowEnd(MinutesToDateTime(1, lists->GetList(lists->Count() - 1)->ListTime));
    if (collector.First()) do {
        if (collector.IsGap()) continue;
        const TSondelSampleList* list = collector.CurrentList();
        lastScan = std::max(lastScan, list->ListTime);
        if (list->ListTime < after) continue;
        const QByteArray time = TimeText(list->ListTime);
        for (int i = 0; i < list->Count(); ++i) {
          const TTHData& rec = list->GetSample(i)->THData;
          if (rec.serialNumber == 0) continue;
          const QString txName = FromAnsi(rec.NameBytes());
          rows += time;
          rows += '\t';
          rows += prefix;
          rows += '\t' + QByteArray::number(rec.serialNumber) + '\t';
          AppendCopyText(rows, txName.toUtf8());
          rows += '\t' + QByteArray::number(rec.Port) + '\t' + QByteArray::number(rec.LEDstate) + '\t' +
                  QByteArray::number(rec.SNR) + '\t' + QByteArray::number(rec.Noise) + '\t' +
                  QByteArray::number(rec.Temperature, 'g', 17) + '\t' +
                  QByteArray::number(rec.relativeHumidity, 'g', 17) + '\t' + Kind(rec.Port) + '\t' +
                  (collector.IsValid(i, 0) ? 't' : 'f') + '\t' + (collector.IsValid(i, 1) ? 't' : 'f') + '\n';
          ++rowCount;
          auto [it, fresh] =
              transmitters.try_emplace(rec.serialNumber, TSeen{txName, rec.Port, list->ListTime, list->ListTime});
          if (!fresh) {
            it->second.name = txName;
            it->second.port = rec.Port;
            it->second.last = list->ListTime;
          }
        }
        if (rows.size() >= kBatchBytes) send(rows);
      } while (collector.Next());
  }
  send(rows);
  if (copying ? !fDb.CopyEnd(sent, &error) : !sent) return failed(error);
  // All transmitters of the file in one statement: arrays as parameters.
  if (!transmitters.empty()) {
    QStringList serials, names, ports, firsts, lasts;
    for (const auto& [serial, t] : transmitters) {
      serials << QString::number(serial);
      names << ArrayElement(t.name);
      ports << QString::number(t.port);
      firsts << QString::fromLatin1(TimeText(t.first));
      lasts << QString::fromLatin1(TimeText(t.last));
    }
    auto array = [](const QStringList& items) {
      return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
    };
    if (!fDb.Exec("INSERT INTO transmitters (serial, name, kind, first_seen, last_seen) "
                  "SELECT * FROM unnest($1::integer[], $2::text[], $3::smallint[], $4::timestamp[], $5::timestamp[]) "
                  "ON CONFLICT (serial) DO UPDATE SET name = EXCLUDED.name, kind = EXCLUDED.kind, "
                  "first_seen = LEAST(transmitters.first_seen, EXCLUDED.first_seen), "
                  "last_seen = GREATEST(transmitters.last_seen, EXCLUDED.last_seen)",
                  {array(serials), array(names), array(ports), array(firsts), array(lasts)}, nullptr, &error))
      return failed(error);
  }
  if (!fDb.Exec("UPDATE data_files SET size = $2, sha256 = $3, scans = $4, damaged = $5, loaded_bytes = $6, "
                "last_scan = $7, receiver_id = $8, ingested_at = now() WHERE id = $1",
                {QString::fromLatin1(fileId), QString::number(bytes.size()), Sha256(bytes.left(verified.end)),
                 QString::number(verified.scans), QString::number(verified.damaged), QString::number(verified.end),
                 lastScan > 0 ? QString::fromLatin1(TimeText(lastScan)) : QString(), QString::number(receiverId)},
                nullptr, &error))
    return failed(error);
  if (!fDb.Exec("COMMIT", {}, nullptr, &error)) return failed(error);
  fPartitions.unite(months);  // made for good now
  *message =
      QStringLiteral("%1: %2 scan(s), %3 reading(s) loaded%4")
          .arg(name)
          .arg(verified.scans)
          .arg(rowCount)
          .arg(verified.damaged ? QStringLiteral(", %1 damaged stretch(es) skipped").arg(verified.damaged) : QString());
  return TLoadOutcome::Loaded;
}

namespace {

void Count(TLoadOutcome o, TLoadTotals& totals) {
  switch (o) {
    case TLoadOutcome::Loaded:
      ++totals.loaded;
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
    Count(LoadFile(QFileInfo(path).fileName(), f.readAll(), &message), totals);
    messages << message;
  }
  return totals.failed == 0 && totals.changed == 0;
}

bool TArchiveLoader::PullFiles(TRfDataFetcher& fetcher, TLoadTotals& totals, QStringList& messages, QString* error) {
  QStringList names;
  if (!fetcher.GetFileList(names)) {
    if (error) *error = QStringLiteral("the logging service listed no data files (unreachable or empty)");
    return false;
  }
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return FileNamePart(a) < FileNamePart(b); });
  for (const QString& name : names) {
    if (!name.endsWith(QLatin1String(".drc"), Qt::CaseInsensitive)) continue;
    QString local, message;
    fetcher.FetchDataFile(name, local);
    QFile f(local);
    if (local.isEmpty() || !f.open(QIODevice::ReadOnly)) {
      messages << name + QStringLiteral(": not delivered by the service");
      ++totals.failed;
      continue;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(local);
    Count(LoadFile(FileNamePart(name), bytes, &message), totals);
    messages << message;
  }
  return totals.failed == 0 && totals.changed == 0;
}
