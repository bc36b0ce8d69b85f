// Strict reading of the Kubernetes and SQL dynamic-secret and producer requests: the name is
// tested first and by presence only; then keys the record lacks (a creation's "new-name", a
// gateway-producer request's "description", the other kinds' and the read-back spellings) and
// values of the wrong JSON type are refused, leaving the record as it was.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/dynamic-secrets-k8s/all.hpp"
#include "quorvane/records/dynamic-secrets-sql-2/all.hpp"
#include "quorvane/records/dynamic-secrets-sql/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

const char* kK8s = R"({"k8s-namespace":"ns","name":"old","tags":["t"]})";
const char* kSql = R"({"json":true,"name":"old","secure-access-host":["h:1"]})";
const char* kSnow = R"({"account":"acme","name":"old","tags":[]})";

const Case kCases[] = {
    // Kubernetes: the name first, by presence, with its key as written.
    {"K8sEmpty", Into<DynamicSecretCreateK8s>(kK8s), "{}", Expect::kMissing, "name"},
    {"K8sNull", Into<DynamicSecretCreateK8s>(kK8s), "null", Expect::kMissing, "name"},
    {"K8sNameInCapitals", Into<DynamicSecretUpdateK8s>(kK8s), R"({"NAME":"n"})", Expect::kMissing, "name"},
    {"K8sLacksNameWithUnknownKey", Into<GatewayCreateProducerNativeK8S>(kK8s), R"({"description":"d"})",
     Expect::kMissing, "name"},
    {"K8sNullName", Into<GatewayUpdateProducerNativeK8S>(kK8s), R"({"name":null})", Expect::kOk, R"({"name":""})"},
    {"K8sKeyInCapitalsFillsItsField", Into<DynamicSecretCreateK8s>(kK8s), R"({"K8S-NAMESPACE":"x","name":"n"})",
     Expect::kOk, R"({"k8s-namespace":"x","name":"n"})"},
    {"K8sCreateDescription", Into<DynamicSecretCreateK8s>(kK8s), R"({"description":"d","name":"n"})", Expect::kOk,
     R"({"description":"d","name":"n"})"},
    {"K8sGatewayCreateDescription", Into<GatewayCreateProducerNativeK8S>(kK8s), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"K8sGatewayUpdateDescription", Into<GatewayUpdateProducerNativeK8S>(kK8s), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"K8sCreateNewName", Into<DynamicSecretCreateK8s>(kK8s), R"({"name":"n","new-name":"m"})", Expect::kRefused},
    {"K8sGatewayCreateNewName", Into<GatewayCreateProducerNativeK8S>(kK8s), R"({"name":"n","new-name":"m"})",
     Expect::kRefused},
    {"K8sGatewayUpdateNewName", Into<GatewayUpdateProducerNativeK8S>(kK8s), R"({"name":"n","new-name":"m"})",
     Expect::kOk, R"({"name":"n","new-name":"m"})"},
    {"K8sForwardingSpeltRight", Into<DynamicSecretCreateK8s>(kK8s),
     R"({"name":"n","secure-access-allow-port-forwarding":true})", Expect::kRefused},
    {"K8sDelayAsText", Into<DynamicSecretUpdateK8s>(kK8s), R"({"name":"n","secure-access-delay":"5"})",
     Expect::kRefused},
    {"K8sJsonAsText", Into<DynamicSecretCreateK8s>(kK8s), R"({"json":"true","name":"n"})", Expect::kRefused},
    {"EksHasNoK8sKeys", Into<DynamicSecretCreateEks>(R"({"name":"old"})"),
     R"({"k8s-cluster-name":"c","name":"n"})", Expect::kRefused},
    {"EksWebAsText", Into<GatewayUpdateProducerEks>(R"({"name":"old"})"), R"({"name":"n","secure-access-web":"true"})",
     Expect::kRefused},
    {"EksHasNoDashboard", Into<DynamicSecretUpdateEks>(R"({"name":"old"})"),
     R"({"name":"n","secure-access-dashboard-url":"u"})", Expect::kRefused},
    {"GkeForwadingAsText", Into<DynamicSecretCreateGke>(R"({"name":"old"})"),
     R"({"name":"n","secure-access-allow-port-forwading":"yes"})", Expect::kRefused},
    {"GkeGatewayCreateDescription", Into<GatewayCreateProducerGke>(R"({"name":"old"})"),
     R"({"description":"d","name":"n"})", Expect::kRefused},

    // SQL, first group: the statement keys as each kind spells them.
    {"MySqlLacksName", Into<DynamicSecretCreateMySql>(kSql), R"({"mysql-host":"db"})", Expect::kMissing, "name"},
    {"MySqlCreationSpeltPlainly", Into<DynamicSecretUpdateMySql>(kSql),
     R"({"mysql-creation-statements":"x","name":"n"})", Expect::kRefused},
    {"MySqlReadBackKey", Into<GatewayCreateProducerMySQL>(kSql), R"({"mysql_creation_statements":"x","name":"n"})",
     Expect::kRefused},
    {"MySqlPortAsNumber", Into<GatewayUpdateProducerMySQL>(kSql), R"({"mysql-port":3306,"name":"n"})",
     Expect::kRefused},
    {"MySqlPortAsText", Into<GatewayUpdateProducerMySQL>(kSql), R"({"mysql-port":"3306","name":"n"})", Expect::kOk,
     R"({"mysql-port":"3306","name":"n"})"},
    {"MySqlDelayBeyond64Bits", Into<DynamicSecretCreateMySql>(kSql),
     R"({"name":"n","secure-access-delay":9223372036854775808})", Expect::kRefused},
    {"MySqlDelayWithExponent", Into<DynamicSecretCreateMySql>(kSql), R"({"name":"n","secure-access-delay":1e3})",
     Expect::kRefused},
    {"MySqlGatewayCreateNewName", Into<GatewayCreateProducerMySQL>(kSql), R"({"name":"n","new-name":"m"})",
     Expect::kRefused},
    {"MsSqlCreationStatements", Into<DynamicSecretCreateMsSql>(kSql), R"({"creation-statements":"x","name":"n"})",
     Expect::kRefused},
    {"MsSqlHostAsOneText", Into<GatewayCreateProducerMSSQL>(kSql), R"({"name":"n","secure-access-host":"h"})",
     Expect::kRefused},
    {"MsSqlDelayFraction", Into<DynamicSecretUpdateMsSql>(kSql), R"({"name":"n","secure-access-delay":1.5})",
     Expect::kRefused},
    {"MsSqlGatewayUpdateDescription", Into<GatewayUpdateProducerMSSQL>(kSql), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"PostgreSqlPluralRevocation", Into<DynamicSecretCreatePostgreSql>(kSql),
     R"({"name":"n","revocation-statements":"x"})", Expect::kRefused},
    {"PostgreSqlKeyName", Into<DynamicSecretUpdatePostgreSql>(kSql),
     R"({"name":"n","producer-encryption-key-name":"k"})", Expect::kRefused},
    {"PostgreSqlDbnameInOneWord", Into<GatewayCreateProducerPostgreSQL>(kSql),
     R"({"name":"n","postgresql-dbname":"d"})", Expect::kRefused},
    {"PostgreSqlGatewayDescription", Into<GatewayCreateProducerPostgreSQL>(kSql), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"PostgreSqlUpdateBoth", Into<DynamicSecretUpdatePostgreSql>(kSql),
     R"({"description":"d","name":"n","new-name":"m"})", Expect::kOk,
     R"({"description":"d","name":"n","new-name":"m"})"},
    {"RedshiftHasNoWeb", Into<DynamicSecretCreateRedshift>(kSql), R"({"name":"n","secure-access-web":true})",
     Expect::kRefused},
    {"RedshiftHasNoRevocation", Into<GatewayUpdateProducerRedshift>(kSql), R"({"name":"n","revocation-statement":"x"})",
     Expect::kRefused},
    {"RedshiftSslAsText", Into<GatewayCreateProducerRedshift>(kSql), R"({"name":"n","ssl":"true"})", Expect::kRefused},
    {"RedshiftLacksName", Into<GatewayUpdateProducerRedshift>(kSql), R"({"new-name":"m"})", Expect::kMissing, "name"},
    {"RedshiftReplacesWholeRecord", Into<DynamicSecretUpdateRedshift>(kSql), R"({"name":"n","redshift-port":"5439"})",
     Expect::kOk, R"({"name":"n","redshift-port":"5439"})"},
    {"DeleteProtectionAsBool", Into<GatewayCreateProducerMySQL>(kSql), R"({"delete_protection":true,"name":"n"})",
     Expect::kRefused},
    {"DeleteProtectionHyphenated", Into<DynamicSecretCreateMsSql>(kSql), R"({"delete-protection":"true","name":"n"})",
     Expect::kRefused},

    // SQL, second group.
    {"OracleCreationSpeltPlainly", Into<DynamicSecretCreateOracleDb>(kSql),
     R"({"name":"n","oracle-creation-statements":"x"})", Expect::kRefused},
    {"OracleScreation", Into<GatewayCreateProducerOracleDb>(kSql), R"({"name":"n","oracle-screation-statements":"x"})",
     Expect::kOk, R"({"name":"n","oracle-screation-statements":"x"})"},
    {"OracleServerNameUnderOraclePrefix", Into<GatewayUpdateProducerOracleDb>(kSql),
     R"({"name":"n","oracle-db-server-name":"x"})", Expect::kRefused},
    {"OracleGatewayUpdateDescription", Into<GatewayUpdateProducerOracleDb>(kSql), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"HanaDbnameUnderHanadbPrefix", Into<DynamicSecretUpdateHanaDb>(kSql), R"({"hanadb-dbname":"d","name":"n"})",
     Expect::kRefused},
    {"HanaHasNoDelay", Into<GatewayCreateProducerHanaDb>(kSql), R"({"name":"n","secure-access-delay":5})",
     Expect::kRefused},
    {"HanaPortAsNumber", Into<DynamicSecretCreateHanaDb>(kSql), R"({"hanadb-port":39017,"name":"n"})",
     Expect::kRefused},
    {"HanaCreateNewName", Into<DynamicSecretCreateHanaDb>(kSql), R"({"name":"n","new-name":"m"})", Expect::kRefused},
    {"SnowflakeEmpty", Into<GatewayCreateProducerSnowflake>(kSnow), "{}", Expect::kMissing, "name"},
    {"SnowflakeReadBackKey", Into<DynamicSecretCreateSnowflake>(kSnow), R"({"name":"n","sf_account":"a"})",
     Expect::kRefused},
    {"SnowflakeHasNoSecureAccess", Into<DynamicSecretUpdateSnowflake>(kSnow),
     R"({"name":"n","secure-access-enable":"true"})", Expect::kRefused},
    {"SnowflakeLengthAsNumber", Into<GatewayUpdateProducerSnowflake>(kSnow), R"({"name":"n","password-length":16})",
     Expect::kRefused},
    {"SnowflakeTagsAsOneText", Into<DynamicSecretCreateSnowflake>(kSnow), R"({"name":"n","tags":"t"})",
     Expect::kRefused},
    {"SnowflakeGatewayDescription", Into<GatewayUpdateProducerSnowflake>(kSnow), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"SnowflakeGatewayUpdateNewName", Into<GatewayUpdateProducerSnowflake>(kSnow), R"({"name":"n","new-name":"m"})",
     Expect::kOk, R"({"name":"n","new-name":"m"})"},
};

INSTANTIATE_TEST_SUITE_P(KubernetesAndSqlRequests, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

}  // namespace
}  // namespace quorvane
