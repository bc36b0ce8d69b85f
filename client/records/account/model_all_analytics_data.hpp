#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/account/model_certificate_analytic_aggregation.hpp"
#include "quorvane/records/account/model_clients_usage_report.hpp"
#include "quorvane/records/account/model_usage_report_summary.hpp"

namespace quorvane {

// The account's analytics: certificate expiry counts, client usage and usage summaries.
#define QV_FIELDS_AllAnalyticsData(X)                                                             \
  X(AnalyticsData,          "analytics_data",           Map<List<List<Text>>>,          optional) \
  X(CertificatesExpiryData, "certificates_expiry_data", CertificateAnalyticAggregation, optional) \
  X(ClientsUsageReports,    "clients_usage_reports",    Map<ClientsUsageReport>,        optional) \
  X(DateUpdated,            "date_updated",             Int64,                          optional) \
  X(UsageReports,           "usage_reports",            Map<UsageReportSummary>,        optional)
QV_RECORD(AllAnalyticsData)

}  // namespace quorvane
