/*
 * Validates text the operator types: an e-mail address by pattern plus extra dot rules, and an
 * alarm limit pair by parsing, optional bounds and order. Every refusal goes through Refuse, which
 * fills whichever optional outputs were given and returns false, so each check ends in a single
 * return.
 */
#include "desktop/ui/pages/inputchecks.h"

#include <QRegularExpression>
#include <cmath>

namespace {
// Surrounding blanks are ignored; a parse that yields infinity or NaN counts as not a number.
bool ReadNumber(const QString& text, double& value) {
  bool ok = false;
  value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value);
}

// Either pointer may be null; the caller then gets only the false result.
bool Refuse(QString* error, int* field, int which, const QString& why) {
  if (error) *error = why;
  if (field) *field = which;
  return false;
}
}  // namespace

bool IsEmailAddress(const QString& text) {
  static const QRegularExpression kAddress(QStringLiteral(
      R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$)"));
  const QString t = text.trimmed();
  // The pattern allows dots anywhere in the name part, so a leading dot, doubled dots and a dot
  // just before '@' are refused here; 254 characters is the overall cap.
  return t.size() <= 254 && kAddress.match(t).hasMatch() && !t.startsWith(QLatin1Char('.')) &&
         !t.contains(QStringLiteral("..")) && !t.contains(QStringLiteral(".@"));
}

bool CheckLimitPair(const QString& low, const QString& high, bool bounded, double minimum, double maximum,
                    QString* error, int* field) {
  // Texts are compared after trimming, so "5" and " 5 " switch the alarm off, and two empty fields
  // do too.
  if (low.trimmed() == high.trimmed()) {
    // Equal texts switch the alarm off; they must still be numbers (or empty).
    double v = 0;
    if (!low.trimmed().isEmpty() && !ReadNumber(low, v))
      return Refuse(error, field, 0, QStringLiteral("\"%1\" is not a number.").arg(low.trimmed()));
    return true;
  }
  double lo = 0, hi = 0;
  if (!ReadNumber(low, lo))
    return Refuse(error, field, 0,
                  low.trimmed().isEmpty() ? QStringLiteral("Enter a low limit.")
                                          : QStringLiteral("\"%1\" is not a number.").arg(low.trimmed()));
  if (!ReadNumber(high, hi))
    return Refuse(error, field, 1,
                  high.trimmed().isEmpty() ? QStringLiteral("Enter a high limit.")
                                           : QStringLiteral("\"%1\" is not a number.").arg(high.trimmed()));
  const QString range = QStringLiteral("The sensor measures from %1 to %2.").arg(minimum).arg(maximum);
  if (bounded && (lo < minimum || lo > maximum)) return Refuse(error, field, 0, range);
  if (bounded && (hi < minimum || hi > maximum)) return Refuse(error, field, 1, range);
  // Bounds are checked before order: with bounds 0 to 100, "150" and "20" reports the range on
  // field 0. "5" and "5.0" differ as text and reach this line, where they are refused as not
  // below.
  if (lo >= hi) return Refuse(error, field, 0, QStringLiteral("The low limit must be below the high limit."));
  return true;
}
