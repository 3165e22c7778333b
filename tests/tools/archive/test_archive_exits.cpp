// What sondel-archive takes and how it ends: every documented option, the
// report settings, values that were not measured, damaged input, answers
// that are not there, scheduled pulls of many sites, passwords.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <algorithm>
#include <cmath>

#include "tests/tools/archive/archivefixture.h"
#include "tests/support/loggingservicepeer.h"
#include "platform/daynumber.h"

namespace {

// Listens on a loopback port the system picks, then closes it when s is destroyed on return, so
// the returned port has no listener.
quint16 ClosedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost);
  return s.serverPort();
}

// Builds a logging service reply to a DATA request: a status line, the line count, the file's
// base64 in lines of up to 76 characters ending in CRLF, then END. Example: a 100-byte file gives
// 136 base64 characters, so two lines of 76 and 60, and the count line reads 2.
QByteArray DataReply(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  const QByteArray b64 = f.readAll().toBase64();
  QList<QByteArray> lines;
  for (qsizetype at = 0; at < b64.size(); at += 76) lines << b64.mid(at, 76);
  QByteArray reply = "200 data follows\r\n" + QByteArray::number(lines.size()) + "\r\n";
  for (const QByteArray& l : lines) reply += l + "\r\n";
  return reply + "END\r\n";
}

// Every option --help names is taken by the commands it names.
TEST_F(SondelArchiveTool, EveryDocumentedOptionParses) {
  const QString data = fHome.Path("data"), config = fHome.Path("archive.conf");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 5));
  QFile conf(config);
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  // A comment line and a database but no site, so the later pull --all has nothing to pull and
  // exits 0.
  conf.write("# no sites yet\ndb = " + fDb.toUtf8() + "\n");
  conf.close();
  // The pull case fails with exit 1 against this port.
  const QString closed = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
  const struct {
    QStringList args;
    int exit;
  } cases[] = {
      {{"init", "--tz", "Europe/Berlin"}, 0},
      {{"import", "--site", "S", "--tz", "UTC", DayFile(data, 1)}, 0},
      {{"pull", "--site", "S", "--service", closed, "--tz", "UTC"}, 1},
      {{"query", "--serial", "1234", "--from", "2009-07-01T00:00", "--to", "2009-07-02T00:00", "--site", "S",
        "--format", "json"},
       0},
      {{"stats", "--site", "S", "--year", "2009", "--month", "7", "--mkt-dhr", "9000", "--interval", "5"}, 0},
  };
  // Collects every option string used across the cases, to be compared with what --help names.
  QSet<QString> tried;
  for (const auto& c : cases) {
    const auto r = Archive(c.args);
    EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString() << '\n' << r.err.toStdString();
    for (const QString& a : c.args)
      if (a.startsWith("--")) tried << a;
  }
  const auto all = RunTool("sondel-archive", {"pull", "--all", "--config", config});
  EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
  // The first two are used only by the pull --all run above; --db appears in no case list, so it
  // is added by hand.
  tried << "--all"
        << "--config"
        << "--db";

  const auto help = RunTool("sondel-archive", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  QSet<QString> documented;
  // Takes each --word of the help text once, whatever the number of mentions; for example
  // "--mkt-dhr" is caught whole because hyphens are part of the pattern.
  for (const auto& m : QRegularExpression("(--[a-z][a-z-]+)").globalMatch(help.out)) documented << m.captured(1);
  // Removed because no case tries them.
  documented -= QSet<QString>{"--help", "--version"};
  // Set equality fails both for an option tried but not documented and for one documented but
  // never tried.
  EXPECT_EQ(documented, tried);
  EXPECT_TRUE(help.out.contains("PGPASSWORD") && help.out.contains("pgpass") && help.out.contains("service"));
  const auto version = RunTool("sondel-archive", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.startsWith("sondel-archive ")) << version.out.toStdString();
}

// stats takes the report's settings unless the command line says otherwise.
TEST_F(SondelArchiveTool, StatsTakeTheReportSettings) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 5));
  ASSERT_EQ(Archive({"import", "--site", "S", DayFile(data, 1)}).exitCode, 0);
  TRfConfiguration& settings = fHome.OpenSettings();
  settings.SetReportMktActivation(5000);
  settings.SetReportLogInterval(5);
  // Closed before the tool runs, so the tool process reads the stored values.
  fHome.CloseSettings();
  auto quality = [&](const QStringList& extra) {
    const auto r = Archive(QStringList{"stats", "--site", "S", "--year", "2009", "--month", "7"} + extra);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.stdOut).object()["quality"].toObject();
  };
  // With no command-line extras, the stored 5000 and 5 appear in the quality section.
  const QJsonObject stored = quality({});
  EXPECT_EQ(stored["activation_over_r"].toDouble(), 5000);
  EXPECT_EQ(stored["interval_minutes"].toInt(), 5);
  const QJsonObject given = quality({"--mkt-dhr", "10000", "--interval", "1"});
  EXPECT_EQ(given["activation_over_r"].toDouble(), 10000);
  EXPECT_EQ(given["interval_minutes"].toInt(), 1);
}

// An extension that is offered but cannot be created leaves init working:
// here the catalogue is made to offer one that is not installed.
TEST_F(SondelArchiveTool, InitSurvivesAFailingExtension) {
  QString error;
  const QString db = fServer->CreateDatabase("noextension", &error);
  ASSERT_FALSE(db.isEmpty()) << error.toStdString();
  bool ok = false;
  // With public ahead of pg_catalog in the search path, unqualified lookups find this view, which
  // offers timescaledb as an extension.
  RunSql(db,
         "ALTER DATABASE noextension SET search_path = public, pg_catalog;"
         "CREATE VIEW public.pg_available_extensions AS SELECT 'timescaledb'::name AS name",
         &ok);
  ASSERT_TRUE(ok);
  const auto r = RunTool("sondel-archive", {"init", "--db", db});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The fallback when the offered extension cannot be created.
  EXPECT_TRUE(r.out.contains("partitioned by month")) << r.out.toStdString();
}

// Readings out of the sensor's range are kept as what they were (state and
// number) but never as a value: the statistics equal those of the rest.
TEST_F(SondelArchiveTool, OutOfRangeReadingsAreNoValues) {
  const QString file = DayFile(fHome.Path("data"), 2);
  // These ten Oven scans read 200; the rest read 20 + 0.1·i.
  const QSet<int> redOut = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Forty scans from 08:00, one per minute, so scan i has time 08:i. Room has temperature 130 in
  // scans 1 and 3 and humidity 120 in scans 2 and 3. Deep reads -90 in scan 4, and Gauge reads
  // 2000 throughout.
  ASSERT_TRUE(WriteFixture(file, EncodeDateTime(2009, 7, 2, 8, 0, 0, 0), 40, 1, [&](int i, TRFScan& s) {
    s.Channels = {Channel(1, "Oven", 1234, kPortRed, redOut.contains(i) ? 200 : 20 + 0.1 * i),
                  Channel(2, "Room", 2001, kPortTempHum, i == 1 || i == 3 ? 130 : 21, i == 2 || i == 3 ? 120 : 50),
                  Channel(3, "Deep", 3001, kPortBlue, i == 4 ? -90 : -20),
                  Channel(4, "Gauge", 4001, kPortPressure, 2000)};
  }));
  const auto r = Archive({"import", "--site", "S", file});
  ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  // serial, scan minute: temperature, humidity, raw temperature, raw humidity, state
  const struct {
    int serial, minute;
    const char* row;
  } cases[] = {
      {1234, 3, "NULL|NULL|200|NULL|7"}, {1234, 0, "20|NULL|NULL|NULL|1"},   {2001, 1, "NULL|50|130|NULL|7"},
      {2001, 2, "21|NULL|NULL|120|7"},   {2001, 3, "NULL|NULL|130|120|7"},   {2001, 0, "21|50|NULL|NULL|1"},
      {3001, 4, "NULL|NULL|-90|NULL|7"}, {4001, 0, "2000|NULL|NULL|NULL|1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Sql(QStringLiteral("SELECT concat_ws('|', coalesce(temperature::text, 'NULL'), coalesce(humidity::text, "
                                 "'NULL'), coalesce(raw_temperature::text, 'NULL'), coalesce(raw_humidity::text, "
                                 "'NULL'), state) FROM readings WHERE serial = %1 AND time = '2009-07-02 08:%2+00'")
                      .arg(c.serial)
                      .arg(c.minute, 2, 10, QLatin1Char('0'))),
              c.row)
        << c.serial << " at " << c.minute;

  const auto stats = Archive({"stats", "--site", "S", "--year", "2009", "--month", "7"});
  ASSERT_EQ(stats.exitCode, 0) << stats.err.toStdString();
  // The expected figures use only in-range Oven scans, i = 0–2 and 13–39. That is count 30, low
  // 20.0 and high 23.9, with sum 600 + 0.1·705 = 670.5 and so mean 22.35.
  double high = -1e9, low = 1e9, sum = 0;
  int count = 0;
  for (int i = 0; i < 40; ++i)
    if (!redOut.contains(i)) {
      const double t = 20 + 0.1 * i;
      high = std::max(high, t), low = std::min(low, t), sum += t, ++count;
    }
  bool found = false;
  for (const QJsonValue v : Sections(stats.stdOut)) {
    const QJsonObject s = v.toObject();
    if (s["key"].toString() != "OvenR") continue;
    found = true;
    // Days are keyed by day of month; the file holds day 2.
    const QJsonObject day = s["days"].toObject()["2"].toObject();
    EXPECT_EQ(day["count"].toInt(), count);
    EXPECT_NEAR(day["high"].toDouble(), high, 1e-5);
    EXPECT_NEAR(day["low"].toDouble(), low, 1e-5);
    EXPECT_NEAR(day["ave"].toDouble(), sum / count, 1e-5);
  }
  EXPECT_TRUE(found) << stats.out.toStdString();
}

// A damaged scan: what reads is loaded, and the exit says what was lost.
TEST_F(SondelArchiveTool, DamagedFileLoadsWithLosses) {
  const QString file = DayFile(fHome.Path("data"), 3);
  ASSERT_TRUE(WriteDay(file, 3, 60));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  // Flips bit 4 of the byte one third into the file; for example 0x41 becomes 0x51.
  bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x10);
  f.seek(0);
  f.write(bytes);
  f.close();
  const auto r = Archive({"import", "--site", "S", file});
  // Exit 3 marks a load with losses, apart from 1 for failure and 2 for usage errors in the other
  // tests.
  EXPECT_EQ(r.exitCode, 3) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QRegularExpression(
      R"(2009-jul-03_R1\.drc: \d+ scan\(s\), \d+ reading\(s\) loaded; loaded with losses: damaged at offset \d+ \(\d+ scan\(s\) lost\))")))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("1 file(s) loaded with losses.")) << r.out.toStdString();
  EXPECT_NE(Sql("SELECT count(*) FROM readings"), "0");
  // The lost-scan count is stored per data file, not only printed.
  EXPECT_EQ(Sql("SELECT (lost > 0)::text FROM data_files"), "true");
}

// Questions without an answer fail, with a message; names that cannot be
// site names are refused before anything is stored.
TEST_F(SondelArchiveTool, AnswersThatAreNotThere) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 5));
  ASSERT_EQ(Archive({"import", "--site", "S", DayFile(data, 1)}).exitCode, 0);
  const struct {
    QStringList args;
    int exit;
    const char* message;
  } cases[] = {
      {{"query", "--serial", "1234", "--from", "2009-07-02T00:00", "--to", "2009-07-01T00:00"}, 2, "--from is after"},
      {{"query", "--serial", "999999", "--from", "2009-07-01T00:00", "--to", "2009-07-02T00:00"},
       1,
       "no transmitter with serial number 999999"},
      {{"query", "--serial", "1234", "--site", "Nowhere", "--from", "2009-07-01T00:00", "--to", "2009-07-02T00:00"},
       1,
       "no site Nowhere"},
      {{"stats", "--site", "Nowhere", "--year", "2009", "--month", "7"}, 1, "no site Nowhere"},
      {{"query", "--serial", "1234", "--from", "2009-07-01T00:00+99:00", "--to", "2009-07-02T00:00"}, 2, "usage:"},
      {{"import", "--site", "", DayFile(data, 1)}, 2, "1 to 200 printable"},
      {{"import", "--site", " ", DayFile(data, 1)}, 2, "1 to 200 printable"},
      {{"import", "--site", "a\nb", DayFile(data, 1)}, 2, "1 to 200 printable"},
      {{"import", "--site", QString(201, 'x'), DayFile(data, 1)}, 2, "1 to 200 printable"},
      {{"import", "--site", "S", "--tz", "Mars/Olympus", DayFile(data, 1)}, 2, "--tz"},
  };
  for (const auto& c : cases) {
    const auto r = Archive(c.args);
    EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << c.args.join(' ').toStdString() << '\n' << r.err.toStdString();
  }
  // Only site S from the first import exists, so none of the refused names reached the database.
  EXPECT_EQ(Sql("SELECT count(*) FROM sites"), "1");
  // 200 characters is the longest accepted name, against 201 refused above.
  EXPECT_EQ(Archive({"import", "--site", QString(200, 'x'), DayFile(data, 1)}).exitCode, 0);
}

// pull --all: a site that does not answer is named, the others are pulled.
TEST_F(SondelArchiveTool, PullAllGoesOnPastASiteThatDoesNotAnswer) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 4, "R2"), 4, 6));
  TLoggingServicePeer peer;
  // The peer lists one file, then sends that file encoded by DataReply when asked for it by this
  // name.
  peer.SetReply("FILES ", {"2009-07\\2009-jul-04_R2.drc", "END"});
  peer.SetReply("DATA 2009-07\\2009-jul-04_R2.drc", DataReply(DayFile(data, 4, "R2")));
  const QString config = fHome.Path("archive.conf");
  QFile conf(config);
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  // North Hall is served by the peer, and Gone and South point at closed ports, South by an IPv6
  // address. The name is the rest of the line, so it may hold a space.
  conf.write(QStringLiteral("db = %1\nsite = 127.0.0.1:%2 Europe/Berlin North Hall\n"
                            "site = 127.0.0.1:%3 UTC Gone\nsite = [::1]:%4 UTC South\n")
                 .arg(fDb)
                 .arg(peer.Port())
                 .arg(ClosedPort())
                 .arg(ClosedPort())
                 .toUtf8());
  conf.close();
  const auto r = RunTool("sondel-archive", {"pull", "--all", "--config", config});
  // Exit 1 because two sites failed, though North Hall was loaded.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Gone: the logging service listed no data files")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("2 of 3 site(s) not pulled completely: Gone, South")) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("North Hall: 1 file(s) loaded")) << r.out.toStdString();
  // Only North Hall's readings are stored, under the zone given in the config.
  EXPECT_EQ(Sql("SELECT s.name || '|' || s.time_zone || '|' || count(*) FROM readings r JOIN sites s ON s.id = "
                "r.site_id GROUP BY s.name, s.time_zone"),
            "North Hall|Europe/Berlin|36");

  QFile bad(fHome.Path("bad.conf"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // A host without a port is refused when the config is read, before any pull.
  bad.write("site = nohost Europe/Berlin X\n");
  bad.close();
  const auto refused = RunTool("sondel-archive", {"pull", "--all", "--config", bad.fileName()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("bad.conf, line 1: a site is written HOST:PORT ZONE NAME"))
      << refused.err.toStdString();
}

// A password in the URL works but is warned about; the documented ways are
// told in --help (checked above).
TEST_F(SondelArchiveTool, PasswordInTheUrlIsWarnedAbout) {
  // A password keyword is appended to the fixture's connection string.
  const auto r = Archive({"init", "--db", fDb + " password=not-needed"});
  // The last --db wins: the fixture's own; the first carried a password.
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("warning: --db carries a password")) << r.err.toStdString();
  // A plain init carries no password and gives no warning.
  EXPECT_FALSE(Archive({"init"}).err.contains("warning"));
}

}  // namespace
