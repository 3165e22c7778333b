/*
 * Reads and edits INI files without keeping them open: every public call reloads the whole file
 * into a TIniText, FindSection and SplitKeyLine locate the key, and values pass through Unquote
 * and UnescapeValue when read and EscapeValue when written. WriteString takes a lock file beside
 * the INI file, changes or inserts one line, and writes the list back with the file's own encoding
 * and line ends through QSaveFile. Only the file name is kept between calls, so each read sees the
 * last committed write.
 */
#include "common/inifile.h"

#include "platform/ansi.h"
#include "platform/textformat.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

#include <climits>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// A line break inside a value would split the file's line structure; such
// values (and any that could be mistaken for one) are kept on one line as
// this prefix followed by the text with "%", CR and LF percent-encoded.
const QString kLinesPrefix = QStringLiteral("X-LINES:");

// Values without CR, LF or the prefix are stored unchanged; others get the prefix and percent
// codes, e.g. "a%b", LF, "c" becomes "X-LINES:a%25b%0Ac". Encoding "%" itself lets a literal "%0A"
// in a value come back unchanged.
QString EscapeValue(const QString& value) {
  if (!value.contains(u'\r') && !value.contains(u'\n') && !value.startsWith(kLinesPrefix)) return value;
  QString out = kLinesPrefix;
  for (QChar c : value) {
    if (c == u'%')
      out += QStringLiteral("%25");
    else if (c == u'\r')
      out += QStringLiteral("%0D");
    else if (c == u'\n')
      out += QStringLiteral("%0A");
    else
      out += c;
  }
  return out;
}

// Strips one prefix and decodes each "%" followed by two hex digits; any other "%" stays as it is.
// A value that already began with the prefix was stored with a second one, which this removes
// again.
QString UnescapeValue(const QString& stored) {
  if (!stored.startsWith(kLinesPrefix)) return stored;
  QString out;
  const QString body = stored.mid(kLinesPrefix.size());
  for (qsizetype i = 0; i < body.size(); ++i) {
    if (body[i] == u'%' && i + 2 < body.size()) {
      bool ok = false;
      const int code = body.mid(i + 1, 2).toInt(&ok, 16);
      if (ok) {
        out += QChar(code);
        i += 2;
        continue;
      }
    }
    out += body[i];
  }
  return out;
}

// One file's lines without their line ends, the line end to write back (CR LF unless the file used
// bare LF only), and whether it began with the UTF-8 mark.
struct TIniText {
  QStringList lines;
  QString eol = QStringLiteral("\r\n");
  bool utf8 = false;
};

// False only when the file cannot be opened; an empty file gives no lines, and a text without any
// line break keeps the CR LF default. The split leaves an empty last element after a final line
// end; removing it makes "a", LF, "b", LF two lines, so a rewrite adds no blank line.
bool LoadText(const QString& fileName, TIniText& text) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = f.readAll();
  if (bytes.startsWith(kUtf8Bom)) {
    text.utf8 = true;
    bytes.remove(0, kUtf8Bom.size());
  }
  const QString all = text.utf8 ? QString::fromUtf8(bytes) : FromAnsi(bytes);
  if (!all.contains(QStringLiteral("\r\n")) && all.contains(u'\n')) text.eol = QStringLiteral("\n");
  QString normal = all;
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.lines = normal.split(u'\n');
  if (!text.lines.isEmpty() && text.lines.last().isEmpty()) text.lines.removeLast();
  return true;
}

// The name is the trimmed text between "[" and the first "]"; anything after it is ignored, so "[
// Main ] ;x" names Main.
bool IsSectionLine(const QString& line, QString* name = nullptr) {
  const QString t = line.trimmed();
  if (!t.startsWith(u'[')) return false;
  const qsizetype close = t.indexOf(u']');
  if (close < 0) return false;
  if (name) *name = t.mid(1, close - 1).trimmed();
  return true;
}

// Name and value of a "Name=Value" line; false for comments and other lines.
bool SplitKeyLine(const QString& line, QString& name, QString& value) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(u';')) return false;
  const qsizetype eq = t.indexOf(u'=');
  // Lines beginning with "=" or without one are no keys; later "=" stay in the value, so "a=b=c"
  // gives a and "b=c".
  if (eq <= 0) return false;
  name = t.left(eq).trimmed();
  value = t.mid(eq + 1).trimmed();
  return !name.isEmpty();
}

// Index range [begin, end) of the first section of that name, begin at its header.
bool FindSection(const QStringList& lines, const QString& section, qsizetype& begin, qsizetype& end) {
  // Only the first header of that name counts; keys in a repeated section of the same name are
  // neither read nor written.
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString name;
    if (IsSectionLine(lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0) {
      begin = i;
      end = i + 1;
      while (end < lines.size() && !IsSectionLine(lines[end])) ++end;
      return true;
    }
  }
  return false;
}

QString Unquote(const QString& value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

// Accepts an optional sign, then "$" or "0x" for hexadecimal, and leaves out unchanged unless the
// whole text parses and fits an int; a second sign, as in "--5" or "$-5", is rejected.
bool ParseInteger(QString s, int& out) {
  s = s.trimmed();
  bool neg = false;
  if (s.startsWith(u'-') || s.startsWith(u'+')) {
    neg = s.startsWith(u'-');
    s.remove(0, 1);
  }
  int base = 10;
  if (s.startsWith(u'$')) {
    base = 16;
    s.remove(0, 1);
  } else if (s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
    base = 16;
    s.remove(0, 2);
  }
  if (s.isEmpty() || s.startsWith(u'-') || s.startsWith(u'+')) return false;
  bool ok = false;
  const qlonglong v = s.toLongLong(&ok, base);
  if (!ok) return false;
  if (base == 16) {
    // Hexadecimal text is a 32-bit pattern: "$FFFFFFFF" is -1.
    if (v < 0 || v > 0xFFFFFFFFLL) return false;
    const int bits = int(quint32(v));
    out = neg ? -bits : bits;
    return true;
  }
  const qlonglong signedV = neg ? -v : v;
  if (signedV < INT_MIN || signedV > INT_MAX) return false;
  out = int(signedV);
  return true;
}

}  // namespace

// Each call reads the file again. The first matching key in the section wins, and its quotes are
// removed before the escape is undone.
bool TIniFile::Lookup(const QString& section, const QString& name, QString& value) const {
  TIniText text;
  if (!LoadText(fFileName, text)) return false;
  qsizetype begin, end;
  if (!FindSection(text.lines, section, begin, end)) return false;
  for (qsizetype i = begin + 1; i < end; ++i) {
    QString n, v;
    if (SplitKeyLine(text.lines[i], n, v) && n.compare(name, Qt::CaseInsensitive) == 0) {
      value = UnescapeValue(Unquote(v));
      return true;
    }
  }
  return false;
}

bool TIniFile::ValueExists(const QString& section, const QString& name) const {
  QString v;
  return Lookup(section, name, v);
}

QString TIniFile::ReadString(const QString& section, const QString& name, const QString& def) const {
  QString v;
  return Lookup(section, name, v) ? v : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& name, int def) const {
  QString v;
  int out = def;
  if (Lookup(section, name, v) && ParseInteger(v, out)) return out;
  return def;
}

double TIniFile::ReadFloat(const QString& section, const QString& name, double def) const {
  QString v;
  if (!Lookup(section, name, v) || v.isEmpty()) return def;
  return StrToFloatDef(v, def);
}

// Goes through ReadInteger, so "0" is false, any other number true, and text such as "true" is no
// number and gives the default.
bool TIniFile::ReadBool(const QString& section, const QString& name, bool def) const {
  return ReadInteger(section, name, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString& section, const QString& name, const QString& value) {
  // Several programs share the file: serialize writers and replace the file
  // atomically so no reader sees half of it.
  QLockFile lock(fFileName + QStringLiteral(".lock"));
  // A lock older than 10 s counts as stale and is taken over; another writer is waited for up to
  // 10 s before the call fails. The lock is released when it leaves scope.
  lock.setStaleLockTime(10000);
  if (!lock.tryLock(10000)) return false;

  TIniText text;
  const bool existed = LoadText(fFileName, text);
  if (!existed && QFile::exists(fFileName)) return false;  // unreadable: never overwrite what we could not read

  const QString line = name + u'=' + EscapeValue(value);
  qsizetype begin, end;
  if (FindSection(text.lines, section, begin, end)) {
    bool replaced = false;
    for (qsizetype i = begin + 1; i < end; ++i) {
      QString n, v;
      if (SplitKeyLine(text.lines[i], n, v) && n.compare(name, Qt::CaseInsensitive) == 0) {
        text.lines[i] = n + u'=' + EscapeValue(value);  // keep the stored spelling of the name
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      // New keys go after the section's last non-blank line, so a blank line before the next
      // header stays there: for "[S]", "a=1", "", "[T]" the key is inserted at index 2.
      qsizetype at = end;
      while (at > begin + 1 && text.lines[at - 1].trimmed().isEmpty()) --at;
      text.lines.insert(at, line);
    }
  } else {
    // A blank line separates the new section from the text above unless one is already there.
    if (!text.lines.isEmpty() && !text.lines.last().trimmed().isEmpty()) text.lines.append(QString());
    text.lines.append(u'[' + section + u']');
    text.lines.append(line);
  }

  const QString all = text.lines.join(text.eol) + text.eol;
  QSaveFile out(fFileName);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (text.utf8)
    out.write(kUtf8Bom + all.toUtf8());
  else
    out.write(ToAnsi(all));
  return out.commit();
}

bool TIniFile::WriteInteger(const QString& section, const QString& name, int value) {
  return WriteString(section, name, QString::number(value));
}

bool TIniFile::WriteFloat(const QString& section, const QString& name, double value) {
  return WriteString(section, name, FloatToStr(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& name, bool value) {
  return WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}
