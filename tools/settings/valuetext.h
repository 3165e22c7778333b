#pragma once
// Values on the command line: parsed and printed by their kind.

#include "tools/settings/propertytable.h"

#include <QString>
#include <QVariant>

// Kind from its option text ("text", "int", "float", "bool", "protected").
bool KindFromName(const QString& name, TValueKind& kind);

// False (and a message in *error) when the text is not a value of the kind.
bool ParseValue(TValueKind kind, const QString& text, QVariant& value, QString* error);
QString FormatValue(TValueKind kind, const QVariant& value);

// True when a value read back after a write is what was written, allowing
// for what the store does to text (INI files trim and unquote values, the
// logs folder gains a trailing separator).
bool ReadsBackAs(TValueKind kind, const QVariant& readBack, const QVariant& written);
