#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a regular-expression tokenizer template.
#define QV_FIELDS_RegexpTokenizerInfo(X)                   \
  X(Alphabet,         "alphabet",          Text, optional) \
  X(DecodingTemplate, "decoding_template", Text, optional) \
  X(EncodingTemplate, "encoding_template", Text, optional) \
  X(Pattern,          "pattern",           Text, optional)
QV_RECORD(RegexpTokenizerInfo)

}  // namespace quorvane
