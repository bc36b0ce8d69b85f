#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of a universal-identity auth method.
#define QV_FIELDS_UniversalIdentityAccessRules(X)         \
  X(DenyInheritance, "deny_inheritance", Bool,  optional) \
  X(DenyRotate,      "deny_rotate",      Bool,  optional) \
  X(Ttl,             "ttl",              Int32, optional)
QV_RECORD(UniversalIdentityAccessRules)

}  // namespace quorvane
