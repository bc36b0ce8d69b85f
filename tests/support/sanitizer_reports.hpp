#pragma once
// Included by a test program, this fails each test during which a child process wrote a
// sanitizer report into the program's report folder (qv::sanitizer::ProcessReportDir()), where
// the stand-in host sends the reports of every plugin process it starts. The check runs once the
// test's fixture is gone: by then the host has reaped every plugin it started for the test
// (stopped, or killed), so their reports are whole.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "qv/sanitizer/reports.hpp"

namespace quorvane::testing {

class SanitizerReportCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::string reports = qv::sanitizer::ReadReports(qv::sanitizer::ProcessReportDir(), &seen_);
    if (!reports.empty()) ADD_FAILURE() << "sanitizer report from a plugin process: " << reports;
  }

 private:
  std::set<std::string> seen_;  // reported already, by an earlier test of the program
};

inline const bool kSanitizerReportCheckInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SanitizerReportCheck);
  return true;
}();

}  // namespace quorvane::testing
