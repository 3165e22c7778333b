/*
 * Starts one PostgreSQL server per test program with the zone set to UTC, gives each test a new
 * database made ready by the archive tool's init, and writes July 2009 day files for the tests.
 */
#include "tests/tools/archive/archivefixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "platform/daynumber.h"

void SondelArchiveTool::SetUpTestSuite() {
  // Set before the server starts, so the server and the tools run later see UTC.
  qputenv("TZ", "UTC");
  qputenv("PGTZ", "UTC");
  fServer = std::make_unique<TPostgresServer>();
}

void SondelArchiveTool::SetUp() {
  // Missing server binaries skip the test; any other problem fails it.
  if (fServer->BinariesMissing()) GTEST_SKIP() << fServer->Problem().toStdString();
  ASSERT_TRUE(fServer->Problem().isEmpty()) << fServer->Problem().toStdString();
  QString error;
  // fCount is shared by the suite, so the databases are t1, t2 and so on.
  fDb = fServer->CreateDatabase(QStringLiteral("t%1").arg(++fCount), &error);
  ASSERT_FALSE(fDb.isEmpty()) << error.toStdString();
  const auto r = Archive({"init"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TToolResult SondelArchiveTool::Archive(QStringList args) {
  args << "--db" << fDb;
  return RunTool("sondel-archive", args);
}

QString SondelArchiveTool::Sql(const QString& sql) { return RunSql(fDb, sql); }

QString DayFile(const QString& root, int day, const QString& receiver) {
  // DayFile(root, 3) gives root/2009-07/2009-jul-03_R1.drc.
  return QStringLiteral("%1/2009-07/2009-jul-%2_%3.drc").arg(root).arg(day, 2, 10, QLatin1Char('0')).arg(receiver);
}

bool WriteDay(const QString& path, int day, int scans, bool outOfRange) {
  return WriteFixture(path, EncodeDateTime(2009, 7, day, 8, 0, 0, 0), scans, 1, [day, outOfRange](int i, TRFScan& s) {
    // For day 3, scan 0 has x = 1.11; the shift by day makes each day's values differ.
    const double x = i + 0.37 * day;
    s.Channels = {Channel(1, "Cold Room", 2001, kPortTempHum, 4 + 0.1 * x,
                          outOfRange && i == 5 ? 150 : 40 + std::fmod(x, 7), i == 7 ? tmsNoSignal : tmsLive),
                  Channel(2, "", 1234, kPortRed, 20 + std::sin(x)),
                  Channel(3, "Freezer", 3001, kPortBlue, -18 + 0.01 * x * x),
                  Channel(4, "FREEZER", 3002, kPortRed, -20.5 + 0.3 * std::cos(x)),
                  Channel(5, "Freezer", 3003, kPortRed, -19.25),
                  Channel(6, "Gauge", 4001, kPortPressure, 1013)};
  });
}

QJsonArray Sections(const QByteArray& json) {
  return QJsonDocument::fromJson(json).object().value("sections").toArray();
}
