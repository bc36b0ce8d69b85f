// Strict reading of the secret and item request records: required keys are tested for
// presence first, in the record's order and by presence only (null passes); then keys the
// record does not have and values of the wrong JSON type are refused. A failed reading
// leaves the record as it was; a successful one replaces its whole content.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/secrets/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Starting records, with every required key and some optional ones set, so that an unchanged
// record is told apart from a fresh one.
const char* kCreateSecretSeed = R"({"format":"json","name":"old","token":"t","value":"v"})";
// "names" is the required key here. Version 3 is the optional value that a refused reading has to
// keep and that an accepted {"names":null} has to clear.
const char* kGetSecretValueSeed = R"({"names":["old"],"version":3})";
// "keep-prev-version" appears in none of the texts read into this record, so it must be gone after
// the accepted one, which brings "multiline" instead.
const char* kUpdateSecretValSeed = R"({"keep-prev-version":"true","name":"old","value":"v"})";
// The item ID is optional: an empty object is reported as lacking "name", and after that failure
// both 9 and "old" must still be there.
const char* kDescribeItemSeed = R"({"item-id":9,"name":"old"})";
// "objects-type" is optional and has to vanish when the text with two nulls is accepted. The nulls
// themselves pass the presence test and leave "source" and "target" as empty texts, not as the old
// paths.
const char* kMoveObjectsSeed = R"({"objects-type":"item","source":"/a","target":"/b"})";
// "desired-state" is tested before "name", so an empty object reports "desired-state", and a text
// that holds it moves the report on to "name".
const char* kSetItemStateSeed = R"({"desired-state":"Enabled","name":"old","version":2})";
// Both keys are required, and 4 can be told apart from the zero of a fresh record. The version is
// a 32-bit integer whose largest value is 2147483647, so 2147483648 in the table is refused
// although it is a whole number.
const char* kRollbackSecretSeed = R"({"name":"old","old-version":4})";
// Holds the capitalised key, which an accepted text changes from "p" to "q". In this record
// "max-versions" and "secure-access-enable" are texts, so a number or a boolean there is refused.
const char* kUpdateItemSeed = R"({"ProviderType":"p","name":"old"})";
// The accepted text repeats "w", so it is the name, going from "old" to "n", that shows the record
// was replaced.
const char* kDeleteSyncSeed = R"({"name":"old","wexl-name":"w"})";
// The two optional values, a number and a boolean, must both disappear when a text with "emails"
// and the two required keys is accepted; merging the text into the record would leave them behind.
const char* kShareItemSeed = R"({"action":"start","item-name":"old","ttl":60,"view-once":true})";
// "format" is optional even though it stands first in byte order: a text holding it alone is
// reported as lacking "import-path".
const char* kImportPasswordsSeed = R"({"format":"csv","import-path":"/old"})";
// "origin-url" is the leftover to watch for: the accepted text has an empty "tags" list and no
// origin, and the result must show exactly that.
const char* kCreatePasskeySeed = R"({"alg":"ES256","name":"old","origin-url":["https://a"]})";

// The last column depends on the outcome: the missing key for kMissing, the text the record writes
// afterwards for kOk, and nothing for kRefused. When several required keys are missing, the first
// in the record's order is expected, so {"json":true} read into MoveObjects names "source" and not
// "target".
const Case kCases[] = {
    // Missing required keys: the first one missing, in the record's order.
    {"CreateSecretLacksBoth", Into<CreateSecret>(kCreateSecretSeed), R"({"format":"json"})", Expect::kMissing, "name"},
    {"CreateSecretLacksValue", Into<CreateSecret>(kCreateSecretSeed), R"({"name":"n"})", Expect::kMissing, "value"},
    {"CreateSecretLacksName", Into<CreateSecret>(kCreateSecretSeed), R"({"value":"v"})", Expect::kMissing, "name"},
    {"GetSecretValueLacksNames", Into<GetSecretValue>(kGetSecretValueSeed), R"({"token":"t"})", Expect::kMissing,
     "names"},
    {"UpdateSecretValLacksValue", Into<UpdateSecretVal>(kUpdateSecretValSeed), R"({"name":"n"})", Expect::kMissing,
     "value"},
    {"DescribeItemLacksName", Into<DescribeItem>(kDescribeItemSeed), R"({})", Expect::kMissing, "name"},
    {"MoveObjectsLacksBoth", Into<MoveObjects>(kMoveObjectsSeed), R"({"json":true})", Expect::kMissing, "source"},
    {"MoveObjectsLacksTarget", Into<MoveObjects>(kMoveObjectsSeed), R"({"source":"/x"})", Expect::kMissing,
     "target"},
    {"SetItemStateLacksBoth", Into<SetItemState>(kSetItemStateSeed), R"({})", Expect::kMissing, "desired-state"},
    {"SetItemStateLacksName", Into<SetItemState>(kSetItemStateSeed), R"({"desired-state":"Disabled"})",
     Expect::kMissing, "name"},
    {"RollbackSecretLacksBoth", Into<RollbackSecret>(kRollbackSecretSeed), R"({})", Expect::kMissing, "name"},
    {"RollbackSecretLacksOldVersion", Into<RollbackSecret>(kRollbackSecretSeed), R"({"name":"n"})",
     Expect::kMissing, "old-version"},
    {"DeleteSyncLacksWexlName", Into<StaticSecretDeleteSync>(kDeleteSyncSeed), R"({"name":"n"})", Expect::kMissing,
     "wexl-name"},
    {"DeleteSyncLacksBoth", Into<StaticSecretDeleteSync>(kDeleteSyncSeed), R"({})", Expect::kMissing, "name"},
    {"ShareItemLacksAction", Into<ShareItem>(kShareItemSeed), R"({"item-name":"i"})", Expect::kMissing, "action"},
    {"ShareItemLacksItemName", Into<ShareItem>(kShareItemSeed), R"({"action":"a"})", Expect::kMissing, "item-name"},
    {"ImportPasswordsLacksPath", Into<ImportPasswords>(kImportPasswordsSeed), R"({"format":"csv"})",
     Expect::kMissing, "import-path"},
    {"CreatePasskeyLacksAlg", Into<CreatePasskey>(kCreatePasskeySeed), R"({"name":"n"})", Expect::kMissing, "alg"},
    {"CreatePasskeyLacksName", Into<CreatePasskey>(kCreatePasskeySeed), R"({"alg":"a"})", Expect::kMissing, "name"},
    // The presence test compares keys exactly: a differently cased key is no required key.
    {"CreateSecretNameInCapitals", Into<CreateSecret>(kCreateSecretSeed), R"({"Name":"n","value":"v"})",
     Expect::kMissing, "name"},

    // Keys of no property, with every required key present.
    {"CreateSecretHyphenatedDeleteProtection", Into<CreateSecret>(kCreateSecretSeed),
     R"({"delete-protection":"true","name":"n","value":"v"})", Expect::kRefused},
    {"UpdateSecretValMultilineValue", Into<UpdateSecretVal>(kUpdateSecretValSeed),
     R"({"multiline_value":true,"name":"n","value":"v"})", Expect::kRefused},
    {"DescribeItemItemName", Into<DescribeItem>(kDescribeItemSeed), R"({"item_name":"x","name":"n"})",
     Expect::kRefused},
    {"UpdateItemPortForwardingSpeltRight", Into<UpdateItem>(kUpdateItemSeed),
     R"({"name":"n","secure-access-allow-port-forwarding":true})", Expect::kRefused},
    {"DeleteSyncNamespace", Into<StaticSecretDeleteSync>(kDeleteSyncSeed),
     R"({"name":"n","namespace":"ns","wexl-name":"w"})", Expect::kRefused},
    {"ShareItemUnknownKey", Into<ShareItem>(kShareItemSeed), R"({"action":"a","item-name":"i","emails-list":[]})",
     Expect::kRefused},

    // Values of the wrong JSON type.
    {"RollbackOldVersionAsText", Into<RollbackSecret>(kRollbackSecretSeed), R"({"name":"n","old-version":"3"})",
     Expect::kRefused},
    {"RollbackOldVersionFraction", Into<RollbackSecret>(kRollbackSecretSeed), R"({"name":"n","old-version":1.5})",
     Expect::kRefused},
    {"RollbackOldVersionBeyond32Bits", Into<RollbackSecret>(kRollbackSecretSeed),
     R"({"name":"n","old-version":2147483648})", Expect::kRefused},
    {"UpdateItemMaxVersionsAsNumber", Into<UpdateItem>(kUpdateItemSeed), R"({"max-versions":5,"name":"n"})",
     Expect::kRefused},
    {"UpdateItemSecureAccessEnableAsBool", Into<UpdateItem>(kUpdateItemSeed),
     R"({"name":"n","secure-access-enable":true})", Expect::kRefused},
    {"GetSecretValueNamesAsText", Into<GetSecretValue>(kGetSecretValueSeed), R"({"names":"a"})", Expect::kRefused},
    {"NotAnObject", Into<CreateSecret>(kCreateSecretSeed), R"(["name","value"])", Expect::kRefused},

    // Accepted texts replace the whole record; null passes the presence test.
    {"UpdateSecretValMultiline", Into<UpdateSecretVal>(kUpdateSecretValSeed),
     R"({"multiline":true,"name":"n","value":"v"})", Expect::kOk, R"({"multiline":true,"name":"n","value":"v"})"},
    {"GetSecretValueNamesNull", Into<GetSecretValue>(kGetSecretValueSeed), R"({"names":null})", Expect::kOk,
     R"({"names":null})"},
    {"MoveObjectsNulls", Into<MoveObjects>(kMoveObjectsSeed), R"({"source":null,"target":null})", Expect::kOk,
     R"({"source":"","target":""})"},
    {"ShareItemReplacesWholeRecord", Into<ShareItem>(kShareItemSeed),
     R"({"action":"a","emails":["x@y"],"item-name":"i"})", Expect::kOk,
     R"({"action":"a","emails":["x@y"],"item-name":"i"})"},
    {"CreatePasskeyReplacesWholeRecord", Into<CreatePasskey>(kCreatePasskeySeed),
     R"({"alg":"a","name":"n","tags":[]})", Expect::kOk, R"({"alg":"a","name":"n","tags":[]})"},
    {"ImportPasswordsReplacesWholeRecord", Into<ImportPasswords>(kImportPasswordsSeed),
     R"({"format":"json","import-path":"/p"})", Expect::kOk, R"({"format":"json","import-path":"/p"})"},
    {"DeleteSyncBothKeys", Into<StaticSecretDeleteSync>(kDeleteSyncSeed), R"({"name":"n","wexl-name":"w"})",
     Expect::kOk, R"({"name":"n","wexl-name":"w"})"},
    {"StaticSecretSyncTakesRemoteName", Into<StaticSecretSync>(R"({"name":"old"})"),
     R"({"name":"n","remote-secret-name":"r"})", Expect::kOk, R"({"name":"n","remote-secret-name":"r"})"},
    {"UpdateItemCapitalKey", Into<UpdateItem>(kUpdateItemSeed), R"({"ProviderType":"q","name":"n"})", Expect::kOk,
     R"({"ProviderType":"q","name":"n"})"},
};

// The label becomes part of the test name, so labels must be unique within the table and keep to
// letters, digits and underscores; GoogleTest rejects other names.
INSTANTIATE_TEST_SUITE_P(SecretRecords, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// Records without required properties have no reading of their own: unknown keys are
// ignored and missing keys leave properties absent.
TEST(LenientReading, ResponseRecordsIgnoreUnknownKeys) {
  ListItemsInPathOutput out;
  // The returned error is false on success. The reading is asserted because everything below would
  // say nothing about a record that was not filled.
  ASSERT_FALSE(FromJSON(R"({"extra":1,"has_next":false,"items":[{"item_name":"a"},{"item_name":"b"}]})", out));
  // A present false and an absent property both read as false through the getter, so presence is
  // checked on its own before the value.
  EXPECT_TRUE(out.HasHasNext());
  EXPECT_FALSE(out.GetHasNext());
  EXPECT_FALSE(out.HasFolders());
  // Asserted rather than expected, because indexing a shorter list below would be undefined
  // behaviour.
  ASSERT_EQ(out.GetItems().size(), 2u);
  EXPECT_EQ(out.GetItems()[0].GetItemName(), "a");
  EXPECT_EQ(out.GetItems()[1].GetItemName(), "b");

  SecretSyncOutput sync;
  // Two spellings of nearly the same key: the hyphenated one is the property, the underscored one
  // is unknown. Were both accepted, the later "t" would replace "s".
  ASSERT_FALSE(FromJSON(R"({"secret-name":"s","secret_name":"t","other":[1]})", sync));
  EXPECT_EQ(sync.GetSecretName(), "s");
  EXPECT_FALSE(sync.HasWexlName());
  EXPECT_FALSE(sync.HasRemoteSecretName());
}

TEST(LenientReading, ValuesThatDoNotFitFail) {
  // "imported" is a 32-bit count, and 2147483648 is one more than it can hold, so the reading must
  // fail rather than wrap round to a negative number.
  ImportPasswordsOutput counts;
  EXPECT_TRUE(FromJSON(R"({"imported":2147483648})", counts));
  // The same number fits here because this property is 64 bits wide. A second record keeps the
  // failed reading above out of the result.
  ImportPasswordsOutput wide;
  ASSERT_FALSE(FromJSON(R"({"passwords_in_file":2147483648})", wide));
  EXPECT_EQ(wide.GetPasswordsInFile(), 2147483648LL);

  ShareItemOutput share;
  // The outer value is an object as required; it is the number inside it that does not fit.
  EXPECT_TRUE(FromJSON(R"({"email_error":{"a@b":1}})", share));
  CreatePasskeyOutput passkey;
  EXPECT_TRUE(FromJSON(R"({"public_key":5})", passkey));
  DeleteItemOutput deleted;
  // The JSON type is right, a text, so the failure has to come from parsing it as a date and time.
  EXPECT_TRUE(FromJSON(R"({"deletion_date":"yesterday"})", deleted));
}

TEST(LenientReading, NestedSharingDetails) {
  // One text fills lists inside lists inside the output, so this covers the readers of the inner
  // records as well as that of the outer one.
  ShareItemOutput out;
  ASSERT_FALSE(FromJSON(
      R"({"items_error":[{"errors":[{"email":"e","error":"x"}],"item_name":"i"}],)"
      R"("shared_users_full_info":[{"assigners":[{"access_id":"p-1"}],"ttl":60}]})",
      out));
  ASSERT_EQ(out.GetSharedUsersFullInfo().size(), 1u);
  // A reference to the element, not a copy, so out must not be read into again while info is in
  // use.
  const SharingItemFullInfo& info = out.GetSharedUsersFullInfo()[0];
  EXPECT_EQ(info.GetTtl(), 60);
  ASSERT_EQ(info.GetAssigners().size(), 1u);
  EXPECT_EQ(info.GetAssigners()[0].GetAccessId(), "p-1");
  // Absence is tracked in the innermost records too: the assigner's text has an access ID and no
  // unique ID.
  EXPECT_FALSE(info.GetAssigners()[0].HasUniqueId());
  ASSERT_EQ(out.GetItemsError().size(), 1u);
  // Both list sizes are asserted before the two-step indexing below relies on them.
  ASSERT_EQ(out.GetItemsError()[0].GetErrors().size(), 1u);
  EXPECT_EQ(out.GetItemsError()[0].GetErrors()[0].GetEmail(), "e");
  EXPECT_FALSE(out.GetItemsError()[0].GetErrors()[0].HasToken());
}

}  // namespace
}  // namespace quorvane
