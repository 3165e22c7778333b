#pragma once
// One receiver's data for 7 March 2008, 14:30 to 14:33:
//   1234 unnamed red sensor, 20/21/22/23 degC; its 14:31 reading has a wrong size (invalid)
//        and it is missing from the 14:32 scan;
//   2001 "Cold Room" temperature/humidity sensor, 4 degC and 50/51/52/53 % RH;
//   3000 unnamed, never received (state "no signal").
#include <QString>

#include "tests/support/datafixtures.h"
#include "platform/daynumber.h"

inline QString WriteExportFixture(const QString& folder) {
  const QString path = folder + "/2008-03/2008-mar-07_R12.drc";
  WriteFixture(path, EncodeDateTime(2008, 3, 7, 14, 30, 0, 0), 4, 1, [](int i, TRFScan& s) {
    TRFScanChannel a = Channel(1, "", 1234, kPortRed, 20 + i);
    if (i == 1) a.Size = 0;
    if (i != 2) s.Channels.append(a);
    s.Channels.append(Channel(2, "Cold Room", 2001, kPortTempHum, 4, 50 + i));
    s.Channels.append(Channel(3, "", 3000, kPortRed, 0, 0, /*state no signal*/ 2));
  });
  return path;
}
