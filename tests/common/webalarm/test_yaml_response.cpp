// Answer texts turned into tags.
#include "common/webalarm/xmlrpccalls.h"

#include <gtest/gtest.h>

namespace {

// One answer text, the tags it should give, and the res_code value, which both GetErrorCode and
// Response must return.
struct TTagCase {
  const char* Name;
  QString Answer;
  QStringList Tags;
  QString ErrorCode;
};

// Line ends may be CRLF, LF or CR, and the first line is dropped whatever it holds. A name ends at
// the first ": " after the leading colon, so the rest of the line is the value, further colons and
// quotes included.
TEST(YamlResponse, AnswerLinesBecomeNameValueTags) {
  const TTagCase cases[] = {
      {"plain answer",
       "---\r\n:res_code: AG_RPC_OK\r\n:msg: Beacon of A recorded.\r\n",
       {"res_code=AG_RPC_OK", "msg=Beacon of A recorded."},
       "AG_RPC_OK"},
      {"quoted value keeps its quotes", "---\n:res_code: \"AG_RPC_OK\"\n", {"res_code=\"AG_RPC_OK\""}, "\"AG_RPC_OK\""},
      {"value with colon blank", "---\r:msg: a: b\r", {"msg=a: b"}, ""},
      {"line without colon blank", "---\r\n:alarm_id:\r\nplain\r\n", {"=alarm_id:", "=lain"}, ""},
      {"first line always dropped", ":res_code: X\r\n:res_code: Y", {"res_code=Y"}, "Y"},
      {"empty answer", "", {}, ""},
  };
  for (const TTagCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TXMLRPCVerify call;
    EXPECT_TRUE(call.ProcessResponse(c.Answer));
    EXPECT_EQ(call.Tags(), c.Tags);
    EXPECT_EQ(call.GetErrorCode(), c.ErrorCode);
    EXPECT_EQ(call.Response(), c.ErrorCode);
  }
}

// GetTags compares names without regard to case and returns the earliest matching tag; a name that
// is not present gives an empty string.
TEST(YamlResponse, TagLookupIgnoresCaseAndTheFirstWins) {
  TXMLRPCVerify call;
  call.ProcessResponse(QStringLiteral("---\r\n:MSG: first\r\n:msg: second\r\n:alarm_id: 17\r\n"));
  EXPECT_EQ(call.GetTags(QStringLiteral("msg")), QStringLiteral("first"));
  EXPECT_EQ(call.GetTags(QStringLiteral("ALARM_ID")), QStringLiteral("17"));
  EXPECT_EQ(call.GetTags(QStringLiteral("missing")), QString());
}

}  // namespace
