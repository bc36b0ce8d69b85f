#pragma once
// A table-driven test of what records write: each case builds a record and returns its JSON,
// which must be the case's text. Test files add their cases with
// INSTANTIATE_TEST_SUITE_P(<name>, Writing, ::testing::ValuesIn(kCases), ...).
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace writing {

struct WriteCase {
  const char* label;
  std::function<std::string()> write;  // builds a record and returns its JSON
  const char* want;
};

// Failures name the case rather than dump its bytes.
inline void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.label; }

class Writing : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Writing, Writes) { EXPECT_EQ(GetParam().write(), GetParam().want); }

inline std::string CaseName(const ::testing::TestParamInfo<WriteCase>& i) { return i.param.label; }

}  // namespace writing
}  // namespace quorvane
