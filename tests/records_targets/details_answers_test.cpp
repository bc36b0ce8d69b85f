// Target details as the service reports them: one answer per family (a cloud one with the nested
// external-ID option, a database one with the nested Oracle wallet, a DevOps one with a 64-bit
// application ID) read leniently, read back through the getters and written again in the
// canonical form (compact, keys in byte order, unknown keys and nulls gone); and the details
// values that must not read.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/cloud-targets/all.hpp"
#include "quorvane/records/db-host-targets/all.hpp"
#include "quorvane/records/devops-targets/all.hpp"
#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

const std::string kData = QV_TARGETS_TESTDATA;

TEST(CloudDetails, AwsAnswerWithTheExternalIdOption) {
  const std::string answer = ReadFixture(kData, "aws_target_details.json");
  const AWSTargetDetails d = ReadAnswer<AWSTargetDetails>(answer);
  EXPECT_EQ(d.GetAwsAccessKeyId(), "AKIAIOSFODNN7EXAMPLE");
  EXPECT_EQ(d.GetAwsRegion(), "eu-west-1");
  EXPECT_EQ(d.GetAwsSecretAccessKey(), "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
  // null: absent, and the getter gives the empty text.
  EXPECT_FALSE(d.HasAwsSessionToken());
  EXPECT_EQ(d.GetAwsSessionTokenOk().first, nullptr);
  EXPECT_EQ(d.GetAwsSessionToken(), "");
  // false is a value.
  EXPECT_TRUE(d.HasUseGwCloudIdentity());
  EXPECT_FALSE(d.GetUseGwCloudIdentity());

  ASSERT_TRUE(d.HasGwCloudIdentityExternalIdOpt());
  const AWSGatewayCloudIdentityExternalIdOpt& opt = d.GetGwCloudIdentityExternalIdOpt();
  EXPECT_TRUE(opt.HasIsEnabled());
  EXPECT_TRUE(opt.GetIsEnabled());
  EXPECT_EQ(opt.GetRoleArn(), "arn:aws:iam::123456789012:role/quorvane-gateway");
  EXPECT_TRUE(opt.HasGeneratedExternalId());  // present though empty
  EXPECT_EQ(opt.GetGeneratedExternalId(), "");

  EXPECT_EQ(Json(d), ReadFixture(kData, "aws_target_details_canonical.json"));
  // Read as the details of another cloud kind, the same answer keeps only that kind's keys.
  ExpectEachWrittenAs<EKSTargetDetails, GcpTargetDetails, GKETargetDetails>(answer,
                                                                            R"({"use_gw_cloud_identity":false})");
  ExpectEachWrittenAs<AzureTargetDetails>(
      answer, R"({"azure_tenant_id":"3fa85f64-5717-4562-b3fc-2c963f66afa6","use_gw_cloud_identity":false})");
  ExpectEachWrittenAs<NativeK8sTargetDetails>(answer, "{}");
}

TEST(CloudDetails, NestedOptionIsReadByItsOwnTypes) {
  // A wrong type inside the nested option fails the reading of the details.
  ExpectEachRefused<AWSTargetDetails>({R"({"gw_cloud_identity_external_id_opt":{"is_enabled":"true"}})",
                                       R"({"gw_cloud_identity_external_id_opt":{"role_arn":7}})",
                                       R"({"gw_cloud_identity_external_id_opt":[]})"});
  // The option held alone, with nothing in it, is written as an empty object.
  AWSTargetDetails d;
  d.SetGwCloudIdentityExternalIdOpt(AWSGatewayCloudIdentityExternalIdOpt{});
  EXPECT_EQ(Json(d), R"({"gw_cloud_identity_external_id_opt":{}})");
}

TEST(CloudDetails, AzureExpirationDateKeepsItsOffset) {
  const AzureTargetDetails d = ReadAnswer<AzureTargetDetails>(
      R"({"azure_client_id":"c1","expiration_date":"2026-03-31T23:59:58.250-07:00","grace_rotated_secret_key":"k0"})");
  EXPECT_EQ(d.GetExpirationDate(), DateTime::FromCivil(2026, 3, 31, 23, 59, 58, 250000000, -7 * 3600));
  EXPECT_EQ(Json(d),
            R"({"azure_client_id":"c1","expiration_date":"2026-03-31T23:59:58.25-07:00","grace_rotated_secret_key":"k0"})");
  // An unset date reads as the zero date and time.
  EXPECT_EQ(AzureTargetDetails{}.GetExpirationDate(), DateTime{});
  ExpectEachRefused<AzureTargetDetails>({R"({"expiration_date":"31/03/2026"})", R"({"expiration_date":1774998000})"});
  // An offset of a day or more cannot be written.
  AzureTargetDetails far;
  far.SetExpirationDate(DateTime::FromUnix(0, 0, 24 * 3600));
  EXPECT_NE(ToJSON(far).err, nullptr);
}

TEST(DatabaseDetails, OracleAnswerWithTheWallet) {
  const std::string answer = ReadFixture(kData, "db_target_details.json");
  const DbTargetDetails d = ReadAnswer<DbTargetDetails>(answer);
  EXPECT_EQ(d.GetConnectionType(), "credentials");
  EXPECT_EQ(d.GetDbHostName(), "oracle-01.prod.internal");
  EXPECT_EQ(d.GetDbPort(), "1521");  // the port travels as text
  EXPECT_EQ(d.GetDbPwd(), "p<w>&d\"1");
  EXPECT_TRUE(d.HasCloudServiceProvider());
  EXPECT_TRUE(d.HasDbServerCertificates());
  EXPECT_FALSE(d.HasDbTenantId());
  EXPECT_TRUE(d.HasClusterMode());
  EXPECT_FALSE(d.GetClusterMode());
  EXPECT_TRUE(d.GetSslConnectionMode());
  EXPECT_EQ(d.GetSslConnectionCertificate(), "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n");
  EXPECT_FALSE(d.HasSfAccount());

  ASSERT_TRUE(d.HasOracleWalletDetails());
  const WalletDetails& w = d.GetOracleWalletDetails();
  EXPECT_EQ(w.GetLoginType(), "sso");
  EXPECT_EQ(w.GetSsoDataBase64(), "U1NPV0FMTEVU");
  EXPECT_FALSE(w.HasP12DataBase64());

  EXPECT_EQ(Json(d), ReadFixture(kData, "db_target_details_canonical.json"));
  // Read as MongoDB details, it keeps the one MongoDB key.
  ExpectEachWrittenAs<MongoDBTargetDetails>(answer, R"({"mongodb_host_port":"db.example:27017"})");
}

TEST(DatabaseDetails, WalletPresentEmptyOrNull) {
  const DbTargetDetails empty = ReadAnswer<DbTargetDetails>(R"({"oracle_wallet_details":{}})");
  EXPECT_TRUE(empty.HasOracleWalletDetails());
  EXPECT_FALSE(empty.GetOracleWalletDetails().HasLoginType());
  EXPECT_EQ(Json(empty), R"({"oracle_wallet_details":{}})");

  const DbTargetDetails null = ReadAnswer<DbTargetDetails>(R"({"oracle_wallet_details":null})");
  EXPECT_FALSE(null.HasOracleWalletDetails());
  EXPECT_EQ(null.GetOracleWalletDetailsOk().first, nullptr);
  EXPECT_EQ(Json(null.GetOracleWalletDetails()), "{}");
  EXPECT_EQ(Json(null), "{}");

  ExpectEachRefused<DbTargetDetails>({R"({"db_port":1521})", R"({"cluster_mode":"false"})",
                                      R"({"oracle_wallet_details":"sso"})", R"({"oracle_wallet_details":{"login_type":1}})"});
}

TEST(DevOpsDetails, GithubAnswerKeepsEveryDigitOfTheAppId) {
  const std::string answer = ReadFixture(kData, "github_target_details.json");
  const GithubTargetDetails d = ReadAnswer<GithubTargetDetails>(answer);
  EXPECT_EQ(d.GetGithubAppId(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(d.GetGithubAppPrivateKey(), "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n");
  EXPECT_EQ(d.GetGithubBaseUrl(), "https://github.example.com/api/v3/");
  EXPECT_EQ(Json(d), ReadFixture(kData, "github_target_details_canonical.json"));
  // The Docker Hub details take "user_name" from the same answer, and nothing else.
  ExpectEachWrittenAs<DockerhubTargetDetails>(answer, R"({"user_name":"a key of the Docker Hub kind"})");

  GithubTargetDetails low;
  low.SetGithubAppId(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Json(low), R"({"github_app_id":-9223372036854775808})");
  ExpectEachRefused<GithubTargetDetails>({R"({"github_app_id":"42"})", R"({"github_app_id":42.5})",
                                          R"({"github_app_id":4.2e1})", R"({"github_app_id":9223372036854775808})"});
}

TEST(DevOpsDetails, TypesThatTellTheKindsApart) {
  // The Chef port is a text; its skip-SSL switch a boolean, false included.
  ExpectEachRefused<ChefTargetDetails>({R"({"chef_server_port":443})", R"({"chef_skip_ssl":"false"})"});
  const ChefTargetDetails chef = ReadAnswer<ChefTargetDetails>(R"({"chef_server_port":"443","chef_skip_ssl":false})");
  EXPECT_TRUE(chef.HasChefSkipSsl());
  EXPECT_FALSE(chef.GetChefSkipSsl());
  EXPECT_EQ(Json(chef), R"({"chef_server_port":"443","chef_skip_ssl":false})");
  // Vault namespaces come back as one text, not as the list the requests send.
  ExpectEachRefused<HashiVaultTargetDetails>({R"({"vault_namespaces":["a","b"]})"});
  EXPECT_EQ(ReadAnswer<HashiVaultTargetDetails>(R"({"vault_namespaces":"a,b"})").GetVaultNamespaces(), "a,b");
  // Read-back keys are not the request keys.
  ExpectEachWrittenAs<DockerhubTargetDetails>(R"({"dockerhub-username":"u","dockerhub-password":"p"})", "{}");
  ExpectEachWrittenAs<RabbitMQTargetDetails>(
      R"({"rabbitmq-server-uri":"amqp://h","rabbitmq_server_uri":"amqps://h:5671"})",
      R"({"rabbitmq_server_uri":"amqps://h:5671"})");
  ExpectEachWrittenAs<WebTargetDetails>(R"({"url":"https://w.example/","user_name":"u"})", R"({"url":"https://w.example/"})");
}

TEST(HostDetails, ReadBackKeysAreTheirOwn) {
  // SSH: the user name and password lose the "ssh-" of the requests.
  ExpectEachWrittenAs<SSHTargetDetails>(R"({"ssh-username":"u","username":"root","private_key":"k","port":"22"})",
                                        R"({"port":"22","private_key":"k","username":"root"})");
  // Windows: "use_tls" is a boolean here (a text in the requests).
  const WindowsTargetDetails w =
      ReadAnswer<WindowsTargetDetails>(R"({"use_tls":false,"host-name":"h","hostname":"win01"})");
  EXPECT_TRUE(w.HasUseTls());
  EXPECT_FALSE(w.GetUseTls());
  EXPECT_EQ(Json(w), R"({"hostname":"win01","use_tls":false})");
  ExpectEachRefused<WindowsTargetDetails>({R"({"use_tls":"true"})", R"({"port":5986})"});
  // LDAP: every read-back key but one begins with "ldap_".
  ExpectEachWrittenAs<LdapTargetDetails>(R"({"bind-dn":"cn=x","ldap_bind_dn":"cn=admin","implementation_type":"ad"})",
                                         R"({"implementation_type":"ad","ldap_bind_dn":"cn=admin"})");
}

}  // namespace
}  // namespace quorvane
