#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's KMIP server (its CA certificate and certificate as arrays of byte values).
#define QV_FIELDS_KMIPServer(X)                                                   \
  X(Active,                  "active",                     Bool,        optional) \
  X(Ca,                      "ca",                         List<Int32>, optional) \
  X(Certificate,             "certificate",                List<Int32>, optional) \
  X(CertificateIssueDate,    "certificate_issue_date",     DateTime,    optional) \
  X(CertificateTtlInSeconds, "certificate_ttl_in_seconds", Int64,       optional) \
  X(Hostname,                "hostname",                   Text,        optional) \
  X(Root,                    "root",                       Text,        optional)
QV_RECORD(KMIPServer)

}  // namespace quorvane
