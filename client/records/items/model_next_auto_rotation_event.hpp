#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One upcoming automatic-rotation event, seconds before the rotation.
#define QV_FIELDS_NextAutoRotationEvent(X)            \
  X(SecondsBefore, "seconds_before", Int64, optional)
QV_RECORD(NextAutoRotationEvent)

}  // namespace quorvane
