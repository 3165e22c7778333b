/*
 * Turns the alarm-server settings into transport options and applies them to a call. Without a
 * settings object, the options stay as constructed and the server list is empty.
 */
#include "common/webalarm/alarmserversettings.h"

#include "common/sondelsettings.h"
#include "nvlib/xmlrpc/nvxmlrpc.h"

TNvHttpOptions AlarmServerHttpOptions() {
  TNvHttpOptions options;
  if (gSondelSettings) {
    options.ConnectTimeoutMs = gSondelSettings->GetIntegerValue(QStringLiteral("AGConnectTimeout"), 10000);
    options.CallTimeoutMs = gSondelSettings->GetIntegerValue(QStringLiteral("AGCallTimeout"), 30000);
    options.AllowPlainHttp = gSondelSettings->GetIntegerValue(QStringLiteral("AGAllowHttp"), 0) == 1;
  }
  return options;
}

void ApplyAlarmServerSettings(TNvXMLRPC& aCall) {
  aCall.SetServers(gSondelSettings ? gSondelSettings->AlarmgateServers() : QString());
  aCall.SetHttpOptions(AlarmServerHttpOptions());
}
