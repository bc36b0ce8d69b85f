#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A target and its hosts.
#define QV_FIELDS_TargetNameWithHosts(X)             \
  X(Hosts,      "hosts",       List<Text>, optional) \
  X(TargetName, "target_name", Text,       optional)
QV_RECORD(TargetNameWithHosts)

}  // namespace quorvane
