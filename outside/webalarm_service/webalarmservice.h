#pragma once
// The web alarm service stand-in: answers the secure "RpcCall" at
// "/system_sondel/api" and shows its systems and open alarms at "/".
#include "outside/webalarm_service/alarmstore.h"
#include "outside/webalarm_service/requestguard.h"
#include "outside/webalarm_service/subscribers.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <memory>

class QHttpServer;
struct TLineRequest;
struct TWebAlarmSubscriber;

class TWebAlarmService : public QObject {
 public:
  TWebAlarmService(const QString& aSubscriberFile, const QString& aStoreFolder, QObject* aParent = nullptr);
  ~TWebAlarmService() override;

  // Reads the subscribers and the store; false with aError when either fails.
  bool Open(QString& aError);
  // Body size and request time limits of the connections; before Listen.
  void SetLimits(const TRequestLimits& aLimits) { fLimits = aLimits; }
  // The bound port, or 0 when listening failed.
  quint16 Listen(const QHostAddress& aAddress, quint16 aPort);

  // One API call: the posted body in, the XML-RPC answer out.
  QByteArray HandleApi(const QByteArray& aBody);
  QString StatusPage() const;

  const TWebAlarmStore& Store() const { return fStore; }

 private:
  QList<QPair<QString, QString>> Dispatch(const TWebAlarmSubscriber& aSubscriber, const QString& aEnvelopeSID,
                                          const TLineRequest& aRequest);

  TWebAlarmSubscribers fSubscribers;
  TWebAlarmStore fStore;
  TRequestLimits fLimits;
  std::unique_ptr<QHttpServer> fServer;
};
