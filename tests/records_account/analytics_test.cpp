// The account's analytics: maps from text to lists of lists, to records and to integers of two
// widths, and the key "time", a date-time in a client-usage report but a plain integer in a
// usage summary.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "quorvane/records/account/all.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

TEST(Analytics, AnAnswerReadsAndIsWrittenAgainSorted) {
  const char* answer = R"({
    "date_updated": 1717243200,
    "analytics_data": {"zeta": [["a", "b"], []], "alpha": []},
    "certificates_expiry_data": {"account_id": "acc-1", "ca_counts": {"ca-2": 3, "ca-1": 2147483647},
                                 "risk_counts": {"high": 0}},
    "clients_usage_reports": {
      "sm": {"product": "sm", "time": "2024-06-01T00:00:00-05:00", "total_clients": 2,
             "clients": [{"access_id": "p-1", "exceeded_clients": 0, "auth_method_name": "/am/k8s"}, {}]}
    },
    "usage_reports": {"sm": {"product": "sm"}, "sra": {"time": 1717200000, "clients_by_auth_method_types": {"k8s": 4294967296},
                      "secrets_by_types": {}}},
    "report_version": 3
  })";
  AllAnalyticsData a;
  ASSERT_EQ(FromJSON(std::string_view(answer), a), nullptr);
  EXPECT_EQ(a.GetDateUpdated(), 1717243200);
  EXPECT_EQ(a.GetAnalyticsData().at("zeta"), (List<List<Text>>{{"a", "b"}, {}}));
  EXPECT_EQ(a.GetCertificatesExpiryData().GetCaCounts().at("ca-1"), INT32_MAX);
  const ClientsUsageReport& sm = a.GetClientsUsageReports().at("sm");
  EXPECT_EQ(sm.GetTime(), DateTime::FromCivil(2024, 6, 1, 0, 0, 0, 0, -5 * 3600));
  ASSERT_EQ(sm.GetClients().size(), 2u);
  EXPECT_TRUE(sm.GetClients()[0].HasExceededClients());
  EXPECT_EQ(a.GetUsageReports().at("sra").GetTime(), 1717200000);
  EXPECT_EQ(a.GetUsageReports().at("sra").GetClientsByAuthMethodTypes().at("k8s"), 4294967296LL);
  EXPECT_TRUE(a.GetUsageReports().at("sra").HasSecretsByTypes());
  EXPECT_EQ(Json(a),
            R"({"analytics_data":{"alpha":[],"zeta":[["a","b"],[]]},"certificates_expiry_data":{"account_id":"acc-1",)"
            R"("ca_counts":{"ca-1":2147483647,"ca-2":3},"risk_counts":{"high":0}},"clients_usage_reports":{"sm":{)"
            R"("clients":[{"access_id":"p-1","auth_method_name":"/am/k8s","exceeded_clients":0},{}],)"
            R"("product":"sm","time":"2024-06-01T00:00:00-05:00","total_clients":2}},"date_updated":1717243200,)"
            R"("usage_reports":{"sm":{"product":"sm"},"sra":{"clients_by_auth_method_types":{"k8s":4294967296},)"
            R"("secrets_by_types":{},"time":1717200000}}})");
}

TEST(Analytics, TheKindsOfLikeNamedKeys) {
  struct Case {
    const char* body;
    bool reads;
  } cases[] = {
      {R"({"clients_usage_reports":{"r":{"time":"2024-06-01T00:00:00Z"}}})", true},
      {R"({"clients_usage_reports":{"r":{"time":1717200000}}})", false},
      {R"({"usage_reports":{"r":{"time":1717200000}}})", true},
      {R"({"usage_reports":{"r":{"time":"2024-06-01T00:00:00Z"}}})", false},
      {R"({"certificates_expiry_data":{"ca_counts":{"c":2147483648}}})", false},
      {R"({"usage_reports":{"r":{"clients_by_auth_method_types":{"c":2147483648}}}})", true},
      {R"({"date_updated":"yesterday"})", false},
      {R"({"analytics_data":{"k":["a"]}})", false},
      {R"({"analytics_data":null,"usage_reports":{}})", true},
  };
  for (const Case& c : cases) {
    AllAnalyticsData a;
    EXPECT_EQ(FromJSON(std::string_view(c.body), a) == nullptr, c.reads) << c.body;
  }
}

}  // namespace
}  // namespace quorvane
