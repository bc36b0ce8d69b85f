#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/roles/model_path_rule.hpp"

namespace quorvane {

// One KMIP client of the gateway, with its access rules.
#define QV_FIELDS_KMIPClient(X)                                                      \
  X(ActivateKeysOnCreation,  "activate_keys_on_creation",  Bool,           optional) \
  X(CertificateIssueDate,    "certificate_issue_date",     DateTime,       optional) \
  X(CertificateTtlInSeconds, "certificate_ttl_in_seconds", Int64,          optional) \
  X(Id,                      "id",                         Text,           optional) \
  X(Name,                    "name",                       Text,           optional) \
  X(Rules,                   "rules",                      List<PathRule>, optional)
QV_RECORD(KMIPClient)

}  // namespace quorvane
