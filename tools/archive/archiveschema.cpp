#include "tools/archive/archiveschema.h"

#include "tools/archive/archivedb.h"

namespace {

const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS sites (id serial PRIMARY KEY, name text NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS receivers (id serial PRIMARY KEY,"
    " site_id integer NOT NULL REFERENCES sites(id), name text NOT NULL, UNIQUE (site_id, name))",
    "CREATE TABLE IF NOT EXISTS transmitters (serial integer PRIMARY KEY, name text NOT NULL DEFAULT '',"
    " kind smallint NOT NULL DEFAULT 0, first_seen timestamp, last_seen timestamp)",
    // loaded_bytes and sha256 cover the part of the file whose scans are in
    // readings; a later load checks that part is unchanged and takes the rest.
    "CREATE TABLE IF NOT EXISTS data_files (id serial PRIMARY KEY,"
    " site_id integer NOT NULL REFERENCES sites(id), receiver_id integer NOT NULL REFERENCES receivers(id),"
    " name text NOT NULL, size bigint NOT NULL, sha256 text NOT NULL, scans integer NOT NULL,"
    " damaged integer NOT NULL, loaded_bytes bigint NOT NULL, last_scan timestamp,"
    " ingested_at timestamptz NOT NULL DEFAULT now(), UNIQUE (site_id, name))",
};

// One row per transmitter and minute as the data collector keeps them;
// valid and valid_temperature are the collector's judgement of the reading
// (any value, the temperature), kind the statistics' class of the sensor
// (B blue, R red, T temperature and humidity, - other).
const char* const kReadings =
    "CREATE TABLE IF NOT EXISTS readings (time timestamp NOT NULL, site_id integer NOT NULL,"
    " receiver_id integer NOT NULL, file_id integer NOT NULL, serial integer NOT NULL, name text NOT NULL,"
    " port smallint NOT NULL, state smallint NOT NULL, snr smallint NOT NULL, noise smallint NOT NULL,"
    " temperature double precision NOT NULL, humidity double precision NOT NULL, kind \"char\" NOT NULL,"
    " valid boolean NOT NULL, valid_temperature boolean NOT NULL)";

}  // namespace

bool IsHypertable(TArchiveDb& db) {
  TArchiveResult r;
  return db.Exec("SELECT 1 FROM pg_extension WHERE extname = 'timescaledb'", {}, &r) && r.Rows() > 0 &&
         db.Exec("SELECT 1 FROM timescaledb_information.hypertables WHERE hypertable_name = 'readings'", {}, &r) &&
         r.Rows() > 0;
}

bool CreateArchiveSchema(TArchiveDb& db, QString* error) {
  if (!db.Exec("BEGIN", {}, nullptr, error)) return false;
  for (const char* sql : kTables)
    if (!db.Exec(sql, {}, nullptr, error)) return db.Exec("ROLLBACK"), false;
  TArchiveResult exists;
  if (!db.Exec("SELECT 1 FROM pg_class WHERE relname = 'readings' AND relnamespace = current_schema()::regnamespace",
               {}, &exists, error))
    return db.Exec("ROLLBACK"), false;
  if (exists.Rows() == 0) {
    TArchiveResult timescale;
    db.Exec("SELECT 1 FROM pg_available_extensions WHERE name = 'timescaledb'", {}, &timescale);
    const bool hyper = timescale.Rows() > 0 && db.Exec("CREATE EXTENSION IF NOT EXISTS timescaledb");
    const QByteArray sql = QByteArray(kReadings) + (hyper ? "" : " PARTITION BY RANGE (time)");
    if (!db.Exec(sql.constData(), {}, nullptr, error)) return db.Exec("ROLLBACK"), false;
    if (hyper && !db.Exec("SELECT create_hypertable('readings', 'time')", {}, nullptr, error))
      return db.Exec("ROLLBACK"), false;
    // One transmitter over a time range; one site, one day.
    if (!db.Exec("CREATE INDEX readings_serial_time ON readings (serial, time)", {}, nullptr, error) ||
        !db.Exec("CREATE INDEX readings_site_time ON readings (site_id, time)", {}, nullptr, error))
      return db.Exec("ROLLBACK"), false;
  }
  return db.Exec("COMMIT", {}, nullptr, error);
}

bool EnsureMonthPartition(TArchiveDb& db, int year, int month, QString* error) {
  const int nextYear = month == 12 ? year + 1 : year, nextMonth = month == 12 ? 1 : month + 1;
  const QString name = QString::asprintf("readings_%04d_%02d", year, month);
  // The bounds are numbers made here; the name is quoted as an identifier.
  const QString sql = QStringLiteral(
                          "CREATE TABLE IF NOT EXISTS %1 PARTITION OF readings FOR VALUES FROM "
                          "('%2-%3-01') TO ('%4-%5-01')")
                          .arg(db.Identifier(name))
                          .arg(year, 4, 10, QLatin1Char('0'))
                          .arg(month, 2, 10, QLatin1Char('0'))
                          .arg(nextYear, 4, 10, QLatin1Char('0'))
                          .arg(nextMonth, 2, 10, QLatin1Char('0'));
  return db.Exec(sql.toUtf8().constData(), {}, nullptr, error);
}
