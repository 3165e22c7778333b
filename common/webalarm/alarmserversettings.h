#pragma once
// What the settings store says about the web alarm servers, for the
// XML-RPC layer below it (which reads no settings itself).
#include "nvlib/xmlrpc/nvhttppost.h"

class TNvXMLRPC;

// Connect and whole-call time-outs of the alarm server calls, from the settings
// "AGConnectTimeout" and "AGCallTimeout" (milliseconds; 10000 and 30000), and
// "AGAllowHttp" (1: plain http also to other machines; default 0).
TNvHttpOptions AlarmServerHttpOptions();

// Gives a call the servers of "AGServers" and the time-outs above.
void ApplyAlarmServerSettings(TNvXMLRPC& aCall);
