#pragma once
// The archive tests' world: a PostgreSQL server of the suite's own (one per
// test program), a fresh database made ready with init per test, and data
// files written with the suite's writer. Times run in UTC unless a test
// gives a site a zone.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "tests/support/datafixtures.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/tools/archive/postgresserver.h"
#include "tests/support/toolrunner.h"

class SondelArchiveTool : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite() { fServer.reset(); }
  void SetUp() override;

  TToolResult Archive(QStringList args);
  // In UTC (PGTZ), whatever the server's own zone.
  QString Sql(const QString& sql);

  TIsolatedEnvironment fHome{TIsolatedEnvironment::kDeferSettings};
  QString fDb;
  static inline std::unique_ptr<TPostgresServer> fServer;
  static inline int fCount = 0;
};

QString DayFile(const QString& root, int day, const QString& receiver = "R1");

// A day of readings with the kinds the statistics tell apart: temperature and
// humidity (one scan without a reading; with outOfRange one humidity of 150),
// red unnamed, blue, two red sensors whose names differ in case only, and a
// kind the statistics ignore.
bool WriteDay(const QString& path, int day, int scans, bool outOfRange = false);

QJsonArray Sections(const QByteArray& json);
