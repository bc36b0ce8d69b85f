#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A bound attribute of a SAML auth method: a name and its values.
#define QV_FIELDS_SAMLAttribute(X)          \
  X(Name,   "name",   Text,       optional) \
  X(Values, "values", List<Text>, optional)
QV_RECORD(SAMLAttribute)

}  // namespace quorvane
