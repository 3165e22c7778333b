/*
 * Builds the document information for a finished PDF and appends it as an incremental update. The
 * pieces are a PDF date, PDF text strings and an XMP packet for PDF/A. AppendPdfDocumentInfo reads
 * the last trailer for the next free object number, the catalogue reference, the previous
 * cross-reference offset and the file identifier. It then writes a new information dictionary, a
 * one-entry cross-reference section and a trailer that chains back through /Prev. The XMP packet
 * and the dictionary are built from the same TPdfDocumentInfo, so their fields agree.
 */
#include "desktop/reports/render/pdfdocumentinfo.h"

#include <QRegularExpression>

namespace {

// Gives "D:", then year to second, then the zone: "Z" at UTC, otherwise sign, hours and minutes
// with apostrophes, so an offset of +90 minutes gives "+01'30'". An invalid time stands for now.
QByteArray PdfDate(const QDateTime& when) {
  const QDateTime t = when.isValid() ? when : QDateTime::currentDateTime();
  const int offset = t.offsetFromUtc() / 60;
  QByteArray zone = "Z";
  if (offset != 0)
    zone = QStringLiteral("%1%2'%3'")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'))
               .toLatin1();
  return "D:" + t.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + zone;
}

// The value of "/Name <number>" or "/Name <number> 0 R" in a trailer.
QByteArray TrailerEntry(const QByteArray& trailer, const char* name, bool reference) {
  // With reference set, the capture also takes the generation and the R: "/Root 1 0 R" returns "1
  // 0 R", ready to be written back, and "/Size 12" returns "12". No match gives an empty array,
  // which the caller treats as failure.
  const QRegularExpression re(
      QStringLiteral("/%1\\s+(\\d+%2)")
          .arg(QLatin1String(name), reference ? QLatin1String("\\s+\\d+\\s+R") : QLatin1String("")));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(trailer));
  return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

QString XmlText(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

QByteArray PdfAXmpMetadata(const TPdfDocumentInfo& info) {
  const QDateTime created = info.Created.isValid() ? info.Created : QDateTime::currentDateTime();
  // Converting to its own offset makes the ISO string carry an explicit numeric offset.
  const QString when = created.toOffsetFromUtc(created.offsetFromUtc()).toString(Qt::ISODate);
  // QString::arg with several arguments fills placeholders by number, lowest first, so %6 takes
  // the date and %5 the producer, whatever their order in the text.
  QString xmp = QStringLiteral(
                    "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                    "<dc:format>application/pdf</dc:format>\n"
                    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                    "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                    "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%3</rdf:li></rdf:Alt></dc:description>\n"
                    "</rdf:Description>\n"
                    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
                    "<xmp:CreatorTool>%4</xmp:CreatorTool>\n"
                    "<xmp:CreateDate>%6</xmp:CreateDate>\n"
                    "</rdf:Description>\n"
                    "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
                    "<pdf:Producer>%5</pdf:Producer>\n"
                    "</rdf:Description>\n"
                    "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                    "<pdfaid:part>1</pdfaid:part>\n"
                    "<pdfaid:conformance>B</pdfaid:conformance>\n"
                    "</rdf:Description>\n"
                    "</rdf:RDF>\n"
                    "</x:xmpmeta>\n"
                    "<?xpacket end=\"w\"?>")
                    .arg(XmlText(info.Title), XmlText(info.Author), XmlText(info.Subject), XmlText(info.Creator),
                         XmlText(info.Producer), when);
  return xmp.toUtf8();
}

// Only printable ASCII stays a literal string, with parentheses and backslashes escaped, so "a(b)"
// becomes "(a\(b\))". Any other character sends the whole text to big-endian UTF-16 after the FE
// FF mark, written as upper-case hex in angle brackets: "é" gives "<FEFF00E9>".
QByteArray PdfTextString(const QString& text) {
  bool plain = true;
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) plain = false;
  if (plain) {
    QByteArray out = "(";
    for (QChar c : text) {
      if (c == u'(' || c == u')' || c == u'\\') out += '\\';
      out += char(c.unicode());
    }
    return out + ")";
  }
  QByteArray utf16 = "\xFE\xFF";
  for (QChar c : text) {
    utf16 += char(c.unicode() >> 8);
    utf16 += char(c.unicode() & 0xFF);
  }
  return "<" + utf16.toHex().toUpper() + ">";
}

bool AppendPdfDocumentInfo(QByteArray& pdf, const TPdfDocumentInfo& info, QString* error) {
  auto fail = [&](const char* text) {
    if (error) *error = QString::fromLatin1(text);
    return false;
  };
  // Searching from the end makes the update follow the last revision; the trailer must lie before
  // that startxref.
  const qsizetype startxref = pdf.lastIndexOf("startxref");
  const qsizetype trailerAt = pdf.lastIndexOf("trailer", startxref);
  if (startxref < 0 || trailerAt < 0) return fail("the PDF has no trailer");
  const QByteArray trailer = pdf.mid(trailerAt, startxref - trailerAt);
  const QByteArray size = TrailerEntry(trailer, "Size", false);
  const QByteArray root = TrailerEntry(trailer, "Root", true);
  const QRegularExpression number(QStringLiteral("startxref\\s+(\\d+)"));
  const QRegularExpressionMatch prev = number.match(QString::fromLatin1(pdf.mid(startxref, 64)));
  if (size.isEmpty() || root.isEmpty() || !prev.hasMatch()) return fail("the PDF trailer lacks its size or root");

  // /Size is one past the highest object number, so it names the new dictionary: with /Size 12 the
  // object is 12, the section reads "12 1" and the new trailer says /Size 13.
  const int object = size.toInt();
  // The file's identifier travels with every trailer (PDF/A asks for it).
  const QRegularExpressionMatch id =
      QRegularExpression(QStringLiteral("/ID\\s*\\[[^\\]]*\\]")).match(QString::fromLatin1(trailer));
  QByteArray update;
  // A leading newline keeps "obj" on its own line, and objectAt counts it so the cross-reference
  // offset points at the object number.
  if (!pdf.endsWith('\n')) update += '\n';
  const qsizetype objectAt = pdf.size() + update.size();
  update += QByteArray::number(object) + " 0 obj\n<<";
  auto entry = [&](const char* key, const QString& value) {
    if (!value.isEmpty()) update += "\n/" + QByteArray(key) + ' ' + PdfTextString(value);
  };
  entry("Title", info.Title);
  entry("Author", info.Author);
  entry("Subject", info.Subject);
  entry("Creator", info.Creator);
  entry("Producer", info.Producer);
  update += "\n/CreationDate (" + PdfDate(info.Created) + ")\n>>\nendobj\n";
  const qsizetype xrefAt = pdf.size() + update.size();
  // Each cross-reference entry is a ten-digit byte offset, generation 00000 and n, twenty bytes
  // with the space and newline.
  update += "xref\n" + QByteArray::number(object) + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') +
            " 00000 n \n";
  // The new trailer keeps the old /Root and /ID, adds /Info, and points /Prev at the previous
  // cross-reference so readers still find every earlier object.
  update += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + root + "\n/Info " +
            QByteArray::number(object) + " 0 R\n" + (id.hasMatch() ? id.captured(0).toLatin1() + "\n" : QByteArray()) +
            "/Prev " + prev.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
  pdf += update;
  return true;
}
