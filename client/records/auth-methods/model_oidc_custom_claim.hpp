#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A bound claim of an OIDC auth method: a name and its values.
#define QV_FIELDS_OIDCCustomClaim(X)        \
  X(Name,   "name",   Text,       optional) \
  X(Values, "values", List<Text>, optional)
QV_RECORD(OIDCCustomClaim)

}  // namespace quorvane
