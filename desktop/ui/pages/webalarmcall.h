#pragma once
// Delivers a web alarm call to the first configured alarm server. A transport
// failure (no server, refused connection, HTTP error) counts as not delivered:
// the pages show the outcome in their boxes and labels, never a stray exception.
#include "common/webalarm/nvxmlrpcyaml.h"

#include <exception>

inline bool DeliverCall(TNvXMLRPCYAML& call) {
  try {
    return call.Deliver(QString());
  } catch (const std::exception&) {
    return false;
  }
}

// Why a delivered call failed, in words: the server's own message when it
// answered, else that it could not be reached (and the transport's status).
inline QString WebCallFailure(const TNvXMLRPCYAML& call) {
  if (!call.Tags().isEmpty()) {
    QString msg = call.GetTags(QStringLiteral("msg"));
    if (msg.isEmpty()) msg = call.GetErrorCode();
    return QStringLiteral("The server refused it") + (msg.isEmpty() ? QString() : QStringLiteral(": ") + msg);
  }
  const QString status = call.TransportStatus();
  return QStringLiteral("Could not reach the server") + (status.isEmpty() ? QString() : QStringLiteral(": ") + status);
}
