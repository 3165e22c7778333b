#include "tools/archive/archiveschema.h"

#include <QMap>

#include "desktop/reports/qualityfigures.h"
#include "tools/archive/archivedaily.h"
#include "tools/archive/archivedb.h"
#include "tools/archive/archivenames.h"
#include "desktop/reports/exportreadings.h"

namespace {

// Any one number serves; every session that makes partitions takes it.
constexpr const char* kPartitionLock = "SELECT pg_advisory_xact_lock(7146043101)";

const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS sites (id serial PRIMARY KEY, name text NOT NULL UNIQUE, time_zone text)",
    "ALTER TABLE sites ADD COLUMN IF NOT EXISTS time_zone text",
    "CREATE TABLE IF NOT EXISTS receivers (id serial PRIMARY KEY,"
    " site_id integer NOT NULL REFERENCES sites(id), name text NOT NULL, UNIQUE (site_id, name))",
    "CREATE TABLE IF NOT EXISTS transmitters (serial integer PRIMARY KEY, name text NOT NULL DEFAULT '',"
    " kind smallint NOT NULL DEFAULT 0, first_seen timestamptz, last_seen timestamptz)",
    // loaded_bytes and sha256 cover the part of the file whose scans are in
    // readings; a later load checks that part is unchanged and takes the rest.
    // content_sha256 is the digest of the whole file as last taken in: a copy
    // under another name is known by it.
    "CREATE TABLE IF NOT EXISTS data_files (id serial PRIMARY KEY,"
    " site_id integer NOT NULL REFERENCES sites(id), receiver_id integer NOT NULL REFERENCES receivers(id),"
    " name text NOT NULL, size bigint NOT NULL, sha256 text NOT NULL, scans integer NOT NULL,"
    " damaged integer NOT NULL, loaded_bytes bigint NOT NULL, last_scan timestamptz,"
    " ingested_at timestamptz NOT NULL DEFAULT now(), UNIQUE (site_id, name))",
    "ALTER TABLE data_files ADD COLUMN IF NOT EXISTS content_sha256 text",
    "ALTER TABLE data_files ADD COLUMN IF NOT EXISTS lost integer NOT NULL DEFAULT 0",
    "CREATE INDEX IF NOT EXISTS data_files_content ON data_files (site_id, content_sha256)",
    // The form of the archive (kSchemaVersion) and the ΔH/R of the per-day
    // sums' MKT terms: one row.
    "CREATE TABLE IF NOT EXISTS archive_info (version integer NOT NULL,"
    " daily_activation_over_r double precision NOT NULL)",
    // What each sensor type code measures, for the dashboard view: channel 1
    // is the readings' first value (temperature, pressure, voltage), 2 the
    // humidity.
    "CREATE TABLE IF NOT EXISTS sensor_quantities (port smallint NOT NULL, channel smallint NOT NULL,"
    " quantity text NOT NULL, unit text NOT NULL, PRIMARY KEY (port, channel))",
};

// A transmitter's readings at a site over a time range are read from the
// key alone (the values the query returns ride along in it): no visit of
// rows spread over a month of pages.
#define kReadingsKey "PRIMARY KEY (site_id, serial, time) INCLUDE (temperature, humidity, valid, state)"

// What this program's archives look like: 1 wall times, 2 instants, 3 the
// covering key and the per-day sums.
constexpr int kSchemaVersion = 3;

// One row per site, transmitter and minute (the first reading of the minute,
// as the data collector keeps it). temperature holds the first value of the
// sensor (a temperature, pressure or voltage), humidity the second of
// temperature/humidity sensors; NULL where nothing was measured: no reading
// in the state, or a value out of the sensor's range (state 7), whose number
// is kept in raw_temperature or raw_humidity. valid and valid_temperature are
// the collector's judgement of the reading (any value, the temperature),
// kind the statistics' class of the sensor (B blue, R red, T temperature and
// humidity, - other).
const char* const kReadings =
    "CREATE TABLE readings (time timestamptz NOT NULL, site_id integer NOT NULL,"
    " receiver_id integer NOT NULL, file_id integer NOT NULL, serial integer NOT NULL, name text,"
    " port smallint NOT NULL, state smallint NOT NULL, snr smallint NOT NULL, noise smallint NOT NULL,"
    " temperature double precision, humidity double precision, raw_temperature double precision,"
    " raw_humidity double precision, kind \"char\" NOT NULL, valid boolean NOT NULL,"
    " valid_temperature boolean NOT NULL, " kReadingsKey ")";

// The readings as a dashboard (or psql) reads them: one value per row.
const char* const kView =
    "CREATE OR REPLACE VIEW reading_series AS"
    " SELECT r.time, s.name AS site, r.serial, COALESCE(NULLIF(r.name, ''), r.serial::text) AS name,"
    " q.quantity, CASE WHEN q.channel = 2 THEN r.humidity ELSE r.temperature END AS value, q.unit"
    " FROM readings r JOIN sites s ON s.id = r.site_id JOIN sensor_quantities q ON q.port = r.port";

bool Fail(TArchiveDb& db) {
  db.Exec("ROLLBACK");
  return false;
}

bool FillSensorQuantities(TArchiveDb& db, QString* error) {
  struct TQuantity {
    TExportQuantity q;
    int channel;
    const char *name, *unit;
  };
  static const TQuantity kQuantities[] = {{TExportQuantity::eqTemperature, 1, "temperature", "\u00B0C"},
                                          {TExportQuantity::eqHumidity, 2, "humidity", "%RH"},
                                          {TExportQuantity::eqPressure, 1, "pressure", "psi"},
                                          {TExportQuantity::eqVoltage, 1, "voltage", "V"}};
  QStringList ports, channels, names, units;
  for (int port = 0; port < 256; ++port)
    for (const TQuantity& q : kQuantities)
      if (MeasuresQuantity(uint8_t(port), q.q)) {
        ports << QString::number(port);
        channels << QString::number(q.channel);
        names << QString::fromLatin1(q.name);
        units << QString::fromUtf8(q.unit);
      }
  auto array = [](const QStringList& items) { return QLatin1Char('{') + items.join(QLatin1Char(',')) + '}'; };
  return db.Exec("DELETE FROM sensor_quantities", {}, nullptr, error) &&
         db.Exec(
             "INSERT INTO sensor_quantities SELECT * FROM unnest($1::smallint[], $2::smallint[], $3::text[], "
             "$4::text[])",
             {array(ports), array(channels), array(names), array(units)}, nullptr, error);
}

// A month's key answers without visiting rows only where the visibility
// map says so: vacuum follows the loads closely, not after a fifth of the
// month as by default.
constexpr const char* kPartitionStorage = "autovacuum_vacuum_insert_scale_factor = 0.01";

QString PartitionSql(TArchiveDb& db, int year, int month) {
  const int nextYear = month == 12 ? year + 1 : year, nextMonth = month == 12 ? 1 : month + 1;
  const QString name = QString::asprintf("readings_%04d_%02d", year, month);
  // The bounds are numbers made here; the name is quoted as an identifier.
  return QStringLiteral(
             "CREATE TABLE IF NOT EXISTS %1 PARTITION OF readings FOR VALUES FROM ('%2-%3-01 00:00+00') "
             "TO ('%4-%5-01 00:00+00') WITH (%6)")
      .arg(db.Identifier(name))
      .arg(year, 4, 10, QLatin1Char('0'))
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(nextYear, 4, 10, QLatin1Char('0'))
      .arg(nextMonth, 2, 10, QLatin1Char('0'))
      .arg(QLatin1String(kPartitionStorage));
}

bool Exists(TArchiveDb& db, const char* table) {
  TArchiveResult r;
  return db.Exec("SELECT 1 FROM pg_class WHERE relname = $1 AND relnamespace = current_schema()::regnamespace",
                 {QString::fromLatin1(table)}, &r) &&
         r.Rows() > 0;
}

// An archive of the first form kept wall times without a zone: the readings
// move into the new table in their site's zone, each reading once.
bool UpgradeReadings(TArchiveDb& db, QString* error) {
  TArchiveResult type;
  if (!db.Exec("SELECT data_type FROM information_schema.columns WHERE table_schema = current_schema() "
               "AND table_name = 'readings' AND column_name = 'time'",
               {}, &type, error))
    return false;
  if (type.Rows() == 0 || type.Text(0, 0) != QLatin1String("timestamp without time zone")) return true;
  TArchiveResult parts;
  if (!db.Exec("SELECT c.relname FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid "
               "WHERE i.inhparent = 'readings'::regclass AND c.relnamespace = current_schema()::regnamespace",
               {}, &parts, error))
    return false;
  for (int i = 0; i < parts.Rows(); ++i)
    if (!db.Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                     .arg(db.Identifier(parts.Text(i, 0)), db.Identifier(parts.Text(i, 0) + QStringLiteral("_old")))
                     .toUtf8()
                     .constData(),
                 {}, nullptr, error))
      return false;
  if (!db.Exec("ALTER TABLE readings RENAME TO readings_old", {}, nullptr, error) ||
      !db.Exec("ALTER INDEX IF EXISTS readings_serial_time RENAME TO readings_old_serial_time", {}, nullptr, error) ||
      !db.Exec("ALTER INDEX IF EXISTS readings_site_time RENAME TO readings_old_site_time", {}, nullptr, error))
    return false;
  // (A hypertable of the first form moves into partitions.)
  if (!db.Exec((QByteArray(kReadings) + " PARTITION BY RANGE (time)").constData(), {}, nullptr, error)) return false;
  TArchiveResult months;
  if (!db.Exec("SELECT DISTINCT extract(year FROM t)::int, extract(month FROM t)::int FROM ("
               "SELECT (r.time AT TIME ZONE s.time_zone) AT TIME ZONE 'UTC' AS t FROM readings_old r "
               "JOIN sites s ON s.id = r.site_id) m",
               {}, &months, error))
    return false;
  for (int i = 0; i < months.Rows(); ++i)
    if (!db.Exec(PartitionSql(db, int(months.Int(i, 0)), int(months.Int(i, 1))).toUtf8().constData(), {}, nullptr,
                 error))
      return false;
  // Values of states without a reading, or out of range, were stored as
  // numbers; they become NULL (the out-of-range number was already 0).
  return db.Exec(
             "INSERT INTO readings SELECT r.time AT TIME ZONE s.time_zone, r.site_id, r.receiver_id, r.file_id,"
             " r.serial, NULLIF(r.name, ''), r.port, r.state, r.snr, r.noise,"
             " CASE WHEN r.state IN (1, 3, 4) OR r.serial = 597 THEN r.temperature END,"
             " CASE WHEN r.kind = 'T' AND (r.state IN (1, 3, 4) OR r.serial = 597) THEN r.humidity END,"
             " NULL, NULL, r.kind, r.valid AND r.state <> 7, r.valid_temperature AND r.state <> 7"
             " FROM readings_old r JOIN sites s ON s.id = r.site_id ORDER BY r.time ON CONFLICT DO NOTHING",
             {}, nullptr, error) &&
         db.Exec("DROP TABLE readings_old", {}, nullptr, error);
}

// Receivers of the first form were told apart by the exact file-name part:
// those that name the same receiver (case, copies) become the first of them.
bool MergeReceivers(TArchiveDb& db, bool& merged, QString* error) {
  TArchiveResult r;
  if (!db.Exec("SELECT id, site_id, name FROM receivers ORDER BY id", {}, &r, error)) return false;
  QMap<QPair<qint64, QString>, QStringList> groups;  // ids, the first kept
  QMap<QString, QString> names;
  for (int i = 0; i < r.Rows(); ++i) {
    const QString normal = NormalReceiverName(r.Text(i, 2));
    groups[qMakePair(r.Int(i, 1), normal.toLower())] << r.Text(i, 0);
    if (normal != r.Text(i, 2)) names.insert(r.Text(i, 0), normal);
  }
  for (const QStringList& ids : groups) {
    merged = merged || ids.size() > 1;
    for (int i = 1; i < ids.size(); ++i)
      if (!db.Exec("UPDATE readings SET receiver_id = $2 WHERE receiver_id = $1", {ids[i], ids[0]}, nullptr, error) ||
          !db.Exec("UPDATE data_files SET receiver_id = $2 WHERE receiver_id = $1", {ids[i], ids[0]}, nullptr, error) ||
          !db.Exec("DELETE FROM receivers WHERE id = $1", {ids[i]}, nullptr, error))
        return false;
  }
  for (const QStringList& ids : groups)
    if (names.contains(ids[0]) &&
        !db.Exec("UPDATE receivers SET name = $2 WHERE id = $1", {ids[0], names.value(ids[0])}, nullptr, error))
      return false;
  return true;
}

// An archive of the second form had a second index on (serial, time), a key
// without the values and no per-day sums.
bool UpgradeToDailySums(TArchiveDb& db, QString* error) {
  TArchiveResult parts;
  if (!db.Exec("DROP INDEX IF EXISTS readings_serial_time", {}, nullptr, error) ||
      !db.Exec("ALTER TABLE readings DROP CONSTRAINT IF EXISTS readings_pkey", {}, nullptr, error) ||
      !db.Exec("ALTER TABLE readings ADD " kReadingsKey, {}, nullptr, error) ||
      !db.Exec("SELECT c.relname FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid "
               "WHERE i.inhparent = 'readings'::regclass AND c.relkind = 'r' "
               "AND c.relnamespace = current_schema()::regnamespace",
               {}, &parts, error))
    return false;
  for (int i = 0; i < parts.Rows(); ++i)
    if (!db.Exec(QStringLiteral("ALTER TABLE %1 SET (%2)")
                     .arg(db.Identifier(parts.Text(i, 0)), QLatin1String(kPartitionStorage))
                     .toUtf8()
                     .constData(),
                 {}, nullptr, error))
      return false;
  return RebuildDailySums(db, 0, error);
}

}  // namespace

bool IsHypertable(TArchiveDb& db) {
  TArchiveResult r;
  return db.Exec("SELECT 1 FROM pg_extension WHERE extname = 'timescaledb'", {}, &r) && r.Rows() > 0 &&
         db.Exec("SELECT 1 FROM timescaledb_information.hypertables WHERE hypertable_name = 'readings'", {}, &r) &&
         r.Rows() > 0;
}

bool CreateArchiveSchema(TArchiveDb& db, const QString& zone, QString* error) {
  if (!db.Exec("BEGIN", {}, nullptr, error) || !db.Exec(kPartitionLock, {}, nullptr, error)) return Fail(db);
  for (const char* sql : kTables)
    if (!db.Exec(sql, {}, nullptr, error)) return Fail(db);
  for (const char* const* sql = kDailyTables; *sql; ++sql)
    if (!db.Exec(*sql, {}, nullptr, error)) return Fail(db);
  // Sites of the first form get the zone given now.
  if (!db.Exec("UPDATE sites SET time_zone = $1 WHERE time_zone IS NULL", {zone}, nullptr, error) ||
      !db.Exec("ALTER TABLE sites ALTER COLUMN time_zone SET NOT NULL", {}, nullptr, error))
    return Fail(db);
  const bool existed = Exists(db, "readings");
  if (existed && !UpgradeReadings(db, error)) return Fail(db);
  if (!existed) {
    TArchiveResult timescale;
    db.Exec("SELECT 1 FROM pg_available_extensions WHERE name = 'timescaledb'", {}, &timescale);
    // A failing CREATE EXTENSION (not preloaded, no right) must not end the
    // transaction: it runs in a savepoint, and the archive goes on without.
    bool hyper = false;
    if (timescale.Rows() > 0 && db.Exec("SAVEPOINT extension", {}, nullptr, error)) {
      hyper = db.Exec("CREATE EXTENSION IF NOT EXISTS timescaledb");
      if (!db.Exec(hyper ? "RELEASE SAVEPOINT extension" : "ROLLBACK TO SAVEPOINT extension", {}, nullptr, error))
        return Fail(db);
    }
    const QByteArray sql = QByteArray(kReadings) + (hyper ? "" : " PARTITION BY RANGE (time)");
    if (!db.Exec(sql.constData(), {}, nullptr, error)) return Fail(db);
    if (hyper && !db.Exec("SELECT create_hypertable('readings', 'time')", {}, nullptr, error)) return Fail(db);
  }
  // Transmitters' and files' times of the first form were wall times.
  TArchiveResult old;
  if (!db.Exec("SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() AND "
               "table_name = 'data_files' AND column_name = 'last_scan' AND data_type = 'timestamp without time zone'",
               {}, &old, error))
    return Fail(db);
  if (old.Rows() > 0) {
    const QString at = QStringLiteral(" AT TIME ZONE ") + db.Literal(zone);
    for (const QString& sql :
         {QStringLiteral("ALTER TABLE data_files ADD COLUMN last_scan_at timestamptz"),
          QStringLiteral("UPDATE data_files d SET last_scan_at = d.last_scan AT TIME ZONE s.time_zone FROM sites s "
                         "WHERE s.id = d.site_id"),
          QStringLiteral("ALTER TABLE data_files DROP COLUMN last_scan"),
          QStringLiteral("ALTER TABLE data_files RENAME COLUMN last_scan_at TO last_scan"),
          QStringLiteral("ALTER TABLE transmitters ALTER COLUMN first_seen TYPE timestamptz USING first_seen") + at,
          QStringLiteral("ALTER TABLE transmitters ALTER COLUMN last_seen TYPE timestamptz USING last_seen") + at})
      if (!db.Exec(sql.toUtf8().constData(), {}, nullptr, error)) return Fail(db);
  }
  bool merged = false;
  if (!MergeReceivers(db, merged, error) ||
      !db.Exec("CREATE UNIQUE INDEX IF NOT EXISTS receivers_site_key ON receivers (site_id, lower(name))", {}, nullptr,
               error))
    return Fail(db);
  TArchiveResult version;
  if (!db.Exec("SELECT version FROM archive_info", {}, &version, error)) return Fail(db);
  const int was = version.Rows() > 0 ? int(version.Int(0, 0)) : existed ? 2 : kSchemaVersion;
  if (version.Rows() == 0 &&
      !db.Exec("INSERT INTO archive_info VALUES ($1, $2)",
               {QString::number(was), QString::number(TQualitySettings().ActivationOverR, 'g', 17)}, nullptr, error))
    return Fail(db);
  if (was < 3 && !UpgradeToDailySums(db, error)) return Fail(db);
  if (!db.Exec("UPDATE archive_info SET version = $1", {QString::number(kSchemaVersion)}, nullptr, error) ||
      (was >= 3 && merged && !RebuildDailySums(db, 0, error)) || !FillSensorQuantities(db, error) ||
      !db.Exec(kView, {}, nullptr, error))
    return Fail(db);
  return db.Exec("COMMIT", {}, nullptr, error);
}

bool EnsureMonthPartitions(TArchiveDb& db, const QSet<QPair<int, int>>& months, QString* error) {
  if (months.isEmpty()) return true;
  if (!db.Exec("BEGIN", {}, nullptr, error) || !db.Exec(kPartitionLock, {}, nullptr, error)) return Fail(db);
  for (const auto& m : months)
    if (!db.Exec(PartitionSql(db, m.first, m.second).toUtf8().constData(), {}, nullptr, error)) return Fail(db);
  return db.Exec("COMMIT", {}, nullptr, error);
}
