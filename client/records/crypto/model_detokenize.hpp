#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to turn one token back into its value.
#define QV_FIELDS_Detokenize(X)                      \
  X(Ciphertext,    "ciphertext",     Text, required) \
  X(Json,          "json",           Bool, optional) \
  X(Token,         "token",          Text, optional) \
  X(TokenizerName, "tokenizer-name", Text, required) \
  X(Tweak,         "tweak",          Text, optional) \
  X(UidToken,      "uid-token",      Text, optional)
QV_RECORD(Detokenize)

}  // namespace quorvane
