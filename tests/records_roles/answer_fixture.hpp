#pragma once
// Answers kept as files beside the tests: read whole (without the final newline), decoded
// leniently, and their canonical text checked, also after reading that text back.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "client/record.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
namespace fixture {

inline std::string Read(const std::string& dir, const std::string& name) {
  std::ifstream in(dir + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The record is written as the canonical text, and that text reads back to the same record.
template <class R>
void ExpectCanonical(const R& record, const std::string& canonical) {
  EXPECT_EQ(Json(record), canonical);
  R reread;
  ASSERT_EQ(FromJSON(canonical, reread), nullptr);
  EXPECT_EQ(Json(reread), canonical);
}

}  // namespace fixture
}  // namespace quorvane
