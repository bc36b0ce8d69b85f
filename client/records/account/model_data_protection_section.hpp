#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The account's data protection setting.
#define QV_FIELDS_DataProtectionSection(X)                                       \
  X(EnableClassicKeyProtection, "enable_classic_key_protection", Bool, optional)
QV_RECORD(DataProtectionSection)

}  // namespace quorvane
