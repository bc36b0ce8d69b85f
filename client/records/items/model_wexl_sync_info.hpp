#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The synchronisation settings and state of one connector association.
#define QV_FIELDS_WexlSyncInfo(X)                       \
  X(JqSecretFilter, "jq_secret_filter", Text, optional) \
  X(LastError,      "last_error",       Text, optional) \
  X(Namespace,      "namespace",        Text, optional) \
  X(SecretId,       "secret_id",        Text, optional) \
  X(SecretName,     "secret_name",      Text, optional)
QV_RECORD(WexlSyncInfo)

}  // namespace quorvane
