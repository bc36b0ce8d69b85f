// Strict reading of the migration and Kubernetes auth requests that have required keys: the
// required keys tested first (exactly spelt, in order, a null or empty value passes), then keys
// no property has and values of the wrong kind refused; a refused reading leaves the record as
// it was. The requests without required keys read leniently, as the contrast.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"
#include "tests/support/strict_reading.hpp"

#include "quorvane/records/gateway-config/all.hpp"
#include "quorvane/records/migrations/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Checks strict reading from a table. Each case names a record type, a seed text for the record's
// state beforehand, the input, the outcome expected and, where it applies, the missing key or the
// text written afterwards. The seeds use values such as "n0" and "t0" that the inputs do not use,
// so anything left over from the seed, or wrongly changed, shows up. The shared parameterised test
// runs every case, and a last test sets lenient requests against strict ones.
const char* kCreateSeed =
    R"({"aws-key":"k0","name":"n0","si-target-name":"t0","si-users-path-template":"/u0","target-location":"/l0","type":"aws"})";
// No name here: the update request does not require one. The ID and new name are optional keys
// that must survive a refused reading.
const char* kUpdateSeed =
    R"({"id":"i0","new-name":"m0","si-target-name":"t0","si-users-path-template":"/u0","target-location":"/l0"})";
const char* kDeleteSeed = R"({"id":"i0","token":"t"})";
// start-sync is set so that a successful reading of {"name":"m"} can show that the old value is
// gone and not merged in.
const char* kSyncSeed = R"({"name":"n0","start-sync":true})";
const char* kK8sCreateSeed = R"({"access-id":"a0","k8s-host":"h0","name":"n0","signing-key":"s0","token-exp":5})";
const char* kK8sUpdateSeed = R"({"access-id":"a0","k8s-host":"h0","name":"n0","new-name":"m0","signing-key":"s0"})";
// Serves both the read and the delete of a Kubernetes auth, which share these keys.
const char* kNameSeed = R"({"name":"n0","json":true})";

// A create body that holds every required key, with one more key or value spliced in.
std::string CreateWith(const char* more) {
  // The fixed part ends in a comma, so the argument must be at least one complete member without
  // braces. Passing "id":"i" gives {"name":"n",...,"target-location":"/l","id":"i"}; an empty
  // argument would leave a trailing comma, which is not JSON. As every required key is present, a
  // refusal can only come from the member added.
  return std::string(R"({"name":"n","si-target-name":"t","si-users-path-template":"/u","target-location":"/l",)") +
         more + "}";
}
std::string UpdateWith(const char* more) {
  // Leaves out the name on purpose, so a case that passes with this body also shows that an update
  // needs none.
  return std::string(R"({"si-target-name":"t","si-users-path-template":"/u","target-location":"/l",)") + more + "}";
}

// The table below keeps pointers into these texts. They must be defined before it, since objects
// in one source file are initialised in order, and must live as long as it does, which rules out
// temporaries.
const std::string kCreateWithId = CreateWith(R"("id":"i")");
// The new name belongs to the update request, so a create refuses it as an unknown key.
const std::string kCreateWithNewName = CreateWith(R"("new-name":"m")");
const std::string kCreatePortAsNumber = CreateWith(R"("ad-ssh-port":22)");
// This switch is a text in the request, so a JSON boolean is the wrong kind even though it looks
// natural.
const std::string kCreateSwitchAsBool = CreateWith(R"("ad-auto-rotate":true)");
const std::string kCreateCertAsText = CreateWith(R"("k8s-ca-certificate":"LS0t")");
// 4294967296 is 2^32, too large for the 32-bit hour. It is refused rather than cut down to 0.
const std::string kCreateHourOutOfRange = CreateWith(R"("si-rotation-hour":4294967296)");
// The underscore spelling is used by stored records; the request does not know it.
const std::string kCreateStoredKey = CreateWith(R"("protection_key":"/k")");
const std::string kUpdateWithType = UpdateWith(R"("type":"aws")");
// The name is optional for an update but still accepted, here together with a list value.
const std::string kUpdateWithName = UpdateWith(R"("name":"n","hashi-ns":["a"])");
const std::string kUpdateWithNewName = UpdateWith(R"("new-name":"m")");
const std::string kCreateOutOfTheOrdinary =
    CreateWith(R"("ServiceAccountKeyDecoded":"{}","ad_discover_local_users":"true","1password-email":"e")");

// The last column depends on the outcome: the key reported for kMissing, the text written for kOk,
// nothing for kRefused. Required keys are tested in a fixed order and only the first one absent is
// reported, so a create lacking both name and location reports "name". A key in another letter
// case does not count, which is why "Id" gives a missing "id" and not an unknown key. Text that is
// not an object or not JSON is refused instead, except null, which is treated like {}.
const Case kCases[] = {
    // The create request: name first, then the server-inventory keys, then the location.
    {"CreateFromEmpty", Into<GatewayCreateMigration>(kCreateSeed), "{}", Expect::kMissing, "name"},
    {"CreateFromNull", Into<GatewayCreateMigration>(kCreateSeed), "null", Expect::kMissing, "name"},
    {"CreateLacksNameAndLocation", Into<GatewayCreateMigration>(kCreateSeed),
     R"({"si-target-name":"t","si-users-path-template":"/u"})", Expect::kMissing, "name"},
    {"CreateNameInCapitals", Into<GatewayCreateMigration>(kCreateSeed),
     R"({"Name":"n","si-target-name":"t","si-users-path-template":"/u","target-location":"/l"})", Expect::kMissing,
     "name"},
    {"CreateLacksUsersTemplate", Into<GatewayCreateMigration>(kCreateSeed),
     R"({"name":"n","si-target-name":"t","target-location":"/l"})", Expect::kMissing, "si-users-path-template"},
    {"CreateLacksLocation", Into<GatewayCreateMigration>(kCreateSeed),
     R"({"name":"n","si-target-name":"t","si-users-path-template":"/u"})", Expect::kMissing, "target-location"},
    {"CreateNullAndEmptyPass", Into<GatewayCreateMigration>(kCreateSeed),
     R"({"name":null,"si-target-name":"","si-users-path-template":"/u","target-location":"/l","1password-vaults":["v"]})",
     Expect::kOk,
     R"({"1password-vaults":["v"],"name":"","si-target-name":"","si-users-path-template":"/u","target-location":"/l"})"},
    {"CreateKeysOutOfTheOrdinary", Into<GatewayCreateMigration>(kCreateSeed),
     kCreateOutOfTheOrdinary.c_str(), Expect::kOk,
     R"({"1password-email":"e","ServiceAccountKeyDecoded":"{}","ad_discover_local_users":"true","name":"n",)"
     R"("si-target-name":"t","si-users-path-template":"/u","target-location":"/l"})"},
    {"CreateWithId", Into<GatewayCreateMigration>(kCreateSeed), kCreateWithId.c_str(), Expect::kRefused},
    {"CreateWithNewName", Into<GatewayCreateMigration>(kCreateSeed), kCreateWithNewName.c_str(), Expect::kRefused},
    {"CreatePortAsNumber", Into<GatewayCreateMigration>(kCreateSeed), kCreatePortAsNumber.c_str(), Expect::kRefused},
    {"CreateSwitchAsBool", Into<GatewayCreateMigration>(kCreateSeed), kCreateSwitchAsBool.c_str(), Expect::kRefused},
    {"CreateCertAsText", Into<GatewayCreateMigration>(kCreateSeed), kCreateCertAsText.c_str(), Expect::kRefused},
    {"CreateHourOutOfRange", Into<GatewayCreateMigration>(kCreateSeed), kCreateHourOutOfRange.c_str(),
     Expect::kRefused},
    {"CreateStoredFormKey", Into<GatewayCreateMigration>(kCreateSeed), kCreateStoredKey.c_str(), Expect::kRefused},
    {"CreateAnArray", Into<GatewayCreateMigration>(kCreateSeed), "[]", Expect::kRefused},
    {"CreateNotJson", Into<GatewayCreateMigration>(kCreateSeed), R"({"name":)", Expect::kRefused},

    // The update request: no name needed, no type taken.
    {"UpdateFromEmpty", Into<GatewayUpdateMigration>(kUpdateSeed), "{}", Expect::kMissing, "si-target-name"},
    {"UpdateLacksLocation", Into<GatewayUpdateMigration>(kUpdateSeed),
     R"({"si-target-name":"t","si-users-path-template":"/u","name":"n"})", Expect::kMissing, "target-location"},
    {"UpdateWithoutName", Into<GatewayUpdateMigration>(kUpdateSeed), kUpdateWithNewName.c_str(), Expect::kOk, R"({"new-name":"m","si-target-name":"t","si-users-path-template":"/u","target-location":"/l"})"},
    {"UpdateWithName", Into<GatewayUpdateMigration>(kUpdateSeed), kUpdateWithName.c_str(), Expect::kOk,
     R"({"hashi-ns":["a"],"name":"n","si-target-name":"t","si-users-path-template":"/u","target-location":"/l"})"},
    {"UpdateWithType", Into<GatewayUpdateMigration>(kUpdateSeed), kUpdateWithType.c_str(), Expect::kRefused},

    // Delete by id, sync by name: exact spelling, then no key beyond the record's own.
    {"DeleteIdInCapitals", Into<GatewayDeleteMigration>(kDeleteSeed), R"({"Id":"i"})", Expect::kMissing, "id"},
    {"DeleteWithName", Into<GatewayDeleteMigration>(kDeleteSeed), R"({"id":"i","name":"n"})", Expect::kRefused},
    {"DeleteIdAsNumber", Into<GatewayDeleteMigration>(kDeleteSeed), R"({"id":7})", Expect::kRefused},
    {"DeleteEmptyId", Into<GatewayDeleteMigration>(kDeleteSeed), R"({"id":""})", Expect::kOk, R"({"id":""})"},
    {"SyncNameInCapitals", Into<GatewaySyncMigration>(kSyncSeed), R"({"Name":"n"})", Expect::kMissing, "name"},
    {"SyncWithUnknownKey", Into<GatewaySyncMigration>(kSyncSeed), R"({"name":"n","force":true})", Expect::kRefused},
    {"SyncStartAsText", Into<GatewaySyncMigration>(kSyncSeed), R"({"name":"n","start-sync":"true"})",
     Expect::kRefused},
    {"SyncReplacesWholeRecord", Into<GatewaySyncMigration>(kSyncSeed), R"({"name":"m"})", Expect::kOk,
     R"({"name":"m"})"},

    // The Kubernetes auth requests.
    {"K8sCreateLacksHostAndKey", Into<GatewayCreateK8SAuthConfig>(kK8sCreateSeed),
     R"({"access-id":"a","name":"n"})", Expect::kMissing, "k8s-host"},
    {"K8sCreateLacksKey", Into<GatewayCreateK8SAuthConfig>(kK8sCreateSeed),
     R"({"access-id":"a","k8s-host":"h","name":"n"})", Expect::kMissing, "signing-key"},
    {"K8sCreateStoredFormKey", Into<GatewayCreateK8SAuthConfig>(kK8sCreateSeed),
     R"({"access-id":"a","k8s-host":"h","k8s_host":"h","name":"n","signing-key":"s"})", Expect::kRefused},
    {"K8sCreateWithNewName", Into<GatewayCreateK8SAuthConfig>(kK8sCreateSeed),
     R"({"access-id":"a","k8s-host":"h","name":"n","new-name":"m","signing-key":"s"})", Expect::kRefused},
    {"K8sCreateValidationAsBool", Into<GatewayCreateK8SAuthConfig>(kK8sCreateSeed),
     R"({"access-id":"a","disable-issuer-validation":true,"k8s-host":"h","name":"n","signing-key":"s"})",
     Expect::kRefused},
    {"K8sUpdateLacksNewName", Into<GatewayUpdateK8SAuthConfig>(kK8sUpdateSeed),
     R"({"access-id":"a","k8s-host":"h","name":"n","signing-key":"s"})", Expect::kMissing, "new-name"},
    {"K8sUpdateAll", Into<GatewayUpdateK8SAuthConfig>(kK8sUpdateSeed),
     R"({"access-id":"a","k8s-host":"h","name":"n","new-name":"m","signing-key":"s","use-gw-service-account":true})",
     Expect::kOk,
     R"({"access-id":"a","k8s-host":"h","name":"n","new-name":"m","signing-key":"s","use-gw-service-account":true})"},
    {"K8sGetWithoutName", Into<GatewayGetK8SAuthConfig>(kNameSeed), R"({"json":false})", Expect::kMissing, "name"},
    {"K8sDeleteWithoutName", Into<GatewayDeleteK8SAuthConfig>(kNameSeed), R"({"token":"t"})", Expect::kMissing,
     "name"},
    {"K8sDeleteUnknownKey", Into<GatewayDeleteK8SAuthConfig>(kNameSeed), R"({"name":"n","id":"x"})",
     Expect::kRefused},
};

// The label becomes the last part of the test's name, so each one has to be unique and made of
// letters, digits and underscores only, as the test framework requires.
INSTANTIATE_TEST_SUITE_P(GatewayConfig, StrictReading, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The same text that the sync request refuses is read by the status request, which has no
// required key.
TEST(LenientRequests, UnknownKeysAreDropped) {
  const char* text = R"({"name":"corp-ad","force":true})";
  // Read straight into a temporary, since only the error matters here. The name is present, so the
  // unknown "force" is what causes the refusal.
  EXPECT_NE(GatewaySyncMigration{}.UnmarshalJSON(text), nullptr);
  // Both request types read the same text and must write the same result.
  ExpectEachWrittenAs<GatewayStatusMigration, GatewayGetMigration>(text, R"({"name":"corp-ad"})");
  // Lenient reading also accepts another letter case: "1Password-url" fills the property and is
  // written back with the record's own spelling, while "other" is dropped.
  ExpectEachWrittenAs<GatewayMigratePersonalItems>(R"({"1password-email":"e","1Password-url":"u","other":1})",
                                                   R"({"1password-email":"e","1password-url":"u"})");
}

}  // namespace
}  // namespace quorvane
