#pragma once
// One JSON object per output line, keys in the order they are added.

#include <QByteArray>
#include <QString>

class TJsonLine {
 public:
  TJsonLine& Add(const char* key, const QString& value);
  TJsonLine& Add(const char* key, const char* value) { return Add(key, QString::fromUtf8(value)); }
  TJsonLine& Add(const char* key, bool value);
  TJsonLine& Add(const char* key, int value) { return Add(key, qint64(value)); }
  TJsonLine& Add(const char* key, unsigned value) { return Add(key, qint64(value)); }
  TJsonLine& Add(const char* key, qint64 value);
  TJsonLine& Add(const char* key, double value);  // shortest round-trip form; null when not finite
  TJsonLine& AddRaw(const char* key, const QByteArray& json);
  QByteArray Text() const { return "{" + fBody + "}"; }

  static QByteArray Quote(const QString& text);
  static QByteArray Number(double value);

 private:
  void Key(const char* key);
  QByteArray fBody;
};
