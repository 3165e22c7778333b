#pragma once
// Cell formats added to a workbook's style sheet: a number format and the
// cell format (cellXfs entry) that applies it.

#include <QByteArray>
#include <QString>

// Adds formatCode to the style sheet XML (creating the numFmts and cellXfs
// lists where missing) and answers the index of a new cellXfs entry using it,
// or -1 with *error set when the XML is not a style sheet.
int AddNumberFormatStyle(QByteArray& stylesXml, const QString& formatCode, QString* error = nullptr);

// A style sheet with only the default cell format, for workbooks without one.
QByteArray MinimalStylesXml();
