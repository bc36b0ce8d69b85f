#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The JWT lifetimes of system access credentials.
#define QV_FIELDS_SystemAccessCredsSettings(X)         \
  X(JwtTtlDefault, "jwt_ttl_default", Int64, optional) \
  X(JwtTtlMaximum, "jwt_ttl_maximum", Int64, optional) \
  X(JwtTtlMinimum, "jwt_ttl_minimum", Int64, optional)
QV_RECORD(SystemAccessCredsSettings)

}  // namespace quorvane
