// The dynamic-secret requests as they are sent and the lifecycle answers as they are read:
// required keys written even when never set, the gateway-producer requests sending the same
// body as their dynamic-secret twins, and the kinds that differ between like-named keys.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "quorvane/records/dynamic-secrets-cloud/all.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

TEST(Requests, RequiredKeysAreWrittenWhenNeverSet) {
  EXPECT_EQ(Json(DynamicSecretTmpCredsUpdate{}), R"({"host":"","name":"","new-ttl-min":0,"tmp-creds-id":""})");
  EXPECT_EQ(Json(GatewayUpdateTmpUsers{}), R"({"host":"","name":"","new-ttl-min":0,"tmp-creds-id":""})");
  EXPECT_EQ(Json(DynamicSecretTmpCredsDelete{}), R"({"name":""})");
  EXPECT_EQ(Json(GatewayCreateProducerGcp{}), R"({"name":"","service-account-type":""})");
  EXPECT_EQ(Json(DynamicSecretUpdateGoogleWorkspace{}), R"({"access-mode":"","admin-email":"","name":""})");
  EXPECT_EQ(Json(GatewayListProducers{}), "{}");
  CreateDynamicSecret c;
  c.SetName("n");
  c.SetTags({});
  c.SetJson(false);
  EXPECT_EQ(Json(c), R"({"json":false,"name":"n","tags":[]})");
}

// A value for every property of the record, of the property's kind, as JSON.
std::string EveryKey(const codec::RecordDesc& desc, std::string_view skip = "") {
  std::string out = "{";
  for (const auto& f : desc.fields) {
    if (f.key == skip) continue;
    if (out.size() > 1) out += ",";
    out += "\"" + std::string(f.key) + "\":";
    switch (f.kind) {
      case codec::Kind::kText: out += "\"v-" + std::string(f.key) + "\""; break;
      case codec::Kind::kBool: out += "false"; break;
      case codec::Kind::kInt64: out += "9007199254740993"; break;
      case codec::Kind::kList: out += "[\"a\",\"\"]"; break;
      default: ADD_FAILURE() << "a request property of kind " << static_cast<int>(f.kind) << ": " << f.key;
    }
  }
  return out + "}";
}

template <class Twin, class Gateway>
void SameBody(const char* what, const char* drop = "description") {
  SCOPED_TRACE(what);
  // Every key of the dynamic-secret request but the description reads into the gateway
  // request, and both send the same body.
  std::string all = EveryKey(Twin::Descriptor(), drop);
  Twin twin;
  qv::Err err = twin.UnmarshalJSON(all);
  ASSERT_EQ(err, nullptr) << qv::ErrorText(err);
  Gateway gw;
  ASSERT_EQ(gw.UnmarshalJSON(all), nullptr) << all;
  EXPECT_EQ(Json(gw), Json(twin));
  EXPECT_EQ(Json(gw), all);
  EXPECT_EQ(Gateway::Descriptor().fields.size() + 1, Twin::Descriptor().fields.size());
}

TEST(Requests, GatewayProducersSendTheDynamicSecretBodyWithoutTheDescription) {
  SameBody<DynamicSecretCreateAws, GatewayCreateProducerAws>("aws create");
  SameBody<DynamicSecretUpdateAws, GatewayUpdateProducerAws>("aws update");
  SameBody<DynamicSecretCreateAzure, GatewayCreateProducerAzure>("azure create");
  SameBody<DynamicSecretUpdateAzure, GatewayUpdateProducerAzure>("azure update");
  SameBody<DynamicSecretCreateGcp, GatewayCreateProducerGcp>("gcp create");
  SameBody<DynamicSecretUpdateGcp, GatewayUpdateProducerGcp>("gcp update");
  // An update is its creation and a new name.
  SameBody<DynamicSecretUpdateAws, DynamicSecretCreateAws>("aws update less new name", "new-name");
  SameBody<DynamicSecretUpdateGoogleWorkspace, DynamicSecretCreateGoogleWorkspace>("workspace update", "new-name");
}

TEST(Requests, KindsThatTheNamesDoNotSuggest) {
  DynamicSecretCreateAws aws;
  aws.SetName("n");
  aws.SetPasswordLength("16");
  aws.SetDeleteProtection("true");
  aws.SetSecureAccessDelay(0);
  aws.SetAdminRotationIntervalDays(0);
  EXPECT_EQ(Json(aws),
            R"({"admin-rotation-interval-days":0,"delete_protection":"true","name":"n","password-length":"16",)"
            R"("secure-access-delay":0})");
  DynamicSecretGetValue v;
  v.SetName("n");
  v.SetTimeout(0);
  v.SetArgs({});
  GetDynamicSecretValue w;
  w.SetName("n");
  w.SetTimeout(0);
  w.SetArgs({});
  EXPECT_EQ(Json(v), R"({"args":[],"name":"n","timeout":0})");
  EXPECT_EQ(Json(w), Json(v));
}

TEST(Answers, ProducerListAndItsEntries) {
  GetProducersListReplyObj list;
  ASSERT_EQ(FromJSON(std::string_view(R"({"producers":[{"id":0,"active":false,"name":"mysql-1","type":"mysql",)"
                                      R"("extra":1},{"id":9007199254740993,"init":true}],"next":"x"})"),
                     list),
            nullptr);
  ASSERT_EQ(list.GetProducers().size(), 2u);
  const Producer& first = list.GetProducers()[0];
  EXPECT_TRUE(first.HasId());
  EXPECT_TRUE(first.HasActive());
  EXPECT_FALSE(first.HasInit());
  EXPECT_EQ(list.GetProducers()[1].GetId(), 9007199254740993LL);
  EXPECT_EQ(Json(list),
            R"({"producers":[{"active":false,"id":0,"name":"mysql-1","type":"mysql"},{"id":9007199254740993,"init":true}]})");
  // "id" is a number in a producer entry and a text in a temporary user.
  Producer p;
  EXPECT_NE(FromJSON(std::string_view(R"({"id":"7"})"), p), nullptr);
  TmpUserData u;
  EXPECT_NE(FromJSON(std::string_view(R"({"id":7})"), u), nullptr);
  GetProducersListReplyObj wrong;
  EXPECT_NE(FromJSON(std::string_view(R"({"producers":{"id":1}})"), wrong), nullptr);
}

TEST(Answers, TemporaryUserKeepsTheOffsetOfItsCreationDate) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"creation_date":"2024-02-29T23:59:59+02:00","custom_ttl":0})",
       R"({"creation_date":"2024-02-29T23:59:59+02:00","custom_ttl":0})"},
      {R"({"creation_date":"2024-02-29T21:59:59.500000000Z"})", R"({"creation_date":"2024-02-29T21:59:59.5Z"})"},
      {R"({"creation_date":"2024-02-29T21:59:59.000-03:30"})", R"({"creation_date":"2024-02-29T21:59:59-03:30"})"},
  };
  for (const Case& c : cases) {
    TmpUserData u;
    ASSERT_EQ(FromJSON(std::string_view(c.in), u), nullptr) << c.in;
    EXPECT_EQ(Json(u), c.out);
  }
  TmpUserData plus2;
  ASSERT_EQ(FromJSON(std::string_view(R"({"creation_date":"2024-02-29T23:59:59+02:00"})"), plus2), nullptr);
  EXPECT_EQ(plus2.GetCreationDate(), DateTime::FromCivil(2024, 2, 29, 23, 59, 59, 0, 7200));
  for (const char* in : {R"({"creation_date":1709243999})", R"({"creation_date":"29 Feb 2024"})"}) {
    TmpUserData bad;
    EXPECT_NE(FromJSON(std::string_view(in), bad), nullptr) << in;
  }
}

TEST(Answers, NameResultsReadOnlyTheirOwnKey) {
  GatewayStartProducerOutput start;
  ASSERT_EQ(FromJSON(std::string_view(R"({"dynamic_secret_name":"d"})"), start), nullptr);
  EXPECT_FALSE(start.HasProducerName());
  DynamicSecretDeleteOutput deleted;
  ASSERT_EQ(FromJSON(std::string_view(R"({"producer_name":"p"})"), deleted), nullptr);
  EXPECT_FALSE(deleted.HasDynamicSecretName());
  GatewayStopProducerOutput stop;
  ASSERT_EQ(FromJSON(std::string_view(R"({"producer_name":"p"})"), stop), nullptr);
  EXPECT_EQ(stop.GetProducerName(), "p");
}

}  // namespace
}  // namespace quorvane
