#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of a Windows target as the service reports them. "use_tls" is a boolean here.
#define QV_FIELDS_WindowsTargetDetails(X)              \
  X(Certificate,    "certificate",     Text, optional) \
  X(ConnectionType, "connection_type", Text, optional) \
  X(DomainName,     "domain_name",     Text, optional) \
  X(Hostname,       "hostname",        Text, optional) \
  X(Password,       "password",        Text, optional) \
  X(Port,           "port",            Text, optional) \
  X(UseTls,         "use_tls",         Bool, optional) \
  X(Username,       "username",        Text, optional)
QV_RECORD(WindowsTargetDetails)

}  // namespace quorvane
