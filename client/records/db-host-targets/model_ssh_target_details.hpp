#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings of an SSH target as the service reports them.
#define QV_FIELDS_SSHTargetDetails(X)                           \
  X(Host,               "host",                 Text, optional) \
  X(Password,           "password",             Text, optional) \
  X(Port,               "port",                 Text, optional) \
  X(PrivateKey,         "private_key",          Text, optional) \
  X(PrivateKeyPassword, "private_key_password", Text, optional) \
  X(Username,           "username",             Text, optional)
QV_RECORD(SSHTargetDetails)

}  // namespace quorvane
