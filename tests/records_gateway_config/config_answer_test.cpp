// One whole gateway configuration as the gateway gives it, every part filled: read, looked at
// through the getters part by part, and written again in canonical form (compact, keys in byte
// order, nulls and the keys no record knows left out).
#include <string>

#include <gtest/gtest.h>

#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"

#include "quorvane/records/gateway-config/all.hpp"
#include "quorvane/records/migrations/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Loads one stored answer into a record and gives each test that record to look at, along with the
// canonical text it should be written as. The tests walk down from the configuration to its parts
// and their lists and maps, using Has to ask whether a member was given and Get for its value. The
// comparison of the whole text covers members no getter test names, so a new field belongs in both
// data files. gtest builds a fresh fixture for each test, so a test that changes the record does
// not disturb the others.
class GatewayConfigAnswer : public AnswerTest<QuorvaneGatewayConfig> {
 protected:
  GatewayConfigAnswer()
      : AnswerTest(QV_GATEWAY_CONFIG_TESTDATA, "gateway_config.json", "gateway_config.canonical.json") {}
  // Another name for the base class's record, not a second copy: the SetCf call in a later test
  // changes record_ itself. The base is constructed first, so the reference has something to bind
  // to.
  QuorvaneGatewayConfig& config_ = record_;
};

// Written again, the answer is the canonical text, and that text reads back to itself.
TEST_F(GatewayConfigAnswer, WrittenAgainCanonically) { ExpectCanonical(config_, canonical_); }

TEST_F(GatewayConfigAnswer, TopLevelAndGeneralPart) {
  EXPECT_EQ(config_.GetVersion(), 27);
  EXPECT_EQ(config_.GetConfigProtectionKeyName(), "/gateway/prod-eu/config-protection");
  const GeneralConfigPart& g = config_.GetGeneral();
  EXPECT_EQ(g.GetQuorvaneUrl(), "https://vault.quorvane.example");
  EXPECT_EQ(g.GetGwClusterUrl(), "https://gw-prod-eu.internal:8000");
  EXPECT_EQ(g.GetDowkRouteVersion(), 3);
  // Port and token lifetime are text in this record while the route version above is a number; the
  // expected values must keep those kinds.
  EXPECT_EQ(g.GetTcpPort(), "8000");
  EXPECT_EQ(g.GetApiTokenTtl(), "60m");
  EXPECT_TRUE(g.GetEnableTlsConfigure());
  // Has and Get are checked together so that a switch given as false is told apart from one that
  // was never given.
  EXPECT_TRUE(g.HasEnableTlsCurl());
  EXPECT_FALSE(g.GetEnableTlsCurl());
  EXPECT_TRUE(g.GetNotifyOnStatusChange());
}

TEST_F(GatewayConfigAnswer, AdminsCaCertificatesAndCustomerFragments) {
  const AdminsConfigPart& admins = config_.GetAdmins();
  EXPECT_EQ(admins.GetAdminsMigrationStatus(), 2);
  // ASSERT ends the test on a wrong count, so the lookups below do not run against a map that
  // lacks entries.
  ASSERT_EQ(admins.GetAllowedAccess().size(), 2u);
  const AllowedAccessOld& team = admins.GetAllowedAccess().at("platform-team");
  EXPECT_EQ(team.GetAccId(), "p-3kd82l");
  EXPECT_EQ(team.GetSubClaims().at("groups"), (List<Text>{"platform", "sre"}));
  const AllowedAccessOld& auditors = admins.GetAllowedAccess().at("auditors");
  // An empty permissions member still counts as set; only its content is empty.
  EXPECT_TRUE(auditors.HasAccessPermissions());
  EXPECT_TRUE(auditors.GetAccessPermissions().empty());
  EXPECT_EQ(auditors.GetErrMsg(), "auth method was deleted");

  const List<CertificateStore>& certs = config_.GetCaCertificates().GetCertificateStore();
  ASSERT_EQ(certs.size(), 2u);
  EXPECT_EQ(certs[0].GetCommonName(), "Corp Root CA G2");
  EXPECT_EQ(certs[0].GetExpirationDate(), DateTime::FromCivil(2031, 6, 30, 23, 59, 59, 0, 0));
  EXPECT_EQ(certs[1].GetExpirationDate(), DateTime::FromCivil(2027, 1, 15, 8, 0, 0, 500000000, 3600));
  EXPECT_FALSE(certs[1].HasCertificatePem());

  const Map<Text>& fragments = config_.GetCf().GetCustomerFragements();
  ASSERT_EQ(fragments.size(), 2u);
  EXPECT_EQ(fragments.at("cf-eu-1"), "QWJjZGVmZ2hpams=");
  // Empty text is a real map value: the entry is kept, and the count of two above includes it.
  EXPECT_EQ(fragments.at("cf-eu-2"), "");
}

TEST_F(GatewayConfigAnswer, AuthConfigurations) {
  const List<K8SAuth>& auths = config_.GetK8sAuths().GetK8sAuths();
  ASSERT_EQ(auths.size(), 2u);
  const K8SAuth& prod = auths[0];
  EXPECT_EQ(prod.GetName(), "prod-cluster");
  EXPECT_EQ(prod.GetAmTokenExpiration(), 300);
  EXPECT_EQ(prod.GetK8sHost(), "https://10.0.0.1:6443");
  EXPECT_TRUE(prod.HasDisableIssValidation());
  EXPECT_FALSE(prod.GetDisableIssValidation());
  EXPECT_TRUE(prod.GetUseLocalCaJwt());
  ASSERT_EQ(prod.GetK8sPubKeysPem().size(), 1u);
  EXPECT_TRUE(prod.HasK8sClientCertData());
  const K8SAuth& rancher = auths[1];
  EXPECT_EQ(rancher.GetRancherClusterId(), "c-m-4xq9");
  // For these two members only presence is asked here; their values are held by the comparison
  // with the canonical text.
  EXPECT_TRUE(rancher.HasK8sPubKeysPem());
  EXPECT_TRUE(rancher.HasAmTokenExpiration());
  EXPECT_FALSE(rancher.HasK8sHost());

  const KerberosConfigPart& krb = config_.GetKerberos();
  EXPECT_EQ(krb.GetKerberosKrb5Conf(), "[libdefaults]\n  default_realm = EXAMPLE.COM\n");
  EXPECT_EQ(krb.GetLdapUserAttr(), "sAMAccountName");
  EXPECT_TRUE(krb.HasLdapAnonymousSearch());

  const LdapConfigPart& ldap = config_.GetLdap();
  EXPECT_TRUE(ldap.GetLdapEnable());
  // This expiration is text, while the Kubernetes one above is the number 300. The two settings
  // look alike but cannot share an expectation.
  EXPECT_EQ(ldap.GetLdapTokenExpiration(), "3600");
  EXPECT_EQ(ldap.GetLdapUserAttr(), "uid");
}

TEST_F(GatewayConfigAnswer, KmipPartWithClientsAndRules) {
  const KMIPConfigPart& kmip = config_.GetKmipClients();
  EXPECT_EQ(kmip.GetServer().GetHostname(), "kmip.prod-eu.example.com");
  EXPECT_EQ(kmip.GetServer().GetCa(), (List<Int32>{48, 130, 1, 10, 2, 130}));
  EXPECT_EQ(kmip.GetKeyEnc(), (List<Int32>{17, 34, 51, 68}));
  // The key was given with an empty list, which reads as set and empty, not as absent.
  EXPECT_TRUE(kmip.HasServerEnc());
  EXPECT_TRUE(kmip.GetServerEnc().empty());
  const KMIPClient& client = kmip.GetClients().at("db-encryption");
  ASSERT_EQ(client.GetRules().size(), 1u);
  const PathRule& rule = client.GetRules()[0];
  EXPECT_EQ(rule.GetPath(), "/kmip/prod-eu/db/*");
  // Lists keep the order of the answer. Canonical writing sorts object keys only, so read, create,
  // update must not be put in alphabetical order.
  EXPECT_EQ(rule.GetCapabilities(), (List<Text>{"read", "create", "update"}));
  EXPECT_TRUE(rule.HasTtl());
  EXPECT_EQ(rule.GetAssigners()[0].GetAccessId(), "p-3kd82l");
}

TEST_F(GatewayConfigAnswer, LeadershipQueueLogForwardingProducersRotators) {
  EXPECT_EQ(config_.GetLeadership().GetOpenLeadership(), (List<Int32>{1, 0, 2, 255}));
  EXPECT_EQ(config_.GetMessageQueueInfo().GetBroadcastQueueNameA(), "gw-broadcast-a");

  const LogForwardingConfigPart& logs = config_.GetLogForwarding();
  EXPECT_EQ(logs.GetTargetLogType(), "syslog");
  EXPECT_FALSE(logs.HasLoganUrl());  // null in the answer
  EXPECT_EQ(logs.GetSyslogConfig().GetSyslogNetwork(), "tcp");
  EXPECT_FALSE(logs.GetSplunkConfig().GetSplunkEnableTls());

  const List<Producer>& producers = config_.GetProducers().GetProducers();
  ASSERT_EQ(producers.size(), 2u);
  EXPECT_EQ(producers[1].GetFailureMessage(), "AccessDenied: sts:AssumeRole");
  EXPECT_FALSE(producers[1].GetActive());

  const List<Rotator>& rotators = config_.GetRotators().GetRotators();
  ASSERT_EQ(rotators.size(), 2u);
  // The ID needs 64 bits: cut to 32 it would become 5000000001 - 4294967296 = 705032705. The LL
  // suffix makes the literal's width explicit.
  EXPECT_EQ(rotators[0].GetId(), 5000000001LL);
  EXPECT_EQ(rotators[0].GetRotationInterval(), 30);
  // An entry with nothing set is still an entry: it keeps its place in the list and is written as
  // an empty object.
  EXPECT_EQ(Json(rotators[1]), "{}");
}

TEST_F(GatewayConfigAnswer, CacheAndDefaultsUnderSaml) {
  const CacheConfigPart& cache = config_.GetCache();
  EXPECT_TRUE(cache.GetCacheEnable());
  EXPECT_TRUE(cache.HasNewProactiveCacheEnable());
  EXPECT_FALSE(cache.GetNewProactiveCacheEnable());
  EXPECT_EQ(cache.GetProactiveCacheMinimumFetchingTime(), "5");
  const DefaultConfigPart& defaults = config_.GetSaml();
  // This is 2^40, whose low 32 bits are all zero, so a narrowed field would read back as 0.
  EXPECT_EQ(defaults.GetDefaultProtectionKeyId(), 1099511627776LL);
  EXPECT_EQ(defaults.GetDefaultSecretLocation(), "/prod/eu");
  EXPECT_EQ(defaults.GetSamlAccessId(), "p-saml33");
}

TEST_F(GatewayConfigAnswer, MigrationsOfEveryKind) {
  const MigrationsConfigPart& m = config_.GetMigrations();
  const ActiveDirectoryMigration& ad = m.GetActiveDirectoryMigrations()[0];
  // The last migration time is plain text here, unlike the certificates' expiration dates, which
  // are read into DateTime.
  EXPECT_EQ(ad.GetGeneral().GetLastMigration(), "2024-05-04 12:00:01");
  const ActiveDirectoryPayload& adp = ad.GetPayload();
  // The value is 2^32 + 5; held in 32 bits it would turn into 5.
  EXPECT_EQ(adp.GetActiveDirectoryTargetId(), 4294967301LL);
  EXPECT_EQ(adp.GetSshPort(), "22");
  EXPECT_EQ(adp.GetWinrmPort(), "5986");
  // The whole map is compared, so the entry for Guest must be present with false; leaving it out
  // would not be equal.
  EXPECT_EQ(adp.GetLocalUsersIgnoreList(), (Map<Bool>{{"Administrator", true}, {"Guest", false}}));
  EXPECT_EQ(adp.GetAutoRotateRotationHour(), 3);

  const AWSPayload& aws = m.GetAwsSecretsMigrations()[0].GetPayload();
  EXPECT_EQ(aws.GetKey(), "AKIAEXAMPLE");
  EXPECT_FALSE(aws.HasRegion());  // null in the answer
  EXPECT_EQ(m.GetAzureKvMigrations()[0].GetPayload().GetTenant(), "7a3c-tenant");
  EXPECT_TRUE(m.GetAzureKvMigrations()[0].GetGeneral().HasNewName());
  // The credentials are a JSON document carried inside a text field. They must come back as that
  // exact text, not parsed into an object.
  EXPECT_EQ(m.GetGcpSecretsMigrations()[0].GetPayload().GetGcpCredentialsJson(),
            R"({"type":"service_account","project_id":"prod-123"})");

  ASSERT_EQ(m.GetHashiMigrations().size(), 2u);
  EXPECT_EQ(m.GetHashiMigrations()[0].GetPayload().GetNamespaces(), (List<Text>{"team-a", "team-b"}));
  // The second entry has a general part but no payload, so the two parts of a migration are set
  // independently of each other.
  EXPECT_FALSE(m.GetHashiMigrations()[1].HasPayload());
  EXPECT_EQ(m.GetHashiMigrations()[1].GetGeneral().GetStatus(), "failed");

  const K8SPayload& k8s = m.GetK8sMigrations()[0].GetPayload();
  EXPECT_EQ(k8s.GetCa(), (List<Int32>{45, 45, 45, 45, 45, 66, 69, 71}));
  EXPECT_TRUE(k8s.HasClientCert());
  EXPECT_TRUE(k8s.GetClientCert().empty());
  // These values sit at the edges of a byte. In a signed 8-bit element 128 would become -128 and
  // 255 would become -1; the Int32 list keeps them as given.
  EXPECT_EQ(k8s.GetClientKey(), (List<Int32>{0, 127, 128, 255}));
  EXPECT_TRUE(k8s.GetSkipSystem());

  // An empty list of mock migrations is present, not unset, so Has is true although there is
  // nothing to index.
  EXPECT_TRUE(m.HasMockMigrations());
  EXPECT_TRUE(m.GetMockMigrations().empty());
  EXPECT_EQ(m.GetOnePasswordMigrations()[0].GetPayload().GetVaults(), (List<Text>{"Shared", "Infra"}));
  ASSERT_EQ(m.GetServerInventoryMigrations().size(), 2u);
  const ServerInventoryPayload& si = m.GetServerInventoryMigrations()[0].GetPayload();
  EXPECT_EQ(si.GetUsersIgnoreList(), (Map<Bool>{{"root", true}}));
  EXPECT_EQ(si.GetMigrationTargetId(), 812);
  EXPECT_EQ(Json(m.GetServerInventoryMigrations()[1]), "{}");
}

// The migrations part is the same record wherever it comes: inside the configuration, or as the
// body of the get and list answers.
TEST_F(GatewayConfigAnswer, MigrationsReadAlikeInEveryAnswer) {
  // The part is already in canonical form, so the same text can serve as both the input and the
  // expected output below.
  const std::string part = Json(config_.GetMigrations());
  ExpectEachWrittenAs<GatewayMigrationGetOutput, GatewayMigrationListOutput>(R"({"body":)" + part + "}",
                                                                             R"({"body":)" + part + "}");
  ExpectEachWrittenAs<MigrationsConfigPart>(part, part);
}

// Changing a part goes through a copy: the getter's copy, changed and set again.
TEST_F(GatewayConfigAnswer, FragmentsSetToNoMapAreLeftOut) {
  CFConfigPart cf = config_.GetCf();
  // std::nullopt takes the map away altogether; an empty map would stay set and be written as {}.
  cf.SetCustomerFragements(std::nullopt);
  EXPECT_FALSE(cf.HasCustomerFragements());
  EXPECT_EQ(Json(cf), "{}");
  EXPECT_EQ(config_.GetCf().GetCustomerFragements().size(), 2u);  // the configuration's own part is untouched
  config_.SetCf(cf);
  const std::string written = Json(config_);
  // The comma in the searched text relies on cf not being the last key: general, saml and version,
  // among others, sort after it.
  EXPECT_NE(written.find(R"("cf":{},)"), std::string::npos) << written;
  // Read again, the part stays and its fragments are unset.
  QuorvaneGatewayConfig again;
  // A null result means the reading succeeded, so the checks below run only on a record that was
  // really filled.
  ASSERT_EQ(FromJSON(written, again), nullptr);
  EXPECT_TRUE(again.HasCf());
  EXPECT_FALSE(again.GetCf().HasCustomerFragements());
}

// A null map from the gateway is "not set": read, it leaves the fragments absent.
TEST_F(GatewayConfigAnswer, FragmentsGivenAsNullAreNotSet) {
  QuorvaneGatewayConfig read;
  ASSERT_EQ(FromJSON(R"({"cf":{"customer_fragements":null}})", read), nullptr);
  EXPECT_TRUE(read.HasCf());
  EXPECT_FALSE(read.GetCf().HasCustomerFragements());
  // Only the fragments are dropped. The part that held them was given as an object, so it stays as
  // {}.
  EXPECT_EQ(Json(read), R"({"cf":{}})");
}

}  // namespace
}  // namespace quorvane
