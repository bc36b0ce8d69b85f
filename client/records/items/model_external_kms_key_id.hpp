#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The external KMS key identity of a classic key on one target.
#define QV_FIELDS_ExternalKMSKeyId(X)              \
  X(KeyId,        "key_id",        Text, optional) \
  X(KeyReference, "key_reference", Text, optional)
QV_RECORD(ExternalKMSKeyId)

}  // namespace quorvane
