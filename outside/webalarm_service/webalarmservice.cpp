/*
 * Serves the web alarm calls over HTTP. Listen puts a QHttpServer on a guarded TCP server, routing
 * POSTs to /system_sondel/api into HandleApi and GET / into StatusPage. HandleApi parses the
 * XML-RPC call, finds the subscriber named by the second parameter and deciphers the first
 * parameter with that subscriber's passcode. It then parses the request text and hands it to
 * Dispatch, whose tags it enciphers back under the same passcode. Dispatch reads and changes the
 * alarm store, which the status page shows, and Open loads the subscriber file and the store.
 */
#include "outside/webalarm_service/webalarmservice.h"

#include "outside/webalarm_service/requestguard.h"
#include "outside/webalarm_service/servicewire.h"

#include "nvlib/nvcrypt2.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace {

// Used both as the XML status and as the res_code tag of a successful answer.
const QString kOK = QStringLiteral("AG_RPC_OK");

using TTags = QList<QPair<QString, QString>>;

TTags Answer(const QString& aCode, const QString& aMessage) {
  // res_code comes first and msg second; the alarm calls insert alarm_id between them.
  return {{QStringLiteral("res_code"), aCode}, {QStringLiteral("msg"), aMessage}};
}

QString Html(const QString& aText) { return aText.toHtmlEscaped(); }

}  // namespace

TWebAlarmService::TWebAlarmService(const QString& aSubscriberFile, const QString& aStoreFolder, QObject* aParent)
    : QObject(aParent), fSubscribers(aSubscriberFile), fStore(aStoreFolder) {}

TWebAlarmService::~TWebAlarmService() = default;

// Evaluation stops at the first failure: the store is not loaded when the subscriber file fails,
// and aError holds that first failure.
bool TWebAlarmService::Open(QString& aError) { return fSubscribers.Refresh(&aError) && fStore.Load(&aError); }

quint16 TWebAlarmService::Listen(const QHostAddress& aAddress, quint16 aPort) {
  fServer = std::make_unique<QHttpServer>();
  // The TCP server is a child of the HTTP server, so it goes when fServer is replaced or
  // destroyed.
  auto* tcp = new TGuardedTcpServer(fLimits, fServer.get());
  if (!tcp->listen(aAddress, aPort)) return 0;
  fServer->bind(tcp);
  fServer->route(QStringLiteral("/system_sondel/api"), QHttpServerRequest::Method::Post,
                 [this](const QHttpServerRequest& aRequest) {
                   // Repeats the framer's body limit on the body as the HTTP server received it.
                   if (aRequest.body().size() > fLimits.maxBody)
                     return QHttpServerResponse(QHttpServerResponse::StatusCode::PayloadTooLarge);
                   return QHttpServerResponse(QByteArrayLiteral("text/xml"), HandleApi(aRequest.body()));
                 });
  fServer->route(QStringLiteral("/"), QHttpServerRequest::Method::Get, [this](const QHttpServerRequest&) {
    return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), StatusPage().toUtf8());
  });
  // This is the port actually bound, which reveals the chosen port when 0 was asked.
  return tcp->serverPort();
}

QByteArray TWebAlarmService::HandleApi(const QByteArray& aBody) {
  TRpcCallRequest call;
  QString error;
  // Parse, method and parameter errors are XML-RPC faults with codes -32700, -32601 and -32602.
  // The later errors are ordinary array answers.
  if (!ParseRpcCall(aBody, call, error)) return BuildFaultAnswer(-32700, error);
  if (call.Method != QStringLiteral("RpcCall"))
    return BuildFaultAnswer(-32601, QStringLiteral("unknown method %1").arg(call.Method));
  if (call.Params.size() != 2) return BuildFaultAnswer(-32602, QStringLiteral("RpcCall takes two string parameters"));

  // The second parameter is the SID in clear text, and it selects the passcode for the first,
  // enciphered parameter.
  const QString envelopeSID = call.Params.at(1);
  const std::optional<TWebAlarmSubscriber> subscriber = fSubscribers.Find(envelopeSID);
  // An unknown SID gets an error status with an empty payload, because no passcode is known to
  // encipher one.
  if (!subscriber) return BuildArrayAnswer(QStringLiteral("AG_RPC_ERROR::UNKNOWN_SID"), QString());

  TNVCrypto crypto;
  crypto.SetPkey(subscriber->Passcode);
  const QByteArray cipherText = UnescapePayload(call.Params.at(0));
  // The escaped payload is unescaped to bytes and handed to the decoder as Latin-1 text, one
  // character per byte.
  const QString text = QString::fromLatin1(crypto.DecodeBytes(QString::fromLatin1(cipherText)));
  TLineRequest request;
  // Every parse failure is reported as AUTH_FAILED, including correctly deciphered but malformed
  // text.
  if (!ParseLineRequest(text, request, error)) {
    // Under a wrong passcode the text deciphers to noise.
    return BuildArrayAnswer(QStringLiteral("AG_RPC_ERROR::AUTH_FAILED"), QString());
  }

  const QString answer = BuildLineAnswer(Dispatch(*subscriber, envelopeSID, request));
  const QByteArray answerBytes = answer.toLatin1();
  // The answer is enciphered with the same passcode and escaped for the client's decoder.
  return BuildArrayAnswer(kOK, EscapePayload(crypto.Encode(answerBytes, int(answerBytes.size()))));
}

QList<QPair<QString, QString>> TWebAlarmService::Dispatch(const TWebAlarmSubscriber& aSubscriber,
                                                          const QString& aEnvelopeSID, const TLineRequest& aRequest) {
  const QString method = aRequest.Method;
  const QString sid = aRequest.Value(QStringLiteral("sid"));
  if (sid.isEmpty()) return Answer(QStringLiteral("PARAM_MISSING"), QStringLiteral("The request carries no sid."));
  // The sid inside the enciphered text must equal the envelope SID, so one subscriber's passcode
  // cannot act for another SID.
  if (sid != aEnvelopeSID)
    return Answer(QStringLiteral("SID_MISMATCH"), QStringLiteral("The SID %1 is not the account's SID.").arg(sid));

  QString error;
  if (method == QStringLiteral("verify")) return Answer(kOK, QStringLiteral("Account %1 verified.").arg(sid));

  if (method == QStringLiteral("beacon")) {
    const QString bn = aRequest.Value(QStringLiteral("bn"));
    if (bn.isEmpty()) return Answer(QStringLiteral("PARAM_MISSING"), QStringLiteral("The beacon carries no name."));
    if (!aSubscriber.KnowsSystem(bn))
      return Answer(QStringLiteral("BEACON_UNKNOWN"),
                    QStringLiteral("System %1 is not known to this account.").arg(bn));
    TBeaconRecord beacon;
    beacon.SID = sid;
    beacon.Name = bn;
    // The time stored comes from the server's clock in UTC, not from the client.
    beacon.LastBeacon = QDateTime::currentDateTimeUtc();
    beacon.Mark = aRequest.Value(QStringLiteral("mark"));
    beacon.Receivers = aRequest.Lists.value(QStringLiteral("receivers"));
    beacon.Transmitters = aRequest.Lists.value(QStringLiteral("transmitters"));
    if (!fStore.RecordBeacon(beacon, &error)) return Answer(QStringLiteral("STORE_FAILED"), error);
    return Answer(kOK, QStringLiteral("Beacon of %1 recorded.").arg(bn));
  }

  // sn and alert_type are read before the method is checked, so an unknown method is answered
  // METHOD_UNKNOWN whatever they hold.
  const QString sn = aRequest.Value(QStringLiteral("sn"));
  bool typeOk = false;
  const int alertType = aRequest.Value(QStringLiteral("alert_type")).toInt(&typeOk);
  const bool alarmCall = method == QStringLiteral("alarm_set") || method == QStringLiteral("alarm_clear") ||
                         method == QStringLiteral("alarm_query");
  if (!alarmCall) return Answer(QStringLiteral("METHOD_UNKNOWN"), QStringLiteral("Unknown method %1.").arg(method));
  // alert_type must parse as an integer, so "abc" counts as missing just like an absent value.
  if (sn.isEmpty() || !typeOk)
    return Answer(QStringLiteral("PARAM_MISSING"), QStringLiteral("An alarm call needs sn and alert_type."));

  if (method == QStringLiteral("alarm_set")) {
    TAlarmRecord alarm;
    alarm.SID = sid;
    alarm.SerialNumber = sn;
    alarm.BeaconName = aRequest.Value(QStringLiteral("bn"));
    alarm.Name = aRequest.Value(QStringLiteral("name"));
    alarm.AlertType = alertType;
    alarm.RangeLo = aRequest.Value(QStringLiteral("range_lo"));
    alarm.RangeHi = aRequest.Value(QStringLiteral("range_hi"));
    alarm.Current = aRequest.Value(QStringLiteral("current"));
    alarm.Elapsed = aRequest.Value(QStringLiteral("elapsed_time"));
    alarm.EventTime = aRequest.Value(QStringLiteral("event_time"));
    alarm.Opened = QDateTime::currentDateTimeUtc();
    const QString id = fStore.OpenAlarm(alarm, &error);
    // An empty id means the store could not be written, and error then holds the reason.
    if (id.isEmpty()) return Answer(QStringLiteral("STORE_FAILED"), error);
    TTags tags = Answer(kOK, QStringLiteral("Alarm %1 raised for transmitter %2.").arg(id, sn));
    tags.insert(1, {QStringLiteral("alarm_id"), id});
    return tags;
  }
  if (method == QStringLiteral("alarm_clear")) {
    const int closed = fStore.CloseAlarms(sid, sn, alertType, &error);
    if (closed < 0) return Answer(QStringLiteral("STORE_FAILED"), error);
    // Clearing when nothing is open still succeeds; only the message differs.
    return Answer(kOK, closed > 0 ? QStringLiteral("Alarm of transmitter %1 cleared.").arg(sn)
                                  : QStringLiteral("No open alarm for transmitter %1.").arg(sn));
  }
  // Only alarm_query reaches this point. Its alarm_id is empty when no alarm is open.
  const TAlarmRecord* open = fStore.FindOpenAlarm(sid, sn, alertType);
  TTags tags = Answer(kOK, open ? QStringLiteral("Alarm %1 is open.").arg(open->Id)
                                : QStringLiteral("No open alarm for transmitter %1.").arg(sn));
  tags.insert(1, {QStringLiteral("alarm_id"), open ? open->Id : QString()});
  return tags;
}

QString TWebAlarmService::StatusPage() const {
  QString page = QStringLiteral(
      "<!DOCTYPE html>\n<html><head><title>Web alarm service</title></head><body>\n"
      "<h1>Web alarm service</h1>\n<h2>Systems</h2>\n");
  if (fStore.Beacons().isEmpty()) {
    page += QStringLiteral("<p>No beacon received yet.</p>\n");
  } else {
    page += QStringLiteral(
        "<table border=\"1\"><tr><th>SID</th><th>System</th><th>Last beacon (UTC)</th>"
        "<th>Receivers</th><th>Transmitters</th></tr>\n");
    // Every text field is HTML-escaped, and transmitters are shown only as a count.
    for (const TBeaconRecord& b : fStore.Beacons()) {
      page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                  .arg(Html(b.SID), Html(b.Name), Html(b.LastBeacon.toString(Qt::ISODate)),
                       Html(b.Receivers.join(QStringLiteral(", "))), QString::number(b.Transmitters.size()));
    }
    page += QStringLiteral("</table>\n");
  }
  page += QStringLiteral("<h2>Open alarms</h2>\n");
  if (fStore.Alarms().isEmpty()) {
    page += QStringLiteral("<p>No open alarm.</p>\n");
  } else {
    page += QStringLiteral(
        "<table border=\"1\"><tr><th>Id</th><th>SID</th><th>Transmitter</th><th>Name</th>"
        "<th>Alert type</th><th>Current</th><th>Opened (UTC)</th></tr>\n");
    for (const TAlarmRecord& a : fStore.Alarms()) {
      page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td></tr>\n")
                  .arg(Html(a.Id), Html(a.SID), Html(a.SerialNumber), Html(a.Name), QString::number(a.AlertType),
                       Html(a.Current), Html(a.Opened.toString(Qt::ISODate)));
    }
    page += QStringLiteral("</table>\n");
  }
  page += QStringLiteral("</body></html>\n");
  return page;
}
