/*
 * Declares one request class per web alarm call. Each derives from TNvXMLRPCYAML, names its method
 * in GetMethodName and holds public fields that the caller fills, Validate checks and Params turns
 * into parameters.
 */
#pragma once
// The five calls of the web alarm service.
#include "common/webalarm/nvxmlrpcyaml.h"

#include <cstdint>

// Sent as the alert_type number. xrat4 to xrat8 only hold places, so xratVoltage is 9.
enum TXMLRPCAlertType : uint8_t {
  xratNone = 0,
  xratBeacon,
  xratTemperature,
  xratHumidity,
  xrat4,
  xrat5,
  xrat6,
  xrat7,
  xrat8,
  xratVoltage,
};
// Lies outside the enum's 0..9, so a type field still holding it means no type was set.
inline constexpr uint8_t kAlertTypeUnset = 255;

class TXMLRPCBeacon : public TNvXMLRPCYAML {
 public:
  TXMLRPCBeacon();
  bool Validate() override;
  bool Params() override;
  QString GetMethodName() override { return QStringLiteral("beacon"); }

  QString FSID;
  QString FBN;
  QStringList FReceivers;  // preset to four empty entries
  QStringList FTransmitters;
};

class TXMLRPCVerify : public TNvXMLRPCYAML {
 public:
  bool Validate() override;
  bool Params() override;
  QString GetMethodName() override { return QStringLiteral("verify"); }
  // Only the verify call has a setter; the other calls' fields are assigned directly.
  void SetSID(const QString& aSID) { FSID = aSID; }

  QString FSID;
};

class TXMLRPCAlarmSet : public TNvXMLRPCYAML {
 public:
  bool Validate() override;
  bool Params() override;
  QString GetMethodName() override { return QStringLiteral("alarm_set"); }

  QString FSID;
  QString FSN;
  QString FBN;
  QString Fname;
  double FCurrent = 0;
  double FRangeLo = 0;
  double FRangeHi = 0;
  // Sent as elapsed_time, converted to int.
  int32_t FElapsedMinutes = 0;
  uint8_t fAlertType = kAlertTypeUnset;
  // A TDateTime that stays 0 until set; it is sent as text through FormatMailDate.
  TDateTime fEventTime = 0;
};

class TXMLRPCAlarmClear : public TNvXMLRPCYAML {
 public:
  bool Validate() override;
  bool Params() override;
  QString GetMethodName() override { return QStringLiteral("alarm_clear"); }

  QString FSID;
  QString FSN;
  QString FBN;
  double FCurrent = 0;
  uint8_t FAlertType = kAlertTypeUnset;
};

class TXMLRPCAlarmQuery : public TNvXMLRPCYAML {
 public:
  bool Validate() override;
  bool Params() override;
  QString GetMethodName() override { return QStringLiteral("alarm_query"); }

  QString FSID;
  QString FSN;
  QString FBN;
  uint8_t FAlertType = kAlertTypeUnset;
};
