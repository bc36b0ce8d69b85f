// Strict reading of the gateway and KMIP requests that have required keys: presence of the
// required keys first (exactly spelt, in order, null passes), then keys no property has and values
// of the wrong kind refused; a refused reading leaves the record as it was.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/gateway-admin/all.hpp"
#include "quorvane/records/kmip/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Each seed is the JSON a record starts from before a table row's own text is read into it. Its
// values (p-0, old, c0, h0, r0) differ from those the rows use (p, n, c, h, r), so a field left
// over from the seed shows in the comparison. This seed serves both the create and the update
// record. Its optional description and token matter most: CreateReplacesWholeRecord expects
// neither in the result, which shows that a reading replaces the record instead of merging into
// it.
const char* kCreateSeed = R"({"access-id":"p-0","description":"old","name":"old","token":"t"})";
// Both keys are required here, so each of the two rows leaves one out and expects that one to be
// named as missing.
const char* kDeleteIdSeed = R"({"access-id":"p-0","cluster-name":"c0"})";
// The token is the optional part. GetNullName expects only {"name":""}, so the null became empty
// text and the seeded token went. Capitals count differently by key: "Name" does not satisfy the
// required name, while "Token" still fills the optional token.
const char* kNameSeed = R"({"name":"old","token":"t"})";
// ClusterNullName expects no force-deletion in the result, so the seeded true must not survive a
// reading that leaves the key out.
const char* kClusterSeed = R"({"cluster-name":"c0","force-deletion":true})";
// With only a description given, name is reported before type. The rotation hour must be a number
// that fits the field: 4294967296 is 2^32, which would wrap to 0 in 32 bits, and it is refused
// instead.
const char* kItemSeed = R"({"description":"old","name":"old","type":"t0"})";
// The hostname is looked for before the root, so a text with neither reports hostname. The seeded
// ttl of 5 must vanish when a good text gives only hostname and root.
const char* kSetupSeed = R"({"certificate-ttl":5,"hostname":"h0","root":"r0"})";
// An empty list or a null is enough for capability to count as present: SetRuleNoPath gives [] and
// is told that path is missing. A null capability is written back as null, whereas a null text
// field elsewhere in the table comes back as "".
const char* kRuleSeed = R"({"capability":["read"],"name":"c","path":"/p0"})";

// A row holds a label, the record with its seed, the text to read, the outcome and, where the
// outcome needs it, one more text: the missing key for kMissing, the record written again for kOk.
// Presence is judged before unknown keys, so a row that means to show an unknown key refused must
// supply every required key. MoveNoNewRoot shows the order: new_root is no known key, yet the
// result is that new-root is missing.
const Case kCases[] = {
    // Allowed access: access-id before name, whatever the text holds.
    {"CreateFromEmpty", Into<GatewayCreateAllowedAccess>(kCreateSeed), "{}", Expect::kMissing, "access-id"},
    {"CreateFromNull", Into<GatewayCreateAllowedAccess>(kCreateSeed), "null", Expect::kMissing, "access-id"},
    {"CreateOnlyAccessId", Into<GatewayCreateAllowedAccess>(kCreateSeed), R"({"access-id":"p"})", Expect::kMissing,
     "name"},
    {"CreateOnlyName", Into<GatewayCreateAllowedAccess>(kCreateSeed), R"({"name":"n"})", Expect::kMissing,
     "access-id"},
    {"DeleteIdOnlyClusterName", Into<DeleteGatewayAllowedAccessId>(kDeleteIdSeed), R"({"cluster-name":"c"})",
     Expect::kMissing, "access-id"},
    {"DeleteIdOnlyAccessId", Into<DeleteGatewayAllowedAccessId>(kDeleteIdSeed), R"({"access-id":"p"})",
     Expect::kMissing, "cluster-name"},
    {"GetNameInCapitals", Into<GatewayGetAllowedAccess>(kNameSeed), R"({"Name":"n"})", Expect::kMissing, "name"},
    {"GetNullName", Into<GatewayGetAllowedAccess>(kNameSeed), R"({"name":null})", Expect::kOk, R"({"name":""})"},
    {"GetTokenInCapitals", Into<GatewayGetAllowedAccess>(kNameSeed), R"({"Token":"T","name":"n"})", Expect::kOk,
     R"({"name":"n","token":"T"})"},
    {"DeleteWithNewName", Into<GatewayDeleteAllowedAccess>(kNameSeed), R"({"name":"n","new-name":"m"})",
     Expect::kRefused},
    {"UpdateTakesNewName", Into<GatewayUpdateAllowedAccess>(kCreateSeed),
     R"({"access-id":"p","name":"n","new-name":"m"})", Expect::kOk, R"({"access-id":"p","name":"n","new-name":"m"})"},
    {"CreatePermissionsAsList", Into<GatewayCreateAllowedAccess>(kCreateSeed),
     R"({"access-id":"p","name":"n","permissions":["a"]})", Expect::kRefused},
    {"CreateSubClaimAsList", Into<GatewayCreateAllowedAccess>(kCreateSeed),
     R"({"access-id":"p","name":"n","sub-claims":{"g":["a"]}})", Expect::kRefused},
    {"CreateCaseSensitiveAsBool", Into<GatewayCreateAllowedAccess>(kCreateSeed),
     R"({"access-id":"p","case-sensitive":true,"name":"n"})", Expect::kRefused},
    {"CreateReadBackKey", Into<GatewayCreateAllowedAccess>(kCreateSeed),
     R"({"access-id":"p","name":"n","sub_claims_case_insensitive":true})", Expect::kRefused},
    {"CreateReplacesWholeRecord", Into<GatewayCreateAllowedAccess>(kCreateSeed),
     R"({"SubClaimsCaseInsensitive":false,"access-id":"p","name":"n","sub-claims":{}})", Expect::kOk,
     R"({"SubClaimsCaseInsensitive":false,"access-id":"p","name":"n","sub-claims":{}})"},
    {"NotJson", Into<GatewayCreateAllowedAccess>(kCreateSeed), R"({"access-id":"p","name":"n")", Expect::kRefused},
    {"TrailingText", Into<GatewayCreateAllowedAccess>(kCreateSeed), R"({"access-id":"p","name":"n"} x)",
     Expect::kRefused},
    {"AnArray", Into<GatewayCreateAllowedAccess>(kCreateSeed), R"([{"access-id":"p","name":"n"}])",
     Expect::kRefused},

    // Clusters and items.
    {"ClusterFromEmpty", Into<DeleteGwCluster>(kClusterSeed), "{}", Expect::kMissing, "cluster-name"},
    {"ClusterNullName", Into<DeleteGwCluster>(kClusterSeed), R"({"cluster-name":null})", Expect::kOk,
     R"({"cluster-name":""})"},
    {"ClusterUnknownKey", Into<DeleteGwCluster>(kClusterSeed), R"({"cluster-name":"c","cluster-id":1})",
     Expect::kRefused},
    {"ItemNeither", Into<GatewayUpdateItem>(kItemSeed), R"({"description":"d"})", Expect::kMissing, "name"},
    {"ItemNoType", Into<GatewayUpdateItem>(kItemSeed), R"({"name":"n"})", Expect::kMissing, "type"},
    {"ItemNulls", Into<GatewayUpdateItem>(kItemSeed), R"({"name":null,"type":null})", Expect::kOk,
     R"({"name":"","type":""})"},
    {"ItemUnknownKey", Into<GatewayUpdateItem>(kItemSeed), R"({"delete-protection":"true","name":"n","type":"t"})",
     Expect::kRefused},
    {"ItemRotationHourText", Into<GatewayUpdateItem>(kItemSeed), R"({"name":"n","rotation-hour":"3","type":"t"})",
     Expect::kRefused},
    {"ItemRotationHourBeyond32Bits", Into<GatewayUpdateItem>(kItemSeed),
     R"({"name":"n","rotation-hour":4294967296,"type":"t"})", Expect::kRefused},
    {"ItemAutoRotateAsBool", Into<GatewayUpdateItem>(kItemSeed), R"({"auto-rotate":true,"name":"n","type":"t"})",
     Expect::kRefused},

    // KMIP.
    {"SetupNeither", Into<KmipServerSetup>(kSetupSeed), R"({"certificate-ttl":1})", Expect::kMissing, "hostname"},
    {"SetupNoRoot", Into<KmipServerSetup>(kSetupSeed), R"({"hostname":"h"})", Expect::kMissing, "root"},
    {"SetupUnknownKey", Into<KmipServerSetup>(kSetupSeed), R"({"hostname":"h","port":5696,"root":"r"})",
     Expect::kRefused},
    {"SetupTtlAsText", Into<KmipServerSetup>(kSetupSeed), R"({"certificate-ttl":"60","hostname":"h","root":"r"})",
     Expect::kRefused},
    {"SetupReplacesWholeRecord", Into<KmipServerSetup>(kSetupSeed), R"({"hostname":"h","root":"r"})", Expect::kOk,
     R"({"hostname":"h","root":"r"})"},
    {"MoveNoNewRoot", Into<KmipMoveServer>(R"({"new-root":"r0"})"), R"({"new_root":"r"})", Expect::kMissing,
     "new-root"},
    {"StateMissing", Into<KmipSetServerState>(R"({"state":"enabled"})"), "{}", Expect::kMissing, "state"},
    {"StateAsBool", Into<KmipSetServerState>(R"({"state":"enabled"})"), R"({"state":true})", Expect::kRefused},
    {"CreateClientNoName", Into<KmipCreateClient>(R"({"name":"c0"})"), R"({"certificate-ttl":0})", Expect::kMissing,
     "name"},
    {"CreateClientActivateAsBool", Into<KmipCreateClient>(R"({"name":"c0"})"),
     R"({"activate-keys-on-creation":true,"name":"c"})", Expect::kRefused},
    {"CreateClientActivateAsText", Into<KmipCreateClient>(R"({"name":"c0"})"),
     R"({"activate-keys-on-creation":"true","name":"c"})", Expect::kOk,
     R"({"activate-keys-on-creation":"true","name":"c"})"},
    {"SetRuleNeither", Into<KmipClientSetRule>(kRuleSeed), R"({"name":"c"})", Expect::kMissing, "capability"},
    {"SetRuleNoPath", Into<KmipClientSetRule>(kRuleSeed), R"({"capability":[]})", Expect::kMissing, "path"},
    {"SetRulePlural", Into<KmipClientSetRule>(kRuleSeed), R"({"capabilities":["read"],"capability":[],"path":"/p"})",
     Expect::kRefused},
    {"SetRuleNullCapability", Into<KmipClientSetRule>(kRuleSeed), R"({"capability":null,"path":"/p"})", Expect::kOk,
     R"({"capability":null,"path":"/p"})"},
    {"DeleteRuleNoPath", Into<KmipClientDeleteRule>(R"({"path":"/p0"})"), R"({"client-id":"c"})", Expect::kMissing,
     "path"},
    {"DeleteRuleUnknownKey", Into<KmipClientDeleteRule>(R"({"path":"/p0"})"), R"({"capability":[],"path":"/p"})",
     Expect::kRefused},
};

// The label becomes the last part of the test's name, so it must be unique in the table and made
// of letters and digits; gtest rejects duplicates and characters such as spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(GatewayRecords, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

}  // namespace
}  // namespace quorvane
