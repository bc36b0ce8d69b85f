// The NoSQL, directory, DevOps and custom dynamic-secret operations against a real server on
// loopback: the paths as the service spells them, the custom operations that go without a body,
// the two families' answers (each reads its own key only), and the passwords and keys of the
// requests kept out of the debug dump.
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "quorvane/api_client.hpp"
#include "quorvane/operations/catalogue.hpp"
#include "quorvane/operations/dynamic_secrets_devops.hpp"
#include "quorvane/operations/dynamic_secrets_directory.hpp"
#include "quorvane/operations/dynamic_secrets_nosql.hpp"
#include "tests/support/answers.hpp"
#include "tests/support/loopback_client.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

const std::string kData = QV_DYNAMIC_SECRETS_MORE_TESTDATA;

using Producers = testing::LoopbackClientTest;
using testing::Named;

TEST_F(Producers, PathsAsTheServiceSpellsThem) {
  struct Case {
    const char* path;
    std::function<qv::Err(V2ApiService&)> call;
  } cases[] = {
      // One creation path with a capital R; its update is all lower case.
      {"/v2/gateway-create-producer-Redis",
       [](V2ApiService& s) { return s.GatewayCreateProducerRedis(Ctx()).Body(Named<GatewayCreateProducerRedis>("r")).Execute().err; }},
      {"/v2/gateway-update-producer-redis",
       [](V2ApiService& s) { return s.GatewayUpdateProducerRedis(Ctx()).Body(Named<GatewayUpdateProducerRedis>("r")).Execute().err; }},
      // MongoDB: "mongodb" to create, "mongo" to update and in the gateway family.
      {"/v2/dynamic-secret-create-mongodb",
       [](V2ApiService& s) { return s.DynamicSecretCreateMongoDb(Ctx()).Body(Named<DynamicSecretCreateMongoDb>("m")).Execute().err; }},
      {"/v2/dynamic-secret-update-mongo",
       [](V2ApiService& s) { return s.DynamicSecretUpdateMongoDb(Ctx()).Body(Named<DynamicSecretUpdateMongoDb>("m")).Execute().err; }},
      {"/v2/gateway-create-producer-mongo",
       [](V2ApiService& s) { return s.GatewayCreateProducerMongo(Ctx()).Body(Named<GatewayCreateProducerMongo>("m")).Execute().err; }},
      // RabbitMq in one family, RabbitMQ in the other, "rabbitmq" on the wire.
      {"/v2/dynamic-secret-update-rabbitmq",
       [](V2ApiService& s) { return s.DynamicSecretUpdateRabbitMq(Ctx()).Body(Named<DynamicSecretUpdateRabbitMq>("q")).Execute().err; }},
      {"/v2/gateway-update-producer-rabbitmq",
       [](V2ApiService& s) { return s.GatewayUpdateProducerRabbitMQ(Ctx()).Body(Named<GatewayUpdateProducerRabbitMQ>("q")).Execute().err; }},
      // Venafi producers are certificate automation on the gateway, Venafi elsewhere.
      {"/v2/gateway-create-producer-certificate-automation",
       [](V2ApiService& s) { return s.GatewayCreateProducerVenafi(Ctx()).Body(Named<GatewayCreateProducerVenafi>("v")).Execute().err; }},
      {"/v2/gateway-update-producer-certificate-automation",
       [](V2ApiService& s) { return s.GatewayUpdateProducerVenafi(Ctx()).Body(Named<GatewayUpdateProducerVenafi>("v")).Execute().err; }},
      {"/v2/dynamic-secret-create-venafi",
       [](V2ApiService& s) { return s.DynamicSecretCreateVenafi(Ctx()).Body(Named<DynamicSecretCreateVenafi>("v")).Execute().err; }},
  };
  server_.Answer(200, "{}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.call(svc()), nullptr);
    EXPECT_EQ(Last().path, c.path);
    EXPECT_EQ(Last().method, "POST");
  }
}

TEST_F(Producers, CustomOperationsGoWithoutABodyWhenNoneIsGiven) {
  std::set<std::string> custom;
  for (const auto& e : detail::AllOperations()) {
    std::string_view name = e.name;
    if (!name.ends_with("Custom") || !(name.starts_with("DynamicSecret") || name.starts_with("Gateway"))) continue;
    custom.insert(e.name);
    SCOPED_TRACE(e.name);
    // Neither Body nor the typed setter, then the typed setter alone: an empty POST that still
    // says it is JSON, whose answer is read as for any other call.
    for (auto with : {detail::CallWith::kNothing, detail::CallWith::kTypedOnly}) {
      size_t before = server_.SeenCount();
      detail::OperationOutcome out = e.call(client_->V2Api, Ctx(), with);
      ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
      EXPECT_TRUE(out.has_result);
      auto seen = server_.Seen();
      ASSERT_EQ(seen.size(), before + 1);
      const testing::SeenRequest& r = seen.back();
      EXPECT_EQ(r.method, "POST");
      EXPECT_EQ(r.path, std::string("/v2") + e.path);
      EXPECT_EQ(r.body, "");
      if (r.Count("Content-Length")) {
        EXPECT_EQ(r.Get("Content-Length"), "0");
      }
      EXPECT_EQ(r.Count("Transfer-Encoding"), 0u);
      EXPECT_EQ(r.Get("Content-Type"), "application/json");
      EXPECT_EQ(r.Get("Accept"), "application/json");
    }
  }
  EXPECT_EQ(custom, (std::set<std::string>{"DynamicSecretCreateCustom", "DynamicSecretUpdateCustom",
                                           "GatewayCreateProducerCustom", "GatewayUpdateProducerCustom"}));
}

TEST_F(Producers, ACustomProducerWithoutABodyStillGetsTheAnswer) {
  server_.Answer(200, R"({"producer_details":{"dynamic_secret_name":"/hooks/p","timeout_sec":0}})");
  auto out = svc().GatewayCreateProducerCustom(Ctx()).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(out.result->GetProducerDetails().GetDynamicSecretName(), "/hooks/p");
  EXPECT_EQ(Last().body, "");

  // Refused: the service's message in the model, the status as the error text.
  server_.Answer(400, R"({"error":"create-sync-url is required"})");
  auto refused = svc().DynamicSecretUpdateCustom(Ctx()).Execute();
  auto gen = qv::ErrorAs<GenericOpenAPIError>(refused.err);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->Error(), "400 Bad Request");
  ASSERT_NE(gen->ModelJSONError(), nullptr);
  EXPECT_EQ(gen->ModelJSONError()->GetError(), "create-sync-url is required");
  EXPECT_FALSE(refused.result.has_value());

  // Given a body, it is sent with its three required keys whatever was set.
  server_.Answer(200, "{}");
  ASSERT_EQ(svc().GatewayUpdateProducerCustom(Ctx()).Body(GatewayUpdateProducerCustom{}).Execute().err, nullptr);
  EXPECT_EQ(Last().body, "{\"create-sync-url\":\"\",\"name\":\"\",\"revoke-sync-url\":\"\"}\n");
}

TEST_F(Producers, EachFamilyReadsItsOwnAnswerKey) {
  const std::string answer = ReadFixture(kData, "github_producer_answer.json");
  const std::string canonical = ReadFixture(kData, "github_producer_canonical.json");
  // The gateway family's answer, read and written again.
  ExpectEachWrittenAs<GatewayCreateProducerGithubOutput, GatewayUpdateProducerGithubOutput>(answer, canonical);

  server_.Answer(200, answer);
  auto gw = svc().GatewayCreateProducerGithub(Ctx()).Body(Named<GatewayCreateProducerGithub>("/devops/github/ci")).Execute();
  ASSERT_EQ(gw.err, nullptr) << qv::ErrorText(gw.err);
  ASSERT_TRUE(gw.result.has_value());
  const DSProducerDetails& d = gw.result->GetProducerDetails();
  EXPECT_EQ(d.GetGithubAppId(), 314159);
  EXPECT_TRUE(d.HasGithubInstallationId());
  EXPECT_EQ(d.GetGithubInstallationTokenPermissions().size(), 2u);
  EXPECT_EQ(d.GetGithubInstallationTokenRepositoriesIds()[0], 9007199254740993LL);
  EXPECT_TRUE(d.GetDeleteProtection());

  // The same answer to the dynamic-secret family holds nothing it reads.
  auto ds = svc().DynamicSecretCreateGithub(Ctx()).Body(Named<DynamicSecretCreateGithub>("/devops/github/ci")).Execute();
  ASSERT_EQ(ds.err, nullptr) << qv::ErrorText(ds.err);
  ASSERT_TRUE(ds.result.has_value());
  EXPECT_FALSE(ds.result->HasDynamicSecretDetails());

  // And the other way round.
  server_.Answer(200, R"({"dynamic_secret_details":{"dynamic_secret_name":"/devops/github/ci"}})");
  auto other = svc().GatewayUpdateProducerGithub(Ctx()).Body(Named<GatewayUpdateProducerGithub>("g")).Execute();
  ASSERT_EQ(other.err, nullptr);
  ASSERT_TRUE(other.result.has_value());
  EXPECT_FALSE(other.result->HasProducerDetails());
  auto update = svc().DynamicSecretUpdateGithub(Ctx()).Body(Named<DynamicSecretUpdateGithub>("g")).Execute();
  ASSERT_EQ(update.err, nullptr);
  EXPECT_EQ(update.result->GetDynamicSecretDetails().GetDynamicSecretName(), "/devops/github/ci");

  // Details that are not an object are no answer of either family.
  server_.Answer(200, R"({"producer_details":"/devops/github/ci"})");
  auto wrong = svc().GatewayCreateProducerCassandra(Ctx()).Body(Named<GatewayCreateProducerCassandra>("c")).Execute();
  auto gen = qv::ErrorAs<GenericOpenAPIError>(wrong.err);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->Body(), R"({"producer_details":"/devops/github/ci"})");
}

TEST_F(Producers, RequestSecretsStayOutOfTheDebugDump) {
  cfg_->Debug = true;
  const char* kRdpPassword = "rdp-Pw-0b3c";
  const char* kPrivateKey = "-----BEGIN RSA PRIVATE KEY-----\nMIIE-gh-7d1e\n-----END RSA PRIVATE KEY-----";
  const char* kApiKey = "venafi-key-55aa";
  GatewayCreateProducerRdp rdp = Named<GatewayCreateProducerRdp>("/rdp/ops");
  rdp.SetRdpAdminPwd(kRdpPassword);
  DynamicSecretCreateGithub gh = Named<DynamicSecretCreateGithub>("/gh/ci");
  gh.SetGithubAppPrivateKey(kPrivateKey);
  DynamicSecretUpdateVenafi vf = Named<DynamicSecretUpdateVenafi>("/certs/v");
  vf.SetVenafiApiKey(kApiKey);
  server_.Answer(200, std::string(R"({"producer_details":{"venafi_api_key":")") + kApiKey + "\"}}");

  ::testing::internal::CaptureStderr();
  qv::Err e1 = svc().GatewayCreateProducerRdp(Ctx()).Body(rdp).Execute().err;
  std::string sent_rdp = Last().body;
  qv::Err e2 = svc().DynamicSecretCreateGithub(Ctx()).Body(gh).Execute().err;
  std::string sent_gh = Last().body;
  qv::Err e3 = svc().DynamicSecretUpdateVenafi(Ctx()).Body(vf).Execute().err;
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(e1, nullptr) << qv::ErrorText(e1);
  EXPECT_EQ(e2, nullptr) << qv::ErrorText(e2);
  EXPECT_EQ(e3, nullptr) << qv::ErrorText(e3);

  EXPECT_NE(log.find("/gateway-create-producer-rdp"), std::string::npos) << log;  // the dump was written
  EXPECT_NE(log.find("/dynamic-secret-update-venafi"), std::string::npos) << log;
  for (const char* secret : {kRdpPassword, "MIIE-gh-7d1e", kApiKey})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " reached the log: " << log;
  // while the service got them
  EXPECT_NE(sent_rdp.find(kRdpPassword), std::string::npos);
  EXPECT_NE(sent_gh.find("MIIE-gh-7d1e\\n"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
