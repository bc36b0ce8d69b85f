// The requests on external secrets manager and universal secrets connector items and their
// secrets. The connector's create and update requests test their required keys in their own
// order ("wexl-name" before "value"), not in the keys' byte order; the JSON written is sorted
// all the same. Secret-level tags are a map with three states: absent, null, a map.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/json.hpp"
#include "tests/support/strict_reading.hpp"

#include "quorvane/records/external-secrets/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Besides the three required keys the seed holds the optional namespace, which WexlCreateAllThree
// does not send and does not get back: a successful reading drops what the record held before.
const char* kWexlCreateSeed = R"({"namespace":"ns","secret-name":"old","value":"v","wexl-name":"w"})";
const char* kWexlUpdateSeed = R"({"pfx-password":"p","secret-id":"old","value":"v","wexl-name":"w"})";
// The seed's tags let PirvCreateNullTags show that a null clears a map already held, since the
// text written back has no tags key.
const char* kPirvCreateSeed = R"({"pirv-name":"p","secret-name":"old","tags":{"a":"b"},"value":"v"})";
const char* kPirvUpdateSeed = R"({"pirv-name":"p","secret-id":"old","value":"v"})";
// Serves both CreatePIRV and CreateWEXL, so it is limited to keys the two requests share;
// wexl-prefix is taken by the second and refused by the first.
const char* kCreatePirvSeed = R"({"k8s-namespace":"ns","name":"old","target-to-associate":"t"})";

// WexlCreateLacksWexlNameAndValue and its update counterpart tell the stated order from byte
// order: value sorts before wexl-name, yet wexl-name must be reported. A text that lacks a single
// key would pass under either order. Null depends on the key: a null pirv-name counts as present
// and is written as empty text, while a null tags is absent. On the items tags is a list, so a map
// is refused, and delete_protection has an underscore and takes text, so both a boolean and the
// hyphenated spelling are refused.
const Case kCases[] = {
    // The stated order: "secret-name" (or "secret-id"), "wexl-name", "value".
    {"WexlCreateLacksAll", Into<WexlCreate>(kWexlCreateSeed), R"({"json":true})", Expect::kMissing, "secret-name"},
    {"WexlCreateLacksSecretNameAndValue", Into<WexlCreate>(kWexlCreateSeed), R"({"wexl-name":"w"})",
     Expect::kMissing, "secret-name"},
    {"WexlCreateLacksWexlNameAndValue", Into<WexlCreate>(kWexlCreateSeed), R"({"secret-name":"s"})",
     Expect::kMissing, "wexl-name"},
    {"WexlCreateLacksValue", Into<WexlCreate>(kWexlCreateSeed), R"({"secret-name":"s","wexl-name":"w"})",
     Expect::kMissing, "value"},
    {"WexlUpdateLacksWexlNameAndValue", Into<WexlUpdate>(kWexlUpdateSeed), R"({"secret-id":"i"})", Expect::kMissing,
     "wexl-name"},
    {"WexlUpdateLacksValue", Into<WexlUpdate>(kWexlUpdateSeed), R"({"secret-id":"i","wexl-name":"w"})",
     Expect::kMissing, "value"},
    {"WexlUpdateLacksSecretId", Into<WexlUpdate>(kWexlUpdateSeed), R"({"value":"v","wexl-name":"w"})",
     Expect::kMissing, "secret-id"},
    {"WexlCreateAllThree", Into<WexlCreate>(kWexlCreateSeed), R"({"wexl-name":"w","value":"v","secret-name":"s"})",
     Expect::kOk, R"({"secret-name":"s","value":"v","wexl-name":"w"})"},
    {"WexlCreateTakesObjectType", Into<WexlCreate>(kWexlCreateSeed),
     R"({"object-type":"secret","secret-name":"s","value":"v","wexl-name":"w"})", Expect::kOk,
     R"({"object-type":"secret","secret-name":"s","value":"v","wexl-name":"w"})"},
    {"WexlUpdateRefusesObjectType", Into<WexlUpdate>(kWexlUpdateSeed),
     R"({"object-type":"secret","secret-id":"i","value":"v","wexl-name":"w"})", Expect::kRefused},
    {"WexlListRefusesNamespace", Into<WexlList>(R"({"wexl-name":"w"})"), R"({"namespace":"ns","wexl-name":"w"})",
     Expect::kRefused},
    {"WexlGetLacksWexlName", Into<WexlGet>(R"({"secret-id":"old","wexl-name":"w"})"),
     R"({"secret-id":"i","version-id":"3"})", Expect::kMissing, "wexl-name"},
    // The manager's requests.
    {"PirvCreateLacksAll", Into<PirvCreate>(kPirvCreateSeed), R"({"description":"d"})", Expect::kMissing,
     "pirv-name"},
    {"PirvCreateLacksSecretNameAndValue", Into<PirvCreate>(kPirvCreateSeed), R"({"pirv-name":"p"})",
     Expect::kMissing, "secret-name"},
    {"PirvCreateRefusesSecretId", Into<PirvCreate>(kPirvCreateSeed),
     R"({"pirv-name":"p","secret-id":"i","secret-name":"s","value":"v"})", Expect::kRefused},
    {"PirvCreateNullTags", Into<PirvCreate>(kPirvCreateSeed),
     R"({"pirv-name":null,"secret-name":"s","tags":null,"value":"v"})", Expect::kOk,
     R"({"pirv-name":"","secret-name":"s","value":"v"})"},
    {"PirvCreateEmptyTags", Into<PirvCreate>(kPirvCreateSeed),
     R"({"pirv-name":"p","secret-name":"s","tags":{},"value":"v"})", Expect::kOk,
     R"({"pirv-name":"p","secret-name":"s","tags":{},"value":"v"})"},
    {"PirvCreateTagValueNotText", Into<PirvCreate>(kPirvCreateSeed),
     R"({"pirv-name":"p","secret-name":"s","tags":{"a":1},"value":"v"})", Expect::kRefused},
    {"PirvCreateBinaryValueAsText", Into<PirvCreate>(kPirvCreateSeed),
     R"({"binary-value":"true","pirv-name":"p","secret-name":"s","value":"v"})", Expect::kRefused},
    {"PirvUpdateRefusesSecretName", Into<PirvUpdate>(kPirvUpdateSeed),
     R"({"pirv-name":"p","secret-id":"i","secret-name":"s","value":"v"})", Expect::kRefused},
    {"PirvUpdateLacksValue", Into<PirvUpdate>(kPirvUpdateSeed), R"({"pirv-name":"p","secret-id":"i"})",
     Expect::kMissing, "value"},
    {"PirvGetRefusesSecretName", Into<PirvGet>(R"({"pirv-name":"p","secret-id":"old"})"),
     R"({"pirv-name":"p","secret-id":"i","secret-name":"s"})", Expect::kRefused},
    {"PirvDeleteLacksSecretId", Into<PirvDelete>(R"({"pirv-name":"p","secret-id":"old"})"), R"({"pirv-name":"p"})",
     Expect::kMissing, "secret-id"},
    {"PirvListLacksName", Into<PirvList>(R"({"pirv-name":"p"})"), R"({"token":"t"})", Expect::kMissing, "pirv-name"},
    // The items.
    {"CreatePirvLacksTarget", Into<CreatePIRV>(kCreatePirvSeed), R"({"name":"n"})", Expect::kMissing,
     "target-to-associate"},
    {"CreatePirvRefusesWexlPrefix", Into<CreatePIRV>(kCreatePirvSeed),
     R"({"name":"n","target-to-associate":"t","wexl-prefix":"x"})", Expect::kRefused},
    {"CreateWexlTakesPrefix", Into<CreateWEXL>(kCreatePirvSeed),
     R"({"name":"n","target-to-associate":"t","use-prefix-as-filter":"true","wexl-prefix":"x"})", Expect::kOk,
     R"({"name":"n","target-to-associate":"t","use-prefix-as-filter":"true","wexl-prefix":"x"})"},
    {"CreateWexlPrefixFilterAsBool", Into<CreateWEXL>(kCreatePirvSeed),
     R"({"name":"n","target-to-associate":"t","use-prefix-as-filter":true})", Expect::kRefused},
    {"CreatePirvDeleteProtectionAsBool", Into<CreatePIRV>(kCreatePirvSeed),
     R"({"delete_protection":true,"name":"n","target-to-associate":"t"})", Expect::kRefused},
    {"CreatePirvHyphenatedDeleteProtection", Into<CreatePIRV>(kCreatePirvSeed),
     R"({"delete-protection":"true","name":"n","target-to-associate":"t"})", Expect::kRefused},
    {"CreatePirvTagsAsMap", Into<CreatePIRV>(kCreatePirvSeed),
     R"({"name":"n","tags":{"a":"b"},"target-to-associate":"t"})", Expect::kRefused},
};

INSTANTIATE_TEST_SUITE_P(ExternalSecretRecords, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

TEST(ExternalSecretWriting, RequiredKeysSortedWhateverTheOrderOfTesting) {
  // Byte order puts value ahead of wexl-name, although the reading tests them the other way round.
  // A writer that followed the testing order would fail here.
  EXPECT_EQ(Json(WexlCreate{}), R"({"secret-name":"","value":"","wexl-name":""})");
  EXPECT_EQ(Json(WexlUpdate{}), R"({"secret-id":"","value":"","wexl-name":""})");
  EXPECT_EQ(Json(PirvGet{}), R"({"pirv-name":"","secret-id":""})");
  WexlList l;
  l.SetWexlName("/connectors/vault");
  EXPECT_EQ(Json(l), R"({"wexl-name":"/connectors/vault"})");
  CreatePIRV item;
  // For an item, tags is an optional list, so setting it empty writes [], between name and
  // target-to-associate. Those two were not set and appear as empty text because they are
  // required.
  item.SetTags({});
  EXPECT_EQ(Json(item), R"({"name":"","tags":[],"target-to-associate":""})");
}

TEST(ExternalSecretWriting, TagMapStates) {
  PirvUpdate u;
  EXPECT_FALSE(u.HasTags());
  EXPECT_EQ(Json(u), R"({"pirv-name":"","secret-id":"","value":""})");
  // The map type is spelled out because the setter also takes std::nullopt: for an optional
  // parameter a bare {} would mean no map, which is the null state tested below.
  u.SetTags(Map<Text>{});
  EXPECT_TRUE(u.HasTags());
  EXPECT_EQ(Json(u), R"({"pirv-name":"","secret-id":"","tags":{},"value":""})");
  // The null state counts as set and reads as an empty map, so HasTags and GetTags together cannot
  // tell it from the empty map above; the JSON written can, with null against {}.
  u.SetTags(std::nullopt);
  EXPECT_TRUE(u.HasTags());
  EXPECT_TRUE(u.GetTags().empty());
  EXPECT_EQ(Json(u), R"({"pirv-name":"","secret-id":"","tags":null,"value":""})");
  // The keys are given as z, a and written as a, z. Escaping of < and > applies to values inside
  // the map too.
  u.SetTags(Map<Text>{{"z", "1"}, {"a", "<2>"}});
  EXPECT_EQ(Json(u), R"({"pirv-name":"","secret-id":"","tags":{"a":"\u003c2\u003e","z":"1"},"value":""})");

  // A null tag map survives a round trip through the strict reading as absent.
  WexlCreate c;
  // c is written with empty texts for secret-name, value and wexl-name, plus tags as null. The
  // empty texts pass the test for required keys, so the reading succeeds, and the null tags is
  // dropped. The null state therefore comes from the setter and is lost on reading.
  c.SetTags(std::nullopt);
  WexlCreate back;
  ASSERT_FALSE(back.UnmarshalJSON(Json(c)));
  EXPECT_FALSE(back.HasTags());
}

}  // namespace
}  // namespace quorvane
