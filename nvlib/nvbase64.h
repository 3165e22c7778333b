#pragma once
// Base64 coder of the protected-value cipher: standard alphabet, "=" padding,
// no line breaks on output; lenient on input.

#include <QByteArray>
#include <QString>

class TNvBase64 {
 public:
  // Four characters per three bytes, the last group padded with "=".
  static QString encode64(const QByteArray& bytes);
  // Skips every character outside the alphabet ("=", blanks and line breaks
  // included, wherever they stand); a final incomplete group gives only its
  // whole bytes. Never fails.
  static QByteArray decode64(const QString& text);
};
