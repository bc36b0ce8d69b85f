// The requests of the target registry and of the general rotated-secret operations: what they
// write (required keys always, the capitalised keys first, texts that read like switches or
// numbers as texts) and how they read (required keys by exact spelling and in order, keys of
// other forms refused, the record left as it was).
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/rotated-secrets/all.hpp"
#include "quorvane/records/targets/all.hpp"
#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"
#include "tests/support/strict_reading.hpp"
#include "tests/support/writing.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

const char* kRotatedSeed = R"({"name":"old","rotator-type":"target","target-name":"t","tags":["a"]})";
const char* kLinkedSeed = R"({"name":"old","hosts":"h1"})";
const char* kValueSeed = R"({"names":"old","version":2})";

const Case kCases[] = {
    // Required keys, in order and letter for letter.
    {"AssocLacksTargetName", Into<AssocTargetItem>(R"({"name":"i","target-name":"t"})"), R"({"name":"i"})",
     Expect::kMissing, "target-name"},
    {"AssocLacksBoth", Into<AssocTargetItem>(R"({"name":"i","target-name":"t"})"), R"({"regions":[]})",
     Expect::kMissing, "name"},
    {"AssocNameNull", Into<AssocTargetItem>(R"({"name":"i","target-name":"t"})"),
     R"({"name":null,"target-name":"t","multi-region":"true"})", Expect::kOk,
     R"({"multi-region":"true","name":"","target-name":"t"})"},
    {"AssocMultiRegionIsText", Into<AssocTargetItem>(R"({"name":"i","target-name":"t"})"),
     R"({"name":"i","target-name":"t","multi-region":true})", Expect::kRefused},
    {"AssocIdOfTheAnswer", Into<DeleteTargetAssociation>(R"({"name":"i"})"), R"({"name":"i","assoc_id":"a"})",
     Expect::kRefused},
    {"CreateRotatedLacksRotatorType", Into<CreateRotatedSecret>(kRotatedSeed), R"({"name":"n","target-name":"t"})",
     Expect::kMissing, "rotator-type"},
    {"CreateRotatedOnlyRotatorType", Into<CreateRotatedSecret>(kRotatedSeed), R"({"rotator-type":"r"})",
     Expect::kMissing, "name"},
    {"CreateRotatedNameCapitalised", Into<CreateRotatedSecret>(kRotatedSeed),
     R"({"Name":"n","rotator-type":"r","target-name":"t"})", Expect::kMissing, "name"},
    {"CreateRotatedNameNull", Into<CreateRotatedSecret>(kRotatedSeed),
     R"({"name":null,"rotator-type":"r","target-name":"t"})", Expect::kOk,
     R"({"name":"","rotator-type":"r","target-name":"t"})"},
    {"CreateRotatedProviderTypeOtherCase", Into<CreateRotatedSecret>(kRotatedSeed),
     R"({"providertype":"aws","name":"n","rotator-type":"r","target-name":"t"})", Expect::kOk,
     R"({"ProviderType":"aws","name":"n","rotator-type":"r","target-name":"t"})"},
    {"CreateRotatedUpdateKey", Into<CreateRotatedSecret>(kRotatedSeed),
     R"({"name":"n","rotator-type":"r","target-name":"t","new-name":"x"})", Expect::kRefused},
    {"CreateRotatedAutoRotateBool", Into<CreateRotatedSecret>(kRotatedSeed),
     R"({"name":"n","rotator-type":"r","target-name":"t","auto-rotate":true})", Expect::kRefused},
    {"CreateRotatedPasswordLengthNumber", Into<CreateRotatedSecret>(kRotatedSeed),
     R"({"name":"n","rotator-type":"r","target-name":"t","password-length":12})", Expect::kRefused},
    {"CreateRotatedHourText", Into<CreateRotatedSecret>(kRotatedSeed),
     R"({"name":"n","rotator-type":"r","target-name":"t","rotation-hour":"3"})", Expect::kRefused},
    {"CreateRotatedHourBeyond32Bits", Into<CreateRotatedSecret>(kRotatedSeed),
     R"({"name":"n","rotator-type":"r","target-name":"t","rotation-hour":-2147483649})", Expect::kRefused},
    {"CreateRotatedDeleteProtectionHyphen", Into<CreateRotatedSecret>(kRotatedSeed),
     R"({"name":"n","rotator-type":"r","target-name":"t","delete-protection":"true"})", Expect::kRefused},
    {"UpdateRotatedCreationKey", Into<UpdateRotatedSecret>(R"({"name":"old","add-tag":["a"]})"),
     R"({"name":"n","target-name":"t"})", Expect::kRefused},
    {"UpdateRotatedTags", Into<UpdateRotatedSecret>(R"({"name":"old","add-tag":["a"]})"), R"({"name":"n","tags":[]})",
     Expect::kRefused},
    {"UpdateRotatedNewVersionText", Into<UpdateRotatedSecret>(R"({"name":"old","add-tag":["a"]})"),
     R"({"name":"n","new-version":"true"})", Expect::kRefused},
    {"UpdateRotatedEmptyTagLists", Into<UpdateRotatedSecret>(R"({"name":"old","add-tag":["a"]})"),
     R"({"name":"n","rm-tag":[],"keep-prev-version":"true"})", Expect::kOk,
     R"({"keep-prev-version":"true","name":"n","rm-tag":[]})"},
    // The two value reads take their own naming key only; the names are one text.
    {"ValueHostOnly", Into<GetRotatedSecretValue>(kValueSeed), R"({"host":"h"})", Expect::kMissing, "names"},
    {"ValueNameInstead", Into<GetRotatedSecretValue>(kValueSeed), R"({"name":"s"})", Expect::kMissing, "names"},
    {"ValueBothNames", Into<GetRotatedSecretValue>(kValueSeed), R"({"names":"s","name":"s"})", Expect::kRefused},
    {"ValueNamesList", Into<GetRotatedSecretValue>(kValueSeed), R"({"names":["a","b"]})", Expect::kRefused},
    {"ValueNamesNull", Into<GetRotatedSecretValue>(kValueSeed), R"({"names":null,"version":0})", Expect::kOk,
     R"({"names":"","version":0})"},
    {"ValueIgnoreCacheBool", Into<RotatedSecretGetValue>(R"({"name":"old"})"), R"({"name":"s","ignore-cache":true})",
     Expect::kRefused},
    {"NounValueNamesInstead", Into<RotatedSecretGetValue>(R"({"name":"old"})"), R"({"names":"s"})", Expect::kMissing,
     "name"},
    {"DeleteSyncNeither", Into<RotatedSecretDeleteSync>(R"({"name":"s","wexl-name":"w"})"), R"({"json":true})",
     Expect::kMissing, "name"},
    {"DeleteSyncNameOnly", Into<RotatedSecretDeleteSync>(R"({"name":"s","wexl-name":"w"})"), R"({"name":"s"})",
     Expect::kMissing, "wexl-name"},
    // The two switches of a rotation on demand, each of its own kind.
    {"RotateBooleanAsText", Into<RotateSecret>(R"({"name":"old"})"),
     R"({"name":"s","RotateAllServicesBoolean":"true"})", Expect::kRefused},
    {"RotateTextAsBoolean", Into<RotateSecret>(R"({"name":"old"})"), R"({"name":"s","rotate-all-services":true})",
     Expect::kRefused},
    {"RotateBothSwitches", Into<RotateSecret>(R"({"name":"old"})"),
     R"({"name":"s","rotate-all-services":"false","RotateAllServicesBoolean":true})", Expect::kOk,
     R"({"RotateAllServicesBoolean":true,"name":"s","rotate-all-services":"false"})"},
    {"RotateLacksName", Into<RotateSecret>(R"({"name":"old"})"), R"({"RotateAllServicesBoolean":true})",
     Expect::kMissing, "name"},
    // Reads, listing keys and linked targets.
    {"GetTargetVersionOfTheDetails", Into<GetTarget>(R"({"name":"old"})"), R"({"name":"t","target-version":2})",
     Expect::kRefused},
    {"TargetGetVersionOfTheDetails", Into<TargetGet>(R"({"name":"old"})"), R"({"name":"t","target-version":2})",
     Expect::kRefused},
    {"DetailsVersionBeyond32Bits", Into<TargetGetDetails>(R"({"name":"old"})"),
     R"({"name":"t","target-version":4294967296})", Expect::kRefused},
    {"DeleteTargetsNameInsteadOfPath", Into<DeleteTargets>(R"({"path":"/old"})"), R"({"name":"t"})",
     Expect::kMissing, "path"},
    {"DeleteTargetUnknownKey", Into<DeleteTarget>(R"({"name":"old","force-deletion":true})"),
     R"({"name":"t","path":"/p"})", Expect::kRefused},
    {"DeleteTargetReplacesWhole", Into<TargetDelete>(R"({"name":"old","force-deletion":true})"), R"({"name":"t"})",
     Expect::kOk, R"({"name":"t"})"},
    {"CreateLinkedUpdateKey", Into<CreateLinkedTarget>(kLinkedSeed), R"({"name":"t","add-hosts":"h2"})",
     Expect::kRefused},
    {"NounCreateLinkedUpdateKey", Into<TargetCreateLinked>(kLinkedSeed), R"({"name":"t","rm-hosts":"h2"})",
     Expect::kRefused},
    {"UpdateLinkedAddHosts", Into<UpdateLinkedTarget>(kLinkedSeed), R"({"name":"t","add-hosts":"h2,h3"})",
     Expect::kOk, R"({"add-hosts":"h2,h3","name":"t"})"},
    {"LinkedHostsList", Into<TargetUpdateLinked>(kLinkedSeed), R"({"name":"t","hosts":["h1"]})", Expect::kRefused},
    {"LinkedKeepPrevVersionBool", Into<UpdateLinkedTarget>(kLinkedSeed), R"({"name":"t","keep-prev-version":true})",
     Expect::kRefused},
    {"UpdateTargetMaxVersionsNumber", Into<UpdateTarget>(R"({"name":"old"})"), R"({"name":"t","max-versions":5})",
     Expect::kRefused},
};

INSTANTIATE_TEST_SUITE_P(Registry, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

template <class R>
std::string Written(void (*fill)(R&)) {
  R r;
  fill(r);
  return Json(r);
}

const WriteCase kWrites[] = {
    {"CreateRotatedBare", [] { return Json(CreateRotatedSecret{}); },
     R"({"name":"","rotator-type":"","target-name":""})"},
    {"CreateRotatedCapitalAndUnderscoreFirst",
     [] {
       return Written<CreateRotatedSecret>([](CreateRotatedSecret& r) {
         r.SetDescription("d");
         r.SetDeleteProtection("true");
         r.SetProviderType("aws");
         r.SetRotationHour(0);
         r.SetSecureAccessWeb(false);
         r.SetTags(List<Text>{});
         r.SetPasswordLength("12");
       });
     },
     R"({"ProviderType":"aws","delete_protection":"true","description":"d","name":"","password-length":"12",)"
     R"("rotation-hour":0,"rotator-type":"","secure-access-web":false,"tags":[],"target-name":""})"},
    {"UpdateRotatedNameOnly", [] { return Json(UpdateRotatedSecret{}); }, R"({"name":""})"},
    {"RotateTextSwitchOnly",
     [] { return Written<RotateSecret>([](RotateSecret& r) { r.SetRotateAllServices("true"); }); },
     R"({"name":"","rotate-all-services":"true"})"},
    {"RotateBooleanSwitchFalse",
     [] { return Written<RotateSecret>([](RotateSecret& r) { r.SetRotateAllServicesBoolean(false); }); },
     R"({"RotateAllServicesBoolean":false,"name":""})"},
    // The required path goes as the empty text when never set; the service refuses it, not us.
    {"DeleteTargetsBare", [] { return Json(DeleteTargets{}); }, R"({"path":""})"},
    {"DeleteTargetVersionZero",
     [] {
       return Written<DeleteTarget>([](DeleteTarget& r) {
         r.SetTargetVersion(0);
         r.SetForceDeletion(false);
       });
     },
     R"({"force-deletion":false,"name":"","target-version":0})"},
    {"AssocBare", [] { return Json(AssocTargetItem{}); }, R"({"name":"","target-name":""})"},
    {"AssocEmptyLists",
     [] {
       return Written<AssocTargetItem>([](AssocTargetItem& r) {
         r.SetRegions(List<Text>{});
         r.SetKeyOperations(List<Text>{"encrypt", "decrypt"});
       });
     },
     R"({"key-operations":["encrypt","decrypt"],"name":"","regions":[],"target-name":""})"},
    {"UpdateTargetDetailsBare", [] { return Json(UpdateTargetDetails{}); }, "{}"},
    {"ListTargetsEmptyType",
     [] { return Written<TargetList>([](TargetList& r) { r.SetType(List<Text>{}); }); }, R"({"type":[]})"},
    {"ValueVersionZero",
     [] { return Written<RotatedSecretGetValue>([](RotatedSecretGetValue& r) { r.SetVersion(0); }); },
     R"({"name":"","version":0})"},
    {"DeleteSyncBare", [] { return Json(RotatedSecretDeleteSync{}); }, R"({"name":"","wexl-name":""})"},
    {"SyncBare", [] { return Json(RotatedSecretSync{}); }, R"({"name":""})"},
    {"LinkedHostsAsOneText",
     [] {
       return Written<UpdateLinkedTarget>([](UpdateLinkedTarget& r) {
         r.SetHosts("10.0.0.4;10.0.0.5,db");
         r.SetKeepPrevVersion("true");
         r.SetJson(false);
       });
     },
     R"({"hosts":"10.0.0.4;10.0.0.5,db","json":false,"keep-prev-version":"true","name":""})"},
    {"DetailsOutputTargetOnly",
     [] { return Written<GetTargetDetailsOutput>([](GetTargetDetailsOutput& r) { r.SetTarget(Target{}); }); },
     R"({"target":{}})"},
};

TEST(RegistryRequests, Write) { ExpectEachWrites(kWrites); }

TEST(RegistryRequests, DetailsUpdateReadsOnlyItsFlag) {
  // No required key, so no strict reading: other keys are skipped.
  ExpectEachWrittenAs<UpdateTargetDetails>(R"({"json":false,"name":"t","token":"x"})", R"({"json":false})");
}

TEST(RotatedAnswers, ListsAndOutputsAsTheyCame) {
  // An empty list is kept, null and missing are absent; keys of no property are skipped at every level.
  ExpectEachWrittenAs<ListItemsOutput>(
      R"({"items":[],"has_next":false,"next_page":null,"total":3})", R"({"has_next":false,"items":[]})");
  ExpectEachWrittenAs<ListItemsOutput>(R"({"items":[{"item_name":"/r/1","item_type":"ROTATED_SECRET","x":1}]})",
                                       R"({"items":[{"item_name":"/r/1","item_type":"ROTATED_SECRET"}]})");
  ExpectEachRefused<ListItemsOutput>({R"({"items":[{"creation_date":"yesterday"}]})", R"({"items":{}})",
                                      R"({"has_next":"false"})"});
  // The kebab-case keys of the sync removal's answer; underscores name nothing.
  ExpectEachWrittenAs<RotatedSecretDeleteSyncOutput>(R"({"secret-name":"s","wexl-name":"w"})",
                                                     R"({"secret-name":"s","wexl-name":"w"})");
  ExpectEachWrittenAs<RotatedSecretDeleteSyncOutput>(R"({"secret_name":"s","wexl_name":"w"})", "{}");
  ExpectEachWrittenAs<CreateRotatedSecretOutput, UpdateRotatedSecretOutput, RotatedSecretOutput>(
      R"({"name":"/r/1","extra":true})", R"({"name":"/r/1"})");
  ExpectEachWrittenAs<CreateTargetItemAssocOutput>(R"({"assoc_id":"ta-9","assoc-id":"x"})", R"({"assoc_id":"ta-9"})");
}

}  // namespace
}  // namespace quorvane
