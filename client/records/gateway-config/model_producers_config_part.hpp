#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/dynamic-secrets/model_producer.hpp"

namespace quorvane {

// The producers part of the gateway's configuration.
#define QV_FIELDS_ProducersConfigPart(X)              \
  X(Producers, "producers", List<Producer>, optional)
QV_RECORD(ProducersConfigPart)

}  // namespace quorvane
