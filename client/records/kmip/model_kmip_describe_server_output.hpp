#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The KMIP environment as the service reports it (the CA certificate as an array of byte values).
#define QV_FIELDS_KmipDescribeServerOutput(X)                                     \
  X(Active,                  "active",                     Bool,        optional) \
  X(CaCert,                  "ca_cert",                    List<Int32>, optional) \
  X(CertificateIssueDate,    "certificate_issue_date",     DateTime,    optional) \
  X(CertificateTtlInSeconds, "certificate_ttl_in_seconds", Int64,       optional) \
  X(Hostname,                "hostname",                   Text,        optional) \
  X(Root,                    "root",                       Text,        optional)
QV_RECORD(KmipDescribeServerOutput)

}  // namespace quorvane
