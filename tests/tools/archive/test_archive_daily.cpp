// The per-day sums behind the month statistics: whichever way readings come
// in (at once, in overlapping copies, before an upgrade, before the site's
// zone changed), the statistics are those of the readings in the archive.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/tools/archive/archivefixture.h"

namespace {

// Two statistics answers agree: sections, titles, days and figures (within
// rounding), and the quality figures.
void ExpectSameStatistics(const QByteArray& a, const QByteArray& b, const char* what) {
  const QJsonObject x = QJsonDocument::fromJson(a).object(), y = QJsonDocument::fromJson(b).object();
  const QJsonArray xs = x["sections"].toArray(), ys = y["sections"].toArray();
  ASSERT_EQ(xs.size(), ys.size()) << what;
  ASSERT_GT(xs.size(), 0) << what;
  for (int i = 0; i < xs.size(); ++i) {
    const QJsonObject s = xs[i].toObject(), t = ys[i].toObject();
    EXPECT_EQ(s["key"], t["key"]) << what;
    EXPECT_EQ(s["title"], t["title"]) << what;
    const QJsonObject sd = s["days"].toObject(), td = t["days"].toObject();
    ASSERT_EQ(sd.keys(), td.keys()) << what << ' ' << s["key"].toString().toStdString();
    for (const QString& day : sd.keys())
      for (const char* v : {"count", "high", "low", "ave", "stdv"})
        EXPECT_NEAR(sd[day].toObject()[v].toDouble(), td[day].toObject()[v].toDouble(), 1e-9)
            << what << ' ' << s["key"].toString().toStdString() << " day " << day.toStdString() << ' ' << v;
  }
  const QJsonArray xq = x["quality"].toObject()["transmitters"].toArray(),
                   yq = y["quality"].toObject()["transmitters"].toArray();
  ASSERT_EQ(xq.size(), yq.size()) << what;
  for (int i = 0; i < xq.size(); ++i) {
    const QJsonObject s = xq[i].toObject(), t = yq[i].toObject();
    EXPECT_EQ(s["serial"], t["serial"]) << what;
    EXPECT_EQ(s["name"], t["name"]) << what;
    for (const char* figure : {"mkt", "completeness"}) {
      const QJsonObject sf = s[figure].toObject(), tf = t[figure].toObject();
      ASSERT_EQ(sf.keys(), tf.keys()) << what << ' ' << figure;
      for (const QString& day : sf.keys())
        EXPECT_NEAR(sf[day].toDouble(), tf[day].toDouble(), 1e-9) << what << ' ' << figure << ' ' << day.toStdString();
    }
  }
}

// A copy that holds more of the day than the file loaded before it brings
// only its new readings, and their sums: the month reads as if the fuller
// copy had come alone.
TEST_F(SondelArchiveTool, OverlappingCopiesAddOnlyTheirNewReadings) {
  const QString data = fHome.Path("data");
  const QString part = DayFile(data, 1), full = DayFile(data, 1, "R1 - Copy (2)");
  ASSERT_TRUE(WriteDay(part, 1, 20, true));
  ASSERT_TRUE(WriteDay(full, 1, 45, true));
  ASSERT_TRUE(WriteDay(DayFile(data, 2), 2, 15));
  const auto r = Archive({"import", "--site", "S", part, DayFile(data, 2)});
  ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
  const auto more = Archive({"import", "--site", "S", full});
  ASSERT_EQ(more.exitCode, 0) << more.out.toStdString();
  EXPECT_TRUE(more.out.contains(", 150 reading(s) loaded, 120 in the archive already")) << more.out.toStdString();

  QString error;
  const QString alone = fServer->CreateDatabase("fullcopyalone", &error);
  ASSERT_FALSE(alone.isEmpty()) << error.toStdString();
  ASSERT_EQ(RunTool("sondel-archive", {"init", "--db", alone}).exitCode, 0);
  ASSERT_EQ(RunTool("sondel-archive", {"import", "--db", alone, "--site", "S", full, DayFile(data, 2)}).exitCode, 0);
  const QStringList month = {"stats", "--site", "S", "--year", "2009", "--month", "7"};
  const auto got = Archive(month);
  const auto expected = RunTool("sondel-archive", month + QStringList{"--db", alone});
  ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
  ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
  ExpectSameStatistics(got.stdOut, expected.stdOut, "copies");
  EXPECT_EQ(Sql("SELECT sum(t_count) FROM readings_daily WHERE serial = 1234"), "60");
}

// An archive of the second form (a plain key, a second index, no sums) is
// brought up to date by init: its statistics stay what they were, made from
// the readings now; until then a load says what to do.
TEST_F(SondelArchiveTool, UpgradesAnArchiveOfTheSecondForm) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 30, true));
  ASSERT_TRUE(WriteDay(DayFile(data, 2), 2, 50));
  ASSERT_EQ(Archive({"import", "--site", "S", "--tz", "America/New_York", DayFile(data, 1), DayFile(data, 2)}).exitCode,
            0);
  const QStringList month = {"stats", "--site", "S", "--year", "2009", "--month", "7"};
  const auto before = Archive(month);
  ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();
  bool ok = false;
  const QString made = RunSql(fDb,
                              "DROP TABLE readings_daily; DROP TABLE archive_info;"
                              "ALTER TABLE readings DROP CONSTRAINT readings_pkey;"
                              "ALTER TABLE readings ADD PRIMARY KEY (site_id, serial, time);"
                              "CREATE INDEX readings_serial_time ON readings (serial, time)",
                              &ok);
  ASSERT_TRUE(ok) << made.toStdString();

  ASSERT_TRUE(WriteDay(DayFile(data, 3), 3, 5));
  const auto refused = Archive({"import", "--site", "S", DayFile(data, 3)});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("older form: sondel-archive init")) << refused.err.toStdString();
  const auto stale = Archive(month);
  EXPECT_EQ(stale.exitCode, 1);
  EXPECT_TRUE(stale.err.contains("older form")) << stale.err.toStdString();

  ASSERT_EQ(Archive({"init"}).exitCode, 0);
  const auto after = Archive(month);
  ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
  ExpectSameStatistics(after.stdOut, before.stdOut, "upgraded");
  EXPECT_EQ(Sql("SELECT count(*) FROM pg_indexes WHERE indexname LIKE 'readings%serial_time%'"), "0");
  EXPECT_TRUE(Sql("SELECT pg_get_indexdef('readings_pkey'::regclass)").contains("INCLUDE (temperature"));
  EXPECT_EQ(Sql("SELECT version FROM archive_info"), "3");
  EXPECT_EQ(Archive({"import", "--site", "S", DayFile(data, 3)}).exitCode, 0);
}

// Days are the site's: a site that changes zone has its sums made anew.
// 08:00 to 12:59 UTC is 20:00 to 00:59 in Auckland (UTC+12 in July).
TEST_F(SondelArchiveTool, ZoneChangeMovesTheDays) {
  const QString file = DayFile(fHome.Path("data"), 1);
  ASSERT_TRUE(WriteDay(file, 1, 300));
  ASSERT_EQ(Archive({"import", "--site", "S", "--tz", "UTC", file}).exitCode, 0);
  auto counts = [&] {
    const auto r = Archive({"stats", "--site", "S", "--year", "2009", "--month", "7"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList out;
    for (const QJsonValue s : Sections(r.stdOut))
      if (s.toObject()["key"] == "1234R") {
        const QJsonObject days = s.toObject()["days"].toObject();
        for (const QString& day : days.keys())
          out << day + '=' + QString::number(days[day].toObject()["count"].toInt());
      }
    return out.join(' ');
  };
  EXPECT_EQ(counts(), "0=300 1=300");
  ASSERT_EQ(Archive({"import", "--site", "S", "--tz", "Pacific/Auckland", file}).exitCode, 0);
  EXPECT_EQ(counts(), "0=300 1=240 2=60");
}

// The sums hold MKT terms of ΔH/R 10000 K; another ΔH/R reads the readings.
// A hair's breadth apart, the two ways agree.
TEST_F(SondelArchiveTool, OtherActivationReadsTheReadings) {
  const QString data = fHome.Path("data");
  ASSERT_TRUE(WriteDay(DayFile(data, 1), 1, 30, true));
  ASSERT_TRUE(WriteDay(DayFile(data, 2), 2, 20));
  ASSERT_EQ(Archive({"import", "--site", "S", DayFile(data, 1), DayFile(data, 2)}).exitCode, 0);
  auto quality = [&](const char* activation) {
    const auto r = Archive({"stats", "--site", "S", "--year", "2009", "--month", "7", "--mkt-dhr", activation});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonObject o = QJsonDocument::fromJson(r.stdOut).object();
    o["quality"] = QJsonObject{{"transmitters", o["quality"].toObject()["transmitters"]}};
    return QJsonDocument(o).toJson();
  };
  ExpectSameStatistics(quality("10000"), quality("10000.000000001"), "activation");
}

}  // namespace
