/*
 * Checks encode64 and decode64 against standard vectors. It shows the decoder skipping every
 * character outside the alphabet, including "=" at any position. An incomplete final group of two
 * or three characters gives one or two bytes, and a lone character gives none. Encoding all 256
 * byte values yields text without line breaks that decodes back exactly.
 */
#include "nvlib/nvbase64.h"

#include <gtest/gtest.h>

namespace {

struct TB64Case {
  const char* plain;
  const char* coded;
};

// RFC 4648 test vectors.
const TB64Case kVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(NvBase64, EncodesAndDecodesStandardVectors) {
  for (const auto& c : kVectors) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(TNvBase64::encode64(QByteArray(c.plain)), QString::fromLatin1(c.coded));
    EXPECT_EQ(TNvBase64::decode64(QString::fromLatin1(c.coded)), QByteArray(c.plain));
  }
}

TEST(NvBase64, DecodeSkipsCharactersOutsideTheAlphabetAnywhere) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},
      {"Zm=9vYm=Fy", "foobar"},  // "=" in the middle is skipped, not the end
      {" Z m 9 v ", "foo"},
      {"==Zm9v==", "foo"},
      {"Zm9v*Yg", "foob"},   // incomplete group of two gives one byte
      {"Zm9vYmE", "fooba"},  // three give two
      {"Zm9vY", "foo"},      // a lone character gives nothing
      {"!!!", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TNvBase64::decode64(QString::fromLatin1(c.text)), QByteArray(c.bytes));
  }
}

TEST(NvBase64, AllByteValuesRoundTripWithoutLineBreaks) {
  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(char(i));
  const QString coded = TNvBase64::encode64(all);
  EXPECT_FALSE(coded.contains(u'\n'));
  EXPECT_EQ(TNvBase64::decode64(coded), all);
}

}  // namespace
