#pragma once
// Answers as the service gives them: fixture files read whole, a test fixture holding one
// answer read into its record, an answer read into several records and written again, a
// record's canonical text read back, answers that must not read.
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/json.hpp"

namespace quorvane::testing {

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

// A date-time as the answers' fixtures write them: civil fields, fraction, zone offset.
inline DateTime At(int y, int mo, int d, int h, int mi, int s, int nanos = 0, int offset = 0) {
  return DateTime::FromCivil(y, mo, d, h, mi, s, nanos, offset);
}

// A test of one answer of the service: the answer and its canonical text read from the area's
// fixture files, and the answer read into record_ (the reading expected to succeed). A test
// derives from it, naming the folder and the two files:
//   class ItemAnswer : public AnswerTest<Item> {
//    protected:
//     ItemAnswer() : AnswerTest(QV_ITEMS_TESTDATA, "item_answer.json", "item_canonical.json") {}
//   };
template <class R>
class AnswerTest : public ::testing::Test {
 protected:
  AnswerTest(std::string dir, std::string answer_file, std::string canonical_file)
      : dir_(std::move(dir)), answer_file_(std::move(answer_file)), canonical_file_(std::move(canonical_file)) {}

  void SetUp() override {
    answer_ = ReadFixture(dir_, answer_file_);
    canonical_ = ReadFixture(dir_, canonical_file_);
    qv::Err err = FromJSON(answer_, record_);
    ASSERT_EQ(err, nullptr) << qv::ErrorText(err);
  }

  std::string answer_, canonical_;
  R record_;

 private:
  std::string dir_, answer_file_, canonical_file_;
};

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

}  // namespace quorvane::testing
