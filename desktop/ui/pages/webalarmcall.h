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
