// A dynamic secret's stored settings as a creation answers them: read leniently through every
// level (the nested remote-access settings, the target associations, the Oracle wallet, the
// external-ID option), read back through the getters, and written again in the canonical form
// (compact, keys in byte order, unknown keys and nulls gone).
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/dynamic-secrets-cloud/all.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"
#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

class CreateAnswer : public AnswerTest<DynamicSecretCreateOutput> {
 protected:
  CreateAnswer() : AnswerTest(QV_DYNAMIC_SECRETS_TESTDATA, "create_answer.json", "create_canonical.json") {}
  void SetUp() override {
    AnswerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(out_.HasDynamicSecretDetails());
    d_ = out_.GetDynamicSecretDetails();
  }
  const DynamicSecretCreateOutput& out_ = record_;
  DSProducerDetails d_;
};

TEST_F(CreateAnswer, PlainValues) {
  EXPECT_EQ(d_.GetDynamicSecretName(), "/prod/oracle/app-users");
  // Above 2^53: every digit kept.
  EXPECT_EQ(d_.GetDynamicSecretId(), 9007199254740993LL);
  EXPECT_EQ(d_.GetDbPort(), "1521");  // a port travels as text here
  EXPECT_EQ(d_.GetPasswordLength(), 24);
  EXPECT_EQ(d_.GetShouldStop(), "false");
  EXPECT_EQ(d_.GetUserTtl(), "60m");
  EXPECT_EQ(d_.GetTags(), (List<Text>{"prod", "oracle"}));
  // Present with the kind's empty value: still present.
  EXPECT_TRUE(d_.HasAccessTokenManagerId());
  EXPECT_TRUE(d_.HasAdminRotationIntervalDays());
  EXPECT_EQ(d_.GetAdminRotationIntervalDays(), 0);
  EXPECT_TRUE(d_.HasDeleteProtection());
  EXPECT_FALSE(d_.GetDeleteProtection());
  EXPECT_TRUE(d_.HasAclRules());
  EXPECT_TRUE(d_.GetAclRules().empty());
  EXPECT_TRUE(d_.HasOracleRevocationStatements());
  // Null and missing keys: absent.
  EXPECT_FALSE(d_.HasVenafiAllowedDomains());
  EXPECT_FALSE(d_.HasAwsRegion());
  EXPECT_EQ(d_.GetAwsRegionOk().first, nullptr);
  // The date-time keeps its offset and its fraction.
  EXPECT_EQ(d_.GetExpirationDate(), DateTime::FromCivil(2025, 3, 1, 8, 30, 0, 250000000, 5 * 3600 + 30 * 60));
}

TEST_F(CreateAnswer, MapsAndIntegerLists) {
  EXPECT_EQ(d_.GetGcpRoleBindings(),
            (Map<List<Text>>{{"projects/audit", {}}, {"projects/web", {"roles/viewer", "roles/logging.viewer"}}}));
  EXPECT_EQ(d_.GetGithubInstallationTokenPermissions(), (Map<Text>{{"contents", "read"}, {"issues", "write"}}));
  EXPECT_EQ(d_.GetGithubInstallationTokenRepositoriesIds(), (List<Int64>{9007199254740993LL, -1, 0}));
  EXPECT_EQ(d_.GetK8sMultipleDocYamlTempDefinition(), (List<Int32>{97, 112, INT32_MIN, INT32_MAX}));
}

TEST_F(CreateAnswer, NestedRecords) {
  const WalletDetails& wallet = d_.GetOracleWalletDetails();
  EXPECT_EQ(wallet.GetLoginType(), "sso");
  EXPECT_EQ(wallet.GetP12DataBase64(), "UDEyREFUQQ==");
  EXPECT_EQ(wallet.GetSsoDataBase64(), "U1NPREFUQQ==");

  const AWSGatewayCloudIdentityExternalIdOpt& opt = d_.GetGwCloudIdentityExternalIdOpt();
  EXPECT_TRUE(opt.HasIsEnabled());
  EXPECT_FALSE(opt.GetIsEnabled());
  EXPECT_EQ(opt.GetRoleArn(), "arn:aws:iam::123456789012:role/gateway");
  EXPECT_FALSE(opt.HasGeneratedExternalId());

  const List<ItemTargetAssociation>& assoc = d_.GetItemTargetsAssoc();
  ASSERT_EQ(assoc.size(), 2u);
  EXPECT_EQ(assoc[0].GetTargetId(), 42);
  EXPECT_EQ(assoc[0].GetAttributes(), (Map<Text>{{"host", "oracle.db.internal"}, {"port", "1521"}}));
  EXPECT_FALSE(assoc[1].HasTargetName());
  EXPECT_EQ(Json(assoc[1]), "{}");

  const SecureRemoteAccess& sra = d_.GetSecureRemoteAccessDetails();
  EXPECT_TRUE(sra.GetEnable());
  EXPECT_EQ(sra.GetHost(), (List<Text>{"oracle.db.internal:1521"}));
  ASSERT_EQ(sra.GetTargetHosts().size(), 1u);
  EXPECT_EQ(sra.GetTargetHosts()[0].GetHosts(), (List<Text>{"10.0.4.12", "10.0.4.13"}));
  EXPECT_EQ(sra.GetStatusInfo().GetCountByHostInfo(), (Map<Int64>{{"10.0.4.12", 2}}));
  EXPECT_TRUE(sra.HasBastionIssuerId());
}

// Written again, the answer is the canonical text, and that text reads back the same.
TEST_F(CreateAnswer, WrittenAgainInCanonicalForm) { ExpectCanonical(out_, canonical_); }

TEST_F(CreateAnswer, AnUpdateAnswerReadsTheSameAndAProducerAnswerLooksElsewhere) {
  DynamicSecretUpdateOutput update;
  ASSERT_EQ(FromJSON(answer_, update), nullptr);
  EXPECT_EQ(Json(update), canonical_);
  // The gateway-producer answers hold the details under "producer_details": this body has none.
  GatewayCreateProducerAwsOutput producer;
  ASSERT_EQ(FromJSON(answer_, producer), nullptr);
  EXPECT_FALSE(producer.HasProducerDetails());
  EXPECT_EQ(Json(producer), "{}");
  EXPECT_EQ(Json(producer.GetProducerDetails()), "{}");
}

TEST_F(CreateAnswer, SettingTheDetailsKeepsACopy) {
  GatewayUpdateProducerGcpOutput producer;
  producer.SetProducerDetails(d_);
  d_.SetDynamicSecretName("changed afterwards");
  EXPECT_EQ(producer.GetProducerDetails().GetDynamicSecretName(), "/prod/oracle/app-users");
  EXPECT_EQ(Json(producer), "{\"producer_details\"" + canonical_.substr(canonical_.find(':')));
}

// Values of the wrong JSON kind for the declared property fail the whole answer.
TEST(ProducerDetailsKinds, ValuesThatDoNotFitFail) {
  const char* bodies[] = {
      R"({"dynamic_secret_details":{"delete_protection":"true"}})",          // a boolean here
      R"({"dynamic_secret_details":{"password_length":"24"}})",              // a number here
      R"({"dynamic_secret_details":{"dynamic_secret_id":1.5}})",
      R"({"dynamic_secret_details":{"k8s_multiple_doc_yaml_temp_definition":"1,2"}})",
      R"({"dynamic_secret_details":{"k8s_multiple_doc_yaml_temp_definition":[2147483648]}})",
      R"({"dynamic_secret_details":{"expiration_date":1700000000}})",
      R"({"dynamic_secret_details":{"gcp_role_bindings":{"p":"roles/viewer"}}})",
      R"({"dynamic_secret_details":{"db_port":1521}})",                      // a text here
      R"({"dynamic_secret_details":{"oracle_wallet_details":[]}})",
      R"({"dynamic_secret_details":[]})",
  };
  for (const char* body : bodies) {
    DynamicSecretCreateOutput out;
    EXPECT_NE(FromJSON(std::string_view(body), out), nullptr) << body;
  }
  // The widest values that fit.
  DynamicSecretCreateOutput out;
  ASSERT_EQ(FromJSON(std::string_view(
                R"({"dynamic_secret_details":{"github_app_id":-9223372036854775808,"github_installation_id":9223372036854775807}})"),
                     out),
            nullptr);
  EXPECT_EQ(out.GetDynamicSecretDetails().GetGithubAppId(), INT64_MIN);
  EXPECT_EQ(out.GetDynamicSecretDetails().GetGithubInstallationId(), INT64_MAX);
}

}  // namespace
}  // namespace quorvane
