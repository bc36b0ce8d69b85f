#pragma once
// A table of what records write: each case builds its records and returns the JSON they write,
// and gives the JSON expected; a failure names the case.
#include <functional>
#include <span>
#include <string>

#include <gtest/gtest.h>

namespace quorvane::testing {

struct WriteCase {
  const char* label;
  std::function<std::string()> write;
  const char* want;
};

inline void ExpectEachWrites(std::span<const WriteCase> cases) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.write(), c.want);
  }
}

}  // namespace quorvane::testing
