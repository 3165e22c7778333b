/*
 * Builds the bytes of a plain-text UTF-8 mail. MailText writes the headers in a fixed order,
 * passing the addresses through OneLine and the subject through EncodedHeaderText, then base64
 * codes the body in CR LF lines of 76 characters. MailAddresses and NewMessageId prepare the
 * address list and the identifier the message takes; none of the functions keeps state.
 */
#include "common/mail/mailmessage.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
constexpr int kEncodedWordBytes = 45;  // 60 base64 characters: words stay within 75
constexpr int kBodyLineChars = 76;

bool PlainAscii(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  // Text containing "=?" would be read as the start of an encoded word, so it is encoded too.
  return !s.contains(QLatin1String("=?"));
}

// Turns control characters, CR and LF among them, into spaces so a value cannot end its header
// line and start another.
QString OneLine(QString s) {
  for (QChar& c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
  return s;
}
}  // namespace

QStringList MailAddresses(const QString& list) {
  static const QRegularExpression kSplit(QStringLiteral("[;,\\s]+"));
  static const QRegularExpression kAddress(
      QStringLiteral("^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
  QStringList out;
  // Splits on semicolons, commas and white space; each part must be local@domain with the domain
  // starting and ending in a letter or digit, so "<a@b>" is left out.
  for (const QString& a : list.split(kSplit, Qt::SkipEmptyParts))
    if (kAddress.match(a).hasMatch()) out << a;
  return out;
}

QByteArray EncodedHeaderText(const QString& text) {
  const QString line = OneLine(text);
  if (PlainAscii(line)) return line.toLatin1();
  // Whole characters per word: a word must decode on its own.
  QList<QByteArray> words;
  QByteArray chunk;
  for (qsizetype i = 0; i < line.size();) {
    // A surrogate pair moves as one character, so a four-byte UTF-8 sequence is never split
    // between words; with the two-byte "ü" a word takes 22 of them (44 bytes).
    const qsizetype n = line[i].isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
    const QByteArray bytes = line.mid(i, n).toUtf8();
    if (chunk.size() + bytes.size() > kEncodedWordBytes) {
      words << chunk;
      chunk.clear();
    }
    chunk += bytes;
    i += n;
  }
  if (!chunk.isEmpty()) words << chunk;
  QByteArray out;
  for (const QByteArray& w : words) {
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + w.toBase64() + "?=";
  }
  return out;
}

QByteArray NewMessageId(const QString& from) {
  QString domain = from.section(QLatin1Char('@'), 1);
  if (domain.isEmpty()) domain = QStringLiteral("sondel.localhost");
  quint64 random[2];
  QRandomGenerator::system()->fillRange(random);
  const QByteArray unique = QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
  return "<" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "." + unique + "@" + domain.toLatin1() + ">";
}

QByteArray MailText(const TMailMessage& m, const QDateTime& date, const QByteArray& messageId) {
  QByteArray out;
  out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  out += "From: " + OneLine(m.from).toLatin1() + "\r\n";
  out += "To: " + OneLine(m.to.join(QStringLiteral(", "))).toLatin1() + "\r\n";
  out += "Subject: " + EncodedHeaderText(m.subject) + "\r\n";
  out += "Message-ID: " + messageId + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += "Content-Transfer-Encoding: base64\r\n\r\n";
  QString body = m.body;
  // Bare LF and CR LF both end up as CR LF: "a", CR LF, "b", LF, "c" becomes "a", CR LF, "b", CR
  // LF, "c".
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const QByteArray coded = body.toUtf8().toBase64();
  for (qsizetype i = 0; i < coded.size(); i += kBodyLineChars) out += coded.mid(i, kBodyLineChars) + "\r\n";
  return out;
}
