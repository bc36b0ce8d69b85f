#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of an e-mail and password auth method, with the password hash.
#define QV_FIELDS_EmailPassAccessRules(X)                                   \
  X(Alg,                   "alg",                       Text,     optional) \
  X(Email,                 "email",                     Text,     optional) \
  X(EncEmailWithSharedKey, "enc_email_with_shared_key", Text,     optional) \
  X(HashPass,              "hash_pass",                 Text,     optional) \
  X(LastResetPassword,     "last_reset_password",       DateTime, optional) \
  X(MfaType,               "mfa_type",                  Text,     optional)
QV_RECORD(EmailPassAccessRules)

}  // namespace quorvane
