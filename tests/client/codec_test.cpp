// The record template's codec: each kind's JSON form both ways, presence, the lenient and
// strict readings and their messages.
#include <gtest/gtest.h>

#include "quorvane/api_client.hpp"
#include "tests/support/json.hpp"
#include "quorvane/records/auth/model_alias_details.hpp"
#include "quorvane/records/auth/model_auth.hpp"
#include "quorvane/records/auth/model_auth_output.hpp"

namespace quorvane {
using namespace quorvane::testing;

// Fixture records covering every kind the template offers.
#define QV_FIELDS_KindsNested(X) \
  X(Label, "label", Text, optional) \
  X(Size,  "size",  Int64, optional)
// A record has to be declared before a field list names it as a type, so this one precedes Kinds,
// which holds it directly, in a list and in a map.
QV_RECORD(KindsNested)

#define QV_FIELDS_Kinds(X)                                      \
  X(Any,         "any",          Any,                    optional) \
  X(Flag,        "flag",         Bool,                   optional) \
  X(I32,         "i32",          Int32,                  optional) \
  X(I64,         "i64",          Int64,                  optional) \
  X(Ints,        "ints",         List<Int64>,            optional) \
  X(MapAny,      "map-any",      Map<Any>,               optional) \
  X(MapDeep,     "map-deep",     Map<List<List<Text>>>,  optional) \
  X(MapMap,      "map-map",      Map<Map<Int64>>,        optional) \
  X(MapRec,      "map-rec",      Map<KindsNested>,       optional) \
  X(Nested,      "nested",       KindsNested,            optional) \
  X(Nesteds,     "nesteds",      List<KindsNested>,      optional) \
  X(Text,        "text",         Text,                   optional) \
  X(Texts,       "texts",        List<Text>,             optional) \
  X(When,        "when",         DateTime,               optional)
QV_RECORD(Kinds)

#define QV_FIELDS_Strict(X)                        \
  X(Alpha, "alpha", Text,       required) \
  X(Count, "count", Int32,      required) \
  X(Names, "names", List<Text>, required) \
  X(Note,  "note",  Text,       optional) \
  X(Zed,   "zed",   Bool,       required)
QV_RECORD(Strict)

// A record that holds a map of itself.
#define QV_FIELDS_Tree(X)                     \
  X(Children, "children", Map<Tree>, optional) \
  X(Name,     "name",     Text,      optional)
QV_RECORD(Tree)

QV_RECORD_DEFINE(KindsNested)
QV_RECORD_DEFINE(Kinds)
QV_RECORD_DEFINE(Strict)
QV_RECORD_DEFINE(Tree)

namespace {

// Written while this unit is initialised, before main and perhaps before the codec's own unit:
// a record's keys come out as they are, not escaped.
const std::string kWrittenAtStart = [] {
  AliasDetails a;
  a.SetAccountAlias("acc");
  a.SetAuthMethodName("am");
  // Only the text is kept here, so a failure to write would show up in the comparison of the first
  // test.
  return ToJSON(a).value;
}();

TEST(Codec, RecordsWrittenDuringStaticInitialisationHaveTheirKeys) {
  EXPECT_EQ(kWrittenAtStart, R"({"account-alias":"acc","auth-method-name":"am"})");
}

// Writes a record with its fields set, compares the exact text, reads that text into a second
// record and writes it again. Map entries come out sorted by key whatever order they were given
// in: "b" before "a" in map-rec is written as "a", then "b".
TEST(Codec, WritesEveryKindCompactSortedAndRoundTrips) {
  Kinds k;
  k.SetText("a<b>&c\"\\\n\t\x01");
  k.SetFlag(true);
  // The smallest Int32, which has no positive counterpart in that type.
  k.SetI32(-2147483648);
  // This is 2^53 + 1, which a double cannot hold: a codec that passed integers through double
  // would give back 9007199254740992.
  k.SetI64(9007199254740993LL);
  k.SetInts({1, -2, 3});
  // A list that is set but empty counts as present and is written as [], where an absent one would
  // leave no key at all.
  k.SetTexts({});
  KindsNested n;
  n.SetLabel("x");
  k.SetNested(n);
  k.SetNesteds({n, KindsNested{}});
  k.SetMapRec({{"b", n}, {"a", KindsNested{}}});
  k.SetMapDeep({{"k", {{"a", "b"}, {}}}});
  k.SetMapMap({{"z", {{"y", 1}}}});
  k.SetMapAny({{"num", 1.5}, {"list", Any::array({1.0, "s", nullptr})}});
  // The three numbers sit at the borders of exponent notation: 1e21 and 1e-7 are written with an
  // exponent, 0.000001 is still written in plain digits.
  k.SetAny(Any::object({{"z", 1e21}, {"a", 1e-7}, {"m", 0.000001}}));
  // 500000000 nanoseconds are written as .5, since trailing zeros of the fraction are dropped.
  k.SetWhen(DateTime::FromCivil(2024, 5, 6, 7, 8, 9, 500000000));
  const std::string want =
      R"({"any":{"a":1e-7,"m":0.000001,"z":1e+21},"flag":true,"i32":-2147483648,"i64":9007199254740993,)"
      R"("ints":[1,-2,3],"map-any":{"list":[1,"s",null],"num":1.5},"map-deep":{"k":[["a","b"],[]]},)"
      R"("map-map":{"z":{"y":1}},"map-rec":{"a":{},"b":{"label":"x"}},"nested":{"label":"x"},)"
      R"("nesteds":[{"label":"x"},{}],"text":"a\u003cb\u003e\u0026c\"\\\n\t\u0001","texts":[],)"
      R"("when":"2024-05-06T07:08:09.5Z"})";
  EXPECT_EQ(Json(k), want);

  Kinds back;
  ASSERT_EQ(FromJSON(want, back), nullptr);
  EXPECT_EQ(Json(back), want);
  EXPECT_EQ(back.GetI64(), 9007199254740993LL);
  EXPECT_TRUE(back.HasTexts());
  EXPECT_TRUE(back.GetTexts().empty());
  EXPECT_EQ(back.GetMapRec().at("b").GetLabel(), "x");
  EXPECT_EQ(back.GetWhen(), k.GetWhen());
}

TEST(Codec, InvalidUtf8IsWrittenAsReplacementCharacter) {
  Kinds k;
  k.SetText(std::string("ok\xff\xc3(\xe2\x80\xa8", 8));
  EXPECT_EQ(Json(k), "{\"text\":\"ok\xEF\xBF\xBD\xEF\xBF\xBD(\\u2028\"}");
  // Read back, broken bytes inside a string become U+FFFD too.
  Kinds back;
  ASSERT_EQ(FromJSON(std::string("{\"text\":\"a\xff\"}", 13), back), nullptr);
  EXPECT_EQ(back.GetText(), "a\xEF\xBF\xBD");
}

TEST(Codec, DateTimes) {
  struct Case {
    DateTime t;
    const char* text;
  } cases[] = {
      {DateTime::FromCivil(2024, 5, 6, 7, 8, 9), "2024-05-06T07:08:09Z"},
      {DateTime::FromCivil(2024, 5, 6, 7, 8, 9, 500000000), "2024-05-06T07:08:09.5Z"},
      {DateTime::FromCivil(2024, 5, 6, 7, 8, 9, 123456789, -(5 * 3600 + 30 * 60)), "2024-05-06T07:08:09.123456789-05:30"},
      {DateTime{}, "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.t.ToString(), c.text);
    // The text is parsed back and compared as a value too, so nanoseconds and the zone offset must
    // survive; the offset of -(5 * 3600 + 30 * 60) = -19800 seconds reads as -05:30.
    auto back = DateTime::Parse(c.text);
    ASSERT_EQ(back.err, nullptr) << c.text;
    EXPECT_EQ(back.value, c.t) << c.text;
  }
  // Each text breaks one rule: no time, month 13, 29 February in a common year, no zone, a dot
  // without digits, a space in place of the T.
  for (const char* bad : {"2024-05-06", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z", "2024-05-06T07:08:09",
                          "2024-05-06T07:08:09.Z", "2024-05-06 07:08:09Z"})
    EXPECT_NE(DateTime::Parse(bad).err, nullptr) << bad;
  // A year the text form cannot hold fails the writing.
  Kinds k;
  k.SetWhen(DateTime::FromCivil(10000, 1, 1, 0, 0, 0));
  EXPECT_NE(k.MarshalJSON().err, nullptr);
  // So does an offset of a whole day or more; 23:59 is the largest there is.
  k.SetWhen(DateTime::FromUnix(0, 0, 24 * 3600));
  EXPECT_NE(k.MarshalJSON().err, nullptr);
  k.SetWhen(DateTime::FromUnix(0, 0, -24 * 3600));
  EXPECT_NE(k.MarshalJSON().err, nullptr);
  // 23 * 3600 + 59 * 60 = 86340 seconds. The text shows local time, so instant 0 appears as
  // 23:59:00 on the same day.
  k.SetWhen(DateTime::FromUnix(0, 0, 23 * 3600 + 59 * 60));
  EXPECT_EQ(Json(k), R"({"when":"1970-01-01T23:59:00+23:59"})");
}

TEST(Codec, NonFiniteNumberInAnyValueFailsTheWriting) {
  Kinds k;
  // JSON has no notation for NaN, so writing must report an error, and the value beside it stays
  // empty rather than holding half a document.
  k.SetAny(std::numeric_limits<double>::quiet_NaN());
  auto r = k.MarshalJSON();
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(r.value, "");
}

TEST(Codec, LenientReadingMismatches) {
  // The integer rows mark the limits: 2147483648 is one above the largest Int32 and
  // 9223372036854775808 one above the largest Int64, while the negative of the latter just fits.
  // 1e3 is refused although its value is whole, because of its exponent. Unknown keys are passed
  // over.
  struct Case {
    const char* json;
    const char* error_part;  // "" = no error
  } cases[] = {
      {R"({"i32":1.5})", "i32"},
      {R"({"i32":1e3})", "i32"},
      {R"({"i32":2147483648})", "out of range"},
      {R"({"i64":9223372036854775808})", "out of range"},
      {R"({"i64":-9223372036854775808})", ""},
      {R"({"text":5})", "text"},
      {R"({"flag":"true"})", "flag"},
      {R"({"texts":{}})", "texts"},
      {R"({"nested":[]})", "nested"},
      {R"({"when":"yesterday"})", "yesterday"},
      {R"({"unknown":1,"TEXT":"x"})", ""},
      {R"([])", "array"},
  };
  for (const auto& c : cases) {
    // A fresh record for each row keeps values of one case from reaching the next.
    Kinds k;
    qv::Err err = FromJSON(c.json, k);
    if (*c.error_part == 0) {
      EXPECT_EQ(err, nullptr) << c.json << ": " << qv::ErrorText(err);
    } else {
      // The message is read through err below, so the test has to stop here if there is no error.
      ASSERT_NE(err, nullptr) << c.json;
      EXPECT_NE(err->Error().find(c.error_part), std::string::npos) << c.json << ": " << err->Error();
    }
  }
}

TEST(Codec, LenientReadingKeepsReadingAfterAMismatchAndReportsTheFirst) {
  Kinds k;
  // Three values have the wrong type: i32, the label inside nested, and i64. The error names i32,
  // the first in the input, yet the good values after it, including size beside the bad label,
  // still arrive.
  qv::Err err = FromJSON(R"({"text":"before","i32":"x","flag":true,"nested":{"label":1,"size":7},"i64":"y","texts":["a"]})", k);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->Error().find("i32"), std::string::npos) << err->Error();
  EXPECT_EQ(k.GetText(), "before");
  EXPECT_TRUE(k.GetFlag());
  EXPECT_EQ(k.GetNested().GetSize(), 7);
  // A mismatched optional field stays absent instead of turning up as present with an empty value.
  EXPECT_FALSE(k.GetNested().HasLabel());
  EXPECT_EQ(k.GetTexts(), List<Text>{"a"});
}

TEST(Codec, NullMakesOptionalAbsentAndLiteralNullLeavesTarget) {
  Kinds k;
  k.SetText("x");
  k.SetNested(KindsNested{});
  ASSERT_EQ(FromJSON(R"({"text":null,"nested":null,"flag":true})", k), nullptr);
  EXPECT_FALSE(k.HasText());
  EXPECT_FALSE(k.HasNested());
  // A null for the whole document is not the same as null for a property: it changes nothing, so
  // the flag read by the previous call is still true.
  ASSERT_EQ(FromJSON("null", k), nullptr);
  EXPECT_TRUE(k.GetFlag());
  std::optional<Kinds> none;
  // With an optional as target, null leaves it empty and does not create a default record.
  ASSERT_EQ(FromJSON("null", none), nullptr);
  EXPECT_FALSE(none.has_value());
}

TEST(Codec, SyntaxErrorAnywhereIsReportedAndNothingIsRead) {
  Kinds k;
  // The stray "}" after "2," comes later than a readable text, which must not reach the record
  // even so. A bad part under an unknown key counts as well.
  qv::Err err = FromJSON(R"({"text":"a","unknown":[1,2,}, "flag":true})", k);
  ASSERT_NE(err, nullptr);
  EXPECT_FALSE(k.HasText());
  EXPECT_NE(FromJSON("", k), nullptr);
  // Anything but white space after the complete value is an error, just as empty input is.
  EXPECT_NE(FromJSON("{\"text\":\"a\"} x", k), nullptr);
}

TEST(Codec, ExactKeyBeatsLetterCase) {
  AuthOutput o;
  ASSERT_EQ(FromJSON(R"({"Token":"upper","extra":1})", o), nullptr);
  EXPECT_EQ(o.GetToken(), "upper");
  // Letter case is ignored only for want of an exact match: above, "Token" alone filled the token,
  // but here "token" wins over "TOKEN". The record is reused, so "b" also replaces "upper".
  ASSERT_EQ(FromJSON(R"({"TOKEN":"a","token":"b"})", o), nullptr);
  EXPECT_EQ(o.GetToken(), "b");
}

TEST(Codec, RequiredPropertiesAreAlwaysWritten) {
  Strict s;
  // Required fields that were never set are written with their zero value; for the list that is
  // null, which differs from the [] written once an empty list is set.
  EXPECT_EQ(Json(s), R"({"alpha":"","count":0,"names":null,"zed":false})");
  s.SetNames({});
  s.SetNote("");
  EXPECT_EQ(Json(s), R"({"alpha":"","count":0,"names":[],"note":"","zed":false})");
  auto m = s.ToMap();
  EXPECT_EQ(m.err, nullptr);
  // Four required properties plus the note, which counts as present because it was set, even to an
  // empty text.
  EXPECT_EQ(m.value.size(), 5u);
  EXPECT_TRUE(m.value.at("names").is_array());
}

TEST(Codec, StrictReading) {
  struct Case {
    const char* json;
    // Presence is checked by exact key, so "Alpha" does not supply alpha, while "NOTE" still fills
    // the optional note. When several are missing, the first in field order is named, as the row
    // with null shows. For names a null counts as given.
    const char* error;  // "" = success
  } cases[] = {
      {R"({"count":1,"names":[],"zed":true})", "no value given for required property alpha"},
      {R"({"alpha":"a","names":[],"zed":true})", "no value given for required property count"},
      {R"({"alpha":"a","count":1,"zed":true})", "no value given for required property names"},
      {R"({"alpha":"a","count":1,"names":null})", "no value given for required property zed"},
      {R"({"Alpha":"a","count":1,"names":[],"zed":true})", "no value given for required property alpha"},
      {"null", "no value given for required property alpha"},
      {R"({"alpha":"a","count":1,"names":null,"zed":true,"extra":1})", "json: unknown field \"extra\""},
      {R"({"alpha":"a","count":"1","names":null,"zed":true})", "count"},
      {R"([1])", "array"},
      {R"({"alpha":)", "invalid JSON"},
      {R"({"alpha":"a","count":1,"names":null,"zed":true,"NOTE":"n"})", ""},
  };
  for (const auto& c : cases) {
    Strict s;
    // This earlier value tells whether a reading that fails halfway has touched the record.
    s.SetAlpha("kept");
    qv::Err err = s.UnmarshalJSON(c.json);
    if (*c.error == 0) {
      EXPECT_EQ(err, nullptr) << c.json << ": " << qv::ErrorText(err);
      EXPECT_EQ(s.GetAlpha(), "a");
      EXPECT_EQ(s.GetNote(), "n");
    } else {
      ASSERT_NE(err, nullptr) << c.json;
      EXPECT_NE(err->Error().find(c.error), std::string::npos) << c.json << ": " << err->Error();
      EXPECT_EQ(s.GetAlpha(), "kept") << "a failed reading leaves the record as it was";
    }
  }
}

TEST(Codec, StrictReadingReplacesEveryProperty) {
  Strict s;
  s.SetNote("old");
  ASSERT_EQ(s.UnmarshalJSON(R"({"alpha":"a","count":2,"names":["x"],"zed":false})"), nullptr);
  // The input has no note, so the old one is gone: a strict reading that succeeds does not merge
  // into what was there.
  EXPECT_FALSE(s.HasNote());
  EXPECT_EQ(s.GetCount(), 2);
}

TEST(Codec, AuthAndAliasDetails) {
  Auth a;
  a.SetAccessId("id");
  EXPECT_EQ(Json(a), R"({"access-id":"id"})");
  a.SetAccessType("aws_iam");
  EXPECT_EQ(Json(a), R"({"access-id":"id","access-type":"aws_iam"})");
  // The defaults come only from this function; the Auth built directly above wrote nothing but
  // what was set.
  EXPECT_EQ(Json(NewAuthWithDefaults()),
            R"({"access-type":"access_key","gcp-audience":"quorvane.io","json":false,"oci-auth-type":"apikey"})");

  AliasDetails d;
  // Both properties are required here, so they are written even when unset, unlike those of Auth.
  EXPECT_EQ(Json(d), R"({"account-alias":"","auth-method-name":""})");
  d.SetAccountAlias("acc");
  qv::Err err = d.UnmarshalJSON(R"({"account-alias":"x"})");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Error(), "no value given for required property auth-method-name");
  EXPECT_EQ(d.GetAccountAlias(), "acc");

  AuthOutput o;
  EXPECT_FALSE(o.HasToken());
  EXPECT_EQ(o.GetToken(), "");
  // For an absent record the pair holds a null pointer and false, whereas the plain getter below
  // answers an empty record that can be queried.
  EXPECT_FALSE(o.GetCredsOk().second);
  EXPECT_EQ(o.GetCredsOk().first, nullptr);
  EXPECT_FALSE(o.GetCreds().HasToken());
}

TEST(Codec, GetOkOfMapOfAnyAnswersEmptyMapWhenAbsent) {
  Kinds k;
  // A map of free values answers a pointer to an empty map when absent, where the text below
  // answers null. The second part of the pair is what tells presence in both cases.
  auto [p, ok] = k.GetMapAnyOk();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->empty());
  EXPECT_FALSE(ok);
  auto [q, ok2] = k.GetTextOk();
  EXPECT_EQ(q, nullptr);
  EXPECT_FALSE(ok2);
}

TEST(Codec, SettersCopy) {
  KindsNested n;
  n.SetLabel("a");
  Kinds k;
  k.SetNested(n);
  // Changing the source after the call must not show in the record, nor may changing the value
  // taken out of it below.
  n.SetLabel("b");
  EXPECT_EQ(k.GetNested().GetLabel(), "a");
  KindsNested got = k.GetNested();
  got.SetLabel("c");
  EXPECT_EQ(k.GetNested().GetLabel(), "a");
}

TEST(Codec, RecursiveRecord) {
  const std::string json = R"({"children":{"a":{"children":{"b":{"name":"leaf"}},"name":"mid"}},"name":"root"})";
  Tree t;
  ASSERT_EQ(FromJSON(json, t), nullptr);
  EXPECT_EQ(t.GetChildren().at("a").GetChildren().at("b").GetName(), "leaf");
  // The input already has its keys in written order, so the text must come back unchanged at all
  // three levels.
  EXPECT_EQ(Json(t), json);
}

TEST(Codec, FreeValues) {
  std::optional<Map<Any>> m;
  ASSERT_EQ(FromJSON(R"({"n":3,"s":"x","o":{"k":[true,null]}})", m), nullptr);
  ASSERT_TRUE(m.has_value());
  // Numbers read into a free value are held as doubles, even whole ones such as 3, which is
  // nevertheless written back without a fraction.
  EXPECT_TRUE(m->at("n").is_number_float());
  EXPECT_EQ(m->at("n").get<double>(), 3.0);
  EXPECT_EQ(Json(*m), R"({"n":3,"o":{"k":[true,null]},"s":"x"})");
  std::optional<Map<Any>> arr;
  EXPECT_NE(FromJSON("[1]", arr), nullptr);
  std::optional<List<Text>> texts;
  ASSERT_EQ(FromJSON(R"(["a","b"])", texts), nullptr);
  EXPECT_EQ(texts->size(), 2u);
  Any any;
  // This exceeds the largest Int64, but free values have no integer range to overflow, so it reads
  // as a double.
  ASSERT_EQ(FromJSON("12345678901234567890", any), nullptr);
  EXPECT_TRUE(any.is_number_float());
}

TEST(Codec, DoublesShortestRoundTrip) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0.1, "0.1"}, {1.0, "1"}, {-0.0, "-0"}, {1e20, "100000000000000000000"}, {1e21, "1e+21"},
               {1e-6, "0.000001"}, {1e-7, "1e-7"}, {123456789.125, "123456789.125"}, {5e-324, "5e-324"}};
  for (const auto& c : cases) {
    auto r = ToJSON(Any(c.v));
    EXPECT_EQ(r.value, c.text);
    Any back;
    ASSERT_EQ(FromJSON(r.value, back), nullptr);
    // Zero and negative zero compare equal here, so the sign of -0.0 is checked only by the text
    // "-0" above.
    EXPECT_EQ(back.get<double>(), c.v);
  }
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST(ContentTypes, JsonAndXmlChecksSearchTheMediaType) {
  // A suffix such as +json needs a subtype name before it and must come before any semicolon, so
  // "application/+json" and "application/x;y+json" fail. The plain names are found anywhere in the
  // text and in either letter case, so "xapplication/jsonx" passes.
  struct Case {
    const char* ct;
    bool json, xml;
  } cases[] = {
      {"application/json", true, false},
      {"APPLICATION/JSON", true, false},
      {"application/json; charset=utf-8", true, false},
      {"text/json", true, false},
      {"application/problem+json", true, false},
      {"application/vnd.a.b+json;v=1", true, false},
      {"application/+json", false, false},
      {"application/x;y+json", false, false},
      {"xapplication/jsonx", true, false},
      {"text/html", false, false},
      {"", false, false},
      {"application/xml", false, true},
      {"text/xml; charset=utf-8", false, true},
      {"application/atom+xml", false, true},
  };
  for (const auto& c : cases) {
    // Both checks run on each row, so a JSON type is also shown not to pass as XML, and the
    // reverse.
    EXPECT_EQ(IsJsonContentType(c.ct), c.json) << c.ct;
    EXPECT_EQ(IsXmlContentType(c.ct), c.xml) << c.ct;
  }
}

}  // namespace
}  // namespace quorvane
