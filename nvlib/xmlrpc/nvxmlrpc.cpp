/*
 * Builds an XML-RPC methodCall from a subclass's method name and string parameters, posts it as
 * form lines, and reads the answer into fields by 1-based tag search rather than a full XML parse.
 * PrepareRequest runs Validate, then Header, then Request, which calls Params and appends a
 * Content-length line to the header. SubmitRequest then posts the result and passes the answer to
 * ProcessResponse. Deliver first rebuilds the shared gServerList from fServers, and PrepareRequest
 * uses the list's first entry for the Host line when no host is given.
 */
#include "nvlib/xmlrpc/nvxmlrpc.h"

#include "nvlib/xmlrpc/nvdelimited.h"
#include "nvlib/xmlrpc/nvhttppost.h"
#include "nvlib/xmlrpc/textpos.h"
#include "nvlib/xmlrpc/xmltext.h"

#include "platform/ansi.h"

using NvText::Copy;
using NvText::PosEx;

namespace NvXMLRPC {
QStringList gServerList;
}

namespace {
// Serves as a copy-to-the-end count for Copy.
constexpr int kMaxCount = 0x7FFFFFFF;

// Text between the opening "<value>" found at or after aFrom and the next
// "</value>", following the 1-based position arithmetic of the text helpers.
QString RawValueAfter(const QString& aText, int aFrom, int* aStart = nullptr) {
  const int v = PosEx(QStringLiteral("<value>"), aText, aFrom);
  // 7 is the length of "<value>": for "<value>x</value>" at position 1, the content starts at 8,
  // the close tag is at 9, and one character is copied.
  const int start = v + 7;
  const int end = PosEx(QStringLiteral("</value>"), aText, start);
  if (aStart) *aStart = start;
  return Copy(aText, start, end - start);
}
}  // namespace

QString DescribeNonXmlRpc(const QString& aAnswer) {
  const QString text = aAnswer.trimmed();
  // The checks run in this order: empty text, a method response, an HTML page, then anything else;
  // only a method response that holds a fault or params gives an empty result.
  if (text.isEmpty()) return QStringLiteral("the server's answer is empty, not XML-RPC");
  if (text.contains(QLatin1String("<methodResponse"))) {
    if (!text.contains(QLatin1String("<fault>")) && !text.contains(QLatin1String("<params>")))
      return QStringLiteral("the server's XML-RPC answer holds neither values nor a fault");
    return QString();
  }
  if (text.contains(QLatin1String("<html"), Qt::CaseInsensitive) ||
      text.contains(QLatin1String("<!DOCTYPE html"), Qt::CaseInsensitive)) {
    const qsizetype t = text.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
    const qsizetype e = text.indexOf(QLatin1String("</title>"), 0, Qt::CaseInsensitive);
    // 7 skips "<title>"; the title is collapsed to single spaces and cut to 80 characters.
    const QString title = t >= 0 && e > t ? text.mid(t + 7, e - t - 7).simplified().left(80) : QString();
    return title.isEmpty() ? QStringLiteral("the server answered with an HTML page, not XML-RPC")
                           : QStringLiteral("the server answered with an HTML page (\"%1\"), not XML-RPC").arg(title);
  }
  return QStringLiteral("the server's answer is not XML-RPC (it begins \"%1\")").arg(text.left(40).simplified());
}

TNvXMLRPC::TNvXMLRPC(const QString& aURI) : fURI(aURI.isEmpty() ? NvXMLRPC::kDefaultURI : aURI) {}

TNvXMLRPC::~TNvXMLRPC() = default;

bool TNvXMLRPC::Params() {
  ParamsClear();
  return true;
}

void TNvXMLRPC::ParamsClear() { Fparams.clear(); }

bool TNvXMLRPC::AddParam(const QString& aValue) {
  // Escaped, so a subscriber such as "A&B" or "A<B" stays one well-formed value.
  Fparams << QStringLiteral("<string>") + XmlEscapeText(aValue) + QStringLiteral("</string>");
  return true;
}

bool TNvXMLRPC::Header(const QString& aHost) {
  // Header starts the header over while Request appends the Content-length line, so Header must
  // run before each Request or that line repeats.
  fHeader.clear();
  fHeader << QStringLiteral("User-Agent: KVX V2.2");
  fHeader << QStringLiteral("Host: ") + aHost;
  fHeader << QStringLiteral("Content-Type: text/xml");
  return true;
}

bool TNvXMLRPC::Request() {
  if (!Params()) return false;
  fRequest.clear();
  fRequest << QStringLiteral("<methodCall>");
  fRequest << QStringLiteral("<methodName>") + GetMethodName() + QStringLiteral("</methodName>");
  if (!Fparams.isEmpty()) {
    fRequest << QStringLiteral("<params>");
    for (const QString& p : std::as_const(Fparams)) {
      fRequest << QStringLiteral("<param><value>");
      fRequest << p;
      fRequest << QStringLiteral("</value></param>");
    }
    fRequest << QStringLiteral("</params>");
  }
  fRequest << QStringLiteral("</methodCall>");

  qsizetype length = 0;
  // Each line counts its ANSI byte length plus 2 for a line break, so "<methodCall>" counts 14.
  for (const QString& line : std::as_const(fRequest)) length += ToAnsi(line).size() + 2;
  fHeader << QStringLiteral("Content-length: ") + QString::number(length);
  return true;
}

bool TNvXMLRPC::PrepareRequest(QString aHost, QStringList& aRequestEnv) {
  if (!Validate()) {
    // Nothing is built when validation fails; callers can read kValidationFailed through
    // Response().
    fResponse = NvXMLRPC::kValidationFailed;
    return false;
  }
  if (aHost.isEmpty() && !NvXMLRPC::gServerList.isEmpty()) aHost = NvXMLRPC::gServerList.first();
  Header(aHost);
  Request();
  aRequestEnv << fHeader << fRequest;
  return true;
}

bool TNvXMLRPC::SubmitRequest(const QString& aHost) {
  QStringList lines;
  if (!PrepareRequest(aHost, lines)) return false;
  // The URL is the host text with fURI appended. Transport failures leave this method as
  // ENvHttpError, and the answer is converted from ANSI before parsing.
  const QByteArray answer = PostFormLines(aHost + fURI, lines, fHttpOptions);
  return ProcessResponse(FromAnsi(answer));
}

bool TNvXMLRPC::Deliver(const QString& aHost) {
  NvXMLRPC::gServerList = SplitDelimitedList(fServers);
  if (NvXMLRPC::gServerList.isEmpty()) return false;
  const QString host = aHost.isEmpty() ? NvXMLRPC::gServerList.first() : aHost;
  // True only when the post and the parsing succeed and the status is "AG_RPC_OK".
  return SubmitRequest(host) && fResponse == QStringLiteral("AG_RPC_OK");
}

bool TNvXMLRPC::ProcessResponse(const QString& aResponse) {
  const QString& s = aResponse;
  // This is set before parsing; the fault branch clears it, since a fault is a well-formed answer.
  fAnswerProblem = DescribeNonXmlRpc(s);
  const int fault = PosEx(QStringLiteral("<fault>"), s);
  if (fault > 0) {
    const int v = PosEx(QStringLiteral("<value>"), s, fault);
    if (v == 0) return false;
    const int st = PosEx(QStringLiteral("<struct>"), s, v);
    // Members by name where they have one (servers write them in any
    // order), else the first is the code and the second the string.
    int codeAt = PosEx(QStringLiteral("<name>faultCode</name>"), s, st);
    int stringAt = PosEx(QStringLiteral("<name>faultString</name>"), s, st);
    int codeStart = 0;
    if (codeAt == 0) codeAt = PosEx(QStringLiteral("<member>"), s, st);
    const QString rawCode = RawValueAfter(s, codeAt, &codeStart);
    // codeStart is where the first member's value begins, so a positional faultString is looked
    // for after the code.
    if (stringAt == 0) stringAt = PosEx(QStringLiteral("<member>"), s, codeStart);
    const QString rawString = RawValueAfter(s, stringAt);
    int code = 0;
    TagToValue(rawCode, code);
    fRPCFault.faultCode = code;
    TagToValue(rawString, fRPCFault.faultString);
    fResponse = QStringLiteral("ERROR");
    fHadFault = true;
    fAnswerProblem.clear();
    return false;
  }

  const int params = PosEx(QStringLiteral("<params>"), s);
  if (params == 0) return false;
  const int param = PosEx(QStringLiteral("<param>"), s, params);
  const int array = PosEx(QStringLiteral("<array>"), s, param);
  if (array > 0) {
    const int data = PosEx(QStringLiteral("<data>"), s);
    // 6 skips "<data>". Each "<value>" after it becomes one list entry through the string reader,
    // which also accepts i4, double, boolean and dateTime contents.
    int from = data + 6;
    for (;;) {
      const int v = PosEx(QStringLiteral("<value>"), s, from);
      if (v == 0) break;
      const int start = v + 7;
      const int end = PosEx(QStringLiteral("</value>"), s, start);
      QString value;
      TagToValue(Copy(s, start, end - start), value);
      FResponseList << value;
      // Resuming after the close tag, or after the open tag when none follows, keeps the same
      // "<value>" from being read twice.
      from = end > 0 ? end : start;
    }
    if (!FResponseList.isEmpty()) fResponse = FResponseList.first();
  } else {
    const int end = PosEx(QStringLiteral("</value>"), s, 7);
    TagToValue(Copy(s, 7, end - 7), fResponse);
  }

  if (fResponse.contains(QStringLiteral("AG_RPC_ERROR::"))) {
    // "AG_RPC_ERROR::" has 14 characters, so "AG_RPC_ERROR::42" leaves "42" in fErrorCode and
    // "AG_RPC_ERROR" in fResponse.
    fErrorCode = Copy(fResponse, 15, kMaxCount);
    fResponse = QStringLiteral("AG_RPC_ERROR");
  }
  return true;
}

bool TNvXMLRPC::TagToValueEx(const QString& aTagIn, const QString& aTagOut, QString& aValue, const QString& aTag) {
  aValue.clear();
  int start = 0;
  int end = 0;
  const int p = PosEx(aTagIn, aTag);
  if (p > 0) {
    start = p + int(aTagIn.size());
    end = PosEx(aTagOut, aTag, p);
  } else {
    // These type tags are tried only when aTagIn is absent, in this order, and the first one
    // present decides.
    static const char* const kTags[][2] = {
        {"<i4>", "</i4>"},
        {"<string>", "</string>"},
        {"<double>", "</double>"},
        {"<boolean>", "</boolean>"},
        {"<dateTime.iso8601>", "</dateTime.iso8601>"},
    };
    for (const auto& tag : kTags) {
      const QString open = QString::fromLatin1(tag[0]);
      const int q = PosEx(open, aTag);
      if (q > 0) {
        start = q + int(open.size());
        end = PosEx(QString::fromLatin1(tag[1]), aTag, start);
        break;
      }
    }
    if (start == 0) return false;
  }
  if (end == 0) return false;
  aValue = Copy(aTag, start, end - start);
  return true;
}

bool TNvXMLRPC::TagToValue(const QString& aTag, int& aValue) {
  QString text;
  // "<int>" is the other spelling of the same type; standard servers use it.
  if (PosEx(QStringLiteral("<int>"), aTag) > 0)
    TagToValueEx(QStringLiteral("<int>"), QStringLiteral("</int>"), text, aTag);
  else
    TagToValueEx(QStringLiteral("<i4>"), QStringLiteral("</i4>"), text, aTag);
  // Because the reader falls back to other type tags, "<string> 7 </string>" also yields 7; text
  // that is not a base-10 integer gives 0 and false.
  text = text.trimmed();
  bool ok = false;
  aValue = text.toInt(&ok, 10);
  if (!ok) aValue = 0;
  return ok;
}

bool TNvXMLRPC::TagToValue(const QString& aTag, QString& aValue) {
  const bool found = TagToValueEx(QStringLiteral("<string>"), QStringLiteral("</string>"), aValue, aTag);
  aValue = XmlDecodeText(aValue);
  return found;
}

QString TNvXMLRPC::GetResponses(int aIndex) const {
  if (aIndex < 0 || aIndex >= FResponseList.size()) return NvXMLRPC::kIndexError;
  return FResponseList.at(aIndex);
}
