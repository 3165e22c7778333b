// Parsing of XML-RPC answers by substring search, as the service writes them.
#include "nvlib/xmlrpc/nvxmlrpc.h"

#include <gtest/gtest.h>

namespace {

// Preset lets a test give Response a known value first, so it can see whether ProcessResponse
// overwrote it.
class TAnyCall : public TNvXMLRPC {
 public:
  bool Validate() override { return true; }
  QString GetMethodName() override { return QStringLiteral("m"); }
  void Preset(const QString& aResponse) { fResponse = aResponse; }
};

// The payload stays percent-encoded in the parsed values, so the parser does not decode URLs.
const QString kArray = QStringLiteral(
    "<?xml version=\"1.0\"?><methodResponse><params><param><value><array><data>"
    "<value><string>AG_RPC_OK</string></value><value><string>PAY%2BLOAD</string></value>"
    "</data></array></value></param></params></methodResponse>");
// A standard fault struct with an i4 code of -32700 and a parse-error text.
const QString kFault = QStringLiteral(
    "<methodResponse><fault><value><struct>"
    "<member><name>faultCode</name><value><i4>-32700</i4></value></member>"
    "<member><name>faultString</name><value><string>parse error</string></value></member>"
    "</struct></value></fault></methodResponse>");

// Each row gives an answer text, the expected return value, and the state the call must be in
// afterwards.
struct TResponseCase {
  const char* Name;
  QString Text;
  bool Result;
  QString Response;
  QStringList Values;
  QString ErrorCode;
  int FaultCode;
  QString FaultString;
};

// The table shows these rules. A success sets Response to the first array item or to the scalar,
// and values without a type tag read as empty. A fault returns false and sets Response to "ERROR";
// its members are matched by name in any order, and a non-numeric code reads as 0. An answer with
// neither values nor a fault, or a fault with no value, returns false and leaves Response
// untouched. An AG_RPC_ERROR item sets Response to that word. Entities and CDATA are decoded.
TEST(XmlRpcResponse, ParsesArraysScalarsFaultsAndApplicationErrors) {
  const TResponseCase cases[] = {
      {"array of two strings", kArray, true, "AG_RPC_OK", {"AG_RPC_OK", "PAY%2BLOAD"}, "", 0, ""},
      {"typed i4 scalar",
       "<methodResponse><params><param><value><i4>42</i4></value></param></params></methodResponse>",
       true,
       "42",
       {},
       "",
       0,
       ""},
      {"untyped scalar reads empty",
       "<methodResponse><params><param><value>plain</value></param></params></methodResponse>",
       true,
       "",
       {},
       "",
       0,
       ""},
      {"untyped array item reads empty",
       "<params><param><value><array><data><value>x</value><value><string>y</string></value></data></array>",
       true,
       "",
       {"", "y"},
       "",
       0,
       ""},
      {"fault", kFault, false, "ERROR", {}, "", -32700, "parse error"},
      {"fault with a non-numeric code",
       "<fault><value><struct><member><value><string>E1</string></value></member>"
       "<member><value><string>bad</string></value></member></struct></value></fault>",
       false,
       "ERROR",
       {},
       "",
       0,
       "bad"},
      {"fault without a value", "<fault></fault>", false, "preset", {}, "", 0, ""},
      {"neither params nor fault", "<methodResponse/>", false, "preset", {}, "", 0, ""},
      {"application error",
       "<params><param><value><array><data><value><string>AG_RPC_ERROR::UNKNOWN_SID</string></value>"
       "<value><string></string></value></data></array></value></param></params>",
       true,
       "AG_RPC_ERROR",
       {"AG_RPC_ERROR::UNKNOWN_SID", ""},
       "UNKNOWN_SID",
       0,
       ""},
      {"application error inside a scalar",
       "<params><param><value><string>x AG_RPC_ERROR::E9</string></value></param></params>",
       true,
       "AG_RPC_ERROR",
       {},
       "::E9",
       0,
       ""},
      {"entities and CDATA decoded",
       "<params><param><value><array><data><value><string>a&amp;b</string></value>"
       "<value><string><![CDATA[<c>]]></string></value></data></array>",
       true,
       "a&b",
       {"a&b", "<c>"},
       "",
       0,
       ""},
      {"fault with an int code, as standard servers write it",
       "<?xml version='1.0'?>\n<methodResponse>\n<fault>\n<value><struct>\n<member>\n<name>faultCode</name>\n"
       "<value><int>4</int></value>\n</member>\n<member>\n<name>faultString</name>\n"
       "<value><string>Too many &lt;parameters&gt; &amp; more</string></value>\n</member>\n</struct></value>\n"
       "</fault>\n</methodResponse>\n",
       false,
       "ERROR",
       {},
       "",
       4,
       "Too many <parameters> & more"},
      {"fault members by name in any order",
       "<fault><value><struct><member><name>faultString</name><value><string>busy</string></value></member>"
       "<member><name>faultCode</name><value><i4>503</i4></value></member></struct></value></fault>",
       false,
       "ERROR",
       {},
       "",
       503,
       "busy"},
  };
  // Each row gets a fresh call preset to "preset", so an unchanged Response is visible.
  for (const TResponseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAnyCall call;
    call.Preset(QStringLiteral("preset"));
    EXPECT_EQ(call.ProcessResponse(c.Text), c.Result);
    EXPECT_EQ(call.Response(), c.Response);
    EXPECT_EQ(call.ResponseList(), c.Values);
    EXPECT_EQ(call.ErrorCode(), c.ErrorCode);
    EXPECT_EQ(call.RPCFault().faultCode, c.FaultCode);
    EXPECT_EQ(call.RPCFault().faultString, c.FaultString);
  }
}

// DescribeNonXmlRpc returns empty for a real array or fault and a readable reason for anything
// else. Whitespace-only text counts as empty. An HTML page is named by its title when it has one,
// and other text is quoted from its start.
TEST(XmlRpcResponse, AnswersThatAreNoXmlRpcAreNamed) {
  struct TCase {
    const char* Name;
    QString Text;
    const char* Says;  // empty: it is XML-RPC
  };
  const TCase cases[] = {
      {"array", kArray, ""},
      {"fault", kFault, ""},
      {"empty", "", "the server's answer is empty"},
      {"blank", " \r\n", "the server's answer is empty"},
      {"HTML page", "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head><body>x</body></html>",
       "HTML page (\"502 Bad Gateway\")"},
      {"HTML without title", "<html><body>Oops</body></html>", "HTML page, not XML-RPC"},
      {"other text", "OK thanks", "not XML-RPC (it begins \"OK thanks\")"},
      {"method response without values", "<methodResponse></methodResponse>", "neither values nor a fault"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString said = DescribeNonXmlRpc(c.Text);
    if (QString::fromLatin1(c.Says).isEmpty())
      EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    else
      EXPECT_TRUE(said.contains(QString::fromLatin1(c.Says))) << said.toStdString();
    TAnyCall call;
    call.ProcessResponse(c.Text);
    // ProcessResponse records the same description, which AnswerProblem then returns.
    EXPECT_EQ(call.AnswerProblem(), said);
  }
}

// An index past the end, or a negative one, gives a fixed error text rather than failing.
TEST(XmlRpcResponse, ResponsesBeyondTheListGiveTheIndexErrorText) {
  TAnyCall call;
  ASSERT_TRUE(call.ProcessResponse(kArray));
  EXPECT_EQ(call.Responses(0), QStringLiteral("AG_RPC_OK"));
  EXPECT_EQ(call.Responses(1), QStringLiteral("PAY%2BLOAD"));
  EXPECT_EQ(call.Responses(2), QStringLiteral("XML_RPC::Response List Index Error"));
  EXPECT_EQ(call.Responses(-1), QStringLiteral("XML_RPC::Response List Index Error"));
}

struct TTagCase {
  QString In, Out, Text, Value;
};

// When the requested tags are missing, a typed tag (i4, double, boolean or dateTime.iso8601) is
// used instead; in the last row the i4 value wins over a string that comes later. No tag at all,
// or an opening tag with no closing one, yields empty.
TEST(XmlRpcResponse, TagToValueExFallsBackThroughTheTypedTags) {
  const TTagCase cases[] = {
      {"<string>", "</string>", "<string>abc</string>", "abc"},
      {"<string>", "</string>", "<i4>12</i4>", "12"},
      {"<string>", "</string>", "<double>1.5</double>", "1.5"},
      {"<string>", "</string>", "<boolean>1</boolean>", "1"},
      {"<string>", "</string>", "<dateTime.iso8601>20240101T00:00:00</dateTime.iso8601>", "20240101T00:00:00"},
      {"<string>", "</string>", "plain", ""},
      {"<string>", "</string>", "<string>open", ""},
      {"<i4>", "</i4>", "<string>s</string><i4>7</i4>", "7"},
      {"<x>", "</x>", "<i4>1</i4><string>s</string>", "1"},
  };
  for (const TTagCase& c : cases) {
    // The value starts as "stale" to prove that a miss overwrites it with an empty string.
    QString value = QStringLiteral("stale");
    TNvXMLRPC::TagToValueEx(c.In, c.Out, value, c.Text);
    EXPECT_EQ(value, c.Value) << c.Text.toStdString();
  }
  int number = -1;
  // Text that is not a number reads as 0, and a minus sign is kept, as the next call shows.
  TNvXMLRPC::TagToValue(QStringLiteral("<i4>x</i4>"), number);
  EXPECT_EQ(number, 0);
  TNvXMLRPC::TagToValue(QStringLiteral("<i4>-15</i4>"), number);
  EXPECT_EQ(number, -15);
}

}  // namespace
