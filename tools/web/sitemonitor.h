#pragma once
// The site as the pages see it: the poller's last reading, turned into the
// JSON of /api/site and /api/receivers. A reading older than two refresh
// periods counts as no connection, so a service that stops answering in the
// middle of an exchange shows as gone without waiting for time limits.
#include <QJsonObject>
#include <QObject>
#include <QThread>
#include <memory>

#include "tools/web/sitepoller.h"

class TRfTCPClientConnection;

struct TSiteTransmitter {
  QString receiver;
  quint32 serial = 0;
  QString name;
  int channel = 0;
};

class TSiteMonitor : public QObject {
  Q_OBJECT
 public:
  explicit TSiteMonitor(int refreshSeconds, QObject* parent = nullptr);
  ~TSiteMonitor() override;

  // Starts asking the service through client (set up by the caller).
  void Start(std::unique_ptr<TRfTCPClientConnection> client);
  // Takes a reading as the poller hands it over (public for tests and the
  // benchmark, which feed readings of their own).
  void Take(const TSiteReading& reading);

  bool Connected(qint64 nowMs) const;
  QJsonObject SiteJson(qint64 nowMs) const;
  QJsonObject ReceiversJson(qint64 nowMs) const;
  // The transmitter of the last reading that answered; false when unknown.
  bool FindTransmitter(quint32 serial, TSiteTransmitter& out) const;
  int RefreshSeconds() const { return fRefreshSeconds; }

 private:
  void Build();
  int fRefreshSeconds;
  TSiteReading fLast;         // the last reading
  qint64 fLastContactMs = 0;  // when the service last answered whole
  QJsonObject fReceivers;     // {"receivers": [...]} of the last whole reading
  QJsonObject fDetail;        // alarms, logging, status of it
  QList<TSiteTransmitter> fTransmitters;
  QThread fThread;
};
