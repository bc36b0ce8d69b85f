#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer of the older Azure AD auth-method creation: the new auth method's access ID.
#define QV_FIELDS_CreateAuthMethodAzureADOutput(X) \
  X(AccessId, "access_id", Text, optional)
QV_RECORD(CreateAuthMethodAzureADOutput)

}  // namespace quorvane
