/*
 * Implements printf-style formatting and float/text conversion by hand, independent of the C
 * locale. DecimalDigits turns a double into rounded significant digits and a decimal exponent via
 * std::to_chars. GeneralForm, FixedForm and ThousandsForm build text from those digits, while
 * ExponentForm reworks to_chars output directly. Format scans the pattern once, keeping one
 * running argument index that "*" fields, "N:" indexes and each conversion move.
 */
#include "platform/textformat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <QRegularExpression>

namespace {
// Decimal digits (no leading/trailing zeros) and the exponent such that
// value = 0.DIGITS x 10^exponent, rounded to `precision` significant digits.
void DecimalDigits(double v, int precision, QByteArray& digits, int& exponent) {
  // to_chars, unlike printf, ignores the C locale.
  char buf[64];
  // Scientific with precision-1 fraction digits gives exactly `precision` significant digits,
  // rounded by to_chars; 1234.5 at 15 gives "1.23450000000000e+03", so digits "12345" and exponent
  // 4.
  const auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, precision - 1);
  *r.ptr = '\0';
  // buf looks like "d.ddddde+XX"
  const char* e = std::strchr(buf, 'e');
  digits.clear();
  for (const char* p = buf; p != e; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  exponent = std::atoi(e + 1) + 1;
  while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
  if (digits == "0") exponent = 0;
}

QString GeneralForm(double v, int precision, int minExpDigits) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (precision < 1 || precision > 17) precision = 15;
  QByteArray digits;
  int exponent = 0;
  DecimalDigits(v, precision, digits, exponent);
  QString out;
  if (v < 0 && digits != "0") out += QLatin1Char('-');
  if (digits == "0") return QStringLiteral("0");
  // Exponent form for magnitudes of 10^precision and up or below 0.0001: 1E20 has exponent 21 >
  // 15, giving "1E20"; 0.00001 has exponent -4, giving "1E-5", while 0.0001 (exponent -3) stays
  // "0.0001".
  if (exponent > precision || exponent < -3) {
    out += QLatin1Char(digits[0]);
    if (digits.size() > 1) {
      out += QLatin1Char('.');
      out += QString::fromLatin1(digits.mid(1));
    }
    const int e = exponent - 1;
    out += QLatin1Char('E');
    if (e < 0) out += QLatin1Char('-');
    out += QString::number(std::abs(e)).rightJustified(minExpDigits, QLatin1Char('0'));
    return out;
  }
  // Plain form: 1234.5 (digits "12345", exponent 4) splits as "1234.5", and 1200 (digits "12",
  // exponent 4) pads with zeros to "1200".
  if (exponent <= 0) {
    out += QStringLiteral("0.");
    out += QString(-exponent, QLatin1Char('0'));
    out += QString::fromLatin1(digits);
  } else if (exponent >= digits.size()) {
    out += QString::fromLatin1(digits);
    out += QString(exponent - digits.size(), QLatin1Char('0'));
  } else {
    out += QString::fromLatin1(digits.left(exponent));
    out += QLatin1Char('.');
    out += QString::fromLatin1(digits.mid(exponent));
  }
  return out;
}

// Rounds the 15-digit decimal form half away from zero, so 21.45 shows as
// "21.5" although the nearest double lies just below it.
QString FixedForm(double v, int decimals) {
  if (!std::isfinite(v)) return GeneralForm(v, 15, 0);
  QByteArray digits;
  int exponent = 0;
  DecimalDigits(v, 15, digits, exponent);
  if (digits == "0") digits.clear();
  const int keep = exponent + decimals;  // digits before the rounding place
  // When keep is below zero, even the first digit lies past the rounding place and everything
  // rounds to zero: 0.001 at 1 decimal (exponent -2, keep -1) gives "0.0".
  if (keep < 0) {
    digits.clear();
  } else if (keep < digits.size()) {
    // Example: 9.96 at 1 decimal has digits "996", exponent 1 and keep 2; the '6' rounds up,
    // carries through both nines and prepends '1', giving "100", exponent 2 and "10.0".
    const bool up = digits[keep] >= '5';
    digits.truncate(keep);
    if (up) {
      int k = keep - 1;
      while (k >= 0 && digits[k] == '9') digits[k--] = '0';
      if (k >= 0) {
        digits[k] = char(digits[k] + 1);
      } else {
        digits.prepend('1');
        ++exponent;
      }
    }
  }
  // Integer and fraction parts from 0.DIGITS x 10^exponent.
  QByteArray intPart, fracPart;
  if (!digits.isEmpty()) {
    if (exponent > 0) {
      intPart = digits.left(exponent);
      if (intPart.size() < exponent) intPart += QByteArray(exponent - intPart.size(), '0');
      fracPart = digits.mid(exponent);
    } else {
      fracPart = QByteArray(-exponent, '0') + digits;
    }
  }
  if (intPart.isEmpty()) intPart = "0";
  fracPart = fracPart.left(decimals);
  if (fracPart.size() < decimals) fracPart += QByteArray(decimals - fracPart.size(), '0');
  // A value that rounds to zero loses its sign: -0.001 at 1 decimal prints "0.0".
  const bool zero = digits.isEmpty() || digits.count('0') == digits.size();
  QString s = QString::fromLatin1((v < 0 && !zero) ? "-" : "") + QString::fromLatin1(intPart);
  if (decimals > 0) s += QLatin1Char('.') + QString::fromLatin1(fracPart);
  return s;
}

QString ThousandsForm(double v, int decimals) {
  QString s = FixedForm(v, decimals);
  const bool neg = s.startsWith(QLatin1Char('-'));
  if (neg) s.remove(0, 1);
  int point = s.indexOf(QLatin1Char('.'));
  if (point < 0) point = s.size();
  // Commas go every three digits left of the point, counted without the sign: "1234567.89" becomes
  // "1,234,567.89".
  for (int k = point - 3; k > 0; k -= 3) s.insert(k, QLatin1Char(','));
  return neg ? QLatin1Char('-') + s : s;
}

QString ExponentForm(double v, int precision) {
  if (precision < 1 || precision > 17) precision = 15;
  if (!std::isfinite(v)) return GeneralForm(v, 15, 0);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
  QString s = QString::fromLatin1(buf, int(r.ptr - buf)).toUpper();
  // C writes at least two exponent digits; Windows' formatting writes three.
  const int e = s.indexOf(QLatin1Char('E'));
  // The exponent digits after the sign are widened to three, so "1.5E+07" becomes "1.5E+007".
  if (e >= 0 && e + 2 < s.size()) {
    const QString expDigits = s.mid(e + 2).rightJustified(3, QLatin1Char('0'));
    s = s.left(e + 2) + expDigits;
  }
  return s;
}

QString IntegerDigits(const QVariant& arg, QChar type, int precision) {
  QString digits;
  bool neg = false;
  if (type == QLatin1Char('x') || type == QLatin1Char('u')) {
    // Negative numbers show as their 32-bit pattern, as on 32-bit Windows.
    const qint64 v = arg.toLongLong();
    // -1 as %x gives "FFFFFFFF" and as %u gives "4294967295".
    const quint64 u = v < 0 ? quint64(quint32(v)) : quint64(v);
    digits = type == QLatin1Char('x') ? QString::number(u, 16).toUpper() : QString::number(u);
  } else {
    const qint64 v = arg.toLongLong();
    neg = v < 0;
    // Negating through quint64 keeps the smallest qint64 from overflowing; the sign stays outside
    // the zero padding, so -5 with precision 3 is "-005".
    digits = QString::number(neg ? -(quint64(v)) : quint64(v));
  }
  if (precision > digits.size()) digits = digits.rightJustified(precision, QLatin1Char('0'));
  return neg ? QLatin1Char('-') + digits : digits;
}
}  // namespace

QString Format(const QString& fmt, const QVariantList& args) {
  QString out;
  int argIndex = 0;
  const int len = fmt.size();
  int i = 0;
  // "*" takes the next argument as an int (0 when there is none) and moves the running index;
  // digits stop after nine so the value fits an int; false when neither is there.
  auto takeNumber = [&](int& pos, int& value) -> bool {
    if (pos < len && fmt[pos] == QLatin1Char('*')) {
      value = argIndex < args.size() ? args[argIndex].toInt() : 0;
      ++argIndex;
      ++pos;
      return true;
    }
    const int start = pos;
    while (pos < len && fmt[pos].isDigit() && pos - start < 9) ++pos;
    if (pos == start) return false;
    value = fmt.mid(start, pos - start).toInt();
    return true;
  };
  while (i < len) {
    const QChar c = fmt[i];
    if (c != QLatin1Char('%')) {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < len && fmt[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      i += 2;
      continue;
    }
    int p = i + 1;
    int number = -1;
    bool hasNumber = takeNumber(p, number);
    // A number followed by ":" is an argument index, not a width, and later conversions continue
    // from it, so "%1:s %s" prints arguments 1 and 2.
    if (hasNumber && p < len && fmt[p] == QLatin1Char(':')) {
      argIndex = number;
      ++p;
      hasNumber = false;
    }
    bool left = false;
    // The "-" flag counts only before a width, so in "%5-d" it ends the specifier as unknown and
    // the text is copied unchanged.
    if (!hasNumber && p < len && fmt[p] == QLatin1Char('-')) {
      left = true;
      ++p;
    }
    int width = -1;
    if (hasNumber)
      width = number;
    else
      takeNumber(p, width);
    int precision = -1;
    if (p < len && fmt[p] == QLatin1Char('.')) {
      ++p;
      if (!takeNumber(p, precision)) precision = 0;
    }
    // A specifier cut off by the end of the pattern is copied as it stands, "%" included.
    if (p >= len) {
      out += fmt.mid(i);
      break;
    }
    const QChar type = fmt[p].toLower();
    QVariant arg;
    const bool known = QStringLiteral("duxfegnms").contains(type);
    if (!known) {
      // Not a specifier: keep the text so nothing is lost.
      out += fmt.mid(i, p - i + 1);
      i = p + 1;
      continue;
    }
    // A missing argument still uses up its index and yields empty text, which the width below
    // still pads.
    if (argIndex < args.size()) arg = args[argIndex];
    const bool haveArg = argIndex < args.size();
    ++argIndex;
    QString text;
    if (haveArg) {
      switch (type.unicode()) {
        case 'd':
        case 'u':
        case 'x':
          text = IntegerDigits(arg, type, precision);
          break;
        case 'f':
          // Decimals default to 2 and are capped at 18 for f, n and m; e and g default to 15
          // significant digits.
          text = FixedForm(arg.toDouble(), precision < 0 ? 2 : qMin(precision, 18));
          break;
        case 'n':
        case 'm':
          text = ThousandsForm(arg.toDouble(), precision < 0 ? 2 : qMin(precision, 18));
          break;
        case 'e':
          text = ExponentForm(arg.toDouble(), precision < 0 ? 15 : precision);
          break;
        case 'g':
          text = GeneralForm(arg.toDouble(), precision < 0 ? 15 : precision, 0);
          break;
        case 's':
          text = arg.toString();
          if (precision >= 0) text.truncate(precision);
          break;
      }
    }
    if (width > text.size()) text = left ? text.leftJustified(width) : text.rightJustified(width);
    out += text;
    i = p + 1;
  }
  return out;
}

QString FloatToStr(double v) { return GeneralForm(v, 15, 0); }

QString FloatToStrPrec(double v, int precision) { return GeneralForm(v, precision, 0); }

bool TryStrToFloat(const QString& s, double& out) {
  // Accepts "12", "1.", ".5", ",5" and "-1,5e3", each with at most one leading sign; a lone "." or
  // "e5" fails.
  static const QRegularExpression kNumber(QStringLiteral("^[+-]?([0-9]+[.,]?[0-9]*|[.,][0-9]+)([eE][+-]?[0-9]+)?$"));
  QString t = s.trimmed();
  if (!kNumber.match(t).hasMatch()) return false;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  // from_chars accepts a leading "-" but not "+", so the plus is dropped.
  if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
  const QByteArray bytes = t.toLatin1();
  double v = 0;
  const auto r = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), v);
  // Out-of-range input such as "1e400" fails through the error code, leaving out unchanged.
  if (r.ec != std::errc() || r.ptr != bytes.constData() + bytes.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

double StrToFloatDef(const QString& s, double def) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : def;
}
