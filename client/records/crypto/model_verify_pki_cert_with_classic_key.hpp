#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to verify a certificate with a classic key.
#define QV_FIELDS_VerifyPKICertWithClassicKey(X) \
  X(DisplayId, "display-id", Text,  required)    \
  X(Json,      "json",       Bool,  optional)    \
  X(PkiCert,   "pki-cert",   Text,  required)    \
  X(Token,     "token",      Text,  optional)    \
  X(UidToken,  "uid-token",  Text,  optional)    \
  X(Version,   "version",    Int32, required)
QV_RECORD(VerifyPKICertWithClassicKey)

}  // namespace quorvane
