#pragma once
// Answers as the service gives them: fixture files read whole, an answer read into several
// records and written again, a record's canonical text read back, answers that must not read.
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/json.hpp"

namespace quorvane {

// A fixture file, its trailing line ends dropped.
inline std::string ReadFixture(const std::string& dir, const std::string& name) {
  std::ifstream in(dir + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// An answer read into a fresh R, the reading expected to succeed.
template <class R>
R ReadAnswer(const std::string& answer) {
  R r;
  qv::Err err = FromJSON(answer, r);
  EXPECT_EQ(err, nullptr) << qv::ErrorText(err);
  return r;
}

// Reads `answer` into a record of each type R and expects each to write `written`.
template <class... R>
void ExpectEachWrittenAs(const std::string& answer, const std::string& written) {
  auto one = [&](auto record) {
    qv::Err err = FromJSON(answer, record);
    ASSERT_EQ(err, nullptr) << qv::ErrorText(err);
    EXPECT_EQ(Json(record), written);
  };
  (one(R{}), ...);
}

// The record is written as the canonical text, and that text reads back to the same record.
template <class R>
void ExpectCanonical(const R& record, const std::string& canonical) {
  EXPECT_EQ(Json(record), canonical);
  R reread;
  ASSERT_EQ(FromJSON(canonical, reread), nullptr);
  EXPECT_EQ(Json(reread), canonical);
}

// Expects every text to fail reading into an R.
template <class R>
void ExpectEachRefused(std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    R record;
    EXPECT_NE(FromJSON(text, record), nullptr) << text;
  }
}

}  // namespace quorvane
