#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/auth-methods/model_auth_method.hpp"

namespace quorvane {

// One page of auth methods, and the token of the next page.
#define QV_FIELDS_ListAuthMethodsOutput(X)                   \
  X(AuthMethods, "auth_methods", List<AuthMethod>, optional) \
  X(NextPage,    "next_page",    Text,             optional)
QV_RECORD(ListAuthMethodsOutput)

}  // namespace quorvane
