#pragma once
// The data collector's way to the logging service: file list and download
// through the protocol client.
#include "desktop/data/rfdatafetcher.h"

class TRfTCPClientConnection;

class TRfServiceFetcher : public TRfDataFetcher {
 public:
  // Without a client, gTcpClient at the time of each call.
  explicit TRfServiceFetcher(TRfTCPClientConnection* client = nullptr) : fClient(client) {}
  void FetchDataFile(const QString& fileName, QString& localPath) override;
  bool GetFileList(QStringList& names) override;

 private:
  TRfTCPClientConnection* Client() const;
  TRfTCPClientConnection* fClient;
};
