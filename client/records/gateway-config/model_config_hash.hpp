#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The hash of each part of the gateway's configuration; producers and rotators are any JSON
// value, written whenever held, also as null (Has is false for null).
#define QV_FIELDS_ConfigHash(X)                                \
  X(Admins,             "admins",              Text, optional) \
  X(Cache,              "cache",               Text, optional) \
  X(CustomerFragements, "customer_fragements", Text, optional) \
  X(General,            "general",             Text, optional) \
  X(K8sAuths,           "k8s_auths",           Text, optional) \
  X(Kmip,               "kmip",                Text, optional) \
  X(Ldap,               "ldap",                Text, optional) \
  X(Leadership,         "leadership",          Text, optional) \
  X(LogForwarding,      "log_forwarding",      Text, optional) \
  X(MQueue,             "m_queue",             Text, optional) \
  X(MigrationStatus,    "migration_status",    Text, optional) \
  X(Migrations,         "migrations",          Text, optional) \
  X(Producers,          "producers",           Any,  nullable) \
  X(ProducersStatus,    "producers_status",    Text, optional) \
  X(Rotators,           "rotators",            Any,  nullable) \
  X(Saml,               "saml",                Text, optional) \
  X(UniversalIdentity,  "universal_identity",  Text, optional)
QV_RECORD(ConfigHash)

}  // namespace quorvane
