// The properties of these records that can be present as null (the temporary user's
// sub-claims, the producer list's errors), in their three states, set or read: the written
// form, Has and Get...Ok, and what reading the written form back gives. The connection's
// Helper object is the contrast: it has only two states.
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "quorvane/records/dynamic-secrets/all.hpp"
#include "quorvane/records/remote-access/all.hpp"
#include "tests/support/json.hpp"

// A namespace of its own: the folder's files are compiled as one unit (qv_test).
namespace quorvane::present_null_test {
using namespace quorvane::testing;
namespace {

struct Seen {
  std::string written;
  bool has = false;
  bool ok = false;         // Get...Ok's flag
  bool ok_value = false;   // Get...Ok gave a value to read
  std::string read_back;   // the written form read into a fresh record and written again
  bool has_after = false;  // Has after that
};

// What one record shows of one property (its Has and Get...Ok), once `fill` has set it or read it.
template <class R, class HasF, class OkF>
std::function<Seen()> Probe(std::function<void(R&)> fill, HasF has, OkF ok) {
  return [=] {
    R r;
    fill(r);
    Seen s;
    s.written = Json(r);
    s.has = (r.*has)();
    auto [value, flag] = (r.*ok)();
    s.ok_value = value != nullptr;
    s.ok = flag;
    R again;
    EXPECT_EQ(FromJSON(std::string_view(s.written), again), nullptr) << s.written;
    s.read_back = Json(again);
    s.has_after = (again.*has)();
    return s;
  };
}

std::function<Seen()> Claims(std::function<void(TmpUserData&)> fill) {
  return Probe(fill, &TmpUserData::HasSubClaims, &TmpUserData::GetSubClaimsOk);
}
std::function<Seen()> Errors(std::function<void(GetProducersListReplyObj&)> fill) {
  return Probe(fill, &GetProducersListReplyObj::HasProducersErrors, &GetProducersListReplyObj::GetProducersErrorsOk);
}
std::function<Seen()> Helper(std::function<void(Connect&)> fill) {
  return Probe(fill, &Connect::HasHelper, &Connect::GetHelperOk);
}

template <class R>
std::function<void(R&)> Read(const char* json) {
  return [json](R& r) { ASSERT_EQ(FromJSON(std::string_view(json), r), nullptr) << json; };
}

struct Case {
  const char* label;
  std::function<Seen()> probe;
  const char* written;
  bool has, ok, ok_value;
  const char* read_back;
  bool has_after;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class PresentNull : public ::testing::TestWithParam<Case> {};

TEST_P(PresentNull, Behaves) {
  const Case& c = GetParam();
  Seen s = c.probe();
  EXPECT_EQ(s.written, c.written);
  EXPECT_EQ(s.has, c.has);
  EXPECT_EQ(s.ok, c.ok);
  EXPECT_EQ(s.ok_value, c.ok_value);
  EXPECT_EQ(s.read_back, c.read_back);
  EXPECT_EQ(s.has_after, c.has_after);
}

const Case kCases[] = {
    // Sub-claims: a map that can be set to null; it is then present, reads as an empty map and
    // is written as null. Reading null makes it absent.
    {"ClaimsAbsent", Claims([](TmpUserData&) {}), "{}", false, false, false, "{}", false},
    {"ClaimsSetNull", Claims([](TmpUserData& r) { r.SetSubClaims(std::nullopt); }), R"({"sub_claims":null})", true,
     true, true, "{}", false},
    {"ClaimsSetEmpty", Claims([](TmpUserData& r) { r.SetSubClaims({}); }), R"({"sub_claims":{}})", true, true, true,
     R"({"sub_claims":{}})", true},
    {"ClaimsSetValue",
     Claims([](TmpUserData& r) { r.SetSubClaims(Map<List<Text>>{{"groups", {"dev", "admins"}}, {"none", {}}}); }),
     R"({"sub_claims":{"groups":["dev","admins"],"none":[]}})", true, true, true,
     R"({"sub_claims":{"groups":["dev","admins"],"none":[]}})", true},
    {"ClaimsNullAfterValue",
     Claims([](TmpUserData& r) {
       r.SetSubClaims(Map<List<Text>>{{"g", {"x"}}});
       r.SetSubClaims(std::nullopt);
     }),
     R"({"sub_claims":null})", true, true, true, "{}", false},
    {"ClaimsReadNull", Claims(Read<TmpUserData>(R"({"id":"t-1","sub_claims":null})")), R"({"id":"t-1"})", false,
     false, false, R"({"id":"t-1"})", false},
    {"ClaimsReadEmpty", Claims(Read<TmpUserData>(R"({"sub_claims":{}})")), R"({"sub_claims":{}})", true, true, true,
     R"({"sub_claims":{}})", true},
    {"ClaimsReadUnsorted", Claims(Read<TmpUserData>(R"({"sub_claims":{"z":["1"],"a":[]}})")),
     R"({"sub_claims":{"a":[],"z":["1"]}})", true, true, true, R"({"sub_claims":{"a":[],"z":["1"]}})", true},

    // The list errors: any JSON value, written whenever held (null included), but Has and
    // Get...Ok tell nothing held for null.
    {"ErrorsAbsent", Errors([](GetProducersListReplyObj&) {}), "{}", false, false, false, "{}", false},
    {"ErrorsSetNull", Errors([](GetProducersListReplyObj& r) { r.SetProducersErrors(std::nullopt); }),
     R"({"producers_errors":null})", false, false, false, "{}", false},
    {"ErrorsSetHeldNull", Errors([](GetProducersListReplyObj& r) { r.SetProducersErrors(Any()); }),
     R"({"producers_errors":null})", false, false, false, "{}", false},
    {"ErrorsSetEmptyText", Errors([](GetProducersListReplyObj& r) { r.SetProducersErrors(Any("")); }),
     R"({"producers_errors":""})", true, true, true, R"({"producers_errors":""})", true},
    {"ErrorsSetZero", Errors([](GetProducersListReplyObj& r) { r.SetProducersErrors(Any(0)); }),
     R"({"producers_errors":0})", true, true, true, R"({"producers_errors":0})", true},
    {"ErrorsSetFalse", Errors([](GetProducersListReplyObj& r) { r.SetProducersErrors(Any(false)); }),
     R"({"producers_errors":false})", true, true, true, R"({"producers_errors":false})", true},
    {"ErrorsSetEmptyObject", Errors([](GetProducersListReplyObj& r) { r.SetProducersErrors(Any::object()); }),
     R"({"producers_errors":{}})", true, true, true, R"({"producers_errors":{}})", true},
    {"ErrorsReadNullWithEmptyList",
     Errors(Read<GetProducersListReplyObj>(R"({"producers":[],"producers_errors":null})")), R"({"producers":[]})",
     false, false, false, R"({"producers":[]})", false},
    {"ErrorsReadObject",
     Errors(Read<GetProducersListReplyObj>(R"({"producers_errors":{"mysql-1":"timeout","counts":[1,2.5]}})")),
     R"({"producers_errors":{"counts":[1,2.5],"mysql-1":"timeout"}})", true, true, true,
     R"({"producers_errors":{"counts":[1,2.5],"mysql-1":"timeout"}})", true},

    // The connection's helper object: no object or an object, never null. Get...Ok gives an
    // empty object and false when there is none.
    {"HelperAbsent", Helper([](Connect&) {}), "{}", false, false, true, "{}", false},
    {"HelperSetEmpty", Helper([](Connect& r) { r.SetHelper({}); }), R"({"Helper":{}})", true, true, true,
     R"({"Helper":{}})", true},
    {"HelperReadNull", Helper(Read<Connect>(R"({"Helper":null,"name":"n"})")), R"({"name":"n"})", false, false, true,
     R"({"name":"n"})", false},
    {"HelperReadValues", Helper(Read<Connect>(R"({"Helper":{"b":null,"a":[true]}})")),
     R"({"Helper":{"a":[true],"b":null}})", true, true, true, R"({"Helper":{"a":[true],"b":null}})", true},
};

INSTANTIATE_TEST_SUITE_P(AreaRecords, PresentNull, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A present null reads as the empty value; the record is a value, so the caller's map does
// not follow it after the setter.
TEST(PresentNullValues, NullReadsEmptyAndSetMapsAreCopied) {
  TmpUserData r;
  r.SetSubClaims(std::nullopt);
  EXPECT_TRUE(r.GetSubClaims().empty());
  Map<List<Text>> mine{{"g", {"a"}}};
  r.SetSubClaims(mine);
  mine = Map<List<Text>>{{"other", {}}};
  EXPECT_EQ(Json(r), R"({"sub_claims":{"g":["a"]}})");
  // Copies keep the state, null included.
  TmpUserData n;
  n.SetSubClaims(std::nullopt);
  TmpUserData copy = n;
  EXPECT_TRUE(copy.HasSubClaims());
  EXPECT_EQ(Json(copy), R"({"sub_claims":null})");

  GetProducersListReplyObj list;
  list.SetProducersErrors(Any{{"a", 1}});
  auto [p, ok] = list.GetProducersErrorsOk();
  ASSERT_TRUE(ok);
  EXPECT_EQ(p->dump(), R"({"a":1})");
  EXPECT_TRUE(list.ToMap().value.contains("producers_errors"));
  list.SetProducersErrors(std::nullopt);
  EXPECT_TRUE(list.ToMap().value.at("producers_errors").is_null());
}

}  // namespace
}  // namespace quorvane::present_null_test
