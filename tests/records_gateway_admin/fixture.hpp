#pragma once
// Reading the answers kept in testdata/ (the gateway's own JSON, and its canonical form: compact,
// keys in byte order, the keys no record knows left out), and reading a record from a text.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "quorvane/record.hpp"
#include "tests/support/answers.hpp"

namespace quorvane {
using namespace quorvane::testing;

inline std::string ReadFixture(const std::string& name) { return ReadFixture(QV_GATEWAY_TESTDATA, name); }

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
