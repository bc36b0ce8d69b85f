/*
 * Declares the producer state of a dynamic secret, which ItemGeneralInfo embeds as
 * dynamic_secret_producer_details.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The producer side of a dynamic secret.
#define QV_FIELDS_DynamicSecretProducerInfo(X)                          \
  X(FailureMessage,        "failure_message",          Text,  optional) \
  X(GwClusterId,           "gw_cluster_id",            Int64, optional) \
  X(K8sAllowedNamespaces,  "k8s_allowed_namespaces",   Text,  optional) \
  X(K8sDynamicMode,        "k8s_dynamic_mode",         Bool,  optional) \
  X(ProducerLastKeepAlive, "producer_last_keep_alive", Text,  optional) \
  X(ProducerMetadata,      "producer_metadata",        Text,  optional) \
  X(ProducerStatus,        "producer_status",          Text,  optional) \
  X(ProducerType,          "producer_type",            Text,  optional) \
  X(UserTtl,               "user_ttl",                 Text,  optional)
// producer_last_keep_alive and user_ttl are Text, unlike last_report in BastionListEntry or ttl in
// CertificateTemplateInfo, so they need parsing before any comparison or arithmetic.
// k8s_allowed_namespaces is likewise one text, not a list.
QV_RECORD(DynamicSecretProducerInfo)

}  // namespace quorvane
