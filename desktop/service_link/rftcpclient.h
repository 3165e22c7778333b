#pragma once
// Client of the logging service's line protocol. Every operation is one
// complete exchange: connect, greeting, one command, reply, "QUIT ", close.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/linesocket/rflinesocket.h"
#include "platform/daynumber.h"

struct TTxMod;
struct TRfServiceCommand;

class TRfTCPClientConnection {
 public:
  // Settings keys of the time limits, in seconds.
  static inline const QString kConnectTimeoutKey = QStringLiteral("ServiceConnectTimeout");
  static inline const QString kLineTimeoutKey = QStringLiteral("ServiceLineTimeout");
  // Settings keys of the limits of one reply ("DATA " downloads and all the
  // other commands): total seconds, MiB and lines.
  static inline const QString kReplyTimeoutKey = QStringLiteral("ServiceReplyTimeout");
  static inline const QString kReplyMaxMiBKey = QStringLiteral("ServiceReplyMaxMiB");
  static inline const QString kReplyMaxLinesKey = QStringLiteral("ServiceReplyMaxLines");
  static inline const QString kDataTimeoutKey = QStringLiteral("ServiceDataTimeout");
  static inline const QString kDataMaxMiBKey = QStringLiteral("ServiceDataMaxMiB");
  static inline const QString kDataMaxLinesKey = QStringLiteral("ServiceDataMaxLines");

  TRfTCPClientConnection();  // reads the port and the time limits once

  // Protocol operations (results and fall-backs as the protocol fixes them).
  bool GetAlarmReport(QStringList& lines);
  bool TestArchivePath(const QString& path);
  bool GetConfigTest(QStringList& lines);
  // True when the target file was written whole. On every failure no file
  // is left at the local path, not even one of an earlier download.
  bool FetchDataFile(const QString& fileName, QString& localPath);
  bool GetFileList(QStringList& names);
  bool GetHistory(QStringList* fileNames, QStringList* receiversFound, const QStringList* knownReceivers);
  bool GetTransmitterTable(QByteArray& buffer, int size, TDateTime& tableTime, const QString& receiver);
  void GetReceiverList(QStringList& receivers);
  bool IsLogging();
  bool GetStatus(QStringList& lines);
  bool GetVersion(QStringList& versionParts, const QString& host);
  bool StopLogging();
  bool StartLogging();
  // reply: the service's words on the test (what it sent, or why not).
  bool SendTestAlarm(const QString& addresses, QStringList* reply = nullptr);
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
  void SetReplyLimits(const TReplyLimits& reply, const TReplyLimits& download) {
    fReplyLimits = reply;
    fDownloadLimits = download;
  }
  // Where downloads go; the system temporary folder unless set.
  void SetDownloadFolder(const QString& folder) { fDownloadFolder = folder; }
  QString DownloadFolder() const;

  // Target of a download for a name the service sent; empty when the name is
  // absolute or climbs out of the folder.
  static QString SafeDownloadPath(const QString& folder, const QString& fileName);

 private:
  enum class TReplyEnd { Closed, Stopped, Lost };
  // Takes one reply line; false ends the reply there.
  using TLineSink = std::function<bool(const QString& line)>;

  // Connects (to host, or the configured service), skips the greeting and
  // sends the command line with its arguments.
  bool Begin(const TRfServiceCommand& command, const QString& arguments = {}, const QString& host = {});
  // Reads reply lines up to the command's closing line, handing each line to
  // sink (the closing line too when keepClosing). A line cut off by a lost
  // connection is not handed on.
  TReplyEnd ReadUntil(const TRfServiceCommand& command, const TLineSink& sink, bool keepClosing = false);
  QString ReadLine() { return fSocket.ReadLine(); }
  // A reply of two lines: gives line 1 or 2 and drops the other.
  QString ReadPair(int keep);
  // "ARCH_TEST  " and "STATE ": two lines, the first decides; false when the
  // service cannot be reached.
  bool FirstLineStatus(const TRfServiceCommand& command, const QString& arguments = {});
  // "UP " and "DOWN ": line 2 is the state; unreachable is the outcome when
  // the service cannot be reached.
  bool SwitchLogging(const TRfServiceCommand& command, bool unreachable);
  bool Download(const QString& fileName, const QString& target, QString& localPath);
  bool Lost() const { return fSocket.Lost(); }
  // Ends an exchange; reports a connection that did not survive it.
  void Finish();

  TRfLineSocket fSocket;
  TReplyLimits fReplyLimits;
  TReplyLimits fDownloadLimits;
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
