#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The certificate dates and status of one item version.
#define QV_FIELDS_CertificateVersionInfo(X)      \
  X(NotAfter,  "not_after",  DateTime, optional) \
  X(NotBefore, "not_before", DateTime, optional) \
  X(Status,    "status",     Text,     optional)
QV_RECORD(CertificateVersionInfo)

}  // namespace quorvane
