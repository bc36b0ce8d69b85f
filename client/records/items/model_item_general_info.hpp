/*
 * Declares the container for details that suit only certain kinds of item, with optional nested
 * records for certificates, classic keys, dynamic, rotated and static secrets, OIDC clients,
 * password policies, tokenizers and more. Item embeds it as item_general_info, so a reader passes
 * two optional steps: this record, then the branch wanted. The list has no field that says which
 * branch applies; item_type and item_sub_type are on Item.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_certificate_chain_info.hpp"
#include "quorvane/records/items/model_certificate_expiration_event.hpp"
#include "quorvane/records/items/model_certificate_issue_info.hpp"
#include "quorvane/records/items/model_certificate_template_info.hpp"
#include "quorvane/records/items/model_classic_key_details_info.hpp"
#include "quorvane/records/items/model_dynamic_secret_producer_info.hpp"
#include "quorvane/records/items/model_importer_info.hpp"
#include "quorvane/records/items/model_next_auto_rotation_event.hpp"
#include "quorvane/records/items/model_oidc_client_info.hpp"
#include "quorvane/records/items/model_password_policy_info.hpp"
#include "quorvane/records/items/model_rotated_secret_details_info.hpp"
#include "quorvane/records/items/model_secure_remote_access.hpp"
#include "quorvane/records/items/model_static_secret_details_info.hpp"
#include "quorvane/records/items/model_tokenizer_info.hpp"

namespace quorvane {

// The details of an item that belong to particular kinds of item.
#define QV_FIELDS_ItemGeneralInfo(X)                                                                             \
  X(CertIssueDetails,             "cert_issue_details",              CertificateIssueInfo,             optional) \
  X(CertificateChainInfo,         "certificate_chain_info",          CertificateChainInfo,             optional) \
  X(CertificateFormat,            "certificate_format",              Text,                             optional) \
  X(CertificatesTemplateInfo,     "certificates_template_info",      CertificateTemplateInfo,          optional) \
  X(ClassicKeyDetails,            "classic_key_details",             ClassicKeyDetailsInfo,            optional) \
  X(ClusterGwUrl,                 "cluster_gw_url",                  Text,                             optional) \
  X(DisplayMetadata,              "display_metadata",                Text,                             optional) \
  X(DynamicSecretProducerDetails, "dynamic_secret_producer_details", DynamicSecretProducerInfo,        optional) \
  X(ExpirationEvents,             "expiration_events",               List<CertificateExpirationEvent>, optional) \
  X(ImporterInfo,                 "importer_info",                   ImporterInfo,                     optional) \
  X(NextRotationEvents,           "next_rotation_events",            List<NextAutoRotationEvent>,      optional) \
  X(OidcClientInfo,               "oidc_client_info",                OidcClientInfo,                   optional) \
  X(PasswordPolicy,               "password_policy",                 PasswordPolicyInfo,               optional) \
  X(RotatedSecretDetails,         "rotated_secret_details",          RotatedSecretDetailsInfo,         optional) \
  X(SecureRemoteAccessDetails,    "secure_remote_access_details",    SecureRemoteAccess,               optional) \
  X(StaticSecretInfo,             "static_secret_info",              StaticSecretDetailsInfo,          optional) \
  X(TokenizerInfo,                "tokenizer_info",                  TokenizerInfo,                    optional)
// certificate_format and expiration_events appear here and again inside certificate_chain_info as
// separate optional fields, so a change to one copy doesn't reach the other. The expiration and
// rotation events are distinct types although each holds a single seconds_before; an event one
// week ahead is 7 * 86400 = 604800 in either. Some fields, such as ImporterInfo and TokenizerInfo,
// share their C++ name with their type, so a search for the name finds both uses.
QV_RECORD(ItemGeneralInfo)

}  // namespace quorvane
