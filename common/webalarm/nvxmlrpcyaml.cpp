/*
 * Builds and sends the line-based alarm requests and reads their answers. Deliver refreshes the
 * shared server list from AGServers and calls SubmitRequest. SubmitRequest runs PrepareRequest,
 * which runs Validate and then Request; Request calls Params for the mark and lays out the header
 * lines. SubmitRequest then sends the CR LF joined text through a TXMLRPCSecure call, and on
 * success hands the answer to ProcessResponse. ProcessResponse fills the name=value tag list that
 * GetTags searches. Subclasses supply Validate and GetMethodName and may extend Params.
 */
#include "common/webalarm/nvxmlrpcyaml.h"

#include "common/sondelsettings.h"
#include "common/webalarm/alarmserversettings.h"
#include "nvlib/xmlrpc/nvdelimited.h"
#include "nvlib/xmlrpc/nvxmlrpc.h"
#include "nvlib/xmlrpc/nvxmlrpcsecure.h"
#include "platform/textformat.h"

#include <QRegularExpression>

namespace NvXMLRPCYAML {
QStringList gServerList;
std::function<QDateTime()> gUtcClock = [] { return QDateTime::currentDateTimeUtc(); };
}  // namespace NvXMLRPCYAML

TNvXMLRPCYAML::TNvXMLRPCYAML() = default;
TNvXMLRPCYAML::~TNvXMLRPCYAML() = default;

void TNvXMLRPCYAML::ParamsClear() { Fparams.clear(); }

// Example: NamedParam("count", "5") gives ":count: 5".
QString TNvXMLRPCYAML::NamedParam(const QString& aParamName, const QString& aValue) {
  return u':' + aParamName + QStringLiteral(": ") + aValue;
}

bool TNvXMLRPCYAML::AddParam(const QString& aParamName, const QString& aValue) {
  // Text values are wrapped in double quotes as they stand, while numbers are written bare.
  Fparams << NamedParam(aParamName, u'"' + aValue + u'"');
  return true;
}

bool TNvXMLRPCYAML::AddParam(const QString& aParamName, int aValue) {
  Fparams << NamedParam(aParamName, QString::number(aValue));
  return true;
}

bool TNvXMLRPCYAML::AddParam(const QString& aParamName, double aValue) {
  Fparams << NamedParam(aParamName, FloatToStr(aValue));
  return true;
}

bool TNvXMLRPCYAML::AddParamStrArray(const QString& aParamName, const QStringList& aValue) {
  if (aValue.isEmpty()) return false;
  // An array is a ":name:" line followed by one "- \"item\"" line per entry. An empty array adds
  // nothing and returns false.
  Fparams << u':' + aParamName + u':';
  for (const QString& item : aValue) Fparams << QStringLiteral("- \"") + item + u'"';
  return true;
}

bool TNvXMLRPCYAML::Params() {
  // Clears earlier parameters, so a request built again starts with a fresh mark given to the
  // minute.
  ParamsClear();
  const QDateTime utc = NvXMLRPCYAML::gUtcClock().toUTC();
  return AddParam(QStringLiteral("mark"), utc.toString(QStringLiteral("yyyyMMddHHmm")));
}

bool TNvXMLRPCYAML::Request() {
  if (!Params()) return false;
  fRequest.clear();
  fRequest << QStringLiteral("---");
  fRequest << QStringLiteral(":method: ") + GetMethodName();
  fRequest << Fparams;
  return true;
}

bool TNvXMLRPCYAML::PrepareRequest(QString aHost, QStringList& aRequestEnv) {
  if (!Validate()) {
    // SubmitRequest copies this status to TransportStatus, and nothing is sent.
    fResponse = NvXMLRPC::kValidationFailed;
    return false;
  }
  if (aHost.isEmpty() && !NvXMLRPCYAML::gServerList.isEmpty()) aHost = NvXMLRPCYAML::gServerList.first();
  Request();
  aRequestEnv << fRequest;
  return true;
}

bool TNvXMLRPCYAML::SubmitRequest(const QString& aHost) {
  QStringList lines;
  if (!PrepareRequest(aHost, lines)) {
    fTransportStatus = fResponse;
    return false;
  }
  TXMLRPCSecure secure;
  ApplyAlarmServerSettings(secure);
  // The per-call passcode wins over the stored AGPass; with neither, the key is empty.
  NvXMLRPCSecure::SetCryptoKey(fPasscode ? *fPasscode : gSondelSettings ? gSondelSettings->AlarmgatePass() : QString());
  QString payload;
  for (const QString& line : std::as_const(lines)) payload += line + QStringLiteral("\r\n");
  secure.SetRPC(payload);
  secure.SetSID(fEnvelopeSID ? *fEnvelopeSID : gSondelSettings ? gSondelSettings->AlarmgateSID() : QString());
  if (secure.Deliver(aHost)) {
    fTransportStatus = secure.Response();
    fResponse = secure.Response();
    // On delivery, the outcome is ProcessResponse's, run on the secure call's result text.
    return ProcessResponse(secure.Res());
  }
  fTransportStatus = secure.Response();
  FResponseList.clear();
  FResponseList << secure.Responses(0) << secure.Responses(1);
  if (secure.HadFault()) fFault = secure.RPCFault();
  fAnswerProblem = secure.AnswerProblem();
  return false;
}

bool TNvXMLRPCYAML::ProcessResponse(const QString& aResponse) {
  static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = aResponse.split(kLineBreak);
  // A final line break does not start another line.
  if (!lines.isEmpty() && lines.last().isEmpty() && !aResponse.isEmpty()) lines.removeLast();
  if (aResponse.isEmpty()) lines.clear();
  // The first line is never turned into a tag. Example: a following ":res_code: AG_RPC_OK" has ":
  // " at position 9 and becomes "res_code=AG_RPC_OK".
  if (!lines.isEmpty()) lines.removeFirst();
  FYAMLTags.clear();
  for (const QString& line : std::as_const(lines)) {
    // ": value" names no tag; taken as one it would answer a lookup of the empty name.
    if (line.startsWith(QStringLiteral(": "))) continue;
    const qsizetype p = line.indexOf(QStringLiteral(": "));
    // A line without ": " becomes a tag with an empty name, holding the line after its first
    // character.
    if (p >= 0)
      FYAMLTags << line.mid(1, p - 1) + u'=' + line.mid(p + 2);
    else
      FYAMLTags << u'=' + line.mid(1);
  }
  // res_code is empty when the answer lacks it, while parsing itself always reports success.
  fResponse = GetTags(QStringLiteral("res_code"));
  return true;
}

QString TNvXMLRPCYAML::GetTags(const QString& aName) const {
  for (const QString& tag : FYAMLTags) {
    const qsizetype eq = tag.indexOf(u'=');
    // Names match case-insensitively and the first match wins; an absent name gives an empty
    // string.
    if (tag.left(eq).compare(aName, Qt::CaseInsensitive) == 0) return tag.mid(eq + 1);
  }
  return QString();
}

bool TNvXMLRPCYAML::Deliver(const QString& aHost) {
  const QString servers = gSondelSettings ? gSondelSettings->AlarmgateServers() : QString();
  // The list is rebuilt on every delivery, so a changed AGServers takes effect on the next call.
  // With no entries, nothing is sent.
  NvXMLRPCYAML::gServerList = SplitDelimitedList(servers);
  if (NvXMLRPCYAML::gServerList.isEmpty()) return false;
  const QString host = aHost.isEmpty() ? NvXMLRPCYAML::gServerList.first() : aHost;
  if (host.isEmpty()) return false;
  // Success needs both a delivered call and a res_code of exactly "AG_RPC_OK", compared
  // case-sensitively.
  return SubmitRequest(host) && GetErrorCode() == QStringLiteral("AG_RPC_OK");
}
