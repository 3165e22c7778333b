// sondel-archive against a PostgreSQL server of the test's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <cmath>
#include <future>
#include <memory>

#include "tests/tools/archive/archivefixture.h"
#include "tests/support/loggingservicepeer.h"
#include "platform/daynumber.h"

// Compares the figures sondel-report computes from the raw day files with the archive's stats for
// the same month. Both tools read the same two days: day 1 with 40 scans and day 2 with 25.
TEST_F(SondelArchiveTool, MonthStatisticsEqualTheReport) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 40));
  ASSERT_TRUE(WriteDay(DayFile(data, 2), 2, 25));
  const QString stats = fHome.Path("stats.json");
  // The report reads the day files directly from the data path and writes its figures to
  // stats.json. That JSON is the reference the archive must reproduce.
  const auto report = RunTool("sondel-report", {"monthly", "--year", "2009", "--month", "7", "--receiver", "R1",
                                                "--data-path", data, "--stats", stats});
  ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
  QFile f(stats);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray reportJson = f.readAll();
  const QJsonArray expected = Sections(reportJson);
  const QJsonObject expectedQuality = QJsonDocument::fromJson(reportJson).object()["quality"].toObject();

  // Day 2 is imported before day 1, so the archived statistics must not depend on the order the
  // files are given in.
  const auto import = Archive({"import", "--site", "North", DayFile(data, 2), DayFile(data, 1)});
  ASSERT_EQ(import.exitCode, 0) << import.out.toStdString() << import.err.toStdString();
  const auto archived = Archive({"stats", "--site", "North", "--year", "2009", "--month", "7"});
  ASSERT_EQ(archived.exitCode, 0) << archived.err.toStdString();
  const QJsonArray got = Sections(archived.stdOut);
  const QJsonObject gotQuality = QJsonDocument::fromJson(archived.stdOut).object()["quality"].toObject();

  // Sections are compared by index, so both tools must list them in the same order, not just the
  // same set.
  ASSERT_EQ(expected.size(), 5);  // 1234R, Cold RoomR, Cold RoomZ, FreezerB, FREEZERR
  ASSERT_EQ(got.size(), expected.size()) << archived.out.toStdString();
  for (int i = 0; i < expected.size(); ++i) {
    const QJsonObject e = expected[i].toObject(), g = got[i].toObject();
    EXPECT_EQ(g["key"].toString(), e["key"].toString()) << i;
    EXPECT_EQ(g["title"].toString(), e["title"].toString()) << i;
    const QJsonObject ed = e["days"].toObject(), gd = g["days"].toObject();
    EXPECT_EQ(gd.keys(), ed.keys()) << e["key"].toString().toStdString();
    for (const QString& day : ed.keys()) {
      const QJsonObject a = ed[day].toObject(), b = gd[day].toObject();
      EXPECT_EQ(b["count"].toInt(), a["count"].toInt())
          << e["key"].toString().toStdString() << " day " << day.toStdString();
      // The computed figures are compared to within 1e-6 rather than exactly. Counts must match
      // exactly.
      for (const char* v : {"high", "low", "ave", "stdv"})
        EXPECT_NEAR(b[v].toDouble(), a[v].toDouble(), 1e-6) << e["key"].toString().toStdString() << ' ' << v;
    }
  }
  // The quality figures agree too.
  const QJsonArray eq = expectedQuality["transmitters"].toArray(), gq = gotQuality["transmitters"].toArray();
  // Six quantities appear in the data, but one transmitter has no temperature. That leaves five
  // transmitters with quality figures (MKT and completeness).
  ASSERT_EQ(eq.size(), 5);  // the gauge has no temperature
  ASSERT_EQ(gq.size(), eq.size());
  for (int i = 0; i < eq.size(); ++i) {
    const QJsonObject e = eq[i].toObject(), g = gq[i].toObject();
    EXPECT_EQ(g["serial"].toInt(), e["serial"].toInt());
    EXPECT_EQ(g["name"].toString(), e["name"].toString());
    for (const char* figure : {"mkt", "completeness"}) {
      const QJsonObject ef = e[figure].toObject(), gf = g[figure].toObject();
      EXPECT_EQ(gf.keys(), ef.keys()) << figure;
      for (const QString& day : ef.keys()) EXPECT_NEAR(gf[day].toDouble(), ef[day].toDouble(), 1e-6) << figure;
    }
  }
  // Completeness is a percentage of the 1440 minutes of a day. For the second listed transmitter
  // on day 1 that is 39 counted minutes, one fewer than the 40 scans written: 100*39/1440 ≈
  // 2.7083.
  EXPECT_NEAR(gq[1].toObject()["completeness"].toObject()["1"].toDouble(), 100.0 * 39 / 1440, 1e-9);

  // The scans without a reading (one a day) are archived but not counted, their values NULL.
  EXPECT_EQ(Sql("SELECT count(*) FROM readings WHERE serial = 2001 AND NOT valid AND temperature IS NULL "
                "AND humidity IS NULL"),
            "2");
  // One ingest record per imported file.
  EXPECT_EQ(Sql("SELECT count(*) FROM data_files"), "2");
  // Both days fall in July 2009, so exactly one child partition of readings may exist.
  EXPECT_EQ(Sql("SELECT count(*) FROM pg_inherits WHERE inhparent = 'readings'::regclass"), "1");
}

TEST_F(SondelArchiveTool, QueryOneTransmitter) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 10));
  ASSERT_EQ(Archive({"import", "--site", "North", DayFile(data, 1)}).exitCode, 0);
  // Ten scans were written from 08:00 a minute apart. This window yields 08:02, 08:03 and 08:04,
  // so the --to minute itself is not returned.
  const auto csv = Archive({"query", "--serial", "1234", "--from", "2009-07-01T08:02", "--to", "2009-07-01T08:05"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
  const QStringList lines = csv.out.trimmed().split('\n');
  // Header line plus three rows.
  ASSERT_EQ(lines.size(), 4) << csv.out.toStdString();
  EXPECT_EQ(lines[0], "time,temperature,humidity,valid,site");
  // A red sensor has no humidity: an empty field, not 0.
  EXPECT_TRUE(lines[1].startsWith("2009-07-01T08:02+00:00,20.6972777")) << lines[1].toStdString();
  // The last three fields are an empty humidity, valid as 1, and the site name.
  EXPECT_TRUE(lines[1].endsWith(",,1,North")) << lines[1].toStdString();
  // A whole-day window in JSON returns all ten readings of serial 1234.
  const auto json = Archive(
      {"query", "--serial", "1234", "--from", "2009-07-01T00:00", "--to", "2009-07-02T00:00", "--format", "json"});
  ASSERT_EQ(json.exitCode, 0);
  EXPECT_EQ(QJsonDocument::fromJson(json.stdOut).object()["readings"].toArray().size(), 10);
}

TEST_F(SondelArchiveTool, ImportIsIncrementalAndRefusesChangedFiles) {
  const QString data = fHome.Path("data"), file = DayFile(data, 3);
  // Only serial 1234 is counted, so the transmitter added later does not change these numbers.
  auto rows = [&] { return Sql("SELECT count(*) FROM readings WHERE serial = 1234"); };
  ASSERT_TRUE(WriteDay(file, 3, 10));
  ASSERT_EQ(Archive({"import", "--site", "North", file}).exitCode, 0);
  EXPECT_EQ(rows(), "10");
  // Re-importing an identical file loads nothing and reports it as unchanged.
  auto again = Archive({"import", "--site", "North", file});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(again.out.contains("0 file(s) loaded, 1 unchanged")) << again.out.toStdString();
  EXPECT_EQ(rows(), "10");

  // Today's file grows: only the new scans come in.
  QList<TRFScan> grownBy;
  // Five scans at 09:00 to 09:04 are appended. They also carry a new transmitter 5555 whose name
  // holds a quote, a comma, braces and a backslash.
  for (int i = 0; i < 5; ++i)
    grownBy << Scan(EncodeDateTime(2009, 7, 3, 9, i, 0, 0),
                    {Channel(1, "", 1234, kPortRed, 30), Channel(2, "Rm \"A\", {1}\\", 5555, kPortRed, 3)});
  ASSERT_TRUE(AppendScans(file, grownBy));
  const auto grown = Archive({"import", "--site", "North", file});
  EXPECT_EQ(grown.exitCode, 0) << grown.out.toStdString();
  // Ten earlier rows plus the five appended give 15.
  EXPECT_EQ(rows(), "15");
  // The file's ingest record is updated to the new total scan count, not given a second row.
  EXPECT_EQ(Sql("SELECT scans FROM data_files"), "15");
  // The awkward name is stored literally. first_seen is the first appended scan, 09:00 UTC.
  EXPECT_EQ(Sql("SELECT name || '|' || first_seen FROM transmitters WHERE serial = 5555"),
            "Rm \"A\", {1}\\|2009-07-03 09:00:00+00");

  // A file changed in the part already loaded is reported, not merged.
  ASSERT_TRUE(WriteFixture(file, EncodeDateTime(2009, 7, 3, 8, 0, 0, 0), 20, 1,
                           [](int, TRFScan& s) { s.Channels = {Channel(2, "", 1234, kPortRed, 99)}; }));
  // The file was just rewritten with 20 scans from 08:00 at temperature 99, so its first ten scans
  // no longer match what is loaded. The import must fail with exit 1 and add none of the new
  // scans.
  const auto changed = Archive({"import", "--site", "North", file});
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_TRUE(changed.out.contains("changed in its already loaded part")) << changed.out.toStdString();
  EXPECT_EQ(rows(), "15");
  EXPECT_EQ(Sql("SELECT count(*) FROM readings WHERE temperature = 99"), "0");
}

TEST_F(SondelArchiveTool, PullLoadsWhatTheServiceDelivers) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 4, "R2"), 4, 6));
  ASSERT_TRUE(WriteDay(DayFile(data, 5, "R2"), 5, 7));
  // Builds a DATA reply in the shape the peer sends: a status line, a line count, the file in
  // base64 in 76-character lines, then END. For example, 1000 bytes give 1336 base64 characters,
  // which is 18 lines. A non-negative announced value replaces the real count.
  auto dataReply = [](const QString& path, int announced = -1) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray b64 = f.readAll().toBase64();
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < b64.size(); at += 76) lines << b64.mid(at, 76);
    QByteArray reply = "200 data follows\r\n" + QByteArray::number(announced < 0 ? lines.size() : announced) + "\r\n";
    for (const QByteArray& l : lines) reply += l + "\r\n";
    return reply + "END\r\n";
  };
  TLoggingServicePeer peer;
  // FILES lists paths with backslash separators, ending with END.
  peer.SetReply("FILES ", {"2009-07\\2009-jul-04_R2.drc", "2009-07\\2009-jul-05_R2.drc", "END"});
  peer.SetReply("DATA 2009-07\\2009-jul-04_R2.drc", dataReply(DayFile(data, 4, "R2")));
  // The second download breaks off: fewer lines than announced.
  peer.SetReply("DATA 2009-07\\2009-jul-05_R2.drc", dataReply(DayFile(data, 5, "R2"), 999));
  const QString service = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
  const auto first = Archive({"pull", "--site", "South", "--service", service});
  // Day 4 arrives whole. Day 5 announces 999 lines but sends far fewer, so the pull exits 1 and
  // names that file.
  EXPECT_EQ(first.exitCode, 1) << first.out.toStdString();
  EXPECT_TRUE(first.out.contains("2009-jul-05_R2.drc: not delivered"))
      << first.out.toStdString() << first.err.toStdString();
  // Only the delivered file is recorded. The broken one leaves no ingest record.
  EXPECT_EQ(Sql("SELECT string_agg(name, ',') FROM data_files"), "2009-jul-04_R2.drc");
  EXPECT_EQ(Sql("SELECT count(*) FROM readings WHERE serial = 1234"), "6");

  // The same file is now served complete.
  peer.SetReply("DATA 2009-07\\2009-jul-05_R2.drc", dataReply(DayFile(data, 5, "R2")));
  const auto second = Archive({"pull", "--site", "South", "--service", service});
  EXPECT_EQ(second.exitCode, 0) << second.out.toStdString();
  // Day 4 is already archived and counts as unchanged; day 5 loads now. 6 + 7 = 13 readings.
  EXPECT_TRUE(second.out.contains("1 file(s) loaded, 1 unchanged")) << second.out.toStdString();
  EXPECT_EQ(Sql("SELECT count(*) FROM readings WHERE serial = 1234"), "13");
  // Both pulls together still created only the one receiver.
  EXPECT_EQ(Sql("SELECT string_agg(name, ',' ORDER BY name) FROM receivers"), "R2");
}

// Two loads of the same files at once take turns: every reading once.
TEST_F(SondelArchiveTool, LoadsAtOnceLoadEachReadingOnce) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 8), 8, 30));
  ASSERT_TRUE(WriteDay(DayFile(data, 9), 9, 30));
  const QStringList args = {"import", "--site", "North", DayFile(data, 8), DayFile(data, 9)};
  // Two processes import the same two files at the same moment against the same database.
  auto a = std::async(std::launch::async, [&] { return Archive(args); });
  auto b = std::async(std::launch::async, [&] { return Archive(args); });
  EXPECT_EQ(a.get().exitCode, 0);
  EXPECT_EQ(b.get().exitCode, 0);
  // 30 + 30 readings, not 120, so the second load must see what the first did.
  EXPECT_EQ(Sql("SELECT count(*) FROM readings WHERE serial = 1234"), "60");
  EXPECT_EQ(Sql("SELECT count(*) FROM data_files"), "2");
}

// A load that fails half way (here the database refuses a transmitter after
// the readings went in) leaves neither readings nor an ingest record.
TEST_F(SondelArchiveTool, FailedLoadLeavesTheArchiveAsItWas) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 6), 6, 5));
  ASSERT_TRUE(WriteDay(DayFile(data, 7), 7, 5));
  bool ok = false;
  // A trigger refuses any transmitter row whose last_seen is on or after July 7. Day 6 passes. Day
  // 7 fails once its transmitter is written.
  RunSql(fDb,
         "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "IF NEW.last_seen >= '2009-07-07' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
         "CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON transmitters FOR EACH ROW EXECUTE FUNCTION refuse()",
         &ok);
  ASSERT_TRUE(ok);
  const auto r = Archive({"import", "--site", "North", DayFile(data, 6), DayFile(data, 7)});
  // Exit 1 because one file failed, while the earlier file stays loaded.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.contains("2009-jul-07_R1.drc: not loaded: ")) << r.out.toStdString();
  EXPECT_EQ(Sql("SELECT string_agg(name, ',') FROM data_files"), "2009-jul-06_R1.drc");
  EXPECT_EQ(Sql("SELECT count(*) FROM readings WHERE time >= '2009-07-07'"), "0");
  // Every remaining reading comes from the single day 6 file.
  EXPECT_EQ(Sql("SELECT count(DISTINCT file_id) FROM readings"), "1");
}

TEST_F(SondelArchiveTool, UnreachablePeersAndBadArguments) {
  // The host is a socket directory that does not exist, so connecting must fail with exit 1.
  const auto db = RunTool("sondel-archive", {"init", "--db", "host=" + fHome.Path("nowhere") + " user=postgres"});
  EXPECT_EQ(db.exitCode, 1);
  EXPECT_TRUE(db.err.contains("cannot connect to the archive database")) << db.err.toStdString();

  // The port is bound and then released when the QTcpServer goes out of scope, so nothing listens
  // there during the pull.
  quint16 closed;
  {
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
    closed = s.serverPort();
  }
  // A service that cannot be reached yields an empty listing. The pull then reports that and
  // records nothing.
  const auto svc = Archive({"pull", "--site", "S", "--service", QStringLiteral("127.0.0.1:%1").arg(closed)});
  EXPECT_EQ(svc.exitCode, 1);
  EXPECT_TRUE(svc.err.contains("listed no data files")) << svc.err.toStdString();
  EXPECT_EQ(Sql("SELECT count(*) FROM data_files"), "0");

  // Each list lacks a required option, or carries a command or value the tool rejects, such as
  // "yesterday" as a time, month 13, or a service without a port. Exit 2 with usage text keeps
  // these apart from exit 1, which is used for runtime failures above.
  const QList<QStringList> bad = {{"init"},
                                  {"drop", "--db", "x"},
                                  {"import", "--db", "x", "--site", "S"},
                                  {"query", "--db", "x", "--serial", "1", "--from", "yesterday", "--to", "now"},
                                  {"stats", "--db", "x", "--site", "S", "--year", "2009", "--month", "13"},
                                  {"pull", "--db", "x", "--site", "S", "--service", "nohost"}};
  for (const auto& args : bad) {
    const auto r = RunTool("sondel-archive", args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains("usage:")) << args.join(' ').toStdString();
  }
}
