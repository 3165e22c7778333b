/*
 * Encrypts short byte strings by XORing them with a key mixed with an 8-byte salt, and writes the
 * salt ahead of the cipher bytes in Base64. Encode takes the salt from salt(), which reseeds the
 * shared generator from the byte tally of the data plus the clock. salt_key spreads those 8 bytes
 * over the key. DecodeBytes reads the salt back from the first 8 decoded bytes and undoes the XOR.
 * Because gNext is shared by the whole program, every call to salt changes what later random()
 * calls return.
 */
#include "nvlib/nvcrypt2.h"

#include "nvlib/nvbase64.h"
#include "platform/ansi.h"

#include <QDateTime>

namespace {

quint32 gNext = 1;  // generator state shared by every object, as the salt relies on reseeding

constexpr int kSaltLen = 8;

}  // namespace

TNVCrypto::TNVCrypto(TUnixClock clock) : FClock(std::move(clock)) {
  // An empty clock falls back to the system clock.
  if (!FClock) FClock = &TNVCrypto::SystemUnixClock;
}

void TNVCrypto::SetPkey(const QString& key) { FPkey = ToAnsi(key); }

qint64 TNVCrypto::SystemUnixClock() { return QDateTime::currentSecsSinceEpoch(); }

void TNVCrypto::srandom(quint32 seed) { gNext = seed; }

quint32 TNVCrypto::random() { return do_random(); }

// Schrage's method: 16807 * next mod (2^31 - 1) without overflow.
quint32 TNVCrypto::do_random() {
  // Worked example: with gNext = 1, hi is 0 and lo is 1, so t = 16807 becomes the new state.
  const quint32 hi = gNext / 127773u;
  const quint32 lo = gNext % 127773u;
  qint64 t = 16807 * qint64(lo) - 2836 * qint64(hi);
  // A negative or zero product is brought back into 1 .. 2^31 - 2 by adding the modulus.
  if (t <= 0) t += 2147483647;
  gNext = quint32(t);
  return quint32(t % 2147483648LL);
}

TCryptoSaltBytes TNVCrypto::salt(const QByteArray& data, int count) const {
  count = qBound(0, count, int(data.size()));
  quint64 tally = 0;
  for (int i = 0; i < count; ++i) tally += quint8(data.at(i));
  const quint64 seed = tally + quint64(FClock());
  // Only the low 32 bits seed the generator. For example, data "abc" tallies 97 + 98 + 99 = 294,
  // which is added to the current Unix seconds.
  srandom(quint32(seed & 0xFFFFFFFFu));

  TCryptoSaltBytes s(kSaltLen, '\0');
  const quint32 r1 = random();
  const quint32 r2 = random();
  for (int i = 0; i < 4; ++i) {
    // Each word goes out low byte first: salt byte i holds bits 8i to 8i+7 of r1, and byte 4+i
    // holds the same bits of r2.
    s[i] = char((r1 >> (8 * i)) & 0xFF);
    s[4 + i] = char((r2 >> (8 * i)) & 0xFF);
  }
  return s;
}

TCryptoSaltBytes TNVCrypto::salt_key(const TCryptoSaltBytes& salt) const {
  TCryptoSaltBytes k(FPkey.size(), '\0');
  if (salt.size() != kSaltLen) return k;
  // Key byte j is mixed with salt byte j mod 8, so a key longer than 8 bytes reuses the salt
  // cyclically.
  for (int j = 0; j < int(FPkey.size()); ++j) k[j] = char(quint8(salt.at(j % kSaltLen)) ^ quint8(FPkey.at(j)));
  return k;
}

QString TNVCrypto::Encode(const QByteArray& data, int count) const {
  count = qBound(0, count, int(data.size()));
  const TCryptoSaltBytes s = salt(data, count);
  const TCryptoSaltBytes k = salt_key(s);
  const int L = int(k.size());

  QByteArray msg = s;
  msg.reserve(kSaltLen + count);
  for (int i = 0; i < count; ++i) {
    // Data longer than the key reuses key bytes from the start (i mod L).
    const quint8 kb = L > 0 ? quint8(k.at(i % L)) : 0;  // empty key: no crash, no mixing
    msg.append(char(quint8(data.at(i)) ^ kb));
  }
  return TNvBase64::encode64(msg);
}

QByteArray TNVCrypto::DecodeBytes(const QString& text) const {
  const QByteArray msg = TNvBase64::decode64(text);
  // Fewer than 8 decoded bytes cannot hold a salt, so the result is empty.
  if (msg.size() < kSaltLen) return {};
  const TCryptoSaltBytes k = salt_key(msg.left(kSaltLen));
  const int L = int(k.size());

  QByteArray out;
  for (int i = 0; kSaltLen + i < msg.size(); ++i) {
    const quint8 kb = L > 0 ? quint8(k.at(i % L)) : 0;
    const quint8 b = quint8(msg.at(kSaltLen + i)) ^ kb;
    // Decoding stops at the first zero plain byte, so plain data holding a zero comes back cut off
    // there.
    if (b == 0) break;
    out.append(char(b));
  }
  return out;
}

QString TNVCrypto::Decode(const QString& text) const { return FromAnsi(DecodeBytes(text)); }
