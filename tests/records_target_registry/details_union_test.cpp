// A target read with its connection details: the union carries any number of kinds' details at
// once, each member read by its own record's rules, and the whole answer is written again in the
// canonical form (compact, keys in byte order, unknown keys and nulls gone). The linked hosts and
// the association attributes have a present-null state; the Salesforce key and certificate come
// as arrays of 32-bit numbers.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/ca-and-idp-targets/all.hpp"
#include "quorvane/records/targets/all.hpp"
#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

const std::string kData = QV_TARGET_REGISTRY_TESTDATA;

TEST(TargetDetailsAnswer, SeveralKindsAtOnceReadBackAndWrittenCanonically) {
  const std::string answer = ReadFixture(kData, "target_details_answer.json");
  const std::string canonical = ReadFixture(kData, "target_details_canonical.json");
  const GetTargetDetailsOutput out = ReadAnswer<GetTargetDetailsOutput>(answer);
  ASSERT_TRUE(out.HasTarget());
  ASSERT_TRUE(out.HasValue());

  const Target& t = out.GetTarget();
  EXPECT_EQ(t.GetTargetId(), 9007199254740993);  // beyond a double's exact range
  EXPECT_EQ(t.GetCreationDate(), DateTime::FromCivil(2025, 11, 4, 8, 15, 30, 500000000, 3600));
  EXPECT_FALSE(t.HasAccessDate());
  EXPECT_EQ(t.GetAccessDate(), DateTime{});
  EXPECT_FALSE(t.HasParentTargetName());
  EXPECT_TRUE(t.HasClientPermissions());  // an empty array is a list
  EXPECT_TRUE(t.GetClientPermissions().empty());
  EXPECT_TRUE(t.HasIsAccessRequestEnabled());
  EXPECT_EQ(t.GetAttributes().at("weight"), Any(1.5));
  EXPECT_EQ(t.GetAttributes().at("limits")["rps"], Any(20));
  ASSERT_EQ(t.GetTargetItemsAssoc().size(), 2u);
  EXPECT_EQ(t.GetTargetItemsAssoc()[0].GetClusterId(), 12);
  EXPECT_EQ(t.GetTargetItemsAssoc()[0].GetAttributes().at("env"), "prod");
  EXPECT_FALSE(t.GetTargetItemsAssoc()[1].HasAttributes());  // null read as absent
  ASSERT_EQ(t.GetTargetVersions().size(), 2u);
  EXPECT_EQ(t.GetTargetVersions()[1].GetDeletionDate(), DateTime::FromCivil(2026, 1, 1, 0, 0, 0, 0, -5 * 3600));

  const TargetTypeDetailsInput& v = out.GetValue();
  ASSERT_TRUE(v.HasSalesforceTargetDetails());
  const SalesforceTargetDetails& sf = v.GetSalesforceTargetDetails();
  EXPECT_EQ(sf.GetAppPrivateKey(), (List<Int32>{45, 45, 45, 45, 45, 66, 69, 71, 73, 78, 10}));
  EXPECT_TRUE(sf.HasCaCertData());
  EXPECT_TRUE(sf.GetCaCertData().empty());
  EXPECT_EQ(sf.GetUserName(), "svc-integration@acme.example");
  EXPECT_FALSE(sf.HasClientSecret());
  // A linked target whose hosts came as null: the member is there, its hosts are not.
  ASSERT_TRUE(v.HasLinkedTargetDetails());
  EXPECT_FALSE(v.GetLinkedTargetDetails().HasHosts());
  EXPECT_TRUE(v.GetLinkedTargetDetails().GetHosts().empty());
  EXPECT_EQ(v.GetSectigoTargetDetails().GetCertificateProfileId(), 9007199254740993);
  EXPECT_TRUE(v.GetSectigoTargetDetails().HasOrgId());
  EXPECT_EQ(v.GetSectigoTargetDetails().GetTimeout(), 60000000000);
  // "globalsign_target_details" holds the GCC details; the Atlas ones have a member of their own.
  EXPECT_EQ(v.GetGlobalsignTargetDetails().GetEmail(), "pki@acme.example");
  EXPECT_FALSE(v.GetGlobalsignTargetDetails().HasUsername());
  EXPECT_EQ(v.GetGlobalsignAtlasTargetDetails().GetApiKey(), "atlas-key");
  EXPECT_TRUE(v.GetVenafiTargetDetails().HasVenafiUseTpp());
  EXPECT_FALSE(v.GetVenafiTargetDetails().GetVenafiUseTpp());
  EXPECT_TRUE(v.GetCustomTargetDetails().HasPayload());
  EXPECT_TRUE(v.HasSshTargetDetails());
  EXPECT_FALSE(v.HasWindowsTargetDetails());
  EXPECT_EQ(v.GetWindowsTargetDetailsOk().first, nullptr);
  EXPECT_FALSE(v.HasDbTargetDetails());

  EXPECT_EQ(Json(out), canonical);
  // The canonical form reads back to itself, through the union alone as well.
  EXPECT_EQ(Json(ReadAnswer<GetTargetDetailsOutput>(canonical)), canonical);
  const size_t at = canonical.find("\"value\":") + 8;
  const std::string value = canonical.substr(at, canonical.size() - 1 - at);
  EXPECT_EQ(Json(ReadAnswer<TargetTypeDetailsInput>(value)), value);
}

TEST(TargetDetailsUnion, MembersAreIndependentAndWrittenWhenPresent) {
  TargetTypeDetailsInput u;
  EXPECT_EQ(Json(u), "{}");
  u.SetSshTargetDetails(SSHTargetDetails{});
  EXPECT_TRUE(u.HasSshTargetDetails());
  EXPECT_EQ(Json(u), R"({"ssh_target_details":{}})");
  DbTargetDetails db;
  db.SetDbName("orders");
  u.SetDbTargetDetails(db);
  GlobalSignGCCTargetDetails gcc;
  gcc.SetTimeout(0);
  u.SetGlobalsignTargetDetails(gcc);
  u.SetGlobalsignAtlasTargetDetails(GlobalSignAtlasTargetDetails{});
  EXPECT_EQ(Json(u),
            R"({"db_target_details":{"db_name":"orders"},"globalsign_atlas_target_details":{},)"
            R"("globalsign_target_details":{"timeout":0},"ssh_target_details":{}})");
  // Setting again replaces that member only; a member never set reads as an empty record.
  u.SetSshTargetDetails(ReadAnswer<SSHTargetDetails>(R"({"host":"bastion"})"));
  EXPECT_TRUE(u.HasDbTargetDetails());
  EXPECT_EQ(Json(u.GetSshTargetDetails()), R"({"host":"bastion"})");
  EXPECT_EQ(Json(u.GetWindowsTargetDetails()), "{}");
  EXPECT_FALSE(u.GetWindowsTargetDetailsOk().second);
  // A copy of the union is its own.
  TargetTypeDetailsInput copy = u;
  copy.SetDbTargetDetails(DbTargetDetails{});
  EXPECT_EQ(Json(u.GetDbTargetDetails()), R"({"db_name":"orders"})");
}

TEST(TargetDetailsUnion, MemberThatIsNoObjectFailsTheReading) {
  ExpectEachRefused<TargetTypeDetailsInput>({R"({"ssh_target_details":"host=a"})", R"({"ping_target_details":[]})",
                                             R"({"venafi_target_details":{"venafi_use_tpp":"false"}})",
                                             R"({"sectigo_target_details":{"org_id":"7"}})",
                                             R"({"globalsign_target_details":{"timeout":"30"}})"});
  ExpectEachRefused<GetTargetDetailsOutput>({R"({"value":[]})", R"({"target":{"creation_date":"5 Nov 2025"}})",
                                             R"({"target":{"target_items_assoc":{}}})"});
  // The request spelling of a key is no details key.
  ExpectEachWrittenAs<TargetTypeDetailsInput>(R"({"linked-target-details":{},"globalsign-target-details":{}})", "{}");
}

TEST(PresentNull, LinkedHostsAndAssociationAttributesHaveThreeStates) {
  LinkedTargetDetails linked;
  EXPECT_EQ(Json(linked), "{}");
  linked.SetHosts(Map<Text>{});
  EXPECT_EQ(Json(linked), R"({"hosts":{}})");
  linked.SetHosts(std::nullopt);
  EXPECT_TRUE(linked.HasHosts());
  EXPECT_TRUE(linked.GetHosts().empty());
  EXPECT_EQ(Json(linked), R"({"hosts":null})");
  linked.SetHosts(Map<Text>{{"10.0.0.5", "db-primary"}, {"10.0.0.4", "db-replica"}});
  EXPECT_EQ(Json(linked), R"({"hosts":{"10.0.0.4":"db-replica","10.0.0.5":"db-primary"}})");
  EXPECT_FALSE(ReadAnswer<LinkedTargetDetails>(R"({"hosts":null})").HasHosts());
  EXPECT_TRUE(ReadAnswer<LinkedTargetDetails>(R"({"hosts":{}})").HasHosts());
  ExpectEachRefused<LinkedTargetDetails>({R"({"hosts":"a,b"})", R"({"hosts":{"h":1}})", R"({"hosts":["a"]})"});

  TargetItemAssociation assoc;
  assoc.SetAttributes(std::nullopt);
  EXPECT_TRUE(assoc.HasAttributes());
  EXPECT_EQ(Json(assoc), R"({"attributes":null})");
  ExpectEachRefused<TargetItemAssociation>({R"({"attributes":{"n":1}})"});
  // The target's own attributes are a plain map of any values: no map is no key.
  Target t;
  t.SetAttributes(Map<Any>{});
  EXPECT_EQ(Json(t), R"({"attributes":{}})");
  t.SetAttributes(std::nullopt);
  EXPECT_FALSE(t.HasAttributes());
  EXPECT_EQ(Json(t), "{}");
  // Absent, the target's attributes still answer a map (an empty one), with false.
  const auto [none, held] = t.GetAttributesOk();
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(held);
  // The association's present-without-map attributes answer true.
  EXPECT_TRUE(assoc.GetAttributesOk().second);
  EXPECT_FALSE(TargetItemAssociation().GetAttributesOk().second);
}

// The byte arrays of the Salesforce details: JSON arrays of numbers, each within 32 bits.
TEST(ByteArrays, NumbersWithin32BitsAndNothingElse) {
  struct Case {
    const char* json;
    const char* written;  // nullptr: refused
  };
  const Case cases[] = {
      {R"({"app_private_key":[0,255,-1,2147483647,-2147483648]})",
       R"({"app_private_key":[0,255,-1,2147483647,-2147483648]})"},
      {R"({"ca_cert_data":[48,130,1,10]})", R"({"ca_cert_data":[48,130,1,10]})"},
      {R"({"ca_cert_data":[]})", R"({"ca_cert_data":[]})"},
      {R"({"app_private_key":null,"ca_cert_data":null})", "{}"},
      {R"({"app_private_key":"LS0tLS1CRUdJTg=="})", nullptr},
      {R"({"ca_cert_data":"MIIBCgKCAQEA"})", nullptr},
      {R"({"app_private_key":[2147483648]})", nullptr},
      {R"({"ca_cert_data":[-2147483649]})", nullptr},
      {R"({"app_private_key":[4294967296]})", nullptr},
      {R"({"app_private_key":[1.5]})", nullptr},
      {R"({"ca_cert_data":["48"]})", nullptr},
      {R"({"ca_cert_data":{"0":48}})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    SalesforceTargetDetails d;
    qv::Err err = FromJSON(c.json, d);
    if (c.written) {
      ASSERT_EQ(err, nullptr) << qv::ErrorText(err);
      EXPECT_EQ(Json(d), c.written);
    } else {
      EXPECT_NE(err, nullptr);
    }
  }
  SalesforceTargetDetails d;
  d.SetAppPrivateKey(List<Int32>{std::numeric_limits<std::int32_t>::min(), 0});
  EXPECT_EQ(Json(d), R"({"app_private_key":[-2147483648,0]})");
  d.SetAppPrivateKey(std::nullopt);
  EXPECT_FALSE(d.HasAppPrivateKey());
  EXPECT_EQ(Json(d), "{}");

  // The requests carry the same data as text: an array there does not read.
  TargetCreateSalesforce req;
  req.SetAppPrivateKeyData("-----BEGIN PRIVATE KEY-----\n");
  EXPECT_EQ(Json(req),
            R"({"app-private-key-data":"-----BEGIN PRIVATE KEY-----\n","auth-flow":"","client-id":"","email":"",)"
            R"("name":"","tenant-url":""})");
  const char* required = R"("auth-flow":"a","client-id":"c","email":"e","name":"n","tenant-url":"t")";
  EXPECT_NE(req.UnmarshalJSON(std::string("{") + required + R"(,"ca-cert-data":[48,130]})"), nullptr);
  EXPECT_NE(req.UnmarshalJSON(std::string("{") + required + R"(,"app-private-key-data":[45]})"), nullptr);
  EXPECT_EQ(req.GetAppPrivateKeyData(), "-----BEGIN PRIVATE KEY-----\n");
  ASSERT_EQ(req.UnmarshalJSON(std::string("{") + required + R"(,"ca-cert-data":"MIIB"})"), nullptr);
  EXPECT_EQ(req.GetCaCertData(), "MIIB");
  EXPECT_FALSE(req.HasAppPrivateKeyData());
}

}  // namespace
}  // namespace quorvane
