#pragma once
// Generic XML-RPC client of the web alarm service: a subclass names the method
// and fills the parameters; this class builds the request, posts it to the
// first configured alarm server and parses the answer.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "nvlib/xmlrpc/nvhttppost.h"

struct TNvXMLRPCFault {
  int32_t faultCode = 0;
  QString faultString;
};

namespace NvXMLRPC {
// Server entries of the XML-RPC unit; Deliver refills it from the call's
// server list.
extern QStringList gServerList;
inline const QString kDefaultURI = QStringLiteral("/system_sondel/api");
inline const QString kValidationFailed = QStringLiteral("Inbound parameter validation failed");
inline const QString kIndexError = QStringLiteral("XML_RPC::Response List Index Error");
}  // namespace NvXMLRPC

// Why an answer is no XML-RPC method response (empty, an HTML page, other
// text, or one without values and fault); empty when it is one.
QString DescribeNonXmlRpc(const QString& aAnswer);

class TNvXMLRPC {
 public:
  explicit TNvXMLRPC(const QString& aURI = QString());
  virtual ~TNvXMLRPC();
  TNvXMLRPC(const TNvXMLRPC&) = delete;
  TNvXMLRPC& operator=(const TNvXMLRPC&) = delete;

  virtual bool Validate() = 0;
  virtual bool Params();
  virtual QString GetMethodName() = 0;
  virtual bool ProcessResponse(const QString& aResponse);
  // Posts to aHost, or to the first of the servers given with SetServers;
  // false without any server.
  virtual bool Deliver(const QString& aHost);

  // Where calls go ("AGServers" form: a delimited list) and how long they may
  // take. The caller hands them in: this library reads no settings.
  void SetServers(const QString& aServers) { fServers = aServers; }
  void SetHttpOptions(const TNvHttpOptions& aOptions) { fHttpOptions = aOptions; }

  void ParamsClear();
  bool AddParam(const QString& aValue);
  bool Header(const QString& aHost);
  bool Request();
  bool PrepareRequest(QString aHost, QStringList& aRequestEnv);
  bool SubmitRequest(const QString& aHost);

  static bool TagToValueEx(const QString& aTagIn, const QString& aTagOut, QString& aValue, const QString& aTag);
  static bool TagToValue(const QString& aTag, int& aValue);
  static bool TagToValue(const QString& aTag, QString& aValue);

  QString GetResponses(int aIndex) const;
  QString Responses(int aIndex) const { return GetResponses(aIndex); }
  QString RPCMethod() { return GetMethodName(); }

  // Read access for callers and tests.
  const QString& Response() const { return fResponse; }
  const QString& ErrorCode() const { return fErrorCode; }
  const TNvXMLRPCFault& RPCFault() const { return fRPCFault; }
  // The last answer was an XML-RPC fault (RPCFault holds its code and text).
  bool HadFault() const { return fHadFault; }
  // Why the last answer was not what the call reads (not XML-RPC at all, or
  // a different shape); empty when it was.
  const QString& AnswerProblem() const { return fAnswerProblem; }
  const QStringList& RequestLines() const { return fRequest; }
  const QStringList& HeaderLines() const { return fHeader; }
  const QStringList& ParamLines() const { return Fparams; }
  const QStringList& ResponseList() const { return FResponseList; }
  const QString& URI() const { return fURI; }

 protected:
  QStringList fRequest;
  QString fResponse;
  QString fErrorCode;
  QStringList Fparams;
  QStringList FResponseList;
  QStringList fHeader;
  TNvXMLRPCFault fRPCFault;
  bool fHadFault = false;
  QString fAnswerProblem;
  QString fURI;
  QString fServers;
  TNvHttpOptions fHttpOptions;
};
