// The record template's declared forms beyond the plain ones: properties that can be present
// as null, a required-key order of its own, and copies that go property by property.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "quorvane/record.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;

#define QV_FIELDS_NullableKinds(X)                          \
  X(Free,    "free",    Any,              nullable)         \
  X(Label,   "label",   Text,             nullable)         \
  X(Plain,   "plain",   Map<Text>,        optional)         \
  X(Claims,  "sub_claims", Map<List<Text>>, nullable)
QV_RECORD(NullableKinds)

#define QV_FIELDS_OrderedRequired(X)    \
  X(Alpha, "alpha", Text,       required) \
  X(Beta,  "beta",  List<Text>, required) \
  X(Gamma, "gamma", Int64,      required) \
  X(Note,  "note",  Text,       optional)
QV_RECORD(OrderedRequired, "gamma", "alpha")

#define QV_FIELDS_Chain(X)                  \
  X(Name, "name", Text,        optional)     \
  X(Next, "next", List<Chain>, optional)
QV_RECORD(Chain)

QV_RECORD_DEFINE(NullableKinds)
QV_RECORD_DEFINE(OrderedRequired)
QV_RECORD_DEFINE(Chain)

namespace {

// Each nullable kind in its three states: absent, present as null, present with a value.
TEST(Nullable, ThreeStatesOfEachKind) {
  struct Case {
    const char* what;
    void (*set)(NullableKinds&);
    const char* written;
    bool has_free, has_label, has_claims;
  };
  const Case cases[] = {
      {"absent", [](NullableKinds&) {}, "{}", false, false, false},
      {"null map", [](NullableKinds& r) { r.SetClaims(std::nullopt); }, R"({"sub_claims":null})", false, false, true},
      {"empty map", [](NullableKinds& r) { r.SetClaims(Map<List<Text>>{}); }, R"({"sub_claims":{}})", false, false, true},
      {"map", [](NullableKinds& r) { r.SetClaims(Map<List<Text>>{{"g", {"a", "b"}}}); },
       R"({"sub_claims":{"g":["a","b"]}})", false, false, true},
      {"null text", [](NullableKinds& r) { r.SetLabel(std::nullopt); }, R"({"label":null})", false, true, false},
      {"empty text", [](NullableKinds& r) { r.SetLabel(""); }, R"({"label":""})", false, true, false},
      // An any-value held as null is written, but counts as absent.
      {"null any", [](NullableKinds& r) { r.SetFree(std::nullopt); }, R"({"free":null})", false, false, false},
      {"any holding null", [](NullableKinds& r) { r.SetFree(Any()); }, R"({"free":null})", false, false, false},
      {"any holding 0", [](NullableKinds& r) { r.SetFree(Any(0)); }, R"({"free":0})", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NullableKinds r;
    c.set(r);
    EXPECT_EQ(Json(r), c.written);
    EXPECT_EQ(r.HasFree(), c.has_free);
    EXPECT_EQ(r.GetFreeOk().second, c.has_free);
    EXPECT_EQ(r.HasLabel(), c.has_label);
    EXPECT_EQ(r.GetLabelOk().second, c.has_label);
    EXPECT_EQ(r.HasClaims(), c.has_claims);
    EXPECT_EQ(r.GetClaimsOk().second, c.has_claims);
    // A present null reads as the empty value.
    if (c.has_claims) {
      ASSERT_NE(r.GetClaimsOk().first, nullptr);
    }
    // The map and the record survive a copy and a move in the same state.
    NullableKinds copy = r;
    EXPECT_EQ(Json(copy), c.written);
    NullableKinds moved = std::move(copy);
    EXPECT_EQ(Json(moved), c.written);
    EXPECT_EQ(moved.HasClaims(), c.has_claims);
  }
}

TEST(Nullable, ReadingNullMakesAbsentAndAValueMakesPresent) {
  NullableKinds r;
  ASSERT_EQ(FromJSON(R"({"sub_claims":null,"label":null,"free":null})", r), nullptr);
  EXPECT_FALSE(r.HasClaims());
  EXPECT_FALSE(r.HasLabel());
  EXPECT_FALSE(r.HasFree());
  EXPECT_EQ(Json(r), "{}");

  ASSERT_EQ(FromJSON(R"({"sub_claims":{},"label":"x","free":{"a":[1]}})", r), nullptr);
  EXPECT_TRUE(r.HasClaims());
  EXPECT_TRUE(r.GetClaims().empty());
  EXPECT_EQ(r.GetLabel(), "x");
  EXPECT_EQ(Json(r), R"({"free":{"a":[1]},"label":"x","sub_claims":{}})");

  // Set as null, then read a value: the value replaces the null.
  NullableKinds s;
  s.SetClaims(std::nullopt);
  ASSERT_EQ(FromJSON(R"({"sub_claims":{"k":["v"]}})", s), nullptr);
  EXPECT_EQ(Json(s), R"({"sub_claims":{"k":["v"]}})");
  // And a null read after that makes it absent, not null.
  ASSERT_EQ(FromJSON(R"({"sub_claims":null})", s), nullptr);
  EXPECT_EQ(Json(s), "{}");
}

// Set(std::nullopt): an optional property becomes absent again, a nullable one null.
TEST(Nullable, SettingNoValue) {
  NullableKinds r;
  r.SetPlain(Map<Text>{{"a", "b"}});
  r.SetClaims(Map<List<Text>>{});
  r.SetPlain(std::nullopt);
  r.SetClaims(std::nullopt);
  EXPECT_FALSE(r.HasPlain());
  EXPECT_TRUE(r.HasClaims());
  EXPECT_EQ(Json(r), R"({"sub_claims":null})");
}

TEST(Nullable, ToMapHoldsNullForAPresentNull) {
  NullableKinds r;
  r.SetClaims(std::nullopt);
  r.SetPlain(Map<Text>{});
  auto m = r.ToMap().value;
  ASSERT_TRUE(m.contains("sub_claims"));
  EXPECT_TRUE(m.at("sub_claims").is_null());
  EXPECT_TRUE(m.at("plain").is_object());
  EXPECT_FALSE(m.contains("label"));
}

TEST(RequiredOrder, TheStatedOrderComesFirstThenPropertyOrder) {
  struct Case {
    const char* json;
    const char* missing;
  };
  const Case cases[] = {
      {"{}", "gamma"},
      {R"({"gamma":1})", "alpha"},
      {R"({"gamma":1,"alpha":"a"})", "beta"},
      {R"({"alpha":"a","beta":null})", "gamma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    OrderedRequired r;
    r.SetNote("kept");
    qv::Err err = r.UnmarshalJSON(c.json);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->Error(), std::string("no value given for required property ") + c.missing);
    EXPECT_EQ(r.GetNote(), "kept");
  }
  OrderedRequired r;
  ASSERT_EQ(r.UnmarshalJSON(R"({"alpha":"a","beta":null,"gamma":2})"), nullptr);
  // The written form stays in byte order of the keys, the required ones always there.
  EXPECT_EQ(Json(r), R"({"alpha":"a","beta":null,"gamma":2})");
}

TEST(Copies, AssigningAPartOfARecordToItKeepsThePart) {
  Chain c;
  c.SetName("outer");
  Chain mid;
  mid.SetName("mid");
  Chain inner;
  inner.SetName("inner");
  mid.SetNext({inner});
  c.SetNext({mid});
  // The right side lives inside the left one: the copy must be taken before anything goes.
  c = c.GetNext()[0];
  EXPECT_EQ(Json(c), R"({"name":"mid","next":[{"name":"inner"}]})");
  // A decoded record (in its arena) assigned from its own part, the same way.
  Chain d;
  ASSERT_EQ(FromJSON(R"({"name":"a","next":[{"name":"b","next":[{"name":"c"}]}]})", d), nullptr);
  d = d.GetNext()[0];
  EXPECT_EQ(Json(d), R"({"name":"b","next":[{"name":"c"}]})");
  Chain e = d;
  d = Chain();
  EXPECT_EQ(Json(e), R"({"name":"b","next":[{"name":"c"}]})");
}

}  // namespace
}  // namespace quorvane
