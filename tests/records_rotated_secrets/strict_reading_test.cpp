// Strict reading of the rotated-secret create and update requests. Create requests of most
// kinds require "name", "rotator-type" and "target-name", tested in that order; the custom and
// Docker Hub kinds have no rotator type and require "name" and "target-name". Update requests
// require "name", and the GCP, SSH and Windows kinds "rotator-type" after it. Presence is tested
// first and by exact key; then keys of no property and values of the wrong JSON type are
// refused, the record left as it was.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/rotated-secret-creation/all.hpp"
#include "quorvane/records/rotated-secret-update/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Starting records with optional properties set, so that an unchanged record is told apart
// from a fresh one and a successful reading is seen to replace the whole record.
const char* kMssqlSeed =
    R"({"name":"old","rotator-type":"target","secure-access-db-schema":"dbo","target-name":"t"})";
const char* kMysqlSeed = R"({"name":"old","rotator-type":"target","secure-access-web":true,"target-name":"t"})";
const char* kCustomSeed = R"({"name":"old","target-name":"t","timeout-sec":30})";
const char* kDockerhubSeed = R"({"description":"d","name":"old","target-name":"t"})";
const char* kLdapSeed = R"({"ProviderType":"p","name":"old","rotator-type":"ldap","target-name":"t"})";
const char* kUpdateSshSeed = R"({"name":"old","rotator-type":"target","same-password":"true"})";
const char* kUpdateDockerhubSeed = R"({"description":"d","name":"old"})";
const char* kUpdateCustomSeed = R"({"custom-payload":"p","name":"old"})";

const Case kCases[] = {
    // A create request with a rotator type: the first missing key in the order name,
    // rotator-type, target-name (which is also not the order the keys were left out in).
    {"CreateLacksAll", Into<RotatedSecretCreateMssql>(kMssqlSeed), R"({"json":true})", Expect::kMissing, "name"},
    {"CreateNullBody", Into<RotatedSecretCreateMssql>(kMssqlSeed), "null", Expect::kMissing, "name"},
    {"CreateNameOnly", Into<RotatedSecretCreateMssql>(kMssqlSeed), R"({"name":"n"})", Expect::kMissing,
     "rotator-type"},
    {"CreateLacksRotatorType", Into<RotatedSecretCreateMssql>(kMssqlSeed), R"({"name":"n","target-name":"t"})",
     Expect::kMissing, "rotator-type"},
    {"CreateLacksTargetName", Into<RotatedSecretCreateMssql>(kMssqlSeed), R"({"name":"n","rotator-type":"r"})",
     Expect::kMissing, "target-name"},
    {"CreateLacksNameWithUnknownKey", Into<RotatedSecretCreateMssql>(kMssqlSeed),
     R"({"no-such-key":1,"rotator-type":"r","target-name":"t"})", Expect::kMissing, "name"},
    {"CreateNameInCapitals", Into<RotatedSecretCreateMssql>(kMssqlSeed),
     R"({"NAME":"n","rotator-type":"r","target-name":"t"})", Expect::kMissing, "name"},
    // Null passes the presence test; a key differing only in letter case fills its property.
    {"CreateRequiredNulls", Into<RotatedSecretCreateMssql>(kMssqlSeed),
     R"({"name":null,"rotator-type":null,"target-name":null})", Expect::kOk,
     R"({"name":"","rotator-type":"","target-name":""})"},
    {"CreateTagsInCapitals", Into<RotatedSecretCreateMssql>(kMssqlSeed),
     R"({"TAGS":["a"],"name":"n","rotator-type":"r","target-name":"t"})", Expect::kOk,
     R"({"name":"n","rotator-type":"r","tags":["a"],"target-name":"t"})"},
    {"CreateReplacesWholeRecord", Into<RotatedSecretCreateMssql>(kMssqlSeed),
     R"({"name":"n","rotator-type":"r","target-name":"t"})", Expect::kOk,
     R"({"name":"n","rotator-type":"r","target-name":"t"})"},
    // Keys a kind has and another lacks.
    {"MssqlTakesDbSchema", Into<RotatedSecretCreateMssql>(kMssqlSeed),
     R"({"name":"n","rotator-type":"r","secure-access-db-schema":"s","target-name":"t"})", Expect::kOk,
     R"({"name":"n","rotator-type":"r","secure-access-db-schema":"s","target-name":"t"})"},
    {"MysqlRefusesDbSchema", Into<RotatedSecretCreateMysql>(kMysqlSeed),
     R"({"name":"n","rotator-type":"r","secure-access-db-schema":"s","target-name":"t"})", Expect::kRefused},
    {"HyphenatedDeleteProtection", Into<RotatedSecretCreateMssql>(kMssqlSeed),
     R"({"delete-protection":"true","name":"n","rotator-type":"r","target-name":"t"})", Expect::kRefused},
    // Switches carried as text, switches carried as booleans, numbers of 32 bits.
    {"SecureAccessEnableAsBool", Into<RotatedSecretCreateMysql>(kMysqlSeed),
     R"({"name":"n","rotator-type":"r","secure-access-enable":true,"target-name":"t"})", Expect::kRefused},
    {"SecureAccessWebAsText", Into<RotatedSecretCreateMysql>(kMysqlSeed),
     R"({"name":"n","rotator-type":"r","secure-access-web":"true","target-name":"t"})", Expect::kRefused},
    {"MaxVersionsAsNumber", Into<RotatedSecretCreateMysql>(kMysqlSeed),
     R"({"max-versions":5,"name":"n","rotator-type":"r","target-name":"t"})", Expect::kRefused},
    {"RotationHourBeyond32Bits", Into<RotatedSecretCreateMysql>(kMysqlSeed),
     R"({"name":"n","rotation-hour":2147483648,"rotator-type":"r","target-name":"t"})", Expect::kRefused},
    {"SecureAccessHostAsText", Into<RotatedSecretCreateMysql>(kMysqlSeed),
     R"({"name":"n","rotator-type":"r","secure-access-host":"h","target-name":"t"})", Expect::kRefused},
    // The LDAP kind's capitalised key, exactly as written; the hyphenated spelling is no key of it.
    {"LdapProviderType", Into<RotatedSecretCreateLdap>(kLdapSeed),
     R"({"ProviderType":"q","name":"n","rotator-type":"r","target-name":"t"})", Expect::kOk,
     R"({"ProviderType":"q","name":"n","rotator-type":"r","target-name":"t"})"},
    {"LdapHyphenatedProviderType", Into<RotatedSecretCreateLdap>(kLdapSeed),
     R"({"name":"n","provider-type":"q","rotator-type":"r","target-name":"t"})", Expect::kRefused},

    // A create request without a rotator type.
    {"CustomNameOnly", Into<RotatedSecretCreateCustom>(kCustomSeed), R"({"name":"n"})", Expect::kMissing,
     "target-name"},
    {"CustomTargetNameOnly", Into<RotatedSecretCreateCustom>(kCustomSeed), R"({"target-name":"t"})",
     Expect::kMissing, "name"},
    {"CustomRefusesRotatorType", Into<RotatedSecretCreateCustom>(kCustomSeed),
     R"({"name":"n","rotator-type":"r","target-name":"t"})", Expect::kRefused},
    {"DockerhubRefusesRotatedUsername", Into<RotatedSecretCreateDockerhub>(kDockerhubSeed),
     R"({"name":"n","rotated-username":"u","target-name":"t"})", Expect::kRefused},
    {"DockerhubBothKeys", Into<RotatedSecretCreateDockerhub>(kDockerhubSeed), R"({"name":"n","target-name":"t"})",
     Expect::kOk, R"({"name":"n","target-name":"t"})"},
    // The one 64-bit number of the family: every digit kept, nothing beyond the range, no text.
    {"CustomTimeoutAtInt64Max", Into<RotatedSecretCreateCustom>(kCustomSeed),
     R"({"name":"n","target-name":"t","timeout-sec":9223372036854775807})", Expect::kOk,
     R"({"name":"n","target-name":"t","timeout-sec":9223372036854775807})"},
    {"CustomTimeoutBeyondInt64", Into<RotatedSecretCreateCustom>(kCustomSeed),
     R"({"name":"n","target-name":"t","timeout-sec":9223372036854775808})", Expect::kRefused},
    {"CustomTimeoutAsText", Into<RotatedSecretCreateCustom>(kCustomSeed),
     R"({"name":"n","target-name":"t","timeout-sec":"30"})", Expect::kRefused},
    {"CustomTimeoutWithFraction", Into<RotatedSecretCreateCustom>(kCustomSeed),
     R"({"name":"n","target-name":"t","timeout-sec":1.5})", Expect::kRefused},
    {"CustomUseNumbersAsBool", Into<RotatedSecretCreateCustom>(kCustomSeed),
     R"({"name":"n","target-name":"t","use-numbers":true})", Expect::kRefused},

    // Update requests: "name", then "rotator-type" where the kind has it.
    {"UpdateSshNameOnly", Into<RotatedSecretUpdateSsh>(kUpdateSshSeed), R"({"name":"n"})", Expect::kMissing,
     "rotator-type"},
    {"UpdateSshRotatorTypeOnly", Into<RotatedSecretUpdateSsh>(kUpdateSshSeed), R"({"rotator-type":"r"})",
     Expect::kMissing, "name"},
    {"UpdateSshNullRotatorType", Into<RotatedSecretUpdateSsh>(kUpdateSshSeed), R"({"name":"n","rotator-type":null})",
     Expect::kOk, R"({"name":"n","rotator-type":""})"},
    {"UpdateGcpNameOnly", Into<RotatedSecretUpdateGcp>(R"({"name":"old","rotator-type":"r"})"), R"({"name":"n"})",
     Expect::kMissing, "rotator-type"},
    {"UpdateGcpUnderscoredKey", Into<RotatedSecretUpdateGcp>(R"({"name":"old","rotator-type":"r"})"),
     R"({"gcp_service_account_email":"e","name":"n","rotator-type":"r"})", Expect::kRefused},
    {"UpdateWindowsRefusesWeb", Into<RotatedSecretUpdateWindows>(R"({"name":"old","rotator-type":"r"})"),
     R"({"name":"n","rotator-type":"r","secure-access-web":true})", Expect::kRefused},
    {"UpdateDockerhubLacksName", Into<RotatedSecretUpdateDockerhub>(kUpdateDockerhubSeed), R"({"description":"x"})",
     Expect::kMissing, "name"},
    {"UpdateDockerhubNullBody", Into<RotatedSecretUpdateDockerhub>(kUpdateDockerhubSeed), "null", Expect::kMissing,
     "name"},
    {"UpdateDockerhubRefusesRotatorType", Into<RotatedSecretUpdateDockerhub>(kUpdateDockerhubSeed),
     R"({"name":"n","rotator-type":"r"})", Expect::kRefused},
    {"UpdateDockerhubEmptyAddTag", Into<RotatedSecretUpdateDockerhub>(kUpdateDockerhubSeed),
     R"({"add-tag":[],"name":"n"})", Expect::kOk, R"({"add-tag":[],"name":"n"})"},
    {"UpdateKeepPrevVersionAsBool", Into<RotatedSecretUpdateDockerhub>(kUpdateDockerhubSeed),
     R"({"keep-prev-version":true,"name":"n"})", Expect::kRefused},
    {"UpdatePostgresqlTakesDbSchema", Into<RotatedSecretUpdatePostgresql>(R"({"name":"old"})"),
     R"({"name":"n","secure-access-db-schema":"s"})", Expect::kOk, R"({"name":"n","secure-access-db-schema":"s"})"},
    {"UpdateOracleRefusesDbSchema", Into<RotatedSecretUpdateOracledb>(R"({"name":"old","rotated-username":"u"})"),
     R"({"name":"n","secure-access-db-schema":"s"})", Expect::kRefused},
    {"UpdateCustomPayloadAsObject", Into<RotatedSecretUpdateCustom>(kUpdateCustomSeed),
     R"({"custom-payload":{"a":1},"name":"n"})", Expect::kRefused},
    {"UpdateCustomTimeoutAtInt64Max", Into<RotatedSecretUpdateCustom>(kUpdateCustomSeed),
     R"({"name":"n","timeout-sec":9223372036854775807})", Expect::kOk,
     R"({"name":"n","timeout-sec":9223372036854775807})"},
};

INSTANTIATE_TEST_SUITE_P(RotatedSecretRecords, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// The one answer of all creations and of all updates reads leniently: unknown keys ignored,
// the name's key matched apart from letter case, a name of another JSON type refused.
TEST(RotatedSecretAnswers, ReadLeniently) {
  RotatedSecretCreateOutput created;
  ASSERT_FALSE(FromJSON(R"({"name":"/rotated/a","item_id":5})", created));
  EXPECT_EQ(created.GetName(), "/rotated/a");

  RotatedSecretUpdateOutput updated;
  ASSERT_FALSE(FromJSON(R"({"NAME":"/rotated/b"})", updated));
  EXPECT_TRUE(updated.HasName());
  EXPECT_EQ(updated.GetName(), "/rotated/b");

  RotatedSecretUpdateOutput null_name;
  ASSERT_FALSE(FromJSON(R"({"name":null})", null_name));
  EXPECT_FALSE(null_name.HasName());

  RotatedSecretCreateOutput wrong;
  EXPECT_TRUE(FromJSON(R"({"name":5})", wrong));
}

}  // namespace
}  // namespace quorvane
