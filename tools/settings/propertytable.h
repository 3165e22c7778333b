#pragma once
// The named settings the tool can show and put, with their value kinds.

#include "common/sondelsettings.h"

#include <QString>
#include <QVariant>
#include <functional>

enum class TValueKind { Text, Integer, Float, Boolean, Protected };

struct TPropertyEntry {
  QString name;
  TValueKind kind;
  bool indexed;                                                      // takes a transmitter serial number
  std::function<QVariant(TRfConfiguration&, int)> get;               // empty: write only
  std::function<void(TRfConfiguration&, int, const QVariant&)> set;  // empty: read only
};

// Looked up without regard to letter case; nullptr when unknown.
const TPropertyEntry* FindProperty(const QString& name);
QStringList PropertyNames();
