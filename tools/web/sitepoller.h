#pragma once
// Asks the logging service, on a thread of its own, for everything the site
// pages show: the protocol client blocks, and a slow or silent service must
// never hold up the web server. One reading after the other, never two at
// once; each reading is handed over whole.
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <memory>

#include "platform/daynumber.h"

class QTimer;
class TRfTCPClientConnection;

struct TSiteReading {
  bool reached = false;  // every exchange of this reading completed
  qint64 takenMs = 0;    // when the reading ended (ms since the epoch)
  bool logging = false;
  QStringList status;  // the service's status report
  QStringList alarms;  // active alarms, one line each
  struct TReceiver {
    QString name;
    int type = 0;
    QByteArray table;  // channel records, 55 bytes each
    TDateTime tableTime = 0;
  };
  QList<TReceiver> receivers;
};
Q_DECLARE_METATYPE(TSiteReading)

class TSitePoller : public QObject {
  Q_OBJECT
 public:
  // The client is set up by the caller (server, time limits) and used only
  // on the poller's thread from then on.
  TSitePoller(std::unique_ptr<TRfTCPClientConnection> client, int intervalMs);
  ~TSitePoller() override;

  // One reading with the client, on the calling thread.
  static TSiteReading Read(TRfTCPClientConnection& client);

 public slots:
  void Start();

 signals:
  void ReadingTaken(const TSiteReading& reading);

 private:
  void Poll();
  std::unique_ptr<TRfTCPClientConnection> fClient;
  QTimer* fTimer = nullptr;
  int fIntervalMs;
};
