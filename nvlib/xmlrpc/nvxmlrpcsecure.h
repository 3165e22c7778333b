#pragma once
// The secure "RpcCall": one enciphered payload plus the subscriber identifier.
#include "nvlib/xmlrpc/nvxmlrpc.h"

class TNVCrypto;

namespace NvXMLRPCSecure {
// The cipher of the secure unit. Callers set its key (the alarm-gate
// passcode) with SetCryptoKey before SetRPC; it keeps the last key set.
TNVCrypto& gCrypto();
void SetCryptoKey(const QString& aKey);
bool HasCryptoKey();
inline const QString hextable = QStringLiteral("0123456789ABCDEF");

// "%" plus two digits to one byte; only 0-9 and upper-case A-F are digits.
unsigned char hextoint(const QString& aEscape);
// Base64 text with "+", "=" and "/" written as %2B, %3D and %2F.
QString EscapeRPC(const QString& aText);
// The answer decoder: positions 1 to length-1 only (a final plain character
// is dropped), escaped line feeds are skipped. Returns the raw bytes.
QByteArray UnescapeRPC(const QString& aData);
}  // namespace NvXMLRPCSecure

class TXMLRPCSecure : public TNvXMLRPC {
 public:
  explicit TXMLRPCSecure(const QString& aURI = QString());

  bool Validate() override;
  bool Params() override;
  QString GetMethodName() override;
  bool ProcessResponse(const QString& aResponse) override;

  // Enciphers aText under the current key of gCrypto. With no key set the
  // payload stays empty, so the call fails validation and sends nothing.
  void SetRPC(const QString& aText);
  void SetSID(const QString& aText) { fSID = aText; }
  const QString& RPC() const { return fRPC; }
  const QString& SID() const { return fSID; }
  const QString& Res() const { return fRes; }

 protected:
  QString fRPC;
  QString fRes;
  QString fSID;
};
