#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/auth/model_uid_token_details.hpp"

namespace quorvane {

// The token tree of a universal identity, with its depth and size.
#define QV_FIELDS_UniversalIdentityDetails(X)                      \
  X(MaxDepth,       "max_depth",        Int32,           optional) \
  X(NumberOfTokens, "number_of_tokens", Int64,           optional) \
  X(Root,           "root",             UIDTokenDetails, optional)
QV_RECORD(UniversalIdentityDetails)

}  // namespace quorvane
