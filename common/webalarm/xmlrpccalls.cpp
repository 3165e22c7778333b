/*
 * Each call checks its required fields in Validate and, in Params, adds the base class's
 * parameters and then its own under the names the service expects. Alert types and elapsed minutes
 * go out as int, and the event time as the text of FormatMailDate.
 */
#include "common/webalarm/xmlrpccalls.h"

#include "nvlib/nvdateutils.h"

// Starts the receivers list with four empty entries, so the array has four items even when none is
// filled in.
TXMLRPCBeacon::TXMLRPCBeacon() : FReceivers(4) {}

bool TXMLRPCBeacon::Validate() { return !FSID.isEmpty() && !FBN.isEmpty(); }

bool TXMLRPCBeacon::Params() {
  // The base class's parameters are added before this call's own.
  TNvXMLRPCYAML::Params();
  AddParam(QStringLiteral("sid"), FSID);
  AddParam(QStringLiteral("bn"), FBN);
  AddParamStrArray(QStringLiteral("receivers"), FReceivers);
  AddParamStrArray(QStringLiteral("transmitters"), FTransmitters);
  return true;
}

bool TXMLRPCVerify::Validate() { return !FSID.isEmpty(); }

bool TXMLRPCVerify::Params() {
  TNvXMLRPCYAML::Params();
  AddParam(QStringLiteral("sid"), FSID);
  return true;
}

bool TXMLRPCAlarmSet::Validate() { return !FSID.isEmpty() && !FSN.isEmpty(); }

bool TXMLRPCAlarmSet::Params() {
  TNvXMLRPCYAML::Params();
  AddParam(QStringLiteral("sid"), FSID);
  AddParam(QStringLiteral("sn"), FSN);
  AddParam(QStringLiteral("bn"), FBN);
  AddParam(QStringLiteral("name"), Fname);
  AddParam(QStringLiteral("range_lo"), FRangeLo);
  AddParam(QStringLiteral("range_hi"), FRangeHi);
  AddParam(QStringLiteral("current"), FCurrent);
  AddParam(QStringLiteral("elapsed_time"), int(FElapsedMinutes));
  AddParam(QStringLiteral("event_time"), FormatMailDate(fEventTime));
  AddParam(QStringLiteral("alert_type"), int(fAlertType));
  return true;
}

// Clear and query also refuse a request whose alert type is still kAlertTypeUnset.
bool TXMLRPCAlarmClear::Validate() { return !FSID.isEmpty() && !FSN.isEmpty() && FAlertType != kAlertTypeUnset; }

bool TXMLRPCAlarmClear::Params() {
  TNvXMLRPCYAML::Params();
  AddParam(QStringLiteral("sid"), FSID);
  AddParam(QStringLiteral("sn"), FSN);
  AddParam(QStringLiteral("bn"), FBN);
  // The current value goes out under "cv" here, where alarm_set uses "current".
  AddParam(QStringLiteral("cv"), FCurrent);
  AddParam(QStringLiteral("alert_type"), int(FAlertType));
  return true;
}

bool TXMLRPCAlarmQuery::Validate() { return !FSID.isEmpty() && !FSN.isEmpty() && FAlertType != kAlertTypeUnset; }

bool TXMLRPCAlarmQuery::Params() {
  TNvXMLRPCYAML::Params();
  AddParam(QStringLiteral("sid"), FSID);
  AddParam(QStringLiteral("sn"), FSN);
  AddParam(QStringLiteral("bn"), FBN);
  AddParam(QStringLiteral("alert_type"), int(FAlertType));
  return true;
}
