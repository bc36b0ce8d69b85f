// The four requests of each Kubernetes and SQL provider are one set of properties read four
// ways: an update is its creation plus "new-name", a gateway-producer request is its
// dynamic-secret twin without "description". Each record reads exactly its own keys, with the
// same kinds as its twins, and writes back what it read; and what the names do not say about
// a value's kind or a key's spelling shows in the written body.
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/dynamic-secrets-k8s/all.hpp"
#include "quorvane/records/dynamic-secrets-sql-2/all.hpp"
#include "quorvane/records/dynamic-secrets-sql/all.hpp"
#include "tests/support/every_key.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

template <class R>
void Reads(const std::string& body) {
  R r;
  qv::Err err = r.UnmarshalJSON(body);
  ASSERT_EQ(err, nullptr) << qv::ErrorText(err) << " in " << body;
  EXPECT_EQ(Json(r), body);
}

template <class R>
void Refuses(const std::string& body) {
  R r;
  r.SetName("kept");
  EXPECT_NE(r.UnmarshalJSON(body), nullptr) << body;
  EXPECT_EQ(Json(r), R"({"name":"kept"})");
}

template <class DsCreate, class DsUpdate, class GwCreate, class GwUpdate>
void Family(const char* what) {
  SCOPED_TRACE(what);
  // The dynamic-secret update holds every key of the provider.
  const std::string all = EveryKey(DsUpdate::Descriptor());
  const std::string no_new_name = EveryKey(DsUpdate::Descriptor(), {"new-name"});
  const std::string no_description = EveryKey(DsUpdate::Descriptor(), {"description"});
  const std::string neither = EveryKey(DsUpdate::Descriptor(), {"new-name", "description"});

  Reads<DsUpdate>(all);
  Reads<DsCreate>(no_new_name);
  Reads<GwUpdate>(no_description);
  Reads<GwCreate>(neither);
  Refuses<DsCreate>(all);
  Refuses<GwUpdate>(all);
  Refuses<GwCreate>(no_new_name);
  Refuses<GwCreate>(no_description);

  // Exactly one key apart, and the name is the one required key of each.
  EXPECT_EQ(DsCreate::Descriptor().fields.size() + 1, DsUpdate::Descriptor().fields.size());
  EXPECT_EQ(GwCreate::Descriptor().fields.size() + 1, DsCreate::Descriptor().fields.size());
  EXPECT_EQ(GwCreate::Descriptor().fields.size() + 1, GwUpdate::Descriptor().fields.size());
  const std::string unnamed = EveryKey(DsUpdate::Descriptor(), {"name"});
  DsUpdate u;
  qv::Err err = u.UnmarshalJSON(unnamed);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Error(), "no value given for required property name");
  EXPECT_EQ(Json(DsCreate{}), R"({"name":""})");
  EXPECT_EQ(Json(GwUpdate{}), R"({"name":""})");
}

TEST(DerivedRecords, EachProviderReadsOneSetOfKeysFourWays) {
  Family<DynamicSecretCreateK8s, DynamicSecretUpdateK8s, GatewayCreateProducerNativeK8S,
         GatewayUpdateProducerNativeK8S>("native Kubernetes");
  Family<DynamicSecretCreateEks, DynamicSecretUpdateEks, GatewayCreateProducerEks, GatewayUpdateProducerEks>("EKS");
  Family<DynamicSecretCreateGke, DynamicSecretUpdateGke, GatewayCreateProducerGke, GatewayUpdateProducerGke>("GKE");
  Family<DynamicSecretCreateMySql, DynamicSecretUpdateMySql, GatewayCreateProducerMySQL, GatewayUpdateProducerMySQL>(
      "MySQL");
  Family<DynamicSecretCreateMsSql, DynamicSecretUpdateMsSql, GatewayCreateProducerMSSQL, GatewayUpdateProducerMSSQL>(
      "MS SQL");
  Family<DynamicSecretCreatePostgreSql, DynamicSecretUpdatePostgreSql, GatewayCreateProducerPostgreSQL,
         GatewayUpdateProducerPostgreSQL>("PostgreSQL");
  Family<DynamicSecretCreateRedshift, DynamicSecretUpdateRedshift, GatewayCreateProducerRedshift,
         GatewayUpdateProducerRedshift>("Redshift");
  Family<DynamicSecretCreateOracleDb, DynamicSecretUpdateOracleDb, GatewayCreateProducerOracleDb,
         GatewayUpdateProducerOracleDb>("Oracle");
  Family<DynamicSecretCreateHanaDb, DynamicSecretUpdateHanaDb, GatewayCreateProducerHanaDb,
         GatewayUpdateProducerHanaDb>("HANA");
  Family<DynamicSecretCreateSnowflake, DynamicSecretUpdateSnowflake, GatewayCreateProducerSnowflake,
         GatewayUpdateProducerSnowflake>("Snowflake");
}

// A set field is written whatever it holds; ports, lengths and switches travel as texts.
TEST(DerivedRecords, SetEmptyValuesAreWrittenAndNumbersTravelAsText) {
  GatewayCreateProducerMySQL my;
  my.SetName("n");
  my.SetMysqlPort("");
  my.SetPasswordLength("16");
  my.SetDeleteProtection("true");
  my.SetSecureAccessDelay(0);
  my.SetSsl(false);
  my.SetSecureAccessHost({});
  my.SetMysqlScreationStatements("CREATE USER '{{name}}'@'%' IDENTIFIED BY '{{password}}';");
  EXPECT_EQ(Json(my),
            R"({"delete_protection":"true","mysql-port":"","mysql-screation-statements":)"
            R"("CREATE USER '{{name}}'@'%' IDENTIFIED BY '{{password}}';","name":"n","password-length":"16",)"
            R"("secure-access-delay":0,"secure-access-host":[],"ssl":false})");
  my.SetSecureAccessHost(std::nullopt);
  EXPECT_FALSE(my.HasSecureAccessHost());

  DynamicSecretUpdatePostgreSql pg;
  pg.SetName("n");
  pg.SetNewName("m");
  pg.SetRevocationStatement("DROP ROLE \"{{name}}\";");
  pg.SetProducerEncryptionKey("k");
  pg.SetPostgresqlDbName("app");
  EXPECT_EQ(Json(pg), R"({"name":"n","new-name":"m","postgresql-db-name":"app","producer-encryption-key":"k",)"
                      R"("revocation-statement":"DROP ROLE \"{{name}}\";"})");

  GatewayUpdateProducerNativeK8S k8s;
  k8s.SetName("n");
  k8s.SetSecureAccessAllowPortForwading(false);
  k8s.SetUseGwServiceAccount(true);
  k8s.SetSecureAccessEnable("false");
  EXPECT_EQ(Json(k8s), R"({"name":"n","secure-access-allow-port-forwading":false,"secure-access-enable":"false",)"
                       R"("use-gw-service-account":true})");

  // The HANA database name stands apart from its hanadb- neighbours, and before them.
  DynamicSecretCreateHanaDb hana;
  hana.SetName("n");
  hana.SetHanadbCreateStatements("CREATE USER {{name}} PASSWORD \"{{password}}\";");
  hana.SetHanaDbname("HXE");
  hana.SetHanadbPort("39017");
  EXPECT_EQ(Json(hana), R"({"hana-dbname":"HXE","hanadb-create-statements":"CREATE USER {{name}} PASSWORD )"
                        R"(\"{{password}}\";","hanadb-port":"39017","name":"n"})");

  // Snowflake signs in either way: both sets of settings are sent side by side.
  GatewayUpdateProducerSnowflake sf;
  sf.SetName("n");
  sf.SetAccountPassword("p");
  sf.SetPrivateKey("-----BEGIN PRIVATE KEY-----");
  sf.SetPrivateKeyPassphrase("");
  sf.SetAuthMode("key");
  sf.SetKeyAlgo("RSA2048");
  EXPECT_EQ(Json(sf), R"({"account-password":"p","auth-mode":"key","key-algo":"RSA2048","name":"n",)"
                      R"("private-key":"-----BEGIN PRIVATE KEY-----","private-key-passphrase":""})");
}

}  // namespace
}  // namespace quorvane
