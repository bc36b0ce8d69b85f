#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_vaultless_tokenizer_info.hpp"

namespace quorvane {

// The description of a tokenizer item.
#define QV_FIELDS_TokenizerInfo(X)                                                        \
  X(VaultlessTokenizerInfo, "vaultless_tokenizer_info", VaultlessTokenizerInfo, optional)
QV_RECORD(TokenizerInfo)

}  // namespace quorvane
