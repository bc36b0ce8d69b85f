#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The access rules of an OCI auth method.
#define QV_FIELDS_OCIAccessRules(X)                  \
  X(GroupOcids, "group_ocids", List<Text>, optional) \
  X(TenantOcid, "tenant_ocid", Text,       optional)
QV_RECORD(OCIAccessRules)

}  // namespace quorvane
