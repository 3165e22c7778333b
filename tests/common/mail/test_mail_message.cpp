// Messages as mail programs read them: addresses that cannot inject, encoded
// subjects that decode to what was meant, the headers a mail needs.
#include "common/mail/mailmessage.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {
// Decodes "=?UTF-8?B?...?=" words the way a mail program does (folding removed).
QString Decoded(const QByteArray& header) {
  // Only UTF-8 B-encoded words are matched. Removing CRLF-blank undoes folding, so words from
  // separate lines become back to back.
  static const QRegularExpression kWord(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
  const QString text = QString::fromLatin1(header).remove(QStringLiteral("\r\n "));
  QByteArray bytes;
  qsizetype at = 0;
  for (auto it = kWord.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    // Any gap between words, even a single blank, gives a text that matches no expected value. So
    // the test also proves the header holds nothing but adjacent encoded words.
    if (m.capturedStart() != at) return QStringLiteral("<text between words>");
    bytes += QByteArray::fromBase64(m.captured(1).toLatin1());
    at = m.capturedEnd();
  }
  // A header with no encoded words, or with trailing text after the last word, comes back
  // unchanged.
  return at == text.size() ? QString::fromUtf8(bytes) : text;
}

TEST(MailMessage, AddressesThatCouldInjectAreLeftOut) {
  const struct {
    QString list;
    QStringList expected;
  } cases[] = {
      {"a@b.example; c@d.example,e@f.example", {"a@b.example", "c@d.example", "e@f.example"}},
      {"x@y.example\r\nRCPT TO:<evil@z.example>", {"x@y.example"}},
      {"<a@b.example> nobody", {}},
      {"jürgen@plant.example ops@plant.example", {"ops@plant.example"}},
      {"a@b.example\r\nBcc: x@y.example", {"a@b.example", "x@y.example"}},
  };
  for (const auto& c : cases) EXPECT_EQ(MailAddresses(c.list), c.expected) << c.list.toStdString();
}

TEST(MailMessage, SubjectsStayOneHeaderAndDecodeToTheirText) {
  // Four repeats plus the ending make a subject long enough that its encoded form must fold over
  // several lines.
  const QString longName = QStringLiteral("Kühlraum Süd – Tür offen – Größe ").repeated(4) + QStringLiteral("😀 Ende");
  // A plain subject is sent as ASCII text; in the CR LF case each of CR and LF becomes a blank, so
  // no second header can begin. Any non-ASCII text, or text that looks like an encoded word, is
  // encoded instead, so a mail program does not decode it by mistake.
  const struct {
    QString subject;
    QString decoded;
    bool plain;
  } cases[] = {
      {"Sondel test alarm", "Sondel test alarm", true},
      {"Test\r\nBcc: x@y", "Test  Bcc: x@y", true},
      {"Kühlraum: temperature 9.1 above 8.0", "Kühlraum: temperature 9.1 above 8.0", false},
      {"looks =?encoded?= but is not", "looks =?encoded?= but is not", false},
      {longName, longName, false},
  };
  for (const auto& c : cases) {
    const QByteArray header = EncodedHeaderText(c.subject);
    EXPECT_EQ(header.startsWith("=?UTF-8?B?"), !c.plain) << header.toStdString();
    // Each folded line, with its CR and leading blank trimmed, stays within 75 characters.
    for (const QByteArray& line : header.split('\n')) EXPECT_LE(line.trimmed().size(), 75) << header.toStdString();
    // A CRLF may appear only as part of CRLF-blank folding, so the subject never ends its header
    // early.
    EXPECT_FALSE(header.contains("\r\n") && !header.contains("\r\n ")) << "continuation lines only";
    EXPECT_EQ(c.plain ? QString::fromLatin1(header) : Decoded(header), c.decoded);
  }
}

TEST(MailMessage, HasTheHeadersAndABase64Utf8Body) {
  const TMailMessage m{"sondel@plant.example", {"a@b.example", "c@d.example"}, "Kühlraum", "Zeile 1\nÄnderung\n"};
  const QDateTime date(QDate(2026, 12, 14), QTime(1, 2, 3), Qt::UTC);
  // The id must be "<", digits, ".", 32 hex digits, "@" and the sender's domain; a second call
  // must give a different id.
  const QByteArray id = NewMessageId(m.from);
  EXPECT_TRUE(QRegularExpression("^<[0-9]+\\.[0-9a-f]{32}@plant\\.example>$").match(QString::fromLatin1(id)).hasMatch())
      << id.toStdString();
  EXPECT_NE(NewMessageId(m.from), id);
  const QByteArray text = MailText(m, date, id);
  // Header and body are split at the first empty line. head keeps the CRLF of its last header, so
  // every check below can require a whole line.
  const qsizetype split = text.indexOf("\r\n\r\n");
  ASSERT_GT(split, 0);
  const QByteArray head = text.left(split + 2);
  EXPECT_TRUE(head.contains("Date: 14 Dec 2026 01:02:03 +0000\r\n")) << head.toStdString();
  EXPECT_TRUE(head.contains("From: sondel@plant.example\r\nTo: a@b.example, c@d.example\r\n"));
  // The non-ASCII subject appears as a single encoded word.
  EXPECT_TRUE(head.contains("Subject: =?UTF-8?B?S8O8aGxyYXVt?=\r\n"));
  EXPECT_TRUE(head.contains("Message-ID: " + id + "\r\n"));
  EXPECT_TRUE(head.contains("Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n"));
  // The body is base64 of the UTF-8 text with each LF turned into CRLF.
  EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(text.mid(split + 4))), QStringLiteral("Zeile 1\r\nÄnderung\r\n"));
  // Every byte is 7-bit, so non-ASCII text reaches the wire only in encoded form.
  for (char c : text) EXPECT_TRUE(uchar(c) < 0x80) << "plain ASCII on the wire";
}
}  // namespace
