#pragma once
// Salted repeating-key XOR cipher for short secrets (stored passwords and the
// payload of secure web alarm calls). Output: Base64 of 8 salt bytes followed
// by the cipher bytes.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

using TCryptoSaltBytes = QByteArray;

class TNVCrypto {
 public:
  // Current time as Unix seconds in UTC; injectable so tests can pin the salt.
  using TUnixClock = std::function<qint64()>;

  explicit TNVCrypto(TUnixClock clock = {});

  // Pkey (write-only): the key text, used as Windows-1252 bytes.
  void SetPkey(const QString& key);

  // Encrypts the first `count` bytes of `data` (clamped to its size).
  QString Encode(const QByteArray& data, int count) const;
  QString Encode(const QByteArray& data) const { return Encode(data, int(data.size())); }
  // Plain bytes up to the first byte that decodes to zero, as text.
  QString Decode(const QString& text) const;
  QByteArray DecodeBytes(const QString& text) const;

  // New 8-byte salt from the byte tally of the data and the clock.
  TCryptoSaltBytes salt(const QByteArray& data, int count) const;
  // Key mixed with the salt; all zero bytes unless the salt has 8 bytes.
  TCryptoSaltBytes salt_key(const TCryptoSaltBytes& salt) const;

  // Park-Miller minimal standard generator; one state for the whole program.
  static void srandom(quint32 seed);
  static quint32 random();
  static quint32 do_random();

  static qint64 SystemUnixClock();

 private:
  QByteArray FPkey;
  TUnixClock FClock;
};
