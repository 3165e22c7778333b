// Users, password hashes, sessions and the limit on failed logins.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tools/web/websessions.h"
#include "tools/web/webusers.h"

namespace {
// Load of a missing file succeeds with no users. The saved file holds the yescrypt hash after
// "name:" and never the password, and it is closed to other users. After reloading, each password
// verifies only for its own user; empty passwords and unknown or empty names fail.
TEST(WebUsers, PasswordsVerifyOnlyForTheirUserAndSurviveTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("users");
  TWebUsers users;
  ASSERT_TRUE(users.Load(path));  // no file yet: nobody
  ASSERT_TRUE(users.SetPassword("anna", "cold room 4"));
  ASSERT_TRUE(users.SetPassword("ben.k", "pa:ss\xc3\xa9"));
  ASSERT_TRUE(users.Save(path));

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_FALSE(text.contains("cold room 4"));
  EXPECT_TRUE(text.contains("anna:$y$"));  // yescrypt
  // Masking with both bits must leave nothing, so neither read nor write is granted to others.
  EXPECT_EQ(f.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::Permissions());

  TWebUsers again;
  ASSERT_TRUE(again.Load(path));
  struct {
    const char* user;
    QByteArray password;
    bool ok;
  } const kCases[] = {
      {"anna", "cold room 4", true},    {"anna", "cold room 5", false},  {"anna", "", false},
      {"ben.k", "pa:ss\xc3\xa9", true}, {"ben.k", "cold room 4", false}, {"carla", "cold room 4", false},
      {"", "cold room 4", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(again.Verify(c.user, c.password), c.ok) << c.user << " " << c.password.data();
}

// The same name and password in two stores give different files, which an unsalted hash would not.
TEST(WebUsers, SamePasswordGetsADifferentSaltEachTime) {
  TWebUsers a, b;
  ASSERT_TRUE(a.SetPassword("anna", "secret"));
  ASSERT_TRUE(b.SetPassword("anna", "secret"));
  QTemporaryDir dir;
  ASSERT_TRUE(a.Save(dir.filePath("a")));
  ASSERT_TRUE(b.Save(dir.filePath("b")));
  QFile fa(dir.filePath("a")), fb(dir.filePath("b"));
  ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
  EXPECT_NE(fa.readAll(), fb.readAll());
}

TEST(WebUsers, RefusesBadNamesPasswordsAndFiles) {
  TWebUsers users;
  QString error;
  for (const char* name : {"", "a b", "a:b", "ab/c", "\xc3\xa9t\xc3\xa9"}) {
    EXPECT_FALSE(users.SetPassword(QString::fromUtf8(name), "pw", &error)) << name;
    EXPECT_FALSE(error.isEmpty());
  }
  // Empty and overlong passwords are refused too, and the count shows that no refused call added a
  // user.
  EXPECT_FALSE(users.SetPassword("anna", ""));
  EXPECT_FALSE(users.SetPassword("anna", QByteArray(TWebUsers::kMaxPasswordBytes + 1, 'x')));
  EXPECT_EQ(users.Count(), 0);

  QTemporaryDir dir;
  for (const QByteArray& text : {QByteArray("anna\n"), QByteArray("anna:plain\n"), QByteArray("a b:$y$x\n")}) {
    QFile f(dir.filePath("bad"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("# comment\n\n" + text);
    f.close();
    EXPECT_FALSE(users.Load(dir.filePath("bad"), &error)) << text.data();
    EXPECT_TRUE(error.contains("line 3")) << error.toStdString();
    EXPECT_EQ(users.Count(), 0);
  }
}

// A store of two sessions, each ending after an hour unused; times are in milliseconds.
TEST(WebSessions, LiveWhileUsedEndWhenIdleAndAreBounded) {
  const qint64 hour = 3600 * 1000;
  TWebSessions sessions(2, hour);
  const QByteArray a = sessions.Open("anna", 0);
  const QByteArray b = sessions.Open("ben", 0);
  ASSERT_EQ(a.size(), 64);
  EXPECT_NE(a, b);
  EXPECT_TRUE(sessions.Open("carla", 10).isEmpty());  // full
  EXPECT_EQ(sessions.User(a, hour / 2), "anna");
  // The last use was the lookup at 1800000 ms, so at 4500000 ms the session has been idle 2700000
  // ms, under the 3600000 ms limit.
  EXPECT_EQ(sessions.User(a, hour + hour / 4), "anna");  // used half an hour ago
  // b was opened at 0 and never used, so 4500000 ms idle ends it.
  EXPECT_EQ(sessions.User(b, hour + hour / 4), "");      // idle for longer than an hour
  EXPECT_EQ(sessions.User("", 0), "");
  EXPECT_EQ(sessions.User(a.left(63) + "0", hour), "");
  EXPECT_FALSE(sessions.Open("carla", hour + hour / 4).isEmpty());  // b's place is free again
  sessions.Close(a);
  EXPECT_EQ(sessions.User(a, hour + hour / 4), "");
}

// One address reaches its limit with failures at 0 to kPerAddress-1 ms. At 1000 ms it is still
// refused while another address is not, and it is let in again once kWindowMs has passed.
TEST(WebLogins, FailuresPerAddressAndInAllAreLimitedForAMinute) {
  TLoginLimiter limiter;
  for (int i = 0; i < TLoginLimiter::kPerAddress; ++i) {
    EXPECT_TRUE(limiter.Allowed("10.0.0.1", i));
    limiter.Failed("10.0.0.1", i);
  }
  EXPECT_FALSE(limiter.Allowed("10.0.0.1", 1000));
  EXPECT_TRUE(limiter.Allowed("10.0.0.2", 1000));
  EXPECT_TRUE(limiter.Allowed("10.0.0.1", TLoginLimiter::kWindowMs + 10));

  // kInAll failures spread over as many addresses at time 0 refuse even an address that never
  // failed, until the window ends.
  TLoginLimiter all;
  for (int i = 0; i < TLoginLimiter::kInAll; ++i) all.Failed(QString("10.1.0.%1").arg(i), 0);
  EXPECT_FALSE(all.Allowed("10.2.0.1", 1));
  EXPECT_TRUE(all.Allowed("10.2.0.1", TLoginLimiter::kWindowMs + 1));
}
}  // namespace
