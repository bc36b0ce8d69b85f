#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/auth/model_system_access_credentials_reply_obj.hpp"

namespace quorvane {

// The login answer.
#define QV_FIELDS_AuthOutput(X)                                                 \
  X(CompleteAuthLink, "complete_auth_link", Text,                            optional) \
  X(Creds,            "creds",              SystemAccessCredentialsReplyObj, optional) \
  X(Token,            "token",              Text,                            optional)
QV_RECORD(AuthOutput)

}  // namespace quorvane
