#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an AWS secrets migration source.
#define QV_FIELDS_AWSPayload(X)       \
  X(Key,    "key",    Text, optional) \
  X(Region, "region", Text, optional) \
  X(Secret, "secret", Text, optional)
QV_RECORD(AWSPayload)

}  // namespace quorvane
