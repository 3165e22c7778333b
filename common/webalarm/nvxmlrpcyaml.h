#pragma once
// Line-based requests of the web alarm service: name/value lines sent
// enciphered inside the secure "RpcCall", answers read back as named tags.
#include "nvlib/xmlrpc/nvxmlrpc.h"
#include "platform/daynumber.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace NvXMLRPCYAML {
// Server entries of the line-based unit, separate from the XML-RPC unit's
// list; Deliver refills it from "AGServers".
extern QStringList gServerList;
// Source of the "mark" time (UTC); tests replace it to get fixed texts.
extern std::function<QDateTime()> gUtcClock;
}  // namespace NvXMLRPCYAML

class TNvXMLRPCYAML {
 public:
  TNvXMLRPCYAML();
  virtual ~TNvXMLRPCYAML();
  TNvXMLRPCYAML(const TNvXMLRPCYAML&) = delete;
  TNvXMLRPCYAML& operator=(const TNvXMLRPCYAML&) = delete;

  virtual bool Validate() = 0;
  virtual bool Params();
  virtual QString GetMethodName() = 0;
  virtual bool ProcessResponse(const QString& aResponse);
  virtual bool Deliver(const QString& aHost);

  void ParamsClear();
  static QString NamedParam(const QString& aParamName, const QString& aValue);
  bool AddParam(const QString& aParamName, const QString& aValue);
  bool AddParam(const QString& aParamName, const char* aValue) {
    return AddParam(aParamName, QString::fromLatin1(aValue));
  }
  bool AddParam(const QString& aParamName, int aValue);
  bool AddParam(const QString& aParamName, double aValue);
  bool AddParamStrArray(const QString& aParamName, const QStringList& aValue);

  bool Request();
  bool PrepareRequest(QString aHost, QStringList& aRequestEnv);
  bool SubmitRequest(const QString& aHost);

  QString GetErrorCode() const { return GetTags(QStringLiteral("res_code")); }
  QString GetTags(const QString& aName) const;
  const QStringList& Tags() const { return FYAMLTags; }

  const QString& Response() const { return fResponse; }
  const QStringList& RequestLines() const { return fRequest; }
  const QStringList& ParamLines() const { return Fparams; }
  // After a failed secure call: its status and payload, as received.
  const QStringList& ResponseList() const { return FResponseList; }
  // Status of the secure call of the last delivery (also when it failed
  // before sending, e.g. "Inbound parameter validation failed").
  const QString& TransportStatus() const { return fTransportStatus; }
  // After a failed secure call: the XML-RPC fault the server answered, if
  // any, and why its answer was not the secure call's (see TNvXMLRPC).
  const std::optional<TNvXMLRPCFault>& Fault() const { return fFault; }
  const QString& AnswerProblem() const { return fAnswerProblem; }

  // The envelope's subscriber and passcode for this call only, instead of the
  // stored AGSID and AGPass; nothing is stored.
  void SetEnvelopeSID(const QString& sid) { fEnvelopeSID = sid; }
  void SetPasscode(const QString& passcode) { fPasscode = passcode; }

 protected:
  QStringList fRequest;
  QString fResponse;
  QStringList Fparams;
  QStringList FResponseList;
  QStringList FYAMLTags;
  QString fTransportStatus;
  std::optional<TNvXMLRPCFault> fFault;
  QString fAnswerProblem;
  std::optional<QString> fEnvelopeSID, fPasscode;
};

// The class reference callers create calls through.
using TNvXMLRPCYAMLClass = std::unique_ptr<TNvXMLRPCYAML> (*)();
template <class T>
std::unique_ptr<TNvXMLRPCYAML> CreateYAMLCall() {
  return std::make_unique<T>();
}
