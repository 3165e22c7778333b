/*
 * Wraps the base XML-RPC call as the method "RpcCall" with two string parameters: the enciphered
 * payload and the SID. The payload is enciphered by the process-wide gCrypto object and then
 * escaped. In the answer, the second list element is unescaped and deciphered into fRes, and the
 * first becomes the status. SetCryptoKey must come before SetRPC, because a missing key leaves the
 * payload empty and Validate then refuses the call.
 */
#include "nvlib/xmlrpc/nvxmlrpcsecure.h"

#include "nvlib/xmlrpc/textpos.h"

#include "nvlib/nvcrypt2.h"
#include "platform/ansi.h"

namespace NvXMLRPCSecure {

namespace {
bool gHasKey = false;
}

TNVCrypto& gCrypto() {
  static TNVCrypto crypto;
  return crypto;
}

void SetCryptoKey(const QString& aKey) {
  gCrypto().SetPkey(aKey);
  gHasKey = !aKey.isEmpty();
}

bool HasCryptoKey() { return gHasKey; }

unsigned char hextoint(const QString& aEscape) {
  auto digit = [&](int i) { return i < aEscape.size() ? int(hextable.indexOf(aEscape.at(i))) : -1; };
  // Each digit is its index in hextable, so "%2B" gives 2 times 16 plus 11, which is 43.
  return static_cast<unsigned char>((digit(1) * 16 + digit(2)) & 0xFF);
}

QString EscapeRPC(const QString& aText) {
  QString out;
  out.reserve(aText.size() + 16);
  for (QChar c : aText) {
    if (c == u'+')
      out += QStringLiteral("%2B");
    else if (c == u'=')
      out += QStringLiteral("%3D");
    else if (c == u'/')
      out += QStringLiteral("%2F");
    else
      out += c;
  }
  return out;
}

QByteArray UnescapeRPC(const QString& aData) {
  QByteArray out;
  int i = 1;
  while (i < aData.size()) {
    const QChar c = aData.at(i - 1);
    if (c == u'%') {
      // i is the 1-based position of c, so Copy takes c and the two digits after it; "a%2Bz"
      // yields "a+" and stops before the final "z".
      const unsigned char b = hextoint(NvText::Copy(aData, i, 3));
      // A decoded line feed (10) is dropped.
      if (b != 10) out += char(b);
      i += 3;
    } else {
      out += ToAnsi(QString(c));
      ++i;
    }
  }
  return out;
}

}  // namespace NvXMLRPCSecure

TXMLRPCSecure::TXMLRPCSecure(const QString& aURI) : TNvXMLRPC(aURI) {}

bool TXMLRPCSecure::Validate() { return !fRPC.isEmpty() && !fSID.isEmpty(); }

bool TXMLRPCSecure::Params() {
  ParamsClear();
  AddParam(fRPC);
  AddParam(fSID);
  return true;
}

QString TXMLRPCSecure::GetMethodName() { return QStringLiteral("RpcCall"); }

void TXMLRPCSecure::SetRPC(const QString& aText) {
  // Without a key the cipher would send the text in clear.
  if (!NvXMLRPCSecure::HasCryptoKey()) {
    fRPC.clear();
    return;
  }
  const QByteArray bytes = ToAnsi(aText);
  fRPC = NvXMLRPCSecure::EscapeRPC(NvXMLRPCSecure::gCrypto().Encode(bytes, int(bytes.size())));
}

bool TXMLRPCSecure::ProcessResponse(const QString& aResponse) {
  TNvXMLRPC::ProcessResponse(aResponse);
  // The service answers an array of status and payload; say so when it did not.
  if (!fHadFault && fAnswerProblem.isEmpty() && FResponseList.size() < 2)
    fAnswerProblem =
        aResponse.contains(QLatin1String("<array>"))
            ? QStringLiteral("the server's XML-RPC answer is an array of %1 value(s), not of status and answer")
                  .arg(FResponseList.size())
            : QStringLiteral("the server's XML-RPC answer is a single value, not the array of status and answer");
  const QString data = GetResponses(1);
  fRes = NvXMLRPCSecure::gCrypto().Decode(FromAnsi(NvXMLRPCSecure::UnescapeRPC(data)));
  fResponse = GetResponses(0);
  return fResponse == QStringLiteral("AG_RPC_OK");
}
