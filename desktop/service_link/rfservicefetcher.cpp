/*
 * Hands file-list and download calls to the given client or else to gTcpClient at each call; with
 * neither, the path comes back empty and the list fails.
 */
#include "desktop/service_link/rfservicefetcher.h"

#include "desktop/service_link/rftcpclient.h"

TRfTCPClientConnection* TRfServiceFetcher::Client() const { return fClient ? fClient : gTcpClient; }

void TRfServiceFetcher::FetchDataFile(const QString& fileName, QString& localPath) {
  localPath.clear();
  if (TRfTCPClientConnection* c = Client()) c->FetchDataFile(fileName, localPath);
}

bool TRfServiceFetcher::GetFileList(QStringList& names) {
  TRfTCPClientConnection* c = Client();
  return c && c->GetFileList(names);
}
