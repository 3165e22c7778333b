// Untrusted text on both ends of the web alarm calls: the service's reading of
// a posted body and of the deciphered request text, and the clients' reading
// of an answer. None of them may crash, hang or read out of bounds.
#include "common/webalarm/xmlrpccalls.h"
#include "nvlib/xmlrpc/nvxmlrpcsecure.h"
#include "outside/webalarm_service/servicewire.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = QString::fromLatin1(bytes);

  TRpcCallRequest call;
  QString error;
  if (ParseRpcCall(bytes, call, error)) {
    for (const QString& p : std::as_const(call.Params)) UnescapePayload(p);
  }
  TLineRequest request;
  ParseLineRequest(text, request, error);

  static const bool keyed = (NvXMLRPCSecure::SetCryptoKey(QStringLiteral("fuzz")), true);
  (void)keyed;
  TXMLRPCSecure secure;
  secure.ProcessResponse(text);
  secure.Responses(0);
  secure.Responses(7);

  TXMLRPCVerify verify;
  verify.ProcessResponse(text);
  verify.GetTags(QStringLiteral("res_code"));
  return 0;
}
