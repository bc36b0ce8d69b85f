// The gateway and KMIP operations against real servers on loopback: the KMIP operations without a
// body, the one DELETE with and without its body (on the wire), the two log-forwarding families,
// and the answers that are free-form objects.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/loopback_client.hpp"
#include "tests/support/raw_http_server.hpp"

#include "quorvane/operations/catalogue.hpp"
#include "quorvane/operations/gateway_admin.hpp"
#include "quorvane/operations/kmip.hpp"
#include "quorvane/operations/log_forwarding.hpp"

namespace quorvane {
namespace {

using testing::RawServer;
using testing::SeenRequest;

using GatewayLoopback = testing::LoopbackClientTest;

// A request that carried no body: nothing read, and no length but zero announced.
void ExpectNoBody(const SeenRequest& r) {
  EXPECT_EQ(r.body, "");
  if (r.Count("Content-Length")) {
    EXPECT_EQ(r.Get("Content-Length"), "0");
  }
  EXPECT_EQ(r.Count("Transfer-Encoding"), 0u);
}

TEST_F(GatewayLoopback, KmipOperationsGoWithoutABodyWhenNoneIsGiven) {
  int kmip = 0;
  for (const auto& e : detail::AllOperations()) {
    if (std::string_view(e.path).rfind("/kmip-", 0) != 0) continue;
    ++kmip;
    SCOPED_TRACE(e.name);
    // Neither Body nor the typed setter, then the typed setter alone: both send no body.
    for (auto with : {detail::CallWith::kNothing, detail::CallWith::kTypedOnly}) {
      size_t before = server_.SeenCount();
      detail::OperationOutcome out = e.call(client_->V2Api, Ctx(), with);
      ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
      auto seen = server_.Seen();
      ASSERT_EQ(seen.size(), before + 1);
      const SeenRequest& r = seen.back();
      EXPECT_EQ(r.path, std::string("/v2") + e.path);
      EXPECT_EQ(r.method, e.variant == detail::Variant::kDeleteOptional ? "DELETE" : "POST");
      ExpectNoBody(r);
      EXPECT_EQ(r.Get("Content-Type"), "application/json");
      EXPECT_EQ(r.Get("Accept"), "application/json");
    }
  }
  EXPECT_EQ(kmip, 13);
}

TEST_F(GatewayLoopback, KmipDeleteServerSendsItsBodyWithDelete) {
  server_.Answer(200, R"({"deleted":true,"count":2})");
  KmipDeleteServer req;
  req.SetToken("t-1");
  req.SetJson(true);
  auto out = svc().KmipDeleteServer(Ctx()).Body(req).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  ASSERT_EQ(server_.SeenCount(), 1u);
  const SeenRequest r = server_.Seen()[0];
  EXPECT_EQ(r.method, "DELETE");
  EXPECT_EQ(r.path, "/v2/kmip-delete-environment");
  EXPECT_EQ(r.body, "{\"json\":true,\"token\":\"t-1\"}\n");
  EXPECT_EQ(r.Get("Content-Type"), "application/json");
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(out.result->at("deleted"), Any(true));
  EXPECT_EQ(out.result->at("count"), Any(2.0));
}

// The same, seen byte for byte on the wire.
TEST(KmipDeleteOnTheWire, BodyWhenGivenAndNoneOtherwise) {
  RawServer raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
  auto client = NewAPIClient(testing::OwnConfiguration(raw.Origin()));
  KmipDeleteServer req;
  req.SetUidToken("u-9");
  auto with = client->V2Api->KmipDeleteServer(qv::Context::Background()).Body(req).Execute();
  ASSERT_EQ(with.err, nullptr) << qv::ErrorText(with.err);
  auto without = client->V2Api->KmipDeleteServer(qv::Context::Background()).Execute();
  ASSERT_EQ(without.err, nullptr) << qv::ErrorText(without.err);
  auto requests = raw.Requests();
  ASSERT_EQ(requests.size(), 2u);

  const std::string body = "{\"uid-token\":\"u-9\"}\n";
  const std::string& a = requests[0];
  EXPECT_EQ(a.rfind("DELETE /kmip-delete-environment HTTP/1.1\r\n", 0), 0u) << a;
  EXPECT_NE(a.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos) << a;
  EXPECT_NE(a.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << a;
  ASSERT_NE(a.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(a.substr(a.find("\r\n\r\n") + 4), body);

  const std::string& b = requests[1];
  EXPECT_EQ(b.rfind("DELETE /kmip-delete-environment HTTP/1.1\r\n", 0), 0u) << b;
  EXPECT_NE(b.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << b;
  EXPECT_NE(b.find("\r\nAccept: application/json\r\n"), std::string::npos) << b;
  EXPECT_EQ(b.find("Transfer-Encoding"), std::string::npos) << b;
  ASSERT_NE(b.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(b.substr(b.find("\r\n\r\n") + 4), "");
  if (b.find("Content-Length") != std::string::npos) {
    EXPECT_NE(b.find("\r\nContent-Length: 0\r\n"), std::string::npos) << b;
  }
}

TEST_F(GatewayLoopback, KmipDeleteAnswers) {
  server_.Answer(200, "");
  auto empty = svc().KmipDeleteServer(Ctx()).Execute();
  EXPECT_EQ(empty.err, nullptr) << qv::ErrorText(empty.err);
  EXPECT_FALSE(empty.result.has_value());

  server_.Answer(200, "[1,2]");
  auto array = svc().KmipDeleteClient(Ctx()).Body(KmipDeleteClient{}).Execute();
  ASSERT_NE(array.err, nullptr);
  auto gen = qv::ErrorAs<GenericOpenAPIError>(array.err);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->Body(), "[1,2]");
  EXPECT_EQ(gen->ModelJSONError(), nullptr);
}

TEST_F(GatewayLoopback, AnswersOfTheWrongKindAreDecodingFailures) {
  server_.Answer(200, R"({"ca_cert":[48,130,1]})");
  auto renew = svc().KmipRenewServerCertificate(Ctx()).Execute();
  ASSERT_NE(renew.err, nullptr);
  ASSERT_NE(qv::ErrorAs<GenericOpenAPIError>(renew.err), nullptr);
  EXPECT_EQ(qv::ErrorAs<GenericOpenAPIError>(renew.err)->Body(), R"({"ca_cert":[48,130,1]})");

  server_.Answer(200, R"({"name":"a","created_at":"2024-05-01"})");
  GatewayGetAllowedAccess get;
  get.SetName("a");
  auto entry = svc().GatewayGetAllowedAccess(Ctx()).Body(get).Execute();
  ASSERT_NE(entry.err, nullptr);
  ASSERT_NE(qv::ErrorAs<GenericOpenAPIError>(entry.err), nullptr);
}

// The same values in a record of either family.
template <class R>
R SplunkSettings() {
  R r;
  r.SetEnable("true");
  r.SetEnableTls(false);
  r.SetSplunkUrl("https://splunk:8088");
  r.SetSplunkToken("hec");
  r.SetPullInterval("10");
  return r;
}

TEST_F(GatewayLoopback, BothFamiliesSendTheSameBodyToTheirOwnPaths) {
  server_.Answer(200, R"({"updated":true})");
  auto a = SplunkSettings<GatewayUpdateLogForwardingSplunk>();
  auto b = SplunkSettings<GwUpdateRemoteAccessSessionLogsSplunk>();
  auto x = svc().GatewayUpdateLogForwardingSplunk(Ctx()).Body(a).Execute();
  auto y = svc().GwUpdateRemoteAccessSessionLogsSplunk(Ctx()).Body(b).Execute();
  ASSERT_EQ(x.err, nullptr) << qv::ErrorText(x.err);
  ASSERT_EQ(y.err, nullptr) << qv::ErrorText(y.err);
  ASSERT_TRUE(x.result && y.result);
  EXPECT_TRUE(x.result->GetUpdated());
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "/v2/gateway-update-log-forwarding-splunk");
  EXPECT_EQ(seen[1].path, "/v2/gateway-update-remote-access-session-forwarding-splunk");
  EXPECT_EQ(seen[0].body,
            "{\"enable\":\"true\",\"enable-tls\":false,\"pull-interval\":\"10\",\"splunk-token\":\"hec\","
            "\"splunk-url\":\"https://splunk:8088\"}\n");
  EXPECT_EQ(seen[1].body, seen[0].body);
}

TEST_F(GatewayLoopback, AServerForOneOperationServesThatOperationOnly) {
  client_->GetConfig()->OperationServers["V2ApiService.GatewayUpdateLogForwardingStdout"] =
      ServerConfigurations{{server_.Origin() + "/stdout-only", "", {}}};
  ASSERT_EQ(svc().GatewayUpdateLogForwardingStdout(Ctx()).Body({}).Execute().err, nullptr);
  ASSERT_EQ(svc().GwUpdateRemoteAccessSessionLogsStdout(Ctx()).Body({}).Execute().err, nullptr);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "/stdout-only/gateway-update-log-forwarding-stdout");
  EXPECT_EQ(seen[1].path, "/v2/gateway-update-remote-access-session-forwarding-stdout");
}

TEST_F(GatewayLoopback, FreeFormAnswersAreHandedBackAsSent) {
  server_.Answer(200, R"({"cluster":"gw-1","deleted":2,"items":[1,"x",null],"meta":{"by":"p-1"}})");
  DeleteGwCluster del;
  del.SetClusterName("gw-1");
  auto out = svc().DeleteGwCluster(Ctx()).Body(del).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(out.result->size(), 4u);
  EXPECT_EQ(out.result->at("deleted"), Any(2.0));
  EXPECT_EQ(out.result->at("items"), Any::parse(R"([1.0,"x",null])"));
  EXPECT_EQ(out.result->at("meta"), Any::parse(R"({"by":"p-1"})"));

  server_.Answer(200, "{}");
  auto empty = svc().GatewayUpdateRemoteAccessRdpRecordings(Ctx()).Body({}).Execute();
  ASSERT_EQ(empty.err, nullptr);
  ASSERT_TRUE(empty.result.has_value());
  EXPECT_TRUE(empty.result->empty());
  EXPECT_EQ(server_.Seen().back().path, "/v2/gateway-update-remote-access-rdp-recording");

  server_.Answer(200, R"(["fragment"])");
  auto array = svc().GatewayListCustomerFragments(Ctx()).Body({}).Execute();
  ASSERT_NE(array.err, nullptr);
  ASSERT_NE(qv::ErrorAs<GenericOpenAPIError>(array.err), nullptr);
  EXPECT_EQ(qv::ErrorAs<GenericOpenAPIError>(array.err)->Body(), R"(["fragment"])");

  server_.Answer(200, "");
  auto none = svc().GatewayGetRemoteAccess(Ctx()).Body({}).Execute();
  EXPECT_EQ(none.err, nullptr);
  EXPECT_FALSE(none.result.has_value());
}

TEST_F(GatewayLoopback, NullOrEmptyAnswersGiveNoResult) {
  for (const char* body : {"", "null"}) {
    SCOPED_TRACE(body);
    server_.Answer(200, body);
    auto record = svc().GatewayUpdateLogForwardingStdout(Ctx()).Body({}).Execute();
    EXPECT_EQ(record.err, nullptr) << qv::ErrorText(record.err);
    EXPECT_FALSE(record.result.has_value());
    auto object = svc().GatewayUpdateRemoteAccess(Ctx()).Body({}).Execute();
    EXPECT_EQ(object.err, nullptr) << qv::ErrorText(object.err);
    EXPECT_FALSE(object.result.has_value());
  }
  server_.Answer(299, R"({"updated":true})");
  auto ok = svc().GwUpdateRemoteAccessSessionLogsStdout(Ctx()).Body({}).Execute();
  ASSERT_EQ(ok.err, nullptr);
  ASSERT_TRUE(ok.result.has_value());
  EXPECT_TRUE(ok.result->GetUpdated());
  server_.Answer(300, R"({"updated":true})");
  auto failed = svc().GwUpdateRemoteAccessSessionLogsStdout(Ctx()).Body({}).Execute();
  ASSERT_NE(failed.err, nullptr);
  EXPECT_FALSE(failed.result.has_value());
}

}  // namespace
}  // namespace quorvane
