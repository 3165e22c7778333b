// The archive account check says what it cannot check instead of failing
// as if the password were wrong.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "desktop/service_link/rfsecuredatauser.h"

namespace {
TEST(AccountCheck, ZeroOrControlCharactersAreRefusedBeforeAnyLogon) {
  const struct {
    const char* what;
    QString user, domain, password;
  } cases[] = {
      {"zero in the account", QString("root") + QChar(0) + "x", "", "pw"},
      {"zero in the password", "someone", "", QString("pw") + QChar(0) + "rest"},
      {"line break in the domain", "someone", "WORK\nGROUP", "pw"},
      {"escape in the password", "someone", "", "p\x1bw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"/srv/archive", "\\\\nas\\archive"}) {
      TRfSecureDataUser user;
      user.SetArchivePath(folder);
      EXPECT_FALSE(user.Logon(c.user, c.domain, c.password));
      EXPECT_EQ(user.LastLogonMessage(),
                "The user name, password and domain cannot hold a zero or another control character.");
      EXPECT_EQ(user.LogonToken(), quintptr(0));
    }
  }
}

// pam_unix lets only root check another user's password.
TEST(AccountCheck, AnotherLocalAccountIsLeftToTheService) {
  auto check = [] {
    TRfSecureDataUser user;
    user.SetArchivePath("/srv/archive");
    const bool ok = user.Logon("root", "", "not the password");
    return !ok && user.LastLogonMessage() ==
                      "only the administrator can check another local account; the service checks it when it "
                      "moves files";
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  // As root: the check made by an ordinary user, in a child process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace
