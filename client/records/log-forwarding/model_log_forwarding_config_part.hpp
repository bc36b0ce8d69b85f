#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/log-forwarding/model_aws_s3_log_forwarding_config.hpp"
#include "quorvane/records/log-forwarding/model_azure_log_analytics_forwarding_config.hpp"
#include "quorvane/records/log-forwarding/model_datadog_forwarding_config.hpp"
#include "quorvane/records/log-forwarding/model_elasticsearch_log_forwarding_config.hpp"
#include "quorvane/records/log-forwarding/model_google_chronicle_forwarding_config.hpp"
#include "quorvane/records/log-forwarding/model_logstash_log_forwarding_config.hpp"
#include "quorvane/records/log-forwarding/model_logz_io_log_forwarding_config.hpp"
#include "quorvane/records/log-forwarding/model_splunk_log_forwarding_config.hpp"
#include "quorvane/records/log-forwarding/model_sumologic_log_forwarding_config.hpp"
#include "quorvane/records/log-forwarding/model_syslog_log_forwarding_config.hpp"

namespace quorvane {

// The gateway's log-forwarding settings as the service reports them, one record per destination
// (pull_interval_sec is a JSON string).
#define QV_FIELDS_LogForwardingConfigPart(X)                                                       \
  X(AwsS3Config,           "aws_s3_config",           AwsS3LogForwardingConfig,          optional) \
  X(AzureAnalyticsConfig,  "azure_analytics_config",  AzureLogAnalyticsForwardingConfig, optional) \
  X(DatadogConfig,         "datadog_config",          DatadogForwardingConfig,           optional) \
  X(ElasticsearchConfig,   "elasticsearch_config",    ElasticsearchLogForwardingConfig,  optional) \
  X(GoogleChronicleConfig, "google_chronicle_config", GoogleChronicleForwardingConfig,   optional) \
  X(JsonOutput,            "json_output",             Bool,                              optional) \
  X(LoganEnable,           "logan_enable",            Bool,                              optional) \
  X(LoganUrl,              "logan_url",               Text,                              optional) \
  X(LogstashConfig,        "logstash_config",         LogstashLogForwardingConfig,       optional) \
  X(LogzIoConfig,          "logz_io_config",          LogzIoLogForwardingConfig,         optional) \
  X(PullIntervalSec,       "pull_interval_sec",       Text,                              optional) \
  X(SplunkConfig,          "splunk_config",           SplunkLogForwardingConfig,         optional) \
  X(SumoLogicConfig,       "sumo_logic_config",       SumologicLogForwardingConfig,      optional) \
  X(SyslogConfig,          "syslog_config",           SyslogLogForwardingConfig,         optional) \
  X(TargetLogType,         "target_log_type",         Text,                              optional)
QV_RECORD(LogForwardingConfigPart)

}  // namespace quorvane
