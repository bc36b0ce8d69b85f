/*
 * Declares a classic key's identity, state and public part, together with the targets it is
 * associated with. ItemGeneralInfo embeds it as classic_key_details. An entry of targets is a
 * ClassicKeyTargetInfo, which in turn holds a ClassicKeyStatusInfo, so state is kept at two
 * levels: for the key as a whole and for the key on one target.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_classic_key_target_info.hpp"

namespace quorvane {

// The classic-key details of an item.
#define QV_FIELDS_ClassicKeyDetailsInfo(X)                                                \
  X(ClassicKeyAttributes, "classic_key_attributes", Map<List<Text>>,            optional) \
  X(ClassicKeyId,         "classic_key_id",         Text,                       optional) \
  X(CredentialId,         "credential_id",          Text,                       optional) \
  X(GwClusterId,          "gw_cluster_id",          Int64,                      optional) \
  X(HasCertificate,       "has_certificate",        Bool,                       optional) \
  X(IsProvidedByUser,     "is_provided_by_user",    Bool,                       optional) \
  X(IsUnexportable,       "is_unexportable",        Bool,                       optional) \
  X(KeyState,             "key_state",              Text,                       optional) \
  X(KeyType,              "key_type",               Text,                       optional) \
  X(LastError,            "last_error",             Text,                       optional) \
  X(PublicKey,            "public_key",             Text,                       optional) \
  X(TargetAliasHelper,    "target_alias_helper",    Text,                       optional) \
  X(TargetTypes,          "target_types",           List<Text>,                 optional) \
  X(Targets,              "targets",                List<ClassicKeyTargetInfo>, optional) \
  X(Username,             "username",               Text,                       optional) \
  X(Websites,             "websites",               List<Text>,                 optional)
// last_error exists here and again in the key_status of a target, as separate fields, so look at
// both levels when tracing a failure. target_types is a list apart from targets, and the
// declaration ties neither their order nor their length, so don't pair them by index.
QV_RECORD(ClassicKeyDetailsInfo)

}  // namespace quorvane
