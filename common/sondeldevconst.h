#pragma once
// Device constants shared by every program of the suite. The enumerations
// have a fixed underlying type: values read from settings or the wire may lie
// outside the named ones and must still be representable.

enum TReceiverType : int {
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
constexpr int ReceiverSlotCount(TReceiverType type) {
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

enum TAlarmMode : int { amNone, amSMTP, amAlarmGate, amBoth };

enum TTemperatureType : int { ttNone, ttCelsius, ttFahrenheit };

enum TTxModState : int {
  tmsNone,
  tmsLive,
  tmsNoSignal,
  tmsError,
  tmsUpdating,
  tmsNoConfig,
  tmsBatteryLow,
  tmsInvalidData
};
