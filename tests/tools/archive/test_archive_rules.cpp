// The archive's rules that need no database: receiver and site names, times
// and zones, the configuration of scheduled pulls, passwords in URLs.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tools/archive/archiveconfig.h"
#include "tools/archive/archivenames.h"
#include "tools/archive/archivesecrets.h"
#include "tools/archive/archivetime.h"

namespace {

// NormalReceiverName strips trailing copy marks, also repeated ones, such as " (copy)", " - Copy
// (2)", " copy 2" or " (1)". A name that is only a mark stays whole, and "(x)" is no mark.
TEST(ArchiveNames, ReceiversWithoutCopyMarks) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"USB8-0417", "USB8-0417"},
      {"USB8-0417 (copy)", "USB8-0417"},
      {"USB8-0417 - Copy", "USB8-0417"},
      {"USB8-0417 - Copy (2)", "USB8-0417"},
      {"R1 copy 2", "R1"},
      {"R1 (1)", "R1"},
      {"R1 (copy) (copy)", "R1"},
      {"Copy", "Copy"},
      {"(1)", "(1)"},
      {"Lab_1", "Lab_1"},
      {"R (x)", "R (x)"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalReceiverName(c.in), c.out) << c.in;
}

// Accepted names have 1 to 200 characters and may hold quotes, braces, backslashes and non-ASCII
// letters. Empty or blank names, a leading space, control characters and 201 characters are
// refused.
TEST(ArchiveNames, SiteNames) {
  const struct {
    QString name;
    bool ok;
  } cases[] = {
      {"North", true},      {"Rm \"A\", {1}\\", true},
      {"Zürich Süd", true}, {QString(200, 'x'), true},
      {"", false},          {" ", false},
      {" North", false},    {"a\nb", false},
      {"a\tb", false},      {QString(201, 'x'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(SiteNameProblem(c.name).isEmpty(), c.ok) << c.name.toStdString();
}

// New York: daylight saving ends 2026-11-01 02:00 EDT, begins 2026-03-08 02:00 EST.
TEST(ArchiveTime, OffsetsOfAWallTime) {
  TSiteClock clock(QStringLiteral("America/New_York"));
  ASSERT_TRUE(clock.IsValid());
  // The Z makes the wall time read as UTC, so the seconds number the wall reading, not a real
  // instant.
  auto wall = [](const char* text) { return QDateTime::fromString(text, Qt::ISODate).toSecsSinceEpoch(); };
  const struct {
    const char* wall;
    bool later;
    int offset;
  } cases[] = {
      {"2026-11-01T00:59:00Z", false, -4 * 3600}, {"2026-11-01T01:30:00Z", false, -4 * 3600},
      {"2026-11-01T01:30:00Z", true, -5 * 3600},  {"2026-11-01T02:00:00Z", false, -5 * 3600},
      {"2026-11-01T00:30:00Z", true, -4 * 3600},  {"2026-03-08T02:30:00Z", false, -5 * 3600},
      {"2026-07-01T12:00:00Z", false, -4 * 3600}, {"2026-01-01T12:00:00Z", true, -5 * 3600},
  };
  // In these cases, later picks the second offset of a wall time that occurs twice: 01:30 on 1
  // November is both -4 h and -5 h. The missing 02:30 on 8 March gets -5 h.
  for (const auto& c : cases) EXPECT_EQ(clock.Offset(wall(c.wall), c.later), c.offset) << c.wall << ' ' << c.later;
  // And of an instant, on either side of the changes (asked in this order, so
  // an answer kept for too long a stretch would show).
  const struct {
    const char* utc;
    int offset;
  } instants[] = {{"2026-11-01T05:59:59Z", -4 * 3600},
                  {"2026-11-01T06:00:00Z", -5 * 3600},
                  {"2026-03-08T06:59:00Z", -5 * 3600},
                  {"2026-03-08T07:00:00Z", -4 * 3600}};
  // At 06:00 UTC the clocks go back from 02:00 EDT to 01:00 EST, so one second earlier is still -4
  // h.
  for (const auto& c : instants) EXPECT_EQ(clock.UtcOffset(wall(c.utc)), c.offset) << c.utc;
  // Kathmandu's offset is 5·3600 + 45·60 = 20700 s.
  EXPECT_EQ(TSiteClock(QStringLiteral("Asia/Kathmandu")).UtcOffset(wall("2026-01-01T00:00:00Z")), 5 * 3600 + 45 * 60);
  EXPECT_EQ(OffsetText(-5 * 3600), "-05:00");
  EXPECT_EQ(OffsetText(5 * 3600 + 45 * 60), "+05:45");
}

TEST(ArchiveTime, TimeArguments) {
  const struct {
    const char* text;
    bool ok;
    const char *wall, *utc;
  } cases[] = {
      {"2009-07-01T08:02", true, "2009-07-01 08:02:00", ""},
      {"2009-07-01 08:02:30", true, "2009-07-01 08:02:30", ""},
      {"2009-07-01T08:02Z", true, "2009-07-01 08:02:00", "2009-07-01 08:02:00+00"},
      {"2009-07-01T08:02+05:00", true, "2009-07-01 08:02:00", "2009-07-01 03:02:00+00"},
      {"2009-07-01T08:02-0330", true, "2009-07-01 08:02:00", "2009-07-01 11:32:00+00"},
      {"2009-07-01T08:02 Europe/Berlin", true, "2009-07-01 08:02:00", "2009-07-01 06:02:00+00"},
      {"2009-07-01T08:02 Mars/Olympus", false, "", ""},
      {"2009-07-01T08:02+99:00", false, "", ""},
      {"2009-13-01T08:02", false, "", ""},
      {"yesterday", false, "", ""},
  };
  // A time with no offset or zone leaves utc empty. Otherwise utc is computed: 08:02-0330 gives
  // 11:32 UTC, and Berlin in July (+02:00) gives 06:02.
  for (const auto& c : cases) {
    TTimeArgument t;
    ASSERT_EQ(ParseTimeArgument(c.text, t), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(t.wall, c.wall) << c.text;
    EXPECT_EQ(t.utc, c.utc) << c.text;
  }
  TTimeArgument a, b;
  ASSERT_TRUE(ParseTimeArgument("2009-07-01T08:00+02:00", a) && ParseTimeArgument("2009-07-01T07:00Z", b));
  EXPECT_FALSE(IsAfter(a, b));  // 06:00 UTC before 07:00 UTC, though the wall says otherwise
  EXPECT_TRUE(IsAfter(b, a));
}

TEST(ArchiveConfig, SitesAndFaults) {
  QTemporaryDir dir;
  // Rewrites the same file each call, and the one config object is reused across all calls.
  auto read = [&](const QByteArray& text, TArchiveConfig& config, QString* error) {
    QFile f(dir.filePath("archive.conf"));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    return ReadArchiveConfig(f.fileName(), config, error);
  };
  TArchiveConfig config;
  QString error;
  ASSERT_TRUE(
      read("# sites\n\ndb = host=h dbname=d\nsite = 192.0.2.1:2112 Europe/Berlin North  Hall\n"
           "site = [2001:db8::1]:2112 UTC South\n",
           config, &error))
      << error.toStdString();
  EXPECT_EQ(config.db, "host=h dbname=d");
  ASSERT_EQ(config.sites.size(), 2);
  // Spaces inside the name are kept as written.
  EXPECT_EQ(config.sites[0].name, "North  Hall");
  EXPECT_EQ(config.sites[0].port, 2112);
  // The brackets around an IPv6 host are not part of the host.
  EXPECT_EQ(config.sites[1].host, "2001:db8::1");
  const struct {
    const char *text, *message;
  } faults[] = {
      {"site = 192.0.2.1 UTC A\n", "line 1: a site is written HOST:PORT ZONE NAME"},
      {"db = x\nsite = 192.0.2.1:2112 Nowhere/City A\n", "line 2: unknown time zone Nowhere/City"},
      {"site = 192.0.2.1:99999 UTC A\n", "line 1: a site is written"},
      {"sites = x\n", "line 1: unknown setting sites"},
      {"just words\n", "line 1: expected"},
  };
  for (const auto& f : faults) {
    EXPECT_FALSE(read(f.text, config, &error)) << f.text;
    EXPECT_TRUE(error.contains(f.message)) << f.text << " -> " << error.toStdString();
  }
  // A file that cannot be read fails with an error naming the file.
  EXPECT_FALSE(ReadArchiveConfig(dir.filePath("missing.conf"), config, &error));
  EXPECT_TRUE(error.contains("missing.conf")) << error.toStdString();
}

TEST(ArchiveSecrets, PasswordsInConnectionStrings) {
  const struct {
    const char* url;
    bool has;
  } cases[] = {
      {"host=h dbname=d", false},        {"host=h password=secret", true},
      {"host=h password = 'a b'", true}, {"postgresql://user:secret@h/d", true},
      {"postgresql://user@h/d", false},  {"postgresql://h/d?password=secret", true},
      {"service=archive", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ConnectionHasPassword(c.url), c.has) << c.url;
  // Writable arrays, because BlankPasswordArguments overwrites argument text in place.
  char program[] = "sondel-archive", db[] = "--db", url[] = "host=h password=secret", other[] = "password=x";
  char* argv[] = {program, other, db, url};
  // Only the value after --db is blanked: each of its 22 characters becomes '*', keeping its
  // length.
  EXPECT_TRUE(BlankPasswordArguments(4, argv));
  EXPECT_STREQ(url, "**********************");
  EXPECT_STREQ(other, "password=x");  // not a --db value
}

}  // namespace
