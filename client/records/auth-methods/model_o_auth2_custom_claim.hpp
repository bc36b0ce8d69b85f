#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A bound claim of an OAuth2 auth method: a name and its values.
#define QV_FIELDS_OAuth2CustomClaim(X)      \
  X(Name,   "name",   Text,       optional) \
  X(Values, "values", List<Text>, optional)
QV_RECORD(OAuth2CustomClaim)

}  // namespace quorvane
