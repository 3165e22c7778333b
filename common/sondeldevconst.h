#pragma once
// Device constants shared by every program of the suite.

enum TReceiverType {
  rtUnknown,
  rtUSB8,
  rtUSB32,
  rtUSB32Remote,
  rtWeb8,
  rtWebEx,
  rtUnused1,
  rtUnused2,
  rtWeb8Real,
  rtUSBbox
};

// Transmitter channels a receiver serves: 8, 32, or 0 for unknown kinds.
constexpr int ReceiverSlotCount(TReceiverType type)
{
  switch (type) {
  case rtUSB8:
  case rtWeb8:
  case rtWeb8Real:
    return 8;
  case rtUSB32:
  case rtUSB32Remote:
  case rtWebEx:
  case rtUSBbox:
    return 32;
  default:
    return 0;
  }
}

enum TAlarmMode { amNone, amSMTP, amAlarmGate, amBoth };

enum TTemperatureType { ttNone, ttCelsius, ttFahrenheit };

enum TTxModState {
  tmsNone,
  tmsLive,
  tmsNoSignal,
  tmsError,
  tmsUpdating,
  tmsNoConfig,
  tmsBatteryLow,
  tmsInvalidData
};
