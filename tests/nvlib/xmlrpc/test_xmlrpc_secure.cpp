// The secure call's payload escaping and its answer decoder.
#include "nvlib/nvcrypt2.h"
#include "nvlib/xmlrpc/nvxmlrpcsecure.h"

#include <gtest/gtest.h>

namespace {

using NvXMLRPCSecure::EscapeRPC;
using NvXMLRPCSecure::hextoint;
using NvXMLRPCSecure::UnescapeRPC;

QString ArrayAnswer(const QString& aStatus, const QString& aPayload) {
  return QStringLiteral(
             "<methodResponse><params><param><value><array><data><value><string>%1</string></value>"
             "<value><string>%2</string></value></data></array></value></param></params>"
             "</methodResponse>")
      .arg(aStatus, aPayload);
}

// Base64 text of a cipher message whose length is a multiple of three bytes,
// so the text has no padding and ends in a plain character.
// Under the key "k3y" with a pinned clock: the salt, and so the cipher text,
// is the same on every run (with the system clock, some seconds give a last
// character whose loss the decoder does not notice).
QString UnpaddedCipherText(const QByteArray& aPlain) {
  EXPECT_EQ((8 + aPlain.size()) % 3, 0);
  TNVCrypto crypto([] { return qint64(1765584000); });
  crypto.SetPkey(QStringLiteral("k3y"));
  return crypto.Encode(aPlain, int(aPlain.size()));
}

TEST(XmlRpcSecure, HexToIntKnowsOnlyUpperCaseDigits) {
  EXPECT_EQ(hextoint(QStringLiteral("%2B")), 0x2B);
  EXPECT_EQ(hextoint(QStringLiteral("%0A")), 0x0A);
  EXPECT_EQ(hextoint(QStringLiteral("%FF")), 0xFF);
  // An unknown digit counts as -1: (2 * 16 - 1) and (-1 * 16 + 10).
  EXPECT_EQ(hextoint(QStringLiteral("%2b")), 0x1F);
  EXPECT_EQ(hextoint(QStringLiteral("%aA")), 0xFA);
}

struct TUnescapeCase {
  QString Data;
  QByteArray Bytes;
};

TEST(XmlRpcSecure, DecoderDropsLineFeedsAndTheFinalPlainCharacter) {
  const TUnescapeCase cases[] = {
      {"AB%2BCD%3D%0A", "AB+CD="}, {"ABC", "AB"}, {"A", ""}, {"", ""}, {"%2F", "/"}, {"%0A%0A", ""}, {"x%2b", "x\x1F"},
  };
  for (const TUnescapeCase& c : cases) EXPECT_EQ(UnescapeRPC(c.Data), c.Bytes) << c.Data.toStdString();
}

TEST(XmlRpcSecure, EscapeReplacesOnlyPlusEqualsAndSlash) {
  EXPECT_EQ(EscapeRPC(QStringLiteral("a+b/c==")), QStringLiteral("a%2Bb%2Fc%3D%3D"));
  EXPECT_EQ(EscapeRPC(QStringLiteral("%Az9")), QStringLiteral("%Az9"));
}

TEST(XmlRpcSecure, AnswerPayloadIsDecipheredUnderTheKey) {
  NvXMLRPCSecure::SetCryptoKey(QStringLiteral("k3y"));
  const QByteArray plain = "---\r\n:res_code: AG_RPC_OK\r\n:msg: fine\r\n";
  const QString cipher = NvXMLRPCSecure::gCrypto().Encode(plain, int(plain.size()));

  TXMLRPCSecure call;
  EXPECT_TRUE(
      call.ProcessResponse(ArrayAnswer(QStringLiteral("AG_RPC_OK"), EscapeRPC(cipher) + QStringLiteral("%0A"))));
  EXPECT_EQ(call.Res(), QString::fromLatin1(plain));
  EXPECT_EQ(call.Response(), QStringLiteral("AG_RPC_OK"));
}

TEST(XmlRpcSecure, UnpaddedPayloadWithoutTrailingEscapeLosesItsLastCharacter) {
  NvXMLRPCSecure::SetCryptoKey(QStringLiteral("k3y"));
  const QByteArray plain = "---\r\n:res_code: X\r\n";  // 8 + 19 bytes
  const QString cipher = UnpaddedCipherText(plain);
  ASSERT_FALSE(cipher.endsWith(u'='));

  TXMLRPCSecure lossy;
  lossy.ProcessResponse(ArrayAnswer(QStringLiteral("AG_RPC_OK"), EscapeRPC(cipher)));
  EXPECT_NE(lossy.Res(), QString::fromLatin1(plain));
  EXPECT_TRUE(QString::fromLatin1(plain).startsWith(lossy.Res()));

  TXMLRPCSecure whole;
  whole.ProcessResponse(ArrayAnswer(QStringLiteral("AG_RPC_OK"), EscapeRPC(cipher) + QStringLiteral("%0A")));
  EXPECT_EQ(whole.Res(), QString::fromLatin1(plain));
}

TEST(XmlRpcSecure, ApplicationErrorKeepsTheRawStatusAndTheCode) {
  TXMLRPCSecure call;
  EXPECT_FALSE(call.ProcessResponse(ArrayAnswer(QStringLiteral("AG_RPC_ERROR::AUTH_FAILED"), QString())));
  EXPECT_EQ(call.Response(), QStringLiteral("AG_RPC_ERROR::AUTH_FAILED"));
  EXPECT_EQ(call.ErrorCode(), QStringLiteral("AUTH_FAILED"));
}

TEST(XmlRpcSecure, MissingValuesMakeTheIndexErrorTheStatus) {
  TXMLRPCSecure call;
  EXPECT_FALSE(call.ProcessResponse(QStringLiteral("<params><param><value><array><data></data></array>")));
  EXPECT_EQ(call.Response(), QStringLiteral("XML_RPC::Response List Index Error"));
}

TEST(XmlRpcSecure, WithoutAKeyThePayloadStaysEmptyAndValidationFails) {
  NvXMLRPCSecure::SetCryptoKey(QString());
  TXMLRPCSecure call;
  call.SetRPC(QStringLiteral("---\r\n:method: verify\r\n"));
  call.SetSID(QStringLiteral("S"));
  EXPECT_TRUE(call.RPC().isEmpty());
  QStringList lines;
  EXPECT_FALSE(call.PrepareRequest(QStringLiteral("h"), lines));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_EQ(call.Response(), QStringLiteral("Inbound parameter validation failed"));
}

}  // namespace
