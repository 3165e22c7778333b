// Request text of the XML-RPC layer: header-like lines, document, length,
// and the form body the HTTP client posts.
#include "nvlib/xmlrpc/nvdelimited.h"
#include "nvlib/xmlrpc/nvhttppost.h"
#include "nvlib/xmlrpc/nvxmlrpc.h"
#include "nvlib/xmlrpc/nvxmlrpcsecure.h"

#include <gtest/gtest.h>

namespace {

// A small call type for the tests. Validate returns the flag given to the constructor, and Params
// rebuilds the parameter list from the stored values.
class TPlainCall : public TNvXMLRPC {
 public:
  explicit TPlainCall(QStringList aParams, bool aValid = true) : fValues(std::move(aParams)), fValid(aValid) {}
  bool Validate() override { return fValid; }
  bool Params() override {
    // The list is cleared first, so after this call it holds only the stored values.
    ParamsClear();
    for (const QString& v : std::as_const(fValues)) AddParam(v);
    return true;
  }
  QString GetMethodName() override { return QStringLiteral("test.method"); }

 private:
  QStringList fValues;
  bool fValid;
};

// Content-length counts only the document lines, from "<methodCall>" on, each with 2 more bytes
// for its line break. The four header lines are not counted.
TEST(XmlRpcRequest, CallWithoutParametersHasNoParamsBlockAndCountsThreeLines) {
  TPlainCall call({});
  QStringList lines;
  ASSERT_TRUE(call.PrepareRequest(QStringLiteral("alarms.example.com"), lines));
  const QStringList expected = {"User-Agent: KVX V2.2", "Host: alarms.example.com", "Content-Type: text/xml",
                                // 12+2 + 36+2 + 13+2
                                "Content-length: 67", "<methodCall>", "<methodName>test.method</methodName>",
                                "</methodCall>"};
  EXPECT_EQ(lines, expected);
}

// "<" goes out as "&lt;" and counts as 4 bytes. The 11 document lines hold 184 characters, plus 11
// × 2 for line breaks, which gives 206.
TEST(XmlRpcRequest, ParametersAreWrappedXmlEscapedInOrder) {
  TPlainCall call({QStringLiteral("a<b"), QStringLiteral("second")});
  QStringList lines;
  ASSERT_TRUE(call.PrepareRequest(QStringLiteral("http://h:1"), lines));
  const QStringList expected = {"User-Agent: KVX V2.2",
                                "Host: http://h:1",
                                "Content-Type: text/xml",
                                "Content-length: 206",
                                "<methodCall>",
                                "<methodName>test.method</methodName>",
                                "<params>",
                                "<param><value>",
                                "<string>a&lt;b</string>",
                                "</value></param>",
                                "<param><value>",
                                "<string>second</string>",
                                "</value></param>",
                                "</params>",
                                "</methodCall>"};
  EXPECT_EQ(lines, expected);
  qsizetype length = 0;
  // Adding up RequestLines gives the same total, so RequestLines holds only the document lines,
  // not the header.
  for (const QString& l : call.RequestLines()) length += l.toLatin1().size() + 2;
  EXPECT_EQ(length, 206);
}

TEST(XmlRpcRequest, ContentLengthCountsBytesOfAnsiText) {
  TPlainCall call({QStringLiteral("\u00e9")});  // one byte in the 8-bit code page
  QStringList lines;
  ASSERT_TRUE(call.PrepareRequest(QStringLiteral("h"), lines));
  // 14 + 38 + 10 + 16 + 19+1 + 18 + 11 + 15
  EXPECT_EQ(lines.at(3), QStringLiteral("Content-length: 142"));
}

// When Validate fails, PrepareRequest returns false, adds no lines and sets a fixed failure text
// as the Response.
TEST(XmlRpcRequest, InvalidCallBuildsNothing) {
  TPlainCall call({QStringLiteral("x")}, false);
  QStringList lines;
  EXPECT_FALSE(call.PrepareRequest(QStringLiteral("h"), lines));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_EQ(call.Response(), QStringLiteral("Inbound parameter validation failed"));
}

TEST(XmlRpcRequest, SecureCallIsElevenDocumentLines) {
  // The key is set before the call is built.
  NvXMLRPCSecure::SetCryptoKey(QStringLiteral("passcode"));
  TXMLRPCSecure call;
  call.SetRPC(QStringLiteral("---\r\n:method: verify\r\n"));
  call.SetSID(QStringLiteral("SID-1"));
  QStringList lines;
  ASSERT_TRUE(call.PrepareRequest(QStringLiteral("https://alarm.example"), lines));
  ASSERT_EQ(lines.size(), 15);
  EXPECT_EQ(call.URI(), QStringLiteral("/system_sondel/api"));
  EXPECT_EQ(lines.at(5), QStringLiteral("<methodName>RpcCall</methodName>"));
  EXPECT_EQ(lines.at(8), QStringLiteral("<string>") + call.RPC() + QStringLiteral("</string>"));
  EXPECT_EQ(lines.at(11), QStringLiteral("<string>SID-1</string>"));
  EXPECT_EQ(lines.at(14), QStringLiteral("</methodCall>"));
  EXPECT_FALSE(call.RPC().contains(u'+') || call.RPC().contains(u'=') || call.RPC().contains(u'/'));
}

struct TBodyCase {
  QStringList Lines;
  QByteArray Body;
};

// Each line is trimmed and the lines are joined with '&'. Only the text after a line's first '='
// is percent-encoded. So "S=1 &x</string>" keeps "/" but turns space, '&', '<' and '>' into %20,
// %26, %3C and %3E, while "a==b" encodes just the second '='. A line with no '=' passes through as
// it is.
TEST(XmlRpcRequest, FormBodyJoinsLinesAndEncodesOnlyAfterEquals) {
  const TBodyCase cases[] = {
      {{"User-Agent: KVX V2.2", "<methodCall>", "</methodCall>"}, "User-Agent: KVX V2.2&<methodCall>&</methodCall>"},
      {{"  lead", "trail  "}, "lead&trail"},
      {{"<string>a%2Bb</string>"}, "<string>a%2Bb</string>"},
      {{"<string>S=1 &x</string>"}, "<string>S=1%20%26x%3C/string%3E"},
      {{"a==b"}, "a=%3Db"},
      {{}, ""},
  };
  for (const TBodyCase& c : cases) EXPECT_EQ(BuildFormBody(c.Lines), c.Body) << c.Lines.join(u'|').toStdString();
}

struct TSplitCase {
  QString Text;
  QStringList Items;
};

// Commas and runs of blanks both separate items, but only commas yield empty items: "a,,b" has an
// empty middle item. Double quotes keep blanks inside an item, and a doubled quote inside them
// stands for one literal quote. Empty input gives an empty list.
TEST(XmlRpcRequest, ServerListSplitsAtCommasAndBlanksWithQuotes) {
  const TSplitCase cases[] = {
      {"", {}},
      {"http://a", {"http://a"}},
      {"http://a,http://b", {"http://a", "http://b"}},
      {"  http://a   http://b ", {"http://a", "http://b"}},
      {"\"http://a b\",c", {"http://a b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"x\"\"y\"", {"x\"y"}},
  };
  for (const TSplitCase& c : cases) EXPECT_EQ(SplitDelimitedList(c.Text), c.Items) << c.Text.toStdString();
}

}  // namespace
