#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The static-credential login request.
#define QV_FIELDS_StaticCredsAuth(X)           \
  X(AccessId,   "access-id",   Text, optional) \
  X(AdminEmail, "admin-email", Text, optional) \
  X(Creds,      "creds",       Text, optional) \
  X(Json,       "json",        Bool, optional)
QV_RECORD(StaticCredsAuth)

}  // namespace quorvane
