/*
 * Turns the stored mail server settings into a TSmtpSettings and formats its address back for
 * messages. ReadSmtpSettings reads "SMTPPort" first, lets a port written in the host text replace
 * it, then picks security and the wait for each answer, and falls back to the defaults for
 * out-of-range values.
 */
#include "common/mail/smtpsettings.h"

#include "common/sondelsettings.h"

#include <QRegularExpression>

QString TSmtpSettings::Server() const {
  // An IPv6 host gets brackets so its own colons stay apart from the port's: "::1" with port 25
  // gives "[::1]:25", while "mail" gives "mail:25".
  return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') +
         QString::number(port);
}

bool SplitSmtpHost(const QString& text, QString& host, int& port) {
  // The host is either bracketed (group 1) or free of colons and brackets (group 2), then an
  // optional port of one to five digits (group 3).
  static const QRegularExpression kForm(QStringLiteral("^(?:\\[([^\\]]+)\\]|([^:\\[\\]]+))(?::(\\d{1,5}))?$"));
  host.clear();
  const auto m = kForm.match(text.trimmed());
  if (!m.hasMatch()) {
    // A bare IPv6 address has colons of its own and no port.
    if (text.count(QLatin1Char(':')) < 2) return false;
    host = text.trimmed();
    return true;
  }
  // Without port text the caller's port stays as it is, which is how "SMTPPort" acts as the
  // default; "mail:99999" matches but fails here with the host left empty.
  if (!m.captured(3).isEmpty()) {
    const int p = m.captured(3).toInt();
    if (p <= 0 || p > 65535) return false;
    port = p;
  }
  host = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
  return true;
}

TSmtpSettings ReadSmtpSettings(const TRfConfiguration& st) {
  TSmtpSettings s;
  s.port = st.GetIntegerValue(QLatin1String(kSmtpPortKey), kDefaultSmtpPort);
  // A stored port of 0, a negative one or one above 65535 is replaced by 25.
  if (s.port <= 0 || s.port > 65535) s.port = kDefaultSmtpPort;
  const QString host = st.AlarmSMTPHost().trimmed();
  if (!host.isEmpty() && !SplitSmtpHost(host, s.host, s.port)) {
    s.host = host;  // kept, so that sending names it instead of quietly sending nothing
    s.port = 0;
  }
  s.user = st.GetStringValue(QLatin1String(kSmtpUserKey), QString());
  s.password = st.GetProtectedStringValue(QLatin1String(kSmtpPassKey), QString());
  s.caFile = st.GetStringValue(QLatin1String(kSmtpCAFileKey), QString());
  // A stored security value outside 0..2 also takes this fallback: STARTTLS when a user is set,
  // none without one.
  const int fallback = s.user.isEmpty() ? ssNone : ssStartTls;
  const int security = st.GetIntegerValue(QLatin1String(kSmtpSecurityKey), fallback);
  s.security = TSmtpSecurity(security >= ssNone && security <= ssTls ? security : fallback);
  const int step = st.GetIntegerValue(QLatin1String(kSmtpTimeoutKey), kDefaultSmtpStepSeconds);
  // A wait of zero or less is replaced by 30 seconds.
  s.stepSeconds = step > 0 ? step : kDefaultSmtpStepSeconds;
  return s;
}
