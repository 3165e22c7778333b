#pragma once
// Character data of XML-RPC documents: what a value must escape on the way
// out, and what a reader undoes on the way in.
#include <QString>

// "&", "<", ">", '"' and "'" as entity references.
QString XmlEscapeText(const QString& aText);

// The text a value's content stands for: entity references (the five named
// ones, "&#N;" and "&#xH;") decoded and CDATA sections taken as they are.
// An unknown or unterminated reference stays as written.
QString XmlDecodeText(const QString& aText);
