#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The summary of one producer.
#define QV_FIELDS_Producer(X)                           \
  X(Active,         "active",          Bool,  optional) \
  X(FailureMessage, "failure_message", Text,  optional) \
  X(Id,             "id",              Int64, optional) \
  X(Init,           "init",            Bool,  optional) \
  X(Name,           "name",            Text,  optional) \
  X(Type,           "type",            Text,  optional)
QV_RECORD(Producer)

}  // namespace quorvane
