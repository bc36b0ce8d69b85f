#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_windows_service_attributes.hpp"

namespace quorvane {

// One Windows service of a rotated secret.
#define QV_FIELDS_WindowsService(X)                               \
  X(Attributes, "attributes", WindowsServiceAttributes, optional) \
  X(Host,       "host",       Text,                     optional) \
  X(Name,       "name",       Text,                     optional)
QV_RECORD(WindowsService)

}  // namespace quorvane
