// The Kubernetes and SQL dynamic-secret and producer operations called through their typed
// builders against a real server on loopback: the paths as the service spells them (which the
// operation names do not always tell), the body as sent, and the two shapes of answer: the
// dynamic-secret operations read "dynamic_secret_details", the gateway-producer operations
// "producer_details", and neither reads the other's.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/operations/dynamic_secrets_k8s.hpp"
#include "quorvane/operations/dynamic_secrets_sql.hpp"
#include "quorvane/operations/dynamic_secrets_sql_2.hpp"
#include "tests/support/answers.hpp"
#include "tests/support/loopback_client.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

const std::string kTestdata = QV_DS_K8S_SQL_TESTDATA;

using KubernetesAndSqlOperations = testing::LoopbackClientTest;
using testing::Named;

// Sends a request with only its name set through the operation's typed builder.
template <class R, class Builder>
std::function<qv::Err(V2ApiService&)> SendsNamed(Builder (V2ApiService::*make)(qv::Context)) {
  return [make](V2ApiService& s) { return (s.*make)(qv::Context::Background()).Body(Named<R>("p")).Execute().err; };
}

TEST_F(KubernetesAndSqlOperations, PathsAsTheServiceSpellsThem) {
  struct Case {
    const char* path;
    std::function<qv::Err(V2ApiService&)> call;
  } cases[] = {
      // The native Kubernetes producers' paths have no "native".
      {"/v2/gateway-create-producer-k8s",
       SendsNamed<GatewayCreateProducerNativeK8S>(&V2ApiService::GatewayCreateProducerNativeK8S)},
      {"/v2/gateway-update-producer-k8s",
       SendsNamed<GatewayUpdateProducerNativeK8S>(&V2ApiService::GatewayUpdateProducerNativeK8S)},
      {"/v2/dynamic-secret-create-k8s", SendsNamed<DynamicSecretCreateK8s>(&V2ApiService::DynamicSecretCreateK8s)},
      // HANA creations end in "hanadb", its updates in "hana".
      {"/v2/dynamic-secret-create-hanadb",
       SendsNamed<DynamicSecretCreateHanaDb>(&V2ApiService::DynamicSecretCreateHanaDb)},
      {"/v2/dynamic-secret-update-hana",
       SendsNamed<DynamicSecretUpdateHanaDb>(&V2ApiService::DynamicSecretUpdateHanaDb)},
      {"/v2/gateway-create-producer-hanadb",
       SendsNamed<GatewayCreateProducerHanaDb>(&V2ApiService::GatewayCreateProducerHanaDb)},
      {"/v2/gateway-update-producer-hana",
       SendsNamed<GatewayUpdateProducerHanaDb>(&V2ApiService::GatewayUpdateProducerHanaDb)},
      // Oracle paths have no "db"; the SQL kinds are lower case, in one word.
      {"/v2/dynamic-secret-create-oracle",
       SendsNamed<DynamicSecretCreateOracleDb>(&V2ApiService::DynamicSecretCreateOracleDb)},
      {"/v2/gateway-update-producer-oracle",
       SendsNamed<GatewayUpdateProducerOracleDb>(&V2ApiService::GatewayUpdateProducerOracleDb)},
      {"/v2/dynamic-secret-update-mssql",
       SendsNamed<DynamicSecretUpdateMsSql>(&V2ApiService::DynamicSecretUpdateMsSql)},
      {"/v2/gateway-create-producer-mssql",
       SendsNamed<GatewayCreateProducerMSSQL>(&V2ApiService::GatewayCreateProducerMSSQL)},
      {"/v2/gateway-update-producer-postgresql",
       SendsNamed<GatewayUpdateProducerPostgreSQL>(&V2ApiService::GatewayUpdateProducerPostgreSQL)},
      {"/v2/dynamic-secret-create-mysql",
       SendsNamed<DynamicSecretCreateMySql>(&V2ApiService::DynamicSecretCreateMySql)},
  };
  server_.Answer(200, "{}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.call(svc()), nullptr);
    testing::SeenRequest seen = Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, c.path);
    EXPECT_EQ(seen.body, "{\"name\":\"p\"}\n");
  }
}

TEST_F(KubernetesAndSqlOperations, StatementsAreSentEscapedAndUnchanged) {
  GatewayUpdateProducerMySQL r;
  r.SetName("/prod/mysql/app-users");
  r.SetNewName("/prod/mysql/app");
  r.SetMysqlScreationStatements("GRANT SELECT ON t TO '{{name}}' WHERE a<b && b>c;");
  r.SetPasswordLength("not a number");
  server_.Answer(200, "{}");
  ASSERT_EQ(svc().GatewayUpdateProducerMySQL(Ctx()).Body(r).Execute().err, nullptr);
  EXPECT_EQ(Last().path, "/v2/gateway-update-producer-mysql");
  EXPECT_EQ(Last().body,
            "{\"mysql-screation-statements\":\"GRANT SELECT ON t TO '{{name}}' WHERE a\\u003cb \\u0026\\u0026 "
            "b\\u003ec;\",\"name\":\"/prod/mysql/app-users\",\"new-name\":\"/prod/mysql/app\","
            "\"password-length\":\"not a number\"}\n");
  EXPECT_EQ(Last().Get("Content-Type"), "application/json");
}

TEST_F(KubernetesAndSqlOperations, GatewayAnswersCarryTheProducerDetails) {
  const std::string answer = ReadFixture(kTestdata, "mysql_producer_answer.json");
  server_.Answer(200, answer);
  auto created = svc().GatewayCreateProducerMySQL(Ctx()).Body(Named<GatewayCreateProducerMySQL>("p")).Execute();
  ASSERT_EQ(created.err, nullptr) << qv::ErrorText(created.err);
  ASSERT_TRUE(created.result.has_value());
  ASSERT_TRUE(created.result->HasProducerDetails());
  const DSProducerDetails& d = created.result->GetProducerDetails();
  EXPECT_EQ(d.GetDynamicSecretName(), "/prod/mysql/app-users");
  // The read-back record spells and types these otherwise than the request does.
  EXPECT_EQ(d.GetMysqlCreationStatements(),
            "CREATE USER '{{name}}'@'%' IDENTIFIED BY '{{password}}'; GRANT SELECT ON orders.* TO '{{name}}'@'%';");
  EXPECT_EQ(d.GetPasswordLength(), 24);
  EXPECT_TRUE(d.GetDeleteProtection());
  EXPECT_EQ(d.GetSecureRemoteAccessDetails().GetHost().size(), 1u);
  EXPECT_EQ(d.GetTags().size(), 2u);

  // Every gateway-producer answer reads it so, the update's and the other kinds' alike.
  auto updated = svc().GatewayUpdateProducerRedshift(Ctx()).Body(Named<GatewayUpdateProducerRedshift>("p")).Execute();
  ASSERT_EQ(updated.err, nullptr);
  EXPECT_EQ(updated.result->GetProducerDetails().GetDbPort(), "3306");
  auto k8s = svc().GatewayUpdateProducerGke(Ctx()).Body(Named<GatewayUpdateProducerGke>("p")).Execute();
  ASSERT_EQ(k8s.err, nullptr);
  EXPECT_TRUE(k8s.result->HasProducerDetails());

  // A dynamic-secret operation looks for its details under another key: none, and no error.
  auto ds = svc().DynamicSecretCreateMySql(Ctx()).Body(Named<DynamicSecretCreateMySql>("p")).Execute();
  ASSERT_EQ(ds.err, nullptr) << qv::ErrorText(ds.err);
  ASSERT_TRUE(ds.result.has_value());
  EXPECT_FALSE(ds.result->HasDynamicSecretDetails());
}

TEST_F(KubernetesAndSqlOperations, DynamicSecretAnswersCarryTheirDetailsUnderTheirOwnKey) {
  server_.Answer(200, R"({"dynamic_secret_details":{"dynamic_secret_name":"/k8s/dev","k8s_namespace":"dev"}})");
  auto created = svc().DynamicSecretCreateEks(Ctx()).Body(Named<DynamicSecretCreateEks>("p")).Execute();
  ASSERT_EQ(created.err, nullptr) << qv::ErrorText(created.err);
  EXPECT_EQ(created.result->GetDynamicSecretDetails().GetK8sNamespace(), "dev");
  auto updated = svc().DynamicSecretUpdateSnowflake(Ctx()).Body(Named<DynamicSecretUpdateSnowflake>("p")).Execute();
  ASSERT_EQ(updated.err, nullptr);
  EXPECT_EQ(updated.result->GetDynamicSecretDetails().GetDynamicSecretName(), "/k8s/dev");
  auto gw = svc().GatewayCreateProducerEks(Ctx()).Body(Named<GatewayCreateProducerEks>("p")).Execute();
  ASSERT_EQ(gw.err, nullptr);
  ASSERT_TRUE(gw.result.has_value());
  EXPECT_FALSE(gw.result->HasProducerDetails());
  EXPECT_EQ(Json(*gw.result), "{}");

  // A details value of the wrong type fails the whole answer.
  server_.Answer(200, R"({"producer_details":{"password_length":"24"}})");
  auto wrong = svc().GatewayCreateProducerSnowflake(Ctx()).Body(Named<GatewayCreateProducerSnowflake>("p")).Execute();
  EXPECT_NE(qv::ErrorAs<GenericOpenAPIError>(wrong.err), nullptr);
}

}  // namespace
}  // namespace quorvane
