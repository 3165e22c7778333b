#pragma once
// Client of the logging service's line protocol. Every operation is one
// complete exchange: connect, greeting, one command, reply, "QUIT ", close.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "desktop/service_link/rflinesocket.h"
#include "platform/daynumber.h"

struct TTxMod;

class TRfTCPClientConnection {
 public:
  // Settings keys of the time limits, in seconds.
  static inline const QString kConnectTimeoutKey = QStringLiteral("ServiceConnectTimeout");
  static inline const QString kLineTimeoutKey = QStringLiteral("ServiceLineTimeout");

  TRfTCPClientConnection();  // reads the port and the time limits once

  // Protocol operations (results and fall-backs as the protocol fixes them).
  bool GetAlarmReport(QStringList& lines);
  bool TestArchivePath(const QString& path);
  bool GetConfigTest(QStringList& lines);
  void FetchDataFile(const QString& fileName, QString& localPath);
  bool GetFileList(QStringList& names);
  bool GetHistory(QStringList* fileNames, QStringList* receiversFound, const QStringList* knownReceivers);
  bool GetTransmitterTable(QByteArray& buffer, int size, TDateTime& tableTime, const QString& receiver);
  void GetReceiverList(QStringList& receivers);
  bool IsLogging();
  bool GetStatus(QStringList& lines);
  bool GetVersion(QStringList& versionParts, const QString& host);
  bool StopLogging();
  bool StartLogging();
  bool SendTestAlarm(const QString& addresses);
  void SendTransmitterCommand(const QString& receiver, const QString& operation, const TTxMod& tx, int channel,
                              int& replyNumber);

  QString LastReply;
  QString LastState;

  // Host read at every connection: the override when set, else ServiceIP.
  QString GetServiceIP() const;
  quint16 GetSystemPort() const { return fPort; }

  // Used by tools and tests instead of the settings.
  void SetServer(const QString& host, quint16 port) {
    fHostOverride = host;
    fPort = port;
  }
  void SetTimeouts(int connectMs, int lineMs);
  // Where downloads go; the system temporary folder unless set.
  void SetDownloadFolder(const QString& folder) { fDownloadFolder = folder; }
  QString DownloadFolder() const;

  // Target of a download for a name the service sent; empty when the name is
  // absolute or climbs out of the folder.
  static QString SafeDownloadPath(const QString& folder, const QString& fileName);

 private:
  bool Connect(const QString& host);
  bool SendCommand(const QString& line);
  QString ReadLine() { return fSocket.ReadLine(); }
  bool Lost() const { return fSocket.Lost(); }
  // Ends an exchange; reports a connection that did not survive it.
  void Finish();

  TRfLineSocket fSocket;
  QString fHostOverride;
  QString fDownloadFolder;
  quint16 fPort = 2112;
};

extern TRfTCPClientConnection* gTcpClient;

// Creates gTcpClient for the lifetime of a program's main() or a test, and
// lets the data collector download through it.
class TTcpClientScope {
 public:
  TTcpClientScope();
  ~TTcpClientScope();
  TTcpClientScope(const TTcpClientScope&) = delete;
  TTcpClientScope& operator=(const TTcpClientScope&) = delete;
};
