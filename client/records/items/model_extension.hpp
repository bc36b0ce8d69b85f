/*
 * Declares one certificate extension, held in the extensions list of CertificateInfo.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One certificate extension.
#define QV_FIELDS_Extension(X)            \
  X(Critical, "Critical", Bool, optional) \
  X(Name,     "Name",     Text, optional) \
  X(Value,    "Value",    Text, optional)
// The quoted names are capitalised here, as they are in Name.
QV_RECORD(Extension)

}  // namespace quorvane
