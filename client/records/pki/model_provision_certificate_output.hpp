#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The outcome of a certificate provisioning.
#define QV_FIELDS_ProvisionCertificateOutput(X)             \
  X(FailMessage,    "FailMessage",    Text,       optional) \
  X(SuccessMessage, "SuccessMessage", Text,       optional) \
  X(HostNames,      "host_names",     List<Text>, optional) \
  X(ProvisionedAt,  "provisioned_at", DateTime,   optional)
QV_RECORD(ProvisionCertificateOutput)

}  // namespace quorvane
