/*
 * Declares one target of a classic key, joining the external KMS key identity with the key's
 * status there; ClassicKeyDetailsInfo holds a list of these.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_classic_key_status_info.hpp"
#include "quorvane/records/items/model_external_kms_key_id.hpp"

namespace quorvane {

// One target of a classic key.
#define QV_FIELDS_ClassicKeyTargetInfo(X)                             \
  X(ExternalKmsId, "external_kms_id", ExternalKMSKeyId,     optional) \
  X(KeyPurpose,    "key_purpose",     List<Text>,           optional) \
  X(KeyStatus,     "key_status",      ClassicKeyStatusInfo, optional) \
  X(TargetAssocId, "target_assoc_id", Text,                 optional) \
  X(TargetType,    "target_type",     Text,                 optional)
// key_purpose is a list, so one target can carry several purposes.
QV_RECORD(ClassicKeyTargetInfo)

}  // namespace quorvane
