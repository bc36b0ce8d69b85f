#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A password policy: a length and the character classes to use.
#define QV_FIELDS_PasswordPolicyInfo(X)                              \
  X(PasswordLength,       "password_length",        Int64, optional) \
  X(UseCapitalLetters,    "use_capital_letters",    Bool,  optional) \
  X(UseLowerLetters,      "use_lower_letters",      Bool,  optional) \
  X(UseNumbers,           "use_numbers",            Bool,  optional) \
  X(UseSpecialCharacters, "use_special_characters", Bool,  optional)
QV_RECORD(PasswordPolicyInfo)

}  // namespace quorvane
