// The operations of this area whose path, body or answer is out of the ordinary, called
// through their typed builders against a real server on loopback: the paths as the service
// spells them, the operations that send no body or may leave it out, the answers that are no
// record (a list of temporary users, a map of texts, any JSON value) and those with no result.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/api_client.hpp"
#include "quorvane/operations/account.hpp"
#include "quorvane/operations/dynamic_secrets.hpp"
#include "quorvane/operations/remote_access.hpp"
#include "tests/support/loopback_client.hpp"

namespace quorvane {
namespace {

using AreaOperations = testing::LoopbackClientTest;
using testing::Named;

TEST_F(AreaOperations, TemporaryCredentialsComeAsAListInOrder) {
  server_.Answer(200, R"([{"id":"t-2","host":"h2"},{"id":"t-1","unknown":true}])");
  auto out = svc().DynamicSecretTmpCredsGet(Ctx()).Body(Named<DynamicSecretTmpCredsGet>("/ds/mysql")).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().path, "/v2/dynamic-secret-tmp-creds-Get");  // with its capital G
  EXPECT_EQ(Last().body, "{\"name\":\"/ds/mysql\"}\n");
  ASSERT_TRUE(out.result.has_value());
  ASSERT_EQ(out.result->size(), 2u);
  EXPECT_EQ((*out.result)[0].GetId(), "t-2");
  EXPECT_EQ((*out.result)[1].GetId(), "t-1");

  server_.Answer(200, "[]");
  GatewayGetTmpUsers g;
  g.SetName("/ds/mysql");
  auto empty = svc().GatewayGetTmpUsers(Ctx()).Body(g).Execute();
  ASSERT_EQ(empty.err, nullptr);
  EXPECT_EQ(Last().path, "/v2/gateway-get-producer-tmp-creds");
  EXPECT_EQ(Last().body, "{\"name\":\"/ds/mysql\"}\n");
  ASSERT_TRUE(empty.result.has_value());
  EXPECT_TRUE(empty.result->empty());

  server_.Answer(200, R"({"id":"t-1"})");
  auto object = svc().DynamicSecretTmpCredsGet(Ctx()).Body(Named<DynamicSecretTmpCredsGet>("n")).Execute();
  ASSERT_NE(qv::ErrorAs<GenericOpenAPIError>(object.err), nullptr);
}

TEST_F(AreaOperations, WithoutAResultAnyBodyBelow300IsSuccess) {
  GatewayUpdateTmpUsers u;
  u.SetName("n");
  u.SetHost("h");
  u.SetTmpCredsId("c");
  u.SetNewTtlMin(0);
  for (const char* body : {"", "not json at all"}) {
    server_.Answer(200, body, "text/plain");
    ApiStatus st = svc().GatewayUpdateTmpUsers(Ctx()).Body(u).Execute();
    EXPECT_EQ(st.err, nullptr) << qv::ErrorText(st.err);
    ASSERT_NE(st.response, nullptr);
    EXPECT_EQ(st.response->body, body);
    EXPECT_EQ(Last().path, "/v2/gateway-update-producer-tmp-creds");
    EXPECT_EQ(Last().body, "{\"host\":\"h\",\"name\":\"n\",\"new-ttl-min\":0,\"tmp-creds-id\":\"c\"}\n");
  }
  server_.Answer(404, R"({"error":"no such temporary user"})");
  ApiStatus st = svc().GatewayUpdateTmpUsers(Ctx()).Body(u).Execute();
  auto gen = qv::ErrorAs<GenericOpenAPIError>(st.err);
  ASSERT_NE(gen, nullptr);
  ASSERT_NE(gen->ModelJSONError(), nullptr);
  EXPECT_EQ(gen->ModelJSONError()->GetError(), "no such temporary user");
  // The other three without a result, by their paths.
  server_.Answer(200, "{}");
  DynamicSecretTmpCredsDelete d;
  d.SetName("n");
  EXPECT_EQ(svc().DynamicSecretTmpCredsDelete(Ctx()).Body(d).Execute().err, nullptr);
  EXPECT_EQ(Last().path, "/v2/dynamic-secret-tmp-creds-delete");
  GatewayRevokeTmpUsers r;
  r.SetName("n");
  EXPECT_EQ(svc().GatewayRevokeTmpUsers(Ctx()).Body(r).Execute().err, nullptr);
  EXPECT_EQ(Last().path, "/v2/gateway-revoke-producer-tmp-creds");
  DynamicSecretTmpCredsUpdate t;
  EXPECT_EQ(svc().DynamicSecretTmpCredsUpdate(Ctx()).Body(t).Execute().err, nullptr);
  EXPECT_EQ(Last().path, "/v2/dynamic-secret-tmp-creds-update");
}

TEST_F(AreaOperations, TheTwoValueReadsDecodeDifferently) {
  server_.Answer(200, R"({"user":"u-1","password":"p","ttl":5})");
  DynamicSecretGetValue a;
  a.SetName("n");
  auto texts = svc().DynamicSecretGetValue(Ctx()).Body(a).Execute();
  EXPECT_EQ(Last().path, "/v2/dynamic-secret-get-value");
  EXPECT_NE(qv::ErrorAs<GenericOpenAPIError>(texts.err), nullptr);  // a number among the texts

  GetDynamicSecretValue b;
  b.SetName("n");
  auto any = svc().GetDynamicSecretValue(Ctx()).Body(b).Execute();
  ASSERT_EQ(any.err, nullptr) << qv::ErrorText(any.err);
  EXPECT_EQ(Last().path, "/v2/get-dynamic-secret-value");
  ASSERT_TRUE(any.result.has_value());
  EXPECT_EQ(any.result->at("ttl"), Any(5.0));

  server_.Answer(200, R"({"user":"u-1","password":"p"})");
  auto ok = svc().DynamicSecretGetValue(Ctx()).Body(a).Execute();
  ASSERT_EQ(ok.err, nullptr);
  EXPECT_EQ(*ok.result, (Map<Text>{{"password", "p"}, {"user", "u-1"}}));
}

TEST_F(AreaOperations, AnEmptyAnswerGivesNoResult) {
  server_.Answer(200, "");
  DynamicSecretGet g;
  g.SetName("n");
  auto details = svc().DynamicSecretGet(Ctx()).Body(g).Execute();
  EXPECT_EQ(details.err, nullptr);
  EXPECT_FALSE(details.result.has_value());
  auto connected = svc().Connect(Ctx()).Body(Connect{}).Execute();
  EXPECT_EQ(connected.err, nullptr);
  EXPECT_FALSE(connected.result.has_value());
  EXPECT_EQ(Last().path, "/v2/connect");
  EXPECT_EQ(Last().body, "{}\n");
}

TEST_F(AreaOperations, NoBodyOperationsSendNeitherBodyNorContentType) {
  struct Case {
    const char* path;
    std::function<qv::Err(V2ApiService&)> call;
  } cases[] = {
      {"/v2/get-account-logo", [](V2ApiService& s) { return s.GetAccountLogo(Ctx()).Execute().err; }},
      {"/v2/kubeconfig-generate", [](V2ApiService& s) { return s.KubeconfigGenerate(Ctx()).Execute().err; }},
      {"/v2/revoke-creds", [](V2ApiService& s) { return s.RevokeCreds(Ctx()).Execute().err; }},
  };
  server_.Answer(200, "{}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.call(svc()), nullptr);
    testing::SeenRequest seen = Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, c.path);
    EXPECT_EQ(seen.Count("Content-Type"), 0u);
    EXPECT_EQ(seen.body, "");
    EXPECT_EQ(seen.Get("Accept"), "application/json");
  }
}

TEST_F(AreaOperations, TheLogoIsAMapOfTexts) {
  server_.Answer(200, R"({"image":"iVBORw0KGgo=","type":"png"})");
  auto logo = svc().GetAccountLogo(Ctx()).Execute();
  ASSERT_EQ(logo.err, nullptr);
  EXPECT_EQ(*logo.result, (Map<Text>{{"image", "iVBORw0KGgo="}, {"type", "png"}}));
  server_.Answer(200, R"({"image":"x","width":64})");
  EXPECT_NE(qv::ErrorAs<GenericOpenAPIError>(svc().GetAccountLogo(Ctx()).Execute().err), nullptr);
  server_.Answer(200, "");
  auto none = svc().GetAccountLogo(Ctx()).Execute();
  EXPECT_EQ(none.err, nullptr);
  EXPECT_FALSE(none.result.has_value());
}

TEST_F(AreaOperations, RawCredentialsMayGoWithoutABody) {
  server_.Answer(200, R"({"access_id":"p-1","token":"t"})");
  RawCreds typed;
  typed.SetAccessId("p-1");
  auto out = svc().RawCreds(Ctx()).RawCreds(typed).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().path, "/v2/raw-creds");
  EXPECT_EQ(Last().body, "");  // the typed setter's copy is never sent
  EXPECT_EQ(Last().Get("Content-Type"), "application/json");
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(out.result->GetToken(), "t");
  ASSERT_EQ(svc().RawCreds(Ctx()).Body(RawCreds{}).Execute().err, nullptr);
  EXPECT_EQ(Last().body, "{}\n");
}

TEST_F(AreaOperations, ThePasswordChangeAnswersAnyValue) {
  ChangeAdminAccountPassword req;
  req.SetCurrentPassword("old");
  req.SetNewPassword("new");
  server_.Answer(200, "true");
  auto out = svc().ChangeAdminAccountPassword(Ctx()).Body(req).Execute();
  ASSERT_EQ(out.err, nullptr);
  EXPECT_EQ(out.result, Any(true));
  EXPECT_EQ(Last().path, "/v2/change-admin-account-password");
  EXPECT_EQ(Last().body, "{\"current-password\":\"old\",\"new-password\":\"new\"}\n");
  server_.Answer(200, "");
  auto empty = svc().ChangeAdminAccountPassword(Ctx()).Body(req).Execute();
  ASSERT_EQ(empty.err, nullptr);
  EXPECT_TRUE(empty.result.is_null());
}

}  // namespace
}  // namespace quorvane
