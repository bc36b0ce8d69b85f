#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a KMIP client's certificate renewal: its ID, certificate and key.
#define QV_FIELDS_KmipRenewClientCertificateOutput(X) \
  X(Certificate, "certificate", Text, optional)       \
  X(Id,          "id",          Text, optional)       \
  X(Key,         "key",         Text, optional)
QV_RECORD(KmipRenewClientCertificateOutput)

}  // namespace quorvane
