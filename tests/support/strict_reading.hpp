#pragma once
// A table-driven test of the strict reading of records with required properties: each case
// reads a text into a record filled with known values and expects success (with the record's
// JSON afterwards), a missing-key refusal naming the key, or another refusal; a refused
// reading must leave the record as it was. Test files add their cases with
// INSTANTIATE_TEST_SUITE_P(<name>, StrictReading, ::testing::ValuesIn(kCases), ...).
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "quorvane/qv/errors.hpp"

namespace quorvane::testing {

enum class Expect { kOk, kMissing, kRefused };

struct Outcome {
  qv::Err err;
  std::string before;  // the record's JSON before the reading
  std::string after;   // and after it
};

using Runner = std::function<Outcome(std::string_view)>;

// Fills a fresh R from `initial` (which must succeed), then reads the case's text into it.
template <class R>
Runner Into(std::string initial) {
  return [initial](std::string_view json) {
    R r;
    qv::Err filled = r.UnmarshalJSON(initial);
    EXPECT_FALSE(filled) << "initial " << initial << ": " << qv::ErrorText(filled);
    Outcome o;
    o.before = r.MarshalJSON().value;
    o.err = r.UnmarshalJSON(json);
    o.after = r.MarshalJSON().value;
    return o;
  };
}

struct Case {
  const char* label;
  Runner run;
  const char* json;
  Expect expect;
  // kMissing: the key the message names; kOk: the record's JSON after the reading.
  const char* arg = "";
};

// Failures name the case rather than dump its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class StrictReading : public ::testing::TestWithParam<Case> {};

TEST_P(StrictReading, Behaves) {
  const Case& c = GetParam();
  Outcome o = c.run(c.json);
  switch (c.expect) {
    case Expect::kOk:
      ASSERT_FALSE(o.err) << qv::ErrorText(o.err);
      EXPECT_EQ(o.after, c.arg);
      break;
    case Expect::kMissing:
      ASSERT_TRUE(o.err);
      EXPECT_EQ(o.err->Error(), std::string("no value given for required property ") + c.arg);
      EXPECT_EQ(o.after, o.before) << "a refused reading changed the record";
      break;
    case Expect::kRefused:
      ASSERT_TRUE(o.err) << "accepted " << c.json;
      EXPECT_EQ(o.err->Error().find("no value given for required property"), std::string::npos)
          << "refused for a missing key instead: " << o.err->Error();
      EXPECT_EQ(o.after, o.before) << "a refused reading changed the record";
      break;
  }
}

}  // namespace quorvane::testing
