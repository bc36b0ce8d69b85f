#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to create a tokenizer.
#define QV_FIELDS_CreateTokenizer(X)                                \
  X(Alphabet,          "alphabet",            Text,       optional) \
  X(DecodingTemplate,  "decoding-template",   Text,       optional) \
  X(DeleteProtection,  "delete_protection",   Text,       optional) \
  X(Description,       "description",         Text,       optional) \
  X(EncodingTemplate,  "encoding-template",   Text,       optional) \
  X(EncryptionKeyName, "encryption-key-name", Text,       optional) \
  X(Json,              "json",                Bool,       optional) \
  X(Metadata,          "metadata",            Text,       optional) \
  X(Name,              "name",                Text,       required) \
  X(Pattern,           "pattern",             Text,       optional) \
  X(Tag,               "tag",                 List<Text>, optional) \
  X(TemplateType,      "template-type",       Text,       required) \
  X(Token,             "token",               Text,       optional) \
  X(TokenizerType,     "tokenizer-type",      Text,       required) \
  X(TweakType,         "tweak-type",          Text,       optional) \
  X(UidToken,          "uid-token",           Text,       optional)
QV_RECORD(CreateTokenizer)

}  // namespace quorvane
