// The JSON written for the secret and item request records: required properties always
// (a required list never set as null), optional ones only when present whatever their value,
// keys in byte order, HTML-sensitive characters escaped.
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/secrets/all.hpp"

namespace quorvane {
namespace {

// One row of the table: what to build and the exact text expected from it. The text is compared
// byte for byte, so key order, spacing and escapes all count.
struct WriteCase {
  const char* label;
  std::function<std::string()> write;  // builds a record and returns its MarshalJSON text
  const char* want;
};

template <class R>
std::string Written(const R& r) {
  // A failed write is recorded with EXPECT because GoogleTest's ASSERT macros return without a
  // value and cannot be used in a function that returns a string. The caller's comparison then
  // still runs.
  auto res = r.MarshalJSON();
  EXPECT_FALSE(res.err) << qv::ErrorText(res.err);
  return res.value;
}

// Failures name the case rather than dump its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.label; }

class Writing : public ::testing::TestWithParam<WriteCase> {};

// The record is built here and not when the table is set up, so an error found inside Written is
// counted against the right case.
TEST_P(Writing, Writes) { EXPECT_EQ(GetParam().write(), GetParam().want); }

const WriteCase kWriteCases[] = {
    // The secret name list is required: never set it is written as null, not left out and not [].
    {"GetSecretValueNamesNeverSet", [] { return Written(GetSecretValue{}); }, R"({"names":null})"},
    {"GetSecretValueNamesEmpty",
     [] {
       GetSecretValue g;
       // Setting an empty list makes it present, which turns the null of the case above into [].
       g.SetNames({});
       return Written(g);
     },
     R"({"names":[]})"},
    {"GetSecretValueOneNameAndToken",
     [] {
       GetSecretValue g;
       g.SetNames({"/spire/jwt"});
       g.SetToken("t-1");
       return Written(g);
     },
     R"({"names":["/spire/jwt"],"token":"t-1"})"},
    {"GetSecretValueVersionZeroAndIgnoreCache",
     [] {
       GetSecretValue g;
       // The names stay null although other properties are set: the null depends on that list
       // alone. Version 0 is written because it was set.
       g.SetVersion(0);
       g.SetIgnoreCache("true");
       return Written(g);
     },
     R"({"ignore-cache":"true","names":null,"version":0})"},
    // Secret creation: only name and value, exactly those two keys.
    {"CreateSecretNameAndValue",
     [] {
       CreateSecret c;
       c.SetName("/spire/jwt");
       c.SetValue("doc");
       return Written(c);
     },
     R"({"name":"/spire/jwt","value":"doc"})"},
    {"CreateSecretNameOnly",
     [] {
       CreateSecret c;
       // The value is not set, yet its key is required and appears as "". A required text falls
       // back to empty text, where the required list above falls back to null.
       c.SetName("n");
       return Written(c);
     },
     R"({"name":"n","value":""})"},
    {"CreateSecretNothingSet", [] { return Written(CreateSecret{}); }, R"({"name":"","value":""})"},
    // The four keys the plugin fills, with a JSON document as value: byte order and escaping.
    {"CreateSecretAsThePluginFillsIt",
     [] {
       CreateSecret c;
       c.SetToken("t");
       // A JSON document passed as text stays text: its quotes are escaped and it does not become
       // a nested object.
       c.SetValue(R"({"k":"<a&b>"})");
       c.SetName("s");
       c.SetFormat("json");
       return Written(c);
     },
     R"({"format":"json","name":"s","token":"t","value":"{\"k\":\"\u003ca\u0026b\u003e\"}"})"},
    {"CreateSecretEmptyTagsAndCustomFields",
     [] {
       CreateSecret c;
       c.SetTags({});
       // An empty map is written as {} and an empty list as [], so the two kinds of emptiness stay
       // distinct in the output.
       c.SetCustomField({});
       c.SetMultilineValue(false);
       return Written(c);
     },
     R"({"custom-field":{},"multiline_value":false,"name":"","tags":[],"value":""})"},
    {"UpdateSecretValFourKeys",
     [] {
       UpdateSecretVal u;
       u.SetValue("v");
       u.SetToken("t");
       u.SetFormat("json");
       u.SetName("n");
       return Written(u);
     },
     R"({"format":"json","name":"n","token":"t","value":"v"})"},
    {"UpdateSecretValZeroAndFalseArePresent",
     [] {
       UpdateSecretVal u;
       // Zero and false equal what the getters of an unset record might give, so the writer has to
       // go by presence and not by value.
       u.SetLastVersion(0);
       u.SetNewVersion(false);
       return Written(u);
     },
     R"({"last-version":0,"name":"","new-version":false,"value":""})"},
    {"DescribeItemNameAndToken",
     [] {
       DescribeItem d;
       d.SetName("n");
       d.SetToken("t");
       return Written(d);
     },
     R"({"name":"n","token":"t"})"},
    {"DescribeItemIdZero",
     [] {
       DescribeItem d;
       d.SetItemId(0);
       return Written(d);
     },
     R"({"item-id":0,"name":""})"},
    {"ListItemsNothingSet", [] { return Written(ListItems{}); }, R"({})"},
    {"ListItemsEmptyTypes",
     [] {
       ListItems l;
       // Compare the case before, where nothing is set and the result is {}; one call with an
       // empty list is enough to bring the key in.
       l.SetType({});
       return Written(l);
     },
     R"({"type":[]})"},
    {"RollbackSecretZeroOldVersion", [] { return Written(RollbackSecret{}); }, R"({"name":"","old-version":0})"},
    {"UpdateItemCapitalAndUnderscoreKeys",
     [] {
       UpdateItem u;
       u.SetDeleteProtection("true");
       u.SetMaxVersions("3");
       u.SetProviderType("p");
       // The key is spelt "forwading" on the wire, and the strict reading refuses the spelling
       // "forwarding" as unknown, so the name must not be changed on one side alone.
       u.SetSecureAccessAllowPortForwading(false);
       return Written(u);
     },
     R"({"ProviderType":"p","delete_protection":"true","max-versions":"3","name":"",)"
     R"("secure-access-allow-port-forwading":false})"},
    {"StaticSecretDeleteSyncNothingSet", [] { return Written(StaticSecretDeleteSync{}); },
     R"({"name":"","wexl-name":""})"},
    {"ShareItemNothingSet", [] { return Written(ShareItem{}); }, R"({"action":"","item-name":""})"},
    {"ShareItemZeroTtlFalseViewOnce",
     [] {
       ShareItem s;
       s.SetTtl(0);
       s.SetViewOnce(false);
       // All three optional values are empty, zero or false, and still each has its key beside the
       // two required ones.
       s.SetEmails({});
       return Written(s);
     },
     R"({"action":"","emails":[],"item-name":"","ttl":0,"view-once":false})"},
    {"ImportPasswordsNothingSet", [] { return Written(ImportPasswords{}); }, R"({"import-path":""})"},
    {"CalcPasswordSecurityInfoNothingSet", [] { return Written(CalcPasswordSecurityInfo{}); }, R"({})"},
    {"CalcPasswordSecurityInfoMinLengthZero",
     [] {
       CalcPasswordSecurityInfo c;
       c.SetMinLength(0);
       return Written(c);
     },
     R"({"min_length":0})"},
    {"CreatePasskeyOneOrigin",
     [] {
       CreatePasskey p;
       // The list has a value while "alg" and "name" are left unset, so both required keys show up
       // as empty text.
       p.SetOriginUrl({"https://a"});
       return Written(p);
     },
     R"({"alg":"","name":"","origin-url":["https://a"]})"},
    {"DeleteItemsEmptyItemList",
     [] {
       DeleteItems d;
       d.SetItem({});
       return Written(d);
     },
     R"({"item":[]})"},
    {"ShareItemOutputNothingSet", [] { return Written(ShareItemOutput{}); }, R"({})"},
};

// Labels end up in the test names and so must be unique in the table and free of spaces and
// hyphens.
INSTANTIATE_TEST_SUITE_P(SecretRecords, Writing, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.label); });

// ToMap holds exactly the keys MarshalJSON writes; the required list never set is there as null.
TEST(ToMap, RequiredListNeverSetIsNull) {
  // The map is taken out of a temporary result into a variable of its own, so it remains usable
  // after this statement.
  auto m = GetSecretValue{}.ToMap().value;
  ASSERT_EQ(m.size(), 1u);
  // Presence is asserted first because at() throws when the key is missing.
  ASSERT_EQ(m.count("names"), 1u);
  EXPECT_TRUE(m.at("names").is_null());

  GetSecretValue g;
  g.SetNames({});
  auto set = g.ToMap().value;
  ASSERT_EQ(set.count("names"), 1u);
  EXPECT_TRUE(set.at("names").is_array());
  EXPECT_TRUE(set.at("names").empty());
}

TEST(ToMap, CreateSecretHasOnlyRequiredAndPresentKeys) {
  CreateSecret c;
  c.SetName("n");
  c.SetValue("v");
  auto m = c.ToMap().value;
  // The size check is what rules out entries for unset optional properties such as the token or
  // tags.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.at("name"), "n");
  EXPECT_EQ(m.at("value"), "v");
}

// A written record reads back to the same record, absent and present properties alike.
TEST(RoundTrip, ShareItemAndDeleteItemOutput) {
  ShareItem s;
  s.SetAction("start");
  s.SetItemName("/i");
  // An empty list is the delicate case: it must come back as present and empty, not as absent,
  // which the Has check below confirms.
  s.SetSharedTokenId({});
  s.SetTtl(-1);
  std::string text = Written(s);
  ShareItem back;
  ASSERT_FALSE(back.UnmarshalJSON(text));
  // Comparing the two written texts covers every property at once, including any that would
  // wrongly have appeared in the copy.
  EXPECT_EQ(Written(back), text);
  EXPECT_TRUE(back.HasSharedTokenId());
  EXPECT_FALSE(back.HasEmails());

  DeleteItemOutput d;
  // The last two arguments are nanoseconds and the offset from UTC in seconds: 500000000 is
  // written as .5 without trailing zeros, and 3600 as +01:00. The day is a leap day, valid in
  // 2024.
  d.SetDeletionDate(DateTime::FromCivil(2024, 2, 29, 23, 59, 58, 500000000, 3600));
  d.SetVersionDeleted(2);
  std::string written = Written(d);
  EXPECT_EQ(written, R"({"deletion_date":"2024-02-29T23:59:58.5+01:00","version_deleted":2})");
  DeleteItemOutput read;
  ASSERT_FALSE(FromJSON(written, read));
  EXPECT_EQ(read.GetDeletionDate(), d.GetDeletionDate());
}

}  // namespace
}  // namespace quorvane
