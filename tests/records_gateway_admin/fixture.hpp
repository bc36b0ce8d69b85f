#pragma once
// Reading the answers kept in testdata/ (the gateway's own JSON, and its canonical form: compact,
// keys in byte order, the keys no record knows left out), and reading a record from a text.
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "client/record.hpp"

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

// The record read from the text, which must succeed.
template <class R>
R Read(std::string_view json) {
  R r;
  qv::Err err = FromJSON(json, r);
  EXPECT_EQ(err, nullptr) << json << ": " << qv::ErrorText(err);
  return r;
}

// Whether reading the text into a new record fails.
template <class R>
bool Refused(std::string_view json) {
  R r;
  return FromJSON(json, r) != nullptr;
}

}  // namespace quorvane
