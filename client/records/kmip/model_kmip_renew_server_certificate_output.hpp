#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a KMIP certificate renewal: the CA certificate, as a text.
#define QV_FIELDS_KmipRenewServerCertificateOutput(X) \
  X(CaCert, "ca_cert", Text, optional)
QV_RECORD(KmipRenewServerCertificateOutput)

}  // namespace quorvane
