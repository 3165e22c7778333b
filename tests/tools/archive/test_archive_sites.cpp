// Many sites in one archive: each reading once, sites loading together,
// time zones, the dashboard view, and archives of the first form upgraded.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <future>

#include "tests/tools/archive/archivefixture.h"
#include "platform/daynumber.h"

namespace {

// Copies made by a file manager, and the same receiver in other case: the
// readings go in once, under one receiver, and the copies say so.
TEST_F(SondelArchiveTool, CopiesAndCaseLoadEachReadingOnce) {
  const QString data = fHome.Path("data");
  const QString original = DayFile(data, 1, "USB8-0417");
  ASSERT_TRUE(WriteDay(original, 1, 30));
  const QString copy = DayFile(data, 1, "USB8-0417 (copy)"), lower = DayFile(data, 1, "usb8-0417");
  ASSERT_TRUE(QFile::copy(original, copy));
  ASSERT_TRUE(QFile::copy(original, lower));
  // A copy taken earlier holds part of the day: nothing of it is new either.
  const QString part = DayFile(data, 1, "USB8-0417 - Copy (2)");
  ASSERT_TRUE(WriteDay(part, 1, 12));

  const auto r = Archive({"import", "--site", "North", original, copy, lower, part});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  // Name order: the copy marked "(copy)" comes first and loads the day.
  EXPECT_TRUE(
      r.out.contains("2009-jul-01_USB8-0417.drc: same content as 2009-jul-01_USB8-0417 (copy).drc, loaded "
                     "already: nothing new"))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("2009-jul-01_usb8-0417.drc: same content as")) << r.out.toStdString();
  EXPECT_TRUE(
      r.out.contains("2009-jul-01_USB8-0417 - Copy (2).drc: 12 scan(s), 0 reading(s) loaded, 72 in the "
                     "archive already"))
      << r.out.toStdString();
  EXPECT_EQ(Sql("SELECT count(*) FROM readings"), "180");
  EXPECT_EQ(Sql("SELECT string_agg(name, ',') FROM receivers"), "USB8-0417");

  // Each minute once, and the statistics of that day complete at most.
  const auto q = Archive({"query", "--serial", "1234", "--from", "2009-07-01T00:00", "--to", "2009-07-02T00:00"});
  ASSERT_EQ(q.exitCode, 0) << q.err.toStdString();
  EXPECT_EQ(q.out.trimmed().split('\n').size(), 31);
  const auto stats = Archive({"stats", "--site", "North", "--year", "2009", "--month", "7"});
  ASSERT_EQ(stats.exitCode, 0) << stats.err.toStdString();
  const QJsonObject quality = QJsonDocument::fromJson(stats.stdOut).object()["quality"].toObject();
  for (const QJsonValue t : quality["transmitters"].toArray()) {
    const double c = t.toObject()["completeness"].toObject()["1"].toDouble();  // 29 or 30 of 1440
    EXPECT_TRUE(c > 100.0 * 28.5 / 1440 && c < 100.0 * 30.5 / 1440) << c;
  }
}

// Sites that start the same month in a fresh archive at the same moment.
TEST_F(SondelArchiveTool, SitesImportTogether) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 20));
  std::vector<std::future<TToolResult>> runs;
  const QStringList sites = {"A", "B", "C", "D"};
  for (const QString& site : sites)
    runs.push_back(std::async(std::launch::async, [&, site] {
      return Archive({"import", "--site", site, DayFile(data, 1)});
    }));
  for (auto& run : runs) {
    const TToolResult r = run.get();
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  }
  EXPECT_EQ(Sql("SELECT count(*) FROM readings"), QString::number(4 * 20 * 6));
  EXPECT_EQ(Sql("SELECT count(*) FROM pg_inherits WHERE inhparent = 'readings'::regclass"), "1");
}

// New York leaves daylight saving on 1 November 2026 at 02:00: the wall
// clock runs 01:00 to 01:59 twice. Both passes are kept as what they were.
TEST_F(SondelArchiveTool, RepeatedHourOfDaylightSaving) {
  const QString file = fHome.Path("data/2026-11/2026-nov-01_R1.drc");
  auto fill = [](int, TRFScan& s) { s.Channels = {Channel(1, "Dock", 1234, kPortRed, 5)}; };
  ASSERT_TRUE(WriteFixture(file, EncodeDateTime(2026, 11, 1, 0, 30, 0, 0), 90, 1, fill));  // 00:30 to 01:59 EDT
  QList<TRFScan> again;
  for (int i = 0; i < 90; ++i)  // 01:00 to 02:29 EST
    again << Scan(EncodeDateTime(2026, 11, 1, 1, 0, 0, 0) + i / 1440.0, {Channel(1, "Dock", 1234, kPortRed, 6)});
  ASSERT_TRUE(AppendScans(file, again));
  const auto r = Archive({"import", "--site", "Harbor", "--tz", "America/New_York", file});
  ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(Sql("SELECT count(*) || '|' || min(time) || '|' || max(time) || '|' || "
                "count(*) FILTER (WHERE temperature = 5 AND time < '2026-11-01 06:00+00') FROM readings"),
            "180|2026-11-01 04:30:00+00|2026-11-01 07:29:00+00|90");
  const auto q = Archive(
      {"query", "--serial", "1234", "--from", "2026-11-01T00:45", "--to", "2026-11-01T03:00", "--format", "json"});
  ASSERT_EQ(q.exitCode, 0) << q.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(q.stdOut).object()["readings"].toArray();
  QStringList times;
  for (const QJsonValue v : rows) times << v.toObject()["time"].toString();
  EXPECT_TRUE(times.contains("2026-11-01T01:30-04:00")) << times.join(' ').toStdString();
  EXPECT_TRUE(times.contains("2026-11-01T01:30-05:00")) << times.join(' ').toStdString();
}

// --from and --to with an offset or a zone name mean that instant; without
// either, the site's wall time.
TEST_F(SondelArchiveTool, TimesWithOffsetsAndZones) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 10));  // 08:00 to 08:09 in Berlin: 06:00 to 06:09 UTC
  ASSERT_EQ(Archive({"import", "--site", "Berlin", "--tz", "Europe/Berlin", DayFile(data, 1)}).exitCode, 0);
  const struct {
    const char *from, *to, *first;
  } cases[] = {
      {"2009-07-01T08:02", "2009-07-01T08:05", "2009-07-01T08:02+02:00"},
      {"2009-07-01T06:02Z", "2009-07-01T06:05Z", "2009-07-01T08:02+02:00"},
      {"2009-07-01T11:02+05:00", "2009-07-01T11:05+05:00", "2009-07-01T08:02+02:00"},
      {"2009-07-01T02:02 America/New_York", "2009-07-01T02:05 America/New_York", "2009-07-01T08:02+02:00"},
  };
  for (const auto& c : cases) {
    const auto q = Archive({"query", "--serial", "1234", "--from", c.from, "--to", c.to});
    ASSERT_EQ(q.exitCode, 0) << c.from << ' ' << q.err.toStdString();
    const QStringList lines = q.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << c.from << '\n' << q.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(c.first)) << c.from << ' ' << lines[1].toStdString();
  }
}

// The dashboard view: one value per row, named, NULL where nothing was
// measured, only the quantities a sensor has.
TEST_F(SondelArchiveTool, ReadingSeriesView) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 10));
  ASSERT_EQ(Archive({"import", "--site", "North", DayFile(data, 1)}).exitCode, 0);
  EXPECT_EQ(Sql("SELECT string_agg(k, ',' ORDER BY k COLLATE \"C\") FROM (SELECT DISTINCT name || ':' || quantity || "
                "':' || unit AS k FROM reading_series) d"),
            "1234:temperature:°C,Cold Room:humidity:%RH,Cold Room:temperature:°C,FREEZER:temperature:°C,"
            "Freezer:temperature:°C,Gauge:pressure:psi");
  EXPECT_EQ(Sql("SELECT count(*) FILTER (WHERE value IS NULL) || '|' || count(*) FROM reading_series "
                "WHERE site = 'North' AND serial = 2001"),
            "2|20");  // the scan without a reading: temperature and humidity
  EXPECT_EQ(Sql("SELECT pg_typeof(time) FROM reading_series LIMIT 1"), "timestamp with time zone");
}

// An archive made by the first form of the tool: wall times without zone,
// receivers by exact name, values of every state. init brings it up to date.
TEST_F(SondelArchiveTool, UpgradesAnArchiveOfTheFirstForm) {
  QString error;
  const QString db = fServer->CreateDatabase("firstform", &error);
  ASSERT_FALSE(db.isEmpty()) << error.toStdString();
  bool ok = false;
  const QString made = RunSql(
      db,
      "CREATE TABLE sites (id serial PRIMARY KEY, name text NOT NULL UNIQUE);"
      "CREATE TABLE receivers (id serial PRIMARY KEY, site_id integer NOT NULL REFERENCES sites(id), name text NOT "
      "NULL, UNIQUE (site_id, name));"
      "CREATE TABLE transmitters (serial integer PRIMARY KEY, name text NOT NULL DEFAULT '', kind smallint NOT NULL "
      "DEFAULT 0, first_seen timestamp, last_seen timestamp);"
      "CREATE TABLE data_files (id serial PRIMARY KEY, site_id integer NOT NULL REFERENCES sites(id), receiver_id "
      "integer NOT NULL REFERENCES receivers(id), name text NOT NULL, size bigint NOT NULL, sha256 text NOT NULL, "
      "scans integer NOT NULL, damaged integer NOT NULL, loaded_bytes bigint NOT NULL, last_scan timestamp, "
      "ingested_at timestamptz NOT NULL DEFAULT now(), UNIQUE (site_id, name));"
      "CREATE TABLE readings (time timestamp NOT NULL, site_id integer NOT NULL, receiver_id integer NOT NULL, "
      "file_id integer NOT NULL, serial integer NOT NULL, name text NOT NULL, port smallint NOT NULL, state smallint "
      "NOT NULL, snr smallint NOT NULL, noise smallint NOT NULL, temperature double precision NOT NULL, humidity "
      "double precision NOT NULL, kind \"char\" NOT NULL, valid boolean NOT NULL, valid_temperature boolean NOT "
      "NULL) PARTITION BY RANGE (time);"
      "CREATE INDEX readings_serial_time ON readings (serial, time);"
      "CREATE INDEX readings_site_time ON readings (site_id, time);"
      "CREATE TABLE readings_2009_07 PARTITION OF readings FOR VALUES FROM ('2009-07-01') TO ('2009-08-01');"
      "INSERT INTO sites (name) VALUES ('Old');"
      "INSERT INTO receivers (site_id, name) VALUES (1, 'R1'), (1, 'r1 (copy)');"
      "INSERT INTO transmitters VALUES (1234, '', 16, '2009-07-01 08:00', '2009-07-01 08:01');"
      "INSERT INTO data_files (site_id, receiver_id, name, size, sha256, scans, damaged, loaded_bytes, last_scan) "
      "VALUES (1, 1, 'a_R1.drc', 1, '', 2, 0, 1, '2009-07-01 08:01'), (1, 2, 'a_r1 (copy).drc', 1, '', 2, 0, 1, "
      "'2009-07-01 08:01');"
      "INSERT INTO readings VALUES ('2009-07-01 08:00', 1, 1, 1, 1234, '', 16, 1, 40, 1, 21.5, 0, 'R', true, true),"
      "('2009-07-01 08:00', 1, 2, 2, 1234, '', 16, 1, 40, 1, 21.5, 0, 'R', true, true),"
      "('2009-07-01 08:01', 1, 1, 1, 1234, '', 16, 2, 40, 1, 0, 0, 'R', false, false)",
      &ok);
  ASSERT_TRUE(ok) << made.toStdString();
  const auto r = RunTool("sondel-archive", {"init", "--tz", "Europe/Berlin", "--db", db});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  auto sql = [&](const QString& q) { return RunSql(db, q); };
  EXPECT_EQ(sql("SELECT time_zone FROM sites"), "Europe/Berlin");
  EXPECT_EQ(sql("SELECT string_agg(name, ',') FROM receivers"), "R1");
  EXPECT_EQ(sql("SELECT string_agg(time || ' ' || coalesce(temperature::text, 'NULL') || ' ' || "
                "coalesce(humidity::text, 'NULL'), ',' ORDER BY time) FROM readings"),
            "2009-07-01 06:00:00+00 21.5 NULL,2009-07-01 06:01:00+00 NULL NULL");
  EXPECT_EQ(sql("SELECT count(*) FROM data_files WHERE receiver_id = 1 AND last_scan = '2009-07-01 06:01+00'"), "2");
  EXPECT_EQ(sql("SELECT first_seen FROM transmitters"), "2009-07-01 06:00:00+00");
  EXPECT_EQ(sql("SELECT count(*) FROM reading_series WHERE name = '1234'"), "2");
  // A second init changes nothing.
  EXPECT_EQ(RunTool("sondel-archive", {"init", "--db", db}).exitCode, 0);
  EXPECT_EQ(sql("SELECT count(*) FROM readings"), "2");
}

}  // namespace
