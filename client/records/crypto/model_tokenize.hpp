#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to turn one value into a token.
#define QV_FIELDS_Tokenize(X)                        \
  X(Json,          "json",           Bool, optional) \
  X(Plaintext,     "plaintext",      Text, required) \
  X(Token,         "token",          Text, optional) \
  X(TokenizerName, "tokenizer-name", Text, required) \
  X(Tweak,         "tweak",          Text, optional) \
  X(UidToken,      "uid-token",      Text, optional)
QV_RECORD(Tokenize)

}  // namespace quorvane
