#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-admin/model_admins_config_part.hpp"
#include "quorvane/records/gateway-config/model_ca_certificates_config_part.hpp"
#include "quorvane/records/gateway-config/model_cache_config_part.hpp"
#include "quorvane/records/gateway-config/model_cf_config_part.hpp"
#include "quorvane/records/gateway-config/model_default_config_part.hpp"
#include "quorvane/records/gateway-config/model_gateway_message_queue_info.hpp"
#include "quorvane/records/gateway-config/model_general_config_part.hpp"
#include "quorvane/records/gateway-config/model_k8_s_auths_config_part.hpp"
#include "quorvane/records/gateway-config/model_kerberos_config_part.hpp"
#include "quorvane/records/gateway-config/model_ldap_config_part.hpp"
#include "quorvane/records/gateway-config/model_leadership_config_part.hpp"
#include "quorvane/records/gateway-config/model_producers_config_part.hpp"
#include "quorvane/records/gateway-config/model_rotators_config_part.hpp"
#include "quorvane/records/kmip/model_kmip_config_part.hpp"
#include "quorvane/records/log-forwarding/model_log_forwarding_config_part.hpp"
#include "quorvane/records/migrations/model_migrations_config_part.hpp"

namespace quorvane {

// The gateway's whole configuration: one record per part, the name of its protection key and
// its version.
#define QV_FIELDS_QuorvaneGatewayConfig(X)                                                     \
  X(Admins,                  "admins",                     AdminsConfigPart,         optional) \
  X(CaCertificates,          "ca_certificates",            CaCertificatesConfigPart, optional) \
  X(Cache,                   "cache",                      CacheConfigPart,          optional) \
  X(Cf,                      "cf",                         CFConfigPart,             optional) \
  X(ConfigProtectionKeyName, "config_protection_key_name", Text,                     optional) \
  X(General,                 "general",                    GeneralConfigPart,        optional) \
  X(K8sAuths,                "k8s_auths",                  K8SAuthsConfigPart,       optional) \
  X(Kerberos,                "kerberos",                   KerberosConfigPart,       optional) \
  X(KmipClients,             "kmip_clients",               KMIPConfigPart,           optional) \
  X(Ldap,                    "ldap",                       LdapConfigPart,           optional) \
  X(Leadership,              "leadership",                 LeadershipConfigPart,     optional) \
  X(LogForwarding,           "log_forwarding",             LogForwardingConfigPart,  optional) \
  X(MessageQueueInfo,        "message_queue_info",         GatewayMessageQueueInfo,  optional) \
  X(Migrations,              "migrations",                 MigrationsConfigPart,     optional) \
  X(Producers,               "producers",                  ProducersConfigPart,      optional) \
  X(Rotators,                "rotators",                   RotatorsConfigPart,       optional) \
  X(Saml,                    "saml",                       DefaultConfigPart,        optional) \
  X(Version,                 "version",                    Int32,                    optional)
QV_RECORD(QuorvaneGatewayConfig)

}  // namespace quorvane
