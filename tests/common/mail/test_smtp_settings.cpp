// The mail server settings: "SMTPHost" keeps its host:port form, sign-in
// implies STARTTLS unless told otherwise, the password is kept enciphered.
#include "common/mail/smtpsettings.h"

#include "tests/support/isolatedenvironment.h"

#include <gtest/gtest.h>

namespace {
// port starts at 587 and changes only when the text names a valid port; on failure host stays
// empty. A bracketed IPv6 address gives host and port, while a bare one like fe80::1 is taken
// whole. 0 and 70000 are out of range, and a name is not a port.
TEST(SmtpSettings, HostWithOrWithoutPort) {
  const struct {
    QString text;
    bool ok;
    QString host;
    int port;
  } cases[] = {
      {"mail.plant.example", true, "mail.plant.example", 587},
      {"mail.plant.example:2525", true, "mail.plant.example", 2525},
      {" 10.0.0.5:25 ", true, "10.0.0.5", 25},
      {"[::1]:465", true, "::1", 465},
      {"fe80::1", true, "fe80::1", 587},
      {"mail:0", false, "", 587},
      {"mail:70000", false, "", 587},
      {"mail:smtp", false, "", 587},
  };
  for (const auto& c : cases) {
    QString host;
    int port = 587;
    EXPECT_EQ(SplitSmtpHost(c.text, host, port), c.ok) << c.text.toStdString();
    EXPECT_EQ(host, c.host) << c.text.toStdString();
    EXPECT_EQ(port, c.port) << c.text.toStdString();
  }
}

TEST(SmtpSettings, ReadsTheKeysBesideSMTPHost) {
  // Fresh isolated settings give no host, port 25 and no security.
  TIsolatedEnvironment env;
  TRfConfiguration& st = *gSondelSettings;
  TSmtpSettings s = ReadSmtpSettings(st);
  EXPECT_TRUE(s.host.isEmpty());
  EXPECT_EQ(s.port, 25);
  EXPECT_EQ(s.security, ssNone);

  st.SetAlarmSMTPHost("relay.plant.example");
  st.SetIntegerValue(kSmtpPortKey, 587);
  st.SetStringValue(kSmtpUserKey, "alarms");
  // The protected value reads back as plain text through ReadSmtpSettings even though the store
  // holds it in another form.
  ASSERT_TRUE(st.SetProtectedStringValue(kSmtpPassKey, "Frost-42"));
  s = ReadSmtpSettings(st);
  EXPECT_EQ(s.Server(), "relay.plant.example:587");
  EXPECT_EQ(s.security, ssStartTls) << "a user without SMTPSecurity signs in over STARTTLS";
  EXPECT_EQ(s.password, "Frost-42");
  EXPECT_TRUE(st.GetStringValue(kSmtpPassKey, {}).startsWith("X-PASS:")) << "stored enciphered";

  // The 465 in SMTPHost replaces the 587 stored earlier under the port key.
  st.SetAlarmSMTPHost("relay.plant.example:465");
  st.SetIntegerValue(kSmtpSecurityKey, ssTls);
  st.SetIntegerValue(kSmtpTimeoutKey, 5);
  s = ReadSmtpSettings(st);
  EXPECT_EQ(s.port, 465) << "a port in SMTPHost wins";
  EXPECT_EQ(s.security, ssTls);
  EXPECT_EQ(s.stepSeconds, 5);

  // Unlike SplitSmtpHost, which leaves host empty on failure, reading settings keeps the whole
  // text as host and sets port 0.
  st.SetAlarmSMTPHost("relay:99999");
  s = ReadSmtpSettings(st);
  EXPECT_EQ(s.host, "relay:99999") << "kept, so that sending names it";
  EXPECT_EQ(s.port, 0);
}
}  // namespace
