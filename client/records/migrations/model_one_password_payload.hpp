#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a 1Password migration source.
#define QV_FIELDS_OnePasswordPayload(X)            \
  X(Email,     "email",      Text,       optional) \
  X(Password,  "password",   Text,       optional) \
  X(SecretKey, "secret_key", Text,       optional) \
  X(Url,       "url",        Text,       optional) \
  X(Vaults,    "vaults",     List<Text>, optional)
QV_RECORD(OnePasswordPayload)

}  // namespace quorvane
