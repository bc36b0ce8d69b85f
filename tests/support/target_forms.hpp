#pragma once
// The request forms of a target kind, tested against each other: the current update is the
// current creation plus "keep-prev-version" and "new-name"; the older forms, where the kind has
// them, add what the test file says ("comment", "update-version"); a key the forms share has one
// kind and one required mark in all of them. Each form reads its own keys, refuses those of the
// other forms and names its first missing required key in byte order. Test files list their
// kinds and add them with
// INSTANTIATE_TEST_SUITE_P(<name>, TargetForms, ::testing::ValuesIn(kKinds), ...).
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/record.hpp"
#include "tests/support/bodies.hpp"
#include "tests/support/json.hpp"

namespace quorvane::testing {

using Keys = std::set<std::string>;

struct Form {
  const char* name;
  // Called in the tests only: a record's descriptor is built on first use, never while the
  // tables of cases are made.
  const codec::RecordDesc& (*desc)();
  // Reads `json` into a record that has already read `before`: the error and the record's JSON after.
  std::function<std::pair<qv::Err, std::string>(const std::string& before, const std::string& json)> read;

  Body All() const { return KeysOf(desc()); }
  std::vector<const codec::FieldDesc*> Required() const {
    std::vector<const codec::FieldDesc*> out;
    for (const auto& f : desc().fields)
      if (f.required) out.push_back(&f);
    return out;
  }
  const codec::FieldDesc* Field(std::string_view key) const {
    for (const auto& f : desc().fields)
      if (f.key == key) return &f;
    return nullptr;
  }
  Keys KeySet() const {
    Keys k;
    for (const auto& f : desc().fields) k.emplace(f.key);
    return k;
  }
};

template <class R>
Form FormOf(const char* name) {
  return {name, &R::Descriptor, [](const std::string& before, const std::string& json) {
            R r;
            qv::Err s = r.UnmarshalJSON(before);
            EXPECT_FALSE(s) << "reading " << before << " first: " << qv::ErrorText(s);
            qv::Err err = r.UnmarshalJSON(json);
            return std::make_pair(err, Json(r));
          }};
}

inline Keys Plus(Keys a, const Keys& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// What a required property holds when its key came as null: the empty value of its kind.
inline std::string EmptyOf(const codec::FieldDesc& f) { return f.kind == codec::Kind::kText ? "\"\"" : "0"; }

struct TargetKind {
  const char* label;
  std::vector<Form> forms;  // current create, current update, then the older create and update if any
  Keys older_create_adds;   // beyond the current creation
  Keys older_update_adds;   // beyond the current update
};

inline void PrintTo(const TargetKind& k, std::ostream* os) { *os << k.label; }

template <class TC, class TU>
TargetKind CurrentForms(const char* label) {
  return {label, {FormOf<TC>("current create"), FormOf<TU>("current update")}, {}, {}};
}

template <class C, class TC, class TU, class U>
TargetKind FourForms(const char* label, Keys older_create_adds, Keys older_update_adds) {
  return {label,
          {FormOf<TC>("current create"), FormOf<TU>("current update"), FormOf<C>("older create"),
           FormOf<U>("older update")},
          std::move(older_create_adds),
          std::move(older_update_adds)};
}

class TargetForms : public ::testing::TestWithParam<TargetKind> {};

TEST_P(TargetForms, KeySetsDifferAsTheFormsDo) {
  const TargetKind& k = GetParam();
  const Keys create = k.forms[0].KeySet();
  EXPECT_EQ(k.forms[1].KeySet(), Plus(create, {"keep-prev-version", "new-name"}));
  if (k.forms.size() == 4) {
    EXPECT_EQ(k.forms[2].KeySet(), Plus(create, k.older_create_adds));
    EXPECT_EQ(k.forms[3].KeySet(), Plus(k.forms[1].KeySet(), k.older_update_adds));
  }
  // A key has one kind and one required mark in every form that has it; the keys the forms
  // add are optional, "update-version" a boolean and the others texts.
  std::map<std::string, const codec::FieldDesc*> first;
  for (const Form& f : k.forms)
    for (const auto& fd : f.desc().fields) {
      auto [it, fresh] = first.emplace(std::string(fd.key), &fd);
      if (fresh) continue;
      EXPECT_EQ(fd.type, it->second->type) << f.name << " \"" << fd.key << "\"";
      EXPECT_EQ(fd.required, it->second->required) << f.name << " \"" << fd.key << "\"";
    }
  for (const char* key : {"keep-prev-version", "new-name", "comment", "update-version"}) {
    auto it = first.find(key);
    if (it == first.end()) continue;
    EXPECT_FALSE(it->second->required) << key;
    EXPECT_EQ(it->second->kind, std::string_view(key) == "update-version" ? codec::Kind::kBool : codec::Kind::kText)
        << key;
  }
  for (const Form& f : k.forms) {
    ASSERT_NE(f.Field("name"), nullptr) << f.name;
    EXPECT_TRUE(f.Field("name")->required) << f.name;
    EXPECT_EQ(f.Field("max-versions")->kind, codec::Kind::kText) << f.name;
    EXPECT_EQ(f.Field("json")->kind, codec::Kind::kBool) << f.name;
  }
}

TEST_P(TargetForms, EachFormReadsItsOwnKeysAndRefusesTheOthers) {
  const TargetKind& k = GetParam();
  std::map<std::string, const codec::FieldDesc*> every;
  for (const Form& f : k.forms)
    for (const auto& fd : f.desc().fields) every.emplace(std::string(fd.key), &fd);
  for (const Form& f : k.forms) {
    SCOPED_TRACE(f.name);
    const Body all = f.All();
    Body required_only;
    for (const auto* r : f.Required()) required_only[std::string(r->key)] = ValueFor(*r);
    auto [err, after] = f.read(ObjectOf(required_only), ObjectOf(all));
    ASSERT_FALSE(err) << qv::ErrorText(err);
    EXPECT_EQ(after, ObjectOf(all));
    for (const auto& [key, fd] : every) {
      if (all.count(key)) continue;
      Body more = all;
      more[key] = ValueFor(*fd);
      auto [refused, kept] = f.read(ObjectOf(all), ObjectOf(more));
      EXPECT_TRUE(refused) << "took \"" << key << "\"";
      EXPECT_EQ(kept, ObjectOf(all)) << "a refused reading changed the record";
    }
  }
}

TEST_P(TargetForms, NamesTheFirstMissingRequiredKeyInByteOrder) {
  const TargetKind& k = GetParam();
  std::vector<std::string> required;
  for (const auto* r : k.forms[0].Required()) required.emplace_back(r->key);
  for (const Form& f : k.forms) {
    SCOPED_TRACE(f.name);
    std::vector<std::string> mine;
    for (const auto* r : f.Required()) mine.emplace_back(r->key);
    ASSERT_EQ(mine, required) << "the forms of a kind require different keys";
    const Body all = f.All();
    // Lacking the keys from the i-th on names the i-th, whatever else the text holds.
    for (size_t i = 0; i < required.size(); ++i) {
      Body lacking = all;
      for (size_t j = i; j < required.size(); ++j) lacking.erase(required[j]);
      lacking["no-such-key"] = "1";
      auto [err, after] = f.read(ObjectOf(all), ObjectOf(lacking));
      ASSERT_TRUE(err);
      EXPECT_EQ(err->Error(), "no value given for required property " + required[i]);
      EXPECT_EQ(after, ObjectOf(all));
    }
    // Required keys given as null pass the test and leave the empty values of their kinds.
    Body nulls;
    Body empties;
    for (const auto* r : f.Required()) {
      nulls[std::string(r->key)] = "null";
      empties[std::string(r->key)] = EmptyOf(*r);
    }
    auto [err, after] = f.read(ObjectOf(all), ObjectOf(nulls));
    ASSERT_FALSE(err) << qv::ErrorText(err);
    EXPECT_EQ(after, ObjectOf(empties));
  }
}

}  // namespace quorvane::testing
