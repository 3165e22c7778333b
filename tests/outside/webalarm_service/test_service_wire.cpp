// The service reads what the clients send, and the clients read its answers.
#include "outside/webalarm_service/servicewire.h"
#include "outside/webalarm_service/webalarmservice.h"

#include "nvlib/nvcrypt2.h"
#include "nvlib/xmlrpc/nvhttppost.h"
#include "nvlib/xmlrpc/nvxmlrpcsecure.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds the body a real client would post. It sets the process-wide crypto key to the passcode,
// lets TXMLRPCSecure prepare its form lines, and joins them with BuildFormBody. Because the key is
// global, each call resets it for the calls that follow.
QByteArray ClientBody(const QString& aPasscode, const QString& aSID, const QString& aText) {
  NvXMLRPCSecure::SetCryptoKey(aPasscode);
  TXMLRPCSecure call;
  call.SetRPC(aText);
  call.SetSID(aSID);
  QStringList lines;
  EXPECT_TRUE(call.PrepareRequest(QStringLiteral("http://service"), lines));
  return BuildFormBody(lines);
}

TEST(ServiceWire, ReadsTheSecureCallOfTheClient) {
  // The SID holds "=" and "&" to show that both survive form encoding.
  const QString text = QStringLiteral("---\r\n:method: verify\r\n:mark: \"202401010000\"\r\n:sid: \"S=1&2\"\r\n");
  const QByteArray body = ClientBody(QStringLiteral("pw"), QStringLiteral("S=1&2"), text);
  TRpcCallRequest call;
  QString error;
  // A client body parses as an RpcCall with two parameters: the encrypted payload first, then the
  // SID as plain text.
  ASSERT_TRUE(ParseRpcCall(body, call, error)) << error.toStdString();
  EXPECT_EQ(call.Method, QStringLiteral("RpcCall"));
  ASSERT_EQ(call.Params.size(), 2);
  EXPECT_EQ(call.Params.at(1), QStringLiteral("S=1&2"));
  TNVCrypto crypto;
  crypto.SetPkey(QStringLiteral("pw"));
  // Param 0 is first unescaped, then decoded with a TNVCrypto keyed by the same passcode. The
  // result must be the original text.
  EXPECT_EQ(crypto.Decode(QString::fromLatin1(UnescapePayload(call.Params.at(0)))), text);
}

// Hand-written bodies cover named entities, the numeric "&#38;" and CDATA. Each body's lines are
// joined with "&".
TEST(ServiceWire, ReadsEscapedAndCdataValues) {
  struct TCase {
    QByteArray Body;
    QStringList Params;
  };
  const TCase cases[] = {
      {"<methodCall>&<methodName>RpcCall</methodName>&<params>&<param><value>&<string>P</string>&</value></param>&"
       "<param><value>&<string>A&amp;B &lt;x&gt; &#38;</string>&</value></param>&</params>&</methodCall>",
       {"P", "A&B <x> &"}},
      // A raw "&" cannot travel in CDATA: the body's lines are joined by "&".
      {"<methodCall>&<methodName>RpcCall</methodName>&<params>&<param><value>&<string><![CDATA[A<B> \"q\"]]></string>&"
       "</value></param>&</params>&</methodCall>",
       {"A<B> \"q\""}},
  };
  for (const TCase& c : cases) {
    TRpcCallRequest call;
    QString error;
    ASSERT_TRUE(ParseRpcCall(c.Body, call, error)) << error.toStdString();
    EXPECT_EQ(call.Params, c.Params) << c.Body.constData();
  }
  // As the client sends it.
  TRpcCallRequest call;
  QString error;
  // A SID with "&" and angle brackets, sent the client's way, must reach the service unchanged.
  ASSERT_TRUE(
      ParseRpcCall(ClientBody(QStringLiteral("pw"), QStringLiteral("A&B<C>"), QStringLiteral("x")), call, error));
  EXPECT_EQ(call.Params.value(1), QStringLiteral("A&B<C>"));
}

// Empty text, plain text, a fragment without methodCall, and plain form pairs are all refused,
// each with a message.
TEST(ServiceWire, RefusesBodiesThatAreNoMethodCall) {
  const QByteArray bodies[] = {"", "garbage", "<methodName>x</methodName>", "a=b&c=d"};
  for (const QByteArray& body : bodies) {
    TRpcCallRequest call;
    QString error;
    EXPECT_FALSE(ParseRpcCall(body, call, error)) << body.constData();
    EXPECT_FALSE(error.isEmpty());
  }
}

// One table row: the request text, whether parsing must succeed, and the method, scalar values and
// lists it must yield.
struct TLineCase {
  const char* Name;
  QString Text;
  bool Ok;
  QString Method;
  QHash<QString, QString> Values;
  QHash<QString, QStringList> Lists;
};

// The line format, as the cases show: a first "---" line, then ":key: value" pairs whose quoted
// values lose their quotes and whose bare numbers are kept as text. A ":key:" with no value starts
// a list of "- " items, and an empty quoted item stays as an empty string. A missing "---" or
// method, an item outside a list, or noise makes parsing fail.
TEST(ServiceWire, ParsesLineRequests) {
  const TLineCase cases[] = {
      {"beacon",
       "---\r\n:method: beacon\r\n:sid: \"S\"\r\n:bn: \"B\"\r\n:receivers:\r\n- \"R1\"\r\n- "
       "\"\"\r\n:transmitters:\r\n- \"T 1\"\r\n",
       true,
       "beacon",
       {{"sid", "S"}, {"bn", "B"}},
       {{"receivers", {"R1", ""}}, {"transmitters", {"T 1"}}}},
      {"numbers unquoted",
       "---\n:method: alarm_clear\n:cv: 1.5\n:alert_type: 2\n",
       true,
       "alarm_clear",
       {{"cv", "1.5"}, {"alert_type", "2"}},
       {}},
      {"no dashes", ":method: verify\r\n", false, "", {}, {}},
      {"no method", "---\r\n:sid: \"S\"\r\n", false, "", {}, {}},
      {"item outside a list", "---\r\n:method: beacon\r\n- \"x\"\r\n", false, "", {}, {}},
      {"noise", QString::fromLatin1("---\r\n\x93\xff\x01garbage"), false, "", {}, {}},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLineRequest request;
    QString error;
    ASSERT_EQ(ParseLineRequest(c.Text, request, error), c.Ok) << error.toStdString();
    // Failing rows are only checked for their result, because the output fields are not defined
    // then.
    if (!c.Ok) continue;
    EXPECT_EQ(request.Method, c.Method);
    EXPECT_EQ(request.Values, c.Values);
    EXPECT_EQ(request.Lists, c.Lists);
  }
}

// Sends a service-built answer through the real client. The line answer is encoded, escaped and
// wrapped in an array answer, and the client must decode it back to the same text.
TEST(ServiceWire, AnswersDecodeInTheClient) {
  TNVCrypto crypto;
  crypto.SetPkey(QStringLiteral("pw"));
  // Lengths 0..5 cover every Base64 padding case, also none.
  for (int extra = 0; extra < 6; ++extra) {
    const QString text = BuildLineAnswer(
        {{QStringLiteral("res_code"), QStringLiteral("AG_RPC_OK")}, {QStringLiteral("msg"), QString(extra, u'x')}});
    // The text becomes Latin-1 bytes before encoding, because Encode here works on bytes.
    const QByteArray bytes = text.toLatin1();
    const QByteArray xml = BuildArrayAnswer(QStringLiteral("AG_RPC_OK"), EscapePayload(crypto.Encode(bytes)));
    NvXMLRPCSecure::SetCryptoKey(QStringLiteral("pw"));
    TXMLRPCSecure call;
    EXPECT_TRUE(call.ProcessResponse(QString::fromLatin1(xml)));
    EXPECT_EQ(call.Res(), text) << extra;
  }
}

TEST(ServiceWire, FaultAnswerReadsAsAFault) {
  TXMLRPCSecure call;
  // ProcessResponse returns false for a fault. The code and string are still readable afterwards,
  // and the "<x>" that was escaped in the XML comes back restored.
  EXPECT_FALSE(call.ProcessResponse(QString::fromLatin1(BuildFaultAnswer(-32601, QStringLiteral("unknown <x>")))));
  EXPECT_EQ(call.RPCFault().faultCode, -32601);
  EXPECT_EQ(call.RPCFault().faultString, QStringLiteral("unknown <x>"));
}

// Calls HandleApi directly, without HTTP. Protocol errors come back as faults with a code. An
// unknown SID or a wrong passcode comes back as a result string inside a normal answer.
TEST(ServiceWire, HandleApiAnswersFaultsAndErrorsForBadCalls) {
  QTemporaryDir dir;
  {
    QFile f(dir.filePath(QStringLiteral("subs.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("S1 pw Sys\n");
  }
  TWebAlarmService service(dir.filePath(QStringLiteral("subs.txt")), dir.filePath(QStringLiteral("store")));
  QString error;
  ASSERT_TRUE(service.Open(error)) << error.toStdString();

  // Turns an answer into one comparable string: the fault code as text when it is nonzero,
  // otherwise the client's response.
  auto status = [&](const QByteArray& aBody) {
    TXMLRPCSecure call;
    call.ProcessResponse(QString::fromLatin1(service.HandleApi(aBody)));
    return call.RPCFault().faultCode != 0 ? QString::number(call.RPCFault().faultCode) : call.Response();
  };
  // The usual XML-RPC codes: -32700 for an unparseable body, -32601 for a method other than
  // RpcCall, and -32602 for an RpcCall without parameters.
  EXPECT_EQ(status("nonsense"), QStringLiteral("-32700"));
  EXPECT_EQ(status("<methodCall>&<methodName>Other</methodName>&</methodCall>"), QStringLiteral("-32601"));
  EXPECT_EQ(status("<methodCall>&<methodName>RpcCall</methodName>&</methodCall>"), QStringLiteral("-32602"));
  const QString verify = QStringLiteral("---\r\n:method: verify\r\n:sid: \"S1\"\r\n");
  // S2 is not in the subscriber file, so the call gets UNKNOWN_SID. S1 with the wrong passcode
  // gets AUTH_FAILED.
  EXPECT_EQ(status(ClientBody(QStringLiteral("pw"), QStringLiteral("S2"), verify)),
            QStringLiteral("AG_RPC_ERROR::UNKNOWN_SID"));
  EXPECT_EQ(status(ClientBody(QStringLiteral("wrong"), QStringLiteral("S1"), verify)),
            QStringLiteral("AG_RPC_ERROR::AUTH_FAILED"));
  EXPECT_EQ(status(ClientBody(QStringLiteral("pw"), QStringLiteral("S1"), verify)), QStringLiteral("AG_RPC_OK"));
}

}  // namespace
