// The registry and rotated-secret operations whose paths, naming forms or answers are out of the
// ordinary, called through their typed builders against a real server on loopback: the verb-first
// and noun-first forms send the same body to their own paths; the free-form answers keep every
// key, a null member included; a details read decodes the union; the listings' answers.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "quorvane/operations/ca_and_idp_targets.hpp"
#include "quorvane/operations/rotated_secrets.hpp"
#include "quorvane/operations/targets.hpp"
#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"
#include "tests/support/loopback_client.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

class RegistryOperations : public testing::LoopbackClientTest {
 protected:
  // Calls the builder and gives the path and body the server saw.
  template <class B>
  std::pair<std::string, std::string> Sent(const B& builder) {
    auto out = builder.Execute();
    EXPECT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
    return {Last().path, Last().body};
  }
};

template <class R>
R Filled() {
  R r;
  r.SetName("/prod/db");
  r.SetJson(false);
  r.SetToken("t-1");
  return r;
}

TEST_F(RegistryOperations, BothNamingFormsSendTheSameBodyToTheirOwnPaths) {
  server_.Answer(200, "{}");
  auto get = Filled<GetTarget>();
  auto get_noun = Filled<TargetGet>();
  get.SetShowVersions(true);
  get_noun.SetShowVersions(true);
  const auto [get_path, get_body] = Sent(svc().GetTarget(Ctx()).Body(get));
  EXPECT_EQ(get_path, "/v2/get-target");
  EXPECT_EQ(get_body, R"({"json":false,"name":"/prod/db","show-versions":true,"token":"t-1"})" "\n");
  EXPECT_EQ(Sent(svc().TargetGet(Ctx()).Body(get_noun)), std::make_pair(std::string("/v2/target-get"), get_body));

  auto details = Filled<GetTargetDetails>();
  auto details_noun = Filled<TargetGetDetails>();
  details.SetTargetVersion(0);
  details_noun.SetTargetVersion(0);
  const auto [dp, db] = Sent(svc().GetTargetDetails(Ctx()).Body(details));
  EXPECT_EQ(dp, "/v2/get-target-details");
  EXPECT_EQ(Sent(svc().TargetGetDetails(Ctx()).Body(details_noun)),
            std::make_pair(std::string("/v2/target-get-details"), db));

  auto del = Filled<DeleteTarget>();
  auto del_noun = Filled<TargetDelete>();
  const auto [delp, delb] = Sent(svc().DeleteTarget(Ctx()).Body(del));
  EXPECT_EQ(delp, "/v2/delete-target");
  EXPECT_EQ(Sent(svc().TargetDelete(Ctx()).Body(del_noun)), std::make_pair(std::string("/v2/target-delete"), delb));

  auto linked = Filled<CreateLinkedTarget>();
  auto linked_noun = Filled<TargetCreateLinked>();
  linked.SetHosts("10.0.0.4,10.0.0.5");
  linked_noun.SetHosts("10.0.0.4,10.0.0.5");
  const auto [lp, lb] = Sent(svc().CreateLinkedTarget(Ctx()).Body(linked));
  EXPECT_EQ(lp, "/v2/create-linked-target");
  EXPECT_EQ(Sent(svc().TargetCreateLinked(Ctx()).Body(linked_noun)),
            std::make_pair(std::string("/v2/target-create-linked"), lb));

  ListTargets list;
  TargetList list_noun;
  list.SetType(List<Text>{"ssh", "db"});
  list_noun.SetType(List<Text>{"ssh", "db"});
  const auto [ltp, ltb] = Sent(svc().ListTargets(Ctx()).Body(list));
  EXPECT_EQ(ltb, R"({"type":["ssh","db"]})" "\n");
  EXPECT_EQ(ltp, "/v2/list-targets");
  EXPECT_EQ(Sent(svc().TargetList(Ctx()).Body(list_noun)), std::make_pair(std::string("/v2/target-list"), ltb));

  // The value reads differ in their naming key as well.
  GetRotatedSecretValue value;
  value.SetNames("/r/1");
  RotatedSecretGetValue value_noun;
  value_noun.SetName("/r/1");
  EXPECT_EQ(Sent(svc().GetRotatedSecretValue(Ctx()).Body(value)),
            std::make_pair(std::string("/v2/get-rotated-secret-value"), std::string("{\"names\":\"/r/1\"}\n")));
  EXPECT_EQ(Sent(svc().RotatedSecretGetValue(Ctx()).Body(value_noun)),
            std::make_pair(std::string("/v2/rotated-secret-get-value"), std::string("{\"name\":\"/r/1\"}\n")));
}

TEST_F(RegistryOperations, PathsNotFormedFromTheName) {
  server_.Answer(200, R"({"name":"/r/1"})");
  RotateSecret rotate;
  rotate.SetName("/r/1");
  rotate.SetRotateAllServicesBoolean(true);
  rotate.SetRotateAllServices("false");
  auto r = svc().RotateSecret(Ctx()).Body(rotate).Execute();
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  EXPECT_EQ(Last().path, "/v2/gateway-rotate-secret");
  // Both switches go, each under its own key and of its own kind, the boolean first.
  EXPECT_EQ(Last().body, R"({"RotateAllServicesBoolean":true,"name":"/r/1","rotate-all-services":"false"})" "\n");
  ASSERT_TRUE(r.result.has_value());
  EXPECT_EQ(r.result->GetName(), "/r/1");

  server_.Answer(200, R"({"deleted":true})");
  DeleteTargetAssociation assoc;
  assoc.SetName("/prod/key");
  auto d = svc().DeleteTargetAssociation(Ctx()).Body(assoc).Execute();
  ASSERT_EQ(d.err, nullptr) << qv::ErrorText(d.err);
  EXPECT_EQ(Last().path, "/v2/delete-assoc-target-item");
  EXPECT_EQ(Last().body, "{\"name\":\"/prod/key\"}\n");
  ASSERT_TRUE(d.result.has_value());
  EXPECT_EQ(d.result->at("deleted"), Any(true));
}

TEST_F(RegistryOperations, FreeFormAnswersKeepEveryKeyNullIncluded) {
  server_.Answer(200, R"({"value":"s3cr3t","previous":null,"meta":{"version":3,"hosts":["a"]},"ratio":0.25})");
  GetRotatedSecretValue value;
  value.SetNames("/r/1");
  auto v = svc().GetRotatedSecretValue(Ctx()).Body(value).Execute();
  ASSERT_EQ(v.err, nullptr) << qv::ErrorText(v.err);
  ASSERT_TRUE(v.result.has_value());
  ASSERT_EQ(v.result->size(), 4u);
  EXPECT_TRUE(v.result->at("previous").is_null());
  EXPECT_EQ(v.result->at("value"), Any("s3cr3t"));
  EXPECT_EQ(v.result->at("meta")["version"], Any(3));
  EXPECT_EQ(v.result->at("ratio"), Any(0.25));

  // DeleteTargets sends its required path even when never set.
  server_.Answer(200, "{}");
  auto empty = svc().DeleteTargets(Ctx()).Body(DeleteTargets{}).Execute();
  ASSERT_EQ(empty.err, nullptr) << qv::ErrorText(empty.err);
  EXPECT_EQ(Last().path, "/v2/delete-targets");
  EXPECT_EQ(Last().body, "{\"path\":\"\"}\n");
  ASSERT_TRUE(empty.result.has_value());
  EXPECT_TRUE(empty.result->empty());

  // An empty body and the body null give no map and no error.
  for (const char* body : {"", "null"}) {
    server_.Answer(200, body);
    auto none = svc().RotatedSecretSync(Ctx()).Body(RotatedSecretSync{}).Execute();
    EXPECT_EQ(none.err, nullptr) << body << ": " << qv::ErrorText(none.err);
    EXPECT_FALSE(none.result.has_value()) << body;
  }
  // JSON that is no object: an error with the body, and no map.
  for (const char* body : {"[]", "\"ok\"", "true"}) {
    server_.Answer(200, body);
    UpdatePingTarget ping;
    ping.SetName("p");
    auto bad = svc().UpdatePingTarget(Ctx()).Body(ping).Execute();
    EXPECT_EQ(Last().path, "/v2/update-ping-target");
    auto gen = qv::ErrorAs<GenericOpenAPIError>(bad.err);
    ASSERT_NE(gen, nullptr) << body;
    EXPECT_EQ(gen->Body(), body);
    EXPECT_FALSE(bad.result.has_value()) << body;
  }
}

TEST_F(RegistryOperations, DetailsReadDecodesTheUnion) {
  const std::string dir = QV_TARGET_REGISTRY_TESTDATA;
  server_.Answer(200, ReadFixture(dir, "target_details_answer.json"), "application/json; charset=utf-8");
  GetTargetDetails req;
  req.SetName("/prod/crm/salesforce");
  auto out = svc().GetTargetDetails(Ctx()).Body(req).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(Json(*out.result), ReadFixture(dir, "target_details_canonical.json"));

  // A value of the wrong kind deep in the answer fails the call, with the body kept.
  const std::string wrong = R"({"value":{"salesforce_target_details":{"ca_cert_data":"MIIB"}}})";
  server_.Answer(200, wrong);
  auto bad = svc().TargetGetDetails(Ctx()).Body(TargetGetDetails{}).Execute();
  auto gen = qv::ErrorAs<GenericOpenAPIError>(bad.err);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->Body(), wrong);
  EXPECT_EQ(gen->ModelJSONError(), nullptr);
}

TEST_F(RegistryOperations, RotatedSecretListings) {
  server_.Answer(200, R"({"producers":[{"name":"/r/1","active":true,"id":9007199254740993}],)"
                      R"("producers_errors":["gw-2: timeout"]})");
  auto list = svc().RotatedSecretList(Ctx()).Body(RotatedSecretList{}).Execute();
  ASSERT_EQ(list.err, nullptr) << qv::ErrorText(list.err);
  EXPECT_EQ(Last().path, "/v2/rotated-secret-list");
  EXPECT_EQ(Last().body, "{}\n");
  ASSERT_TRUE(list.result.has_value());
  ASSERT_EQ(list.result->GetProducers().size(), 1u);
  EXPECT_EQ(list.result->GetProducers()[0].GetId(), 9007199254740993);
  EXPECT_TRUE(list.result->HasProducersErrors());
  EXPECT_EQ(list.result->GetProducersErrors()[0], Any("gw-2: timeout"));

  server_.Answer(200, R"({"items":[{"item_name":"/r/1","item_id":4,"last_rotation_date":"2026-02-01T03:00:00Z"}],)"
                      R"("has_next":true,"next_page":"c2"})");
  auto items = svc().GatewayListRotatedSecrets(Ctx()).Body(GatewayListRotatedSecrets{}).Execute();
  ASSERT_EQ(items.err, nullptr) << qv::ErrorText(items.err);
  EXPECT_EQ(Last().path, "/v2/gateway-list-rotated-secrets");
  ASSERT_TRUE(items.result.has_value());
  EXPECT_TRUE(items.result->GetHasNext());
  EXPECT_EQ(items.result->GetNextPage(), "c2");
  ASSERT_EQ(items.result->GetItems().size(), 1u);
  EXPECT_EQ(items.result->GetItems()[0].GetLastRotationDate(), DateTime::FromCivil(2026, 2, 1, 3, 0, 0, 0, 0));

  // An item date that is no date fails the whole call.
  const std::string wrong = R"({"items":[{"item_name":"/r/1","creation_date":"1 Feb 2026"}]})";
  server_.Answer(200, wrong);
  auto bad = svc().GatewayListRotatedSecrets(Ctx()).Body(GatewayListRotatedSecrets{}).Execute();
  auto gen = qv::ErrorAs<GenericOpenAPIError>(bad.err);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->Body(), wrong);
}

TEST_F(RegistryOperations, SectigoSendsItsIntegersAsNumbers) {
  server_.Answer(200, R"({"target_id":77})");
  TargetCreateSectigo s;
  s.SetName("sectigo");
  s.SetCertificateProfileId(9007199254740993);
  auto out = svc().TargetCreateSectigo(Ctx()).Body(s).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().path, "/v2/target-create-sectigo");
  EXPECT_EQ(Last().body,
            R"({"certificate-profile-id":9007199254740993,"customer-uri":"","external-requester":"","name":"sectigo",)"
            R"("organization-id":0,"password":"","username":""})" "\n");
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(out.result->GetTargetId(), 77);
}

}  // namespace
}  // namespace quorvane
