#pragma once
// The desktop program's name and version as the application knows them.
// No display name is set: the window system would append it to every window
// title (" — Sondel Desktop"), and the desktop window's title is its caption alone.
#include <QString>

inline const QString kProgramCaption = QStringLiteral("Sondel Desktop");

void SetProgramIdentity(const QString& version);
