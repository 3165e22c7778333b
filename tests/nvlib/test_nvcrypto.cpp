#include "nvlib/nvcrypt2.h"

#include "nvlib/nvbase64.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TNVCrypto::TUnixClock PinnedClock(qint64 secs) {
  return [secs] { return secs; };
}

TEST(NvCryptoGenerator, MatchesParkMillerMinimalStandard) {
  // Published sequence of the minimal standard generator from seed 1.
  const quint32 expected[] = {16807u,     282475249u, 1622650073u, 984943658u,  1144108930u,
                              470211272u, 101027544u, 1457850878u, 1458777923u, 2007237709u};
  TNVCrypto::srandom(1);
  for (quint32 e : expected) EXPECT_EQ(TNVCrypto::random(), e);

  // Park and Miller's check value: the 10000th draw from seed 1.
  TNVCrypto::srandom(1);
  quint32 v = 0;
  for (int i = 0; i < 10000; ++i) v = TNVCrypto::do_random();
  EXPECT_EQ(v, 1043618065u);
}

TEST(NvCryptoGenerator, SeedsOutsideTheModulusStayInRange) {
  const quint32 seeds[] = {0u, 2147483647u, 2147483648u, 0xFFFFFFFFu};
  for (quint32 s : seeds) {
    SCOPED_TRACE(s);
    TNVCrypto::srandom(s);
    for (int i = 0; i < 5; ++i) {
      const quint32 v = TNVCrypto::random();
      EXPECT_GT(v, 0u);
      EXPECT_LT(v, 2147483648u);
    }
  }
}

TEST(NvCryptoSalt, ComesFromByteTallyPlusClock) {
  // Seed 1 draws 16807 (0x000041A7) and 282475249 (0x10D63AF1), little-endian.
  const QByteArray seedOne = QByteArray::fromHex("a7410000f13ad610");
  const struct {
    QByteArray data;
    int count;
    qint64 clock;
  } cases[] = {
      {QByteArray(), 0, 1},
      {QByteArray("\x01", 1), 1, 0},
      {QByteArray("\x80\x80", 2), 2, 1 - 256},  // tally counts bytes as unsigned
      {QByteArray("\x01\xff", 2), 1, 0},        // only `count` bytes are tallied
      {QByteArray(), 0, 0x100000001LL},         // the seed keeps its low 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    TNVCrypto crypto(PinnedClock(c.clock));
    EXPECT_EQ(crypto.salt(c.data, c.count), seedOne);
  }
}

TEST(NvCryptoSalt, MixedKeyNeedsAnEightByteSalt) {
  TNVCrypto crypto;
  crypto.SetPkey(QStringLiteral("abcdefghij"));
  const QByteArray salt = QByteArray::fromHex("0102030405060708");
  const QByteArray k = crypto.salt_key(salt);
  ASSERT_EQ(k.size(), 10);
  for (int j = 0; j < 10; ++j) EXPECT_EQ(quint8(k[j]), quint8(salt[j % 8]) ^ quint8('a' + j));
  EXPECT_EQ(crypto.salt_key(salt.left(7)), QByteArray(10, '\0'));
  EXPECT_EQ(crypto.salt_key(salt + "x"), QByteArray(10, '\0'));
}

// Checks the message layout byte by byte for keys shorter and longer than the data.
TEST(NvCryptoEncode, MessageIsSaltThenDataXorMixedKey) {
  const QByteArray plain = QByteArray("secret-value") + '\0' + "zz";
  const char* keys[] = {"k", "key", "a-key-much-longer-than-the-data-it-protects"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    TNVCrypto crypto(PinnedClock(1234567890));
    crypto.SetPkey(QString::fromLatin1(key));
    const QString text = crypto.Encode(plain, int(plain.size()));
    const QByteArray msg = TNvBase64::decode64(text);
    ASSERT_EQ(msg.size(), 8 + plain.size());
    const QByteArray salt = msg.left(8);
    EXPECT_EQ(salt, crypto.salt(plain, int(plain.size())));
    const int L = int(strlen(key));
    for (int i = 0; i < plain.size(); ++i) {
      const quint8 k = quint8(salt[i % L % 8]) ^ quint8(key[i % L]);
      EXPECT_EQ(quint8(msg[8 + i]), quint8(plain[i]) ^ k) << "byte " << i;
    }
  }
}

TEST(NvCryptoEncode, StoredValueLengthsAndRoundTrip) {
  TNVCrypto crypto(PinnedClock(1700000000));
  crypto.SetPkey(QStringLiteral("0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij"));
  for (int n : {0, 1, 2, 3, 10, 100, 178}) {
    SCOPED_TRACE(n);
    QByteArray value(n, 'v');
    for (int i = 0; i < n; ++i) value[i] = char('!' + (i * 7) % 90);
    const QByteArray data = value + QByteArray(3, '\0');
    const QString text = crypto.Encode(data, n + 3);
    EXPECT_EQ(text.size(), 4 * int(std::ceil((n + 11) / 3.0)));
    EXPECT_EQ(crypto.DecodeBytes(text), value);
  }
}

TEST(NvCryptoEncode, SameSecondSameTextOtherSecondOtherText) {
  const QByteArray data = QByteArray("pass") + QByteArray(3, '\0');
  TNVCrypto a(PinnedClock(1000)), b(PinnedClock(1000)), c(PinnedClock(1001));
  for (TNVCrypto* x : {&a, &b, &c}) x->SetPkey(QStringLiteral("key"));
  EXPECT_EQ(a.Encode(data, 7), b.Encode(data, 7));
  EXPECT_NE(a.Encode(data, 7), c.Encode(data, 7));
  EXPECT_EQ(c.Decode(a.Encode(data, 7)), QStringLiteral("pass"));
}

TEST(NvCryptoDecode, EdgeCases) {
  TNVCrypto crypto(PinnedClock(42));
  crypto.SetPkey(QStringLiteral("key"));
  // No zero among the plain bytes: all of them come back.
  EXPECT_EQ(crypto.Decode(crypto.Encode(QByteArray("abcdef"))), QStringLiteral("abcdef"));
  // Stops at the first zero; what follows is never read.
  EXPECT_EQ(crypto.Decode(crypto.Encode(QByteArray("ab\0cd", 5))), QStringLiteral("ab"));
  // Shorter than a salt, or not Base64 at all: empty, no crash.
  EXPECT_EQ(crypto.Decode(TNvBase64::encode64("1234567")), QString());
  (void)crypto.Decode(QStringLiteral("*** not a message ***"));
  EXPECT_EQ(crypto.Decode(QString()), QString());
  // Count beyond the data is clamped, not read past the end.
  EXPECT_EQ(crypto.Decode(crypto.Encode(QByteArray("xy"), 50)), QStringLiteral("xy"));
  // An empty key is a caller's mistake; it must still not crash.
  TNVCrypto keyless(PinnedClock(42));
  EXPECT_EQ(keyless.Decode(keyless.Encode(QByteArray("abc"))), QStringLiteral("abc"));
}

TEST(NvCryptoDecode, KeepsWindows1252Text) {
  TNVCrypto crypto(PinnedClock(7));
  crypto.SetPkey(QStringLiteral("schlüssel"));
  const QString value = QStringLiteral("Gr\u00fc\u00dfe \u20ac5");
  QByteArray bytes = QByteArray(
                         "Gr\xfc\xdf"
                         "e \x80"
                         "5") +
                     QByteArray(3, '\0');
  EXPECT_EQ(crypto.Decode(crypto.Encode(bytes, int(bytes.size()))), value);
}

}  // namespace
