#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_email_tokenizer_info.hpp"
#include "quorvane/records/items/model_regexp_tokenizer_info.hpp"

namespace quorvane {

// The settings of a vaultless tokenizer.
#define QV_FIELDS_VaultlessTokenizerInfo(X)                                      \
  X(EmailTokenizerInfo,  "email_tokenizer_info",  EmailTokenizerInfo,  optional) \
  X(KeyName,             "key_name",              Text,                optional) \
  X(RegexpTokenizerInfo, "regexp_tokenizer_info", RegexpTokenizerInfo, optional) \
  X(TemplateType,        "template_type",         Text,                optional) \
  X(Tweak,               "tweak",                 Text,                optional) \
  X(TweakType,           "tweak_type",            Text,                optional)
QV_RECORD(VaultlessTokenizerInfo)

}  // namespace quorvane
