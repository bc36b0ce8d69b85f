#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// Credentials issued by a login.
#define QV_FIELDS_SystemAccessCredentialsReplyObj(X)                    \
  X(AccessId,              "access_id",                 Text,  optional) \
  X(AuthCreds,             "auth_creds",                Text,  optional) \
  X(DrezCreds,             "drez_creds",                Text,  optional) \
  X(Expiry,                "expiry",                    Int64, optional) \
  X(NeedMfaAppFirstConfig, "need_mfa_app_first_config", Bool,  optional) \
  X(RequiredMfa,           "required_mfa",              Text,  optional) \
  X(Token,                 "token",                     Text,  optional) \
  X(YelnCreds,             "yeln_creds",                Text,  optional)
QV_RECORD(SystemAccessCredentialsReplyObj)

}  // namespace quorvane
