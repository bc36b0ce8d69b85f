#pragma once
// Reading the answers kept in testdata/ (the gateway's own JSON, and its canonical form: compact,
// keys in byte order, the keys no record knows left out).
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quorvane {

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QV_GATEWAY_TESTDATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace quorvane
