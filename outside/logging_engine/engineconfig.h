#pragma once
// The simulated receivers and transmitters of the logging engine stand-in,
// kept in a small text file (format in DefaultConfigText()).
#include <QList>
#include <QString>

enum class TSimKind { Red, Blue, TempHumidity, Pressure, Voltage, Rtd };

struct TSimTransmitter {
  int channel = 0;  // 1-based slot on its receiver
  quint32 serial = 0;
  TSimKind kind = TSimKind::Red;
  bool lowBattery = false;
  bool flaky = false;  // goes silent now and then
  QString name;
};

struct TSimReceiver {
  QString name;
  int type = 1;  // receiver type ordinal: 1 = 8-slot USB, 2 = 32-slot USB
  QList<TSimTransmitter> transmitters;
  int SlotCount() const;
  const TSimTransmitter* OnChannel(int channel) const;
};

struct TEngineConfig {
  int scanSeconds = 60;
  int historyDays = 7;
  QList<TSimReceiver> receivers;

  TSimReceiver* Receiver(const QString& name);
  static TEngineConfig Default();
  static QString DefaultConfigText();
  // Errors name the line: "line 7: unknown kind \"green\"".
  static bool Parse(const QString& text, TEngineConfig& out, QString& error);
  QString ToText() const;
  bool Load(const QString& path, QString& error);
  bool Save(const QString& path) const;
};

QString KindWord(TSimKind kind);
bool KindFromWord(const QString& word, TSimKind& kind);
