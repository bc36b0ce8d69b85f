#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/auth-methods/model_kerberos_auth_method_info.hpp"

namespace quorvane {

// Data an auth method carries besides its access information.
#define QV_FIELDS_AuthMethodAdditionalData(X) \
  X(KerberosData, "kerberos_data", KerberosAuthMethodInfo, optional)
QV_RECORD(AuthMethodAdditionalData)

}  // namespace quorvane
