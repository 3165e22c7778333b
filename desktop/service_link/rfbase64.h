#pragma once
// Base64 as the service sends it: only the RFC 4648 alphabet counts; every
// other character, line breaks and "=" included, is skipped.
#include <QByteArray>
#include <QString>

QByteArray DecodeBase64Lenient(const QByteArray& text);
// Streams srcPath into dstPath (created or overwritten) without holding the
// file in memory. False when either file cannot be opened or written.
bool DecodeBase64File(const QString& srcPath, const QString& dstPath);
