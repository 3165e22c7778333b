/*
 * Converts between command-line text and typed QVariant values for each TValueKind. It maps a
 * --type name to a kind, parses text into a value with an error message on failure, and formats a
 * value back to text. It also holds the read-back comparison that decides whether a write took
 * effect, tolerating the ways the store may normalise text.
 */
#include "tools/settings/valuetext.h"

#include "common/sondelsettings.h"
#include "platform/textformat.h"

bool KindFromName(const QString& name, TValueKind& kind) {
  // Lowercasing first makes the type name case-insensitive.
  const QString n = name.toLower();
  if (n == QStringLiteral("text"))
    kind = TValueKind::Text;
  else if (n == QStringLiteral("int"))
    kind = TValueKind::Integer;
  else if (n == QStringLiteral("float"))
    kind = TValueKind::Float;
  else if (n == QStringLiteral("bool"))
    kind = TValueKind::Boolean;
  else if (n == QStringLiteral("protected"))
    kind = TValueKind::Protected;
  else
    return false;
  return true;
}

bool ParseValue(TValueKind kind, const QString& text, QVariant& value, QString* error) {
  switch (kind) {
    case TValueKind::Text:
      value = text;
      return true;
    // The text is stored unchanged; only a non-empty message from ProtectedValueError rejects it.
    case TValueKind::Protected: {
      const QString problem = TRfConfiguration::ProtectedValueError(text);
      if (!problem.isEmpty()) {
        *error = problem;
        return false;
      }
      value = text;
      return true;
    }
    case TValueKind::Integer: {
      bool ok = false;
      // Trimming lets " 42 " parse. Base 10 means "0x10" fails, and values outside the int range
      // fail too.
      const int v = text.trimmed().toInt(&ok, 10);
      if (!ok) {
        *error = QStringLiteral("\"%1\" is not a 32-bit integer").arg(text);
        return false;
      }
      value = v;
      return true;
    }
    case TValueKind::Float: {
      double v = 0;
      // TryStrToFloat decides which number formats are accepted.
      if (!TryStrToFloat(text, v)) {
        *error = QStringLiteral("\"%1\" is not a number").arg(text);
        return false;
      }
      value = v;
      return true;
    }
    case TValueKind::Boolean: {
      // Only these eight words are accepted, after trimming and lowercasing, so "TRUE" and " on "
      // work.
      const QString t = text.trimmed().toLower();
      if (t == QStringLiteral("1") || t == QStringLiteral("true") || t == QStringLiteral("yes") ||
          t == QStringLiteral("on"))
        value = true;
      else if (t == QStringLiteral("0") || t == QStringLiteral("false") || t == QStringLiteral("no") ||
               t == QStringLiteral("off"))
        value = false;
      else {
        *error = QStringLiteral("\"%1\" is not a Boolean (true/false, 1/0, yes/no)").arg(text);
        return false;
      }
      return true;
    }
  }
  // This is reached only for a value outside the listed enumerators.
  return false;
}

QString FormatValue(TValueKind kind, const QVariant& value) {
  switch (kind) {
    case TValueKind::Integer:
      return QString::number(value.toInt());
    case TValueKind::Float:
      return FloatToStr(value.toDouble());
    case TValueKind::Boolean:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
      return value.toString();
  }
}

bool ReadsBackAs(TValueKind kind, const QVariant& readBack, const QVariant& written) {
  switch (kind) {
    case TValueKind::Integer:
      return readBack.toInt() == written.toInt();
    case TValueKind::Float:
      return readBack.toDouble() == written.toDouble();
    case TValueKind::Boolean:
      return readBack.toBool() == written.toBool();
    default: {
      const QString r = readBack.toString(), w = written.toString();
      const QString t = w.trimmed();
      // A quoted value counts when the store dropped its quotes: writing "\"abc\"" and reading
      // back "abc" matches. A match with the trimmed text also counts, and so does a match with
      // the text plus a trailing separator.
      const bool quoted = t.size() >= 2 && (t.front() == u'"' || t.front() == u'\'') && t.back() == t.front();
      return r == w || r == t || (quoted && r == t.mid(1, t.size() - 2)) || r == IncludeTrailingSeparator(w);
    }
  }
}
