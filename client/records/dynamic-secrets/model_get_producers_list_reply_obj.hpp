#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_producer.hpp"

namespace quorvane {

// A list of producers and the errors met while listing them (any JSON value, written
// whenever held, also as null; Has is false for null).
#define QV_FIELDS_GetProducersListReplyObj(X)                      \
  X(Producers,       "producers",        List<Producer>, optional) \
  X(ProducersErrors, "producers_errors", Any,            nullable)
QV_RECORD(GetProducersListReplyObj)

}  // namespace quorvane
