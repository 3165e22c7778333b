/*
 * Splits delimited text in one left-to-right pass. Each entry is either a quoted run or a run of
 * characters above the space, and after each entry one delimiter plus any blanks is consumed, so
 * a, "b,c" ,,d gives a, b,c, an empty entry and d.
 */
#include "nvlib/xmlrpc/nvdelimited.h"

namespace {
bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; }
}  // namespace

QStringList SplitDelimitedList(const QString& aText, QChar aDelimiter, QChar aQuote) {
  QStringList result;
  const qsizetype n = aText.size();
  qsizetype p = 0;
  auto at = [&](qsizetype i) { return i < n ? aText.at(i) : QChar(); };
  while (p < n && IsBlank(at(p))) ++p;
  while (p < n) {
    QString item;
    if (at(p) == aQuote) {
      ++p;
      while (p < n) {
        if (at(p) == aQuote) {
          if (at(p + 1) == aQuote) {
            item += aQuote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += at(p++);
      }
    } else {
      const qsizetype start = p;
      while (p < n && at(p).unicode() > ' ' && at(p) != aDelimiter) ++p;
      item = aText.mid(start, p - start);
    }
    result << item;
    while (p < n && IsBlank(at(p))) ++p;
    if (p < n && at(p) == aDelimiter) {
      // A delimiter at the very end adds a trailing empty entry, so "a," gives "a" and "".
      if (p + 1 >= n) result << QString();
      do {
        ++p;
      } while (p < n && IsBlank(at(p)));
    }
  }
  return result;
}
