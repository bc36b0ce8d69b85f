#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// Certificate counts by issuer and by risk.
#define QV_FIELDS_CertificateAnalyticAggregation(X)  \
  X(AccountId,  "account_id",  Text,       optional) \
  X(CaCounts,   "ca_counts",   Map<Int32>, optional) \
  X(RiskCounts, "risk_counts", Map<Int32>, optional)
QV_RECORD(CertificateAnalyticAggregation)

}  // namespace quorvane
