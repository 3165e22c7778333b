#pragma once
// Files and the wire hold Windows-1252 bytes; the program works in QString.
#include <QByteArray>
#include <QString>

QString FromAnsi(const QByteArray& bytes);
QByteArray ToAnsi(const QString& text);  // characters the code page lacks -> '?'
