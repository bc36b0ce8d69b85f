#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an e-mail tokenizer template.
#define QV_FIELDS_EmailTokenizerInfo(X)                          \
  X(DomainSuffixLength, "domain_suffix_length", Int64, optional) \
  X(FixedDomainSuffix,  "fixed_domain_suffix",  Text,  optional) \
  X(KeepPrefixLength,   "keep_prefix_length",   Int64, optional)
QV_RECORD(EmailTokenizerInfo)

}  // namespace quorvane
