#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One line of a batch encryption or decryption.
#define QV_FIELDS_BatchEncryptionRequestLine(X)       \
  X(Context,     "context",      Map<Text>, optional) \
  X(Data,        "data",         Text,      optional) \
  X(ItemId,      "item_id",      Int64,     optional) \
  X(ItemVersion, "item_version", Int32,     optional)
QV_RECORD(BatchEncryptionRequestLine)

}  // namespace quorvane
