#pragma once
// The document information of a finished PDF file (what pdfinfo shows as
// Title, Author, Subject and Creator), written as an incremental update: a
// new information dictionary and a cross-reference section appended after
// the writer's bytes, which stay as they are.

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct TPdfDocumentInfo {
  QString Title;
  QString Author;
  QString Subject;
  QString Creator;
  QString Producer;
  QDateTime Created;  // invalid: the time of the update
};

// Appends the update to pdf. False with *error set when pdf has no trailer
// this can follow (nothing is then changed).
bool AppendPdfDocumentInfo(QByteArray& pdf, const TPdfDocumentInfo& info, QString* error);

// The XMP metadata of a PDF/A-1b file holding the same fields (PDF/A wants
// the information dictionary and the XMP packet to agree).
QByteArray PdfAXmpMetadata(const TPdfDocumentInfo& info);

// A PDF text string: ASCII as a literal string, anything else as UTF-16 with
// a byte-order mark in hexadecimal.
QByteArray PdfTextString(const QString& text);
