/*
 * Asks through the program's protocol client; with no client the answer is false.
 */
#include "desktop/ui/serviceprobe.h"

#include "desktop/service_link/rftcpclient.h"

bool TTcpServiceProbe::GetVersion(QStringList& parts, const QString& host) {
  return gTcpClient && gTcpClient->GetVersion(parts, host);
}
