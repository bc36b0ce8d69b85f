#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The gateway's settings for forwarding logs to Elasticsearch (the nodes are one text).
#define QV_FIELDS_ElasticsearchLogForwardingConfig(X)                             \
  X(ElasticsearchApiKey,         "elasticsearch_api_key",         Text, optional) \
  X(ElasticsearchAuthType,       "elasticsearch_auth_type",       Text, optional) \
  X(ElasticsearchCloudId,        "elasticsearch_cloud_id",        Text, optional) \
  X(ElasticsearchEnableTls,      "elasticsearch_enable_tls",      Bool, optional) \
  X(ElasticsearchIndex,          "elasticsearch_index",           Text, optional) \
  X(ElasticsearchNodes,          "elasticsearch_nodes",           Text, optional) \
  X(ElasticsearchPassword,       "elasticsearch_password",        Text, optional) \
  X(ElasticsearchServerType,     "elasticsearch_server_type",     Text, optional) \
  X(ElasticsearchTlsCertificate, "elasticsearch_tls_certificate", Text, optional) \
  X(ElasticsearchUserName,       "elasticsearch_user_name",       Text, optional)
QV_RECORD(ElasticsearchLogForwardingConfig)

}  // namespace quorvane
