#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-config/model_rotator.hpp"

namespace quorvane {

// The rotators part of the gateway's configuration.
#define QV_FIELDS_RotatorsConfigPart(X)            \
  X(Rotators, "rotators", List<Rotator>, optional)
QV_RECORD(RotatorsConfigPart)

}  // namespace quorvane
