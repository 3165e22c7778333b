/*
 * Formats a date-time with a letter pattern. Runs of y, m, d, h, n, s and z are measured by
 * length, quoted text is copied, am/pm markers are recognised, and any other character passes
 * through. FormatDateTime decodes the value once, scans the whole pattern once to choose 12- or
 * 24-hour hours, then walks the pattern left to right. The name helpers take 1-based indexes and
 * give "" outside their range.
 */
#include "platform/datetimeformat.h"

namespace {
const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads on the left only and never truncates, e.g. Pad(7, 2) gives "07".
QString Pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

// When at is past the end, mid gives "", which never matches.
bool StartsWithCI(const QString& s, int at, const char* what) {
  return s.mid(at).startsWith(QLatin1String(what), Qt::CaseInsensitive);
}

// An am/pm marker anywhere outside quotes switches hours to the 12-hour clock.
bool UsesTwelveHourClock(const QString& p) {
  QChar quote;
  for (int i = 0; i < p.size(); ++i) {
    const QChar c = p[i];
    // Inside quotes everything is skipped until the same quote character closes them, so a quoted
    // "am/pm" stays literal text.
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
    } else if (StartsWithCI(p, i, "am/pm") || StartsWithCI(p, i, "a/p") || StartsWithCI(p, i, "ampm")) {
      return true;
    }
  }
  return false;
}
}  // namespace

QString ShortMonthName(int m) { return (m >= 1 && m <= 12) ? QString::fromLatin1(kShortMonths[m - 1]) : QString(); }

QString LongMonthName(int m) { return (m >= 1 && m <= 12) ? QString::fromLatin1(kLongMonths[m - 1]) : QString(); }

// Index 1 is Sunday, following the table order, and 7 is Saturday.
QString ShortDayName(int d) { return (d >= 1 && d <= 7) ? QString::fromLatin1(kShortDays[d - 1]) : QString(); }

QString LongDayName(int d) { return (d >= 1 && d <= 7) ? QString::fromLatin1(kLongDays[d - 1]) : QString(); }

QString FormatDateTime(const QString& pattern, TDateTime t) {
  int y, mo, d, h, n, s, ms;
  DecodeDateTime(t, y, mo, d, h, n, s, ms);
  // Decided before any output, so an hour that comes before the marker in the pattern is still
  // shown on the 12-hour clock.
  const bool twelve = UsesTwelveHourClock(pattern);

  QString out;
  QChar lastToken;  // last pattern letter seen; literals do not reset it
  int i = 0;
  const int len = pattern.size();
  // Counts the run of letter starting at i in either case, e.g. "MMm" counts 3.
  auto count = [&](QChar letter) {
    int c = 0;
    while (i + c < len && pattern[i + c].toUpper() == letter) ++c;
    return c;
  };
  while (i < len) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      // An unclosed quote copies the rest of the pattern as text.
      const int end = pattern.indexOf(c, i + 1);
      const int stop = end < 0 ? len : end;
      out += pattern.mid(i + 1, stop - i - 1);
      i = end < 0 ? len : end + 1;
      continue;
    }
    QChar token = c.toUpper();
    // An "a" that starts no marker is copied as a literal character.
    if (token == QLatin1Char('A')) {
      const struct {
        const char* text;
        int length;
      } markers[] = {{"am/pm", 5}, {"a/p", 3}, {"ampm", 4}};
      bool matched = false;
      for (const auto& mk : markers) {
        if (StartsWithCI(pattern, i, mk.text)) {
          const bool pm = h >= 12;
          if (mk.length == 3) {
            // a/p keeps the letter case of the pattern
            const QChar letter = pm ? pattern[i + 2] : pattern[i];
            out += letter;
          } else if (mk.length == 5) {
            // The two letters are taken from the pattern itself, e.g. "AM/PM" at 15:00 gives "PM"
            // and "am/pm" at 09:00 gives "am".
            const QString word = pattern.mid(i + (pm ? 3 : 0), 2);
            out += word;
          } else {
            // "ampm" always gives upper case, whatever the pattern's case.
            out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
          }
          i += mk.length;
          matched = true;
          break;
        }
      }
      if (!matched) {
        out += c;
        ++i;
      }
      continue;
    }
    // Only ASCII letters update lastToken, so a ":" between them is skipped over: in "hh:mm" the m
    // run follows H and means minutes.
    if (token.isLetter() && token.unicode() < 128) {
      // For example, "h:m" shows minutes where the m would otherwise be a month, but "d/m" still
      // shows a month.
      if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) token = QLatin1Char('N');
      lastToken = token;
    }
    switch (token.unicode()) {
      case 'Y': {
        const int k = count(QLatin1Char('Y'));
        // With y = 2024, "yy" gives "24", while "yyy" and longer give "2024".
        out += k <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
        i += k;
        break;
      }
      case 'M': {
        const int k = count(QLatin1Char('M'));
        // With mo = 3, "m" gives "3", "mm" gives "03", "mmm" gives "Mar", and four or more give
        // "March".
        if (k == 1)
          out += QString::number(mo);
        else if (k == 2)
          out += Pad(mo, 2);
        else if (k == 3)
          out += ShortMonthName(mo);
        else
          out += LongMonthName(mo);
        i += k;
        break;
      }
      case 'D': {
        const int k = count(QLatin1Char('D'));
        // "ddd" and longer use the weekday rather than the day of the month.
        const int dow = DayOfTheWeek(t);
        if (k == 1)
          out += QString::number(d);
        else if (k == 2)
          out += Pad(d, 2);
        else if (k == 3)
          out += ShortDayName(dow);
        else
          out += LongDayName(dow);
        i += k;
        break;
      }
      case 'H': {
        const int k = count(QLatin1Char('H'));
        int hour = h;
        if (twelve) {
          // On the 12-hour clock, hour 0 shows as 12 and hour 13 shows as 1.
          hour = h % 12;
          if (hour == 0) hour = 12;
        }
        out += k == 1 ? QString::number(hour) : Pad(hour, 2);
        i += k;
        break;
      }
      case 'N': {
        // Also reached by "m"/"mm" right after an hour.
        const int k = count(c.toUpper());
        out += k == 1 ? QString::number(n) : Pad(n, 2);
        i += k;
        break;
      }
      case 'S': {
        const int k = count(QLatin1Char('S'));
        out += k == 1 ? QString::number(s) : Pad(s, 2);
        i += k;
        break;
      }
      case 'Z': {
        const int k = count(QLatin1Char('Z'));
        // "z" and "zz" are unpadded, while three or more pad, e.g. ms = 7 gives "7" or "007".
        out += k < 3 ? QString::number(ms) : Pad(ms, 3);
        i += k;
        break;
      }
      default:
        // Any other character, including letters with no meaning here, is copied one at a time.
        out += c;
        ++i;
        break;
    }
  }
  return out;
}
