#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a Kubernetes migration source (certificate and key as arrays of byte
// values).
#define QV_FIELDS_K8SPayload(X)                       \
  X(Ca,         "ca",          List<Int32>, optional) \
  X(ClientCert, "client_cert", List<Int32>, optional) \
  X(ClientKey,  "client_key",  List<Int32>, optional) \
  X(Namespace,  "namespace",   Text,        optional) \
  X(Password,   "password",    Text,        optional) \
  X(Server,     "server",      Text,        optional) \
  X(SkipSystem, "skip_system", Bool,        optional) \
  X(Token,      "token",       Text,        optional) \
  X(Username,   "username",    Text,        optional)
QV_RECORD(K8SPayload)

}  // namespace quorvane
