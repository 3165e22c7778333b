/*
 * Words for a silent logging service: the last answer's time shows as a clock time when it falls
 * today, with the date otherwise, and is left out when there was none.
 */
#include "desktop/ui/serviceloss.h"

#include "desktop/ui/servicewatch.h"

namespace {
QString When(const QDateTime& when) {
  // Invalid means never answered; the empty result makes every caller drop its time part.
  if (!when.isValid()) return {};
  const bool today = when.date() == QDate::currentDate();
  return when.toString(today ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd-MMM-yyyy HH:mm:ss"));
}
}  // namespace

QString NoConnectionText(const TServiceStatus& status) {
  const QString since = When(status.LastAnswer);
  return since.isEmpty() ? QStringLiteral("no connection") : QStringLiteral("no connection since ") + since;
}

QStringList NoConnectionReport(const TServiceStatus& status) {
  QStringList lines{QStringLiteral("Logging: no connection"), QString(),
                    QStringLiteral("The logging service at %1 does not answer.").arg(status.Host)};
  const QString since = When(status.LastAnswer);
  if (!since.isEmpty()) lines << QStringLiteral("Last answer: ") + since;
  return lines;
}

QString StaleReading(const QString& reading, const QDateTime& when) {
  // An empty reading stays empty instead of becoming a bare mark.
  if (reading.isEmpty()) return reading;
  const QString at = When(when);
  return at.isEmpty() ? reading + QStringLiteral(" (stale)")
                      : reading + QStringLiteral(" (at ") + at + QLatin1Char(')');
}
