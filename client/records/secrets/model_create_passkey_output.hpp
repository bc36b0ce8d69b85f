#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a passkey creation: the classic key and the public key.
#define QV_FIELDS_CreatePasskeyOutput(X)                \
  X(ClassicKeyId,   "classic_key_id",   Text, optional) \
  X(ClassicKeyName, "classic_key_name", Text, optional) \
  X(ClassicKeyType, "classic_key_type", Text, optional) \
  X(PublicKey,      "public_key",       Text, optional)
QV_RECORD(CreatePasskeyOutput)

}  // namespace quorvane
