// The spool keeps mails through outages and restarts; the waits grow and the
// tries end only after the keeping time.
#include "common/mail/mailspool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// With a 60 s first wait and a 1 h longest wait, attempt n waits 60 s × 2^(n−1). Attempt 6 waits
// 60 × 32 = 1 920 s. Attempt 7 would wait 3 840 s and is capped at 3 600 s. Tries end once now is
// 48 h or more after the mail was made.
TEST(MailSpool, WaitsDoubleUpToTheLongestAndEndAfterTheKeepingTime) {
  TRetryPlan plan;
  plan.firstMs = 60'000;
  plan.longestMs = 3'600'000;
  plan.keepMs = 48ll * 3'600'000;
  const QDateTime created(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
  const struct {
    qint64 afterMs;  // now, from the mail's making
    int attempts;
    qint64 waitMs;  // -1: no more tries
  } cases[] = {
      {0, 1, 60'000},
      {0, 2, 120'000},
      {0, 6, 1'920'000},
      {0, 7, 3'600'000},
      {0, 60, 3'600'000},
      {24ll * 3'600'000, 30, 3'600'000},
      {48ll * 3'600'000 - 1, 40, 3'600'000},
      {48ll * 3'600'000, 40, -1},
  };
  for (const auto& c : cases) {
    const QDateTime now = created.addMSecs(c.afterMs);
    const QDateTime next = plan.Next(created, c.attempts, now);
    // An invalid time means no further try: the mail is to be given up.
    if (c.waitMs < 0)
      EXPECT_FALSE(next.isValid()) << c.attempts;
    else
      EXPECT_EQ(now.msecsTo(next), c.waitMs) << c.attempts;
  }
}

// The later mail is added first, yet Load must return the mails ordered by creation time.
TEST(MailSpool, KeepsMailsAcrossLoadsOldestFirst) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("state/mail");
  TMailSpool spool(folder);
  TSpooledMail first;
  first.from = "s@plant.example";
  first.to = QStringList{"a@b.example"};
  first.subject = "Kühlraum";
  first.text = "Subject: x\r\n\r\nbody\r\n";
  first.created = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
  TSpooledMail second = first;
  second.created = first.created.addSecs(5);
  second.to = QStringList{"c@d.example", "e@f.example"};
  QString error;
  ASSERT_TRUE(spool.Add(second, &error)) << error.toStdString();
  ASSERT_TRUE(spool.Add(first, &error)) << error.toStdString();
  EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions())
      << "addresses are kept from other users";

  // Update rewrites the first mail's retry state; the reload below checks that attempts, the next
  // time and the server's last answer survive.
  first.attempts = 3;
  first.next = first.created.addSecs(600);
  first.answer = "cannot reach 127.0.0.1:25; the server answered \"421 busy\"";
  ASSERT_TRUE(spool.Update(first));
  // A .mail file with broken content must be reported through damaged and skipped, without
  // stopping the other mails from loading.
  QFile junk(QDir(folder).filePath("junk.mail"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("{ half");
  junk.close();

  QStringList damaged;
  // Loading through a new spool object ensures nothing kept in the first one can make the test
  // pass.
  const QList<TSpooledMail> loaded = TMailSpool(folder).Load(&damaged);
  EXPECT_EQ(damaged, QStringList{junk.fileName()});
  ASSERT_EQ(loaded.size(), 2);
  EXPECT_EQ(loaded[0].id, first.id);
  EXPECT_EQ(loaded[0].subject, "Kühlraum");
  EXPECT_EQ(loaded[0].text, first.text);
  EXPECT_EQ(loaded[0].attempts, 3);
  EXPECT_EQ(loaded[0].next, first.next);
  EXPECT_EQ(loaded[0].answer, first.answer);
  EXPECT_EQ(loaded[1].to, second.to);

  EXPECT_TRUE(spool.Remove(second.id));
  // GiveUp keeps the mail as <id>.failed instead of deleting it, and that file does not count as a
  // loaded mail.
  EXPECT_TRUE(spool.GiveUp(first.id));
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath(first.id + ".failed")));
  EXPECT_TRUE(TMailSpool(folder).Load().isEmpty());
}
}  // namespace
