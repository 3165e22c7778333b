// The report frame's month and receiver lists, without widgets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "desktop/reports/monthstatssettings.h"
#include "desktop/reports/templatelist.h"
#include "tests/desktop/reports/reportstestsupport.h"

namespace {
// Creates any missing parent folders first, then an empty file; opening for writing is what
// creates it, and the file closes when f leaves scope.
void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
}
}  // namespace

// Only folders named as a real year and month count: "2008-13", "2008-00" and "notes" are dropped.
// With no month selected yet, generating and selecting all both stay off.
TEST(MonthStatsSettings, MonthsNewestFirstAndOnlyRealMonths) {
  QTemporaryDir dir;
  for (const char* name : {"2007-11", "2008-02", "2007-12", "2008-13", "notes", "2008-00"})
    QDir(dir.path()).mkdir(name);
  Touch(dir.filePath("2008-01"));  // a plain file still names a month
  TMonthStatsSettings s;
  s.DataPath = dir.path();
  s.RefreshView();
  EXPECT_EQ(s.Months, QStringList({"2008-02", "2008-01", "2007-12", "2007-11"}));
  EXPECT_FALSE(s.GenerateEnabled);
  EXPECT_FALSE(s.SelectAllEnabled);
}

TEST(MonthStatsSettings, ReceiversOfAMonthFolder) {
  QTemporaryDir dir;
  // Two A files, a B file with another extension, a text file, a name with no dot, and a name
  // longer than the receiver field.
  for (const char* f :
       {"2007-11/2007-nov-01_A.drc", "2007-11/2007-nov-02_A.drc", "2007-11/2007-nov-01_B.drf", "2007-11/readme.txt",
        "2007-11/2007-nov-01_NoDot", "2007-11/x_abcdefghijklmnopqrstuvwxyz0123.drc"})
    Touch(dir.filePath(f));
  TMonthStatsSettings s;
  s.DataPath = dir.path();
  s.SelectMonth("2007-11");
  // The two A files give one entry, the long name is cut to 25 characters, and the order ignores
  // case, so "abc…" sorts between "A" and "B".
  EXPECT_EQ(s.Receivers, QStringList({"A", "abcdefghijklmnopqrstuvwxy", "B"}));
  EXPECT_EQ(s.Year, 2007);
  EXPECT_EQ(s.Month, 11);
  EXPECT_EQ(s.MonthFolder, dir.path() + "/2007-11/");
  EXPECT_TRUE(s.GenerateEnabled);
  EXPECT_TRUE(s.SelectAllEnabled);
  EXPECT_TRUE(s.SelectNoneEnabled);

  s.SelectMonth("20xx-11");  // year not a number: generate stays off
  // A failed selection also resets Year and clears the receiver list, so nothing from the previous
  // month lingers.
  EXPECT_EQ(s.Year, 0);
  EXPECT_FALSE(s.GenerateEnabled);
  EXPECT_TRUE(s.Receivers.isEmpty());
  EXPECT_FALSE(s.SelectAllEnabled);
}

TEST(TemplateList, WorkbooksAndLegacyFiles) {
  QTemporaryDir dir;
  // Of the four files only the workbook extensions are listed, sorted without regard to case; the
  // .txt file is left out.
  for (const char* f : {"b.xlsx", "A.xlsm", "old.xls", "notes.txt"}) Touch(dir.filePath(f));
  const auto list = LoadTemplates(dir.path());
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0].FileName, "A.xlsm");
  EXPECT_EQ(list[1].FileName, "b.xlsx");
  EXPECT_EQ(list[2].FileName, "old.xls");
  EXPECT_TRUE(list[0].Writable);
  EXPECT_TRUE(list[1].Note.isEmpty());
  EXPECT_FALSE(list[2].Writable);
  // A legacy .xls is listed but not writable, and its note points to .xlsx; a folder that does not
  // exist yields an empty list.
  EXPECT_TRUE(list[2].Note.contains(".xlsx"));
  EXPECT_TRUE(LoadTemplates(dir.filePath("missing")).isEmpty());
}
