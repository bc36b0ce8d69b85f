#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One recipient of an e-mail event forwarder.
#define QV_FIELDS_EmailEntry(X)          \
  X(ToEmail, "to_email", Text, optional) \
  X(ToName,  "to_name",  Text, optional)
QV_RECORD(EmailEntry)

}  // namespace quorvane
