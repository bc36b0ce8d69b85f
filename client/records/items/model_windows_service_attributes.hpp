#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The connection settings of a Windows service.
#define QV_FIELDS_WindowsServiceAttributes(X)          \
  X(ConnectionType, "connection_type", Text, optional) \
  X(Port,           "port",            Text, optional) \
  X(UseTls,         "use_tls",         Bool, optional)
QV_RECORD(WindowsServiceAttributes)

}  // namespace quorvane
