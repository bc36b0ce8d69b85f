// Reading back the sanitizer reports of child processes: what fails a test, and what does not.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "qv/sanitizer/reports.hpp"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory of its own, so that ReadReports finds only the files which
// that test wrote.
class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable buffer that ends in them;
    // afterwards the same string holds the real path.
    std::string tmpl = (fs::temp_directory_path() / "qv-reports-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // With an error code given, a failed removal is not thrown out of TearDown as an exception.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Returns the path built as directory, slash and name, the form in which the tests expect
  // ReadReports to name it.
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the content is
    // written out before any report is read.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string dir_;
};

// What LeakSanitizer writes when its check at exit could not stop some threads of a busy
// process, or read their registers, and found no leak.
const char kUnsuspended[] =
    "==25351==Running thread 21897 was not suspended. False leaks are possible.\n"
    "==25351==Running thread 22108 was not suspended. False leaks are possible.\n"
    "==6244==Unable to get registers from thread 5991.\n";

const char kLeak[] =
    "\n=================================================================\n"
    "==20689==ERROR: LeakSanitizer: detected memory leaks\n"
    "\n"
    "Direct leak of 24 byte(s) in 1 object(s) allocated from:\n"
    "    #0 0x7f0c in operator new(unsigned long)\n"
    "\n"
    "SUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s).\n";

TEST_F(ReportsTest, WarningsThatThreadsWereNotStoppedAloneAreNoReport) {
  const std::string warned = Write("plugin.100", kUnsuspended);
  std::set<std::string> seen;
  // The file gives no text but its path still goes into the set.
  EXPECT_EQ(qv::sanitizer::ReadReports(dir_, &seen), "");
  EXPECT_EQ(seen.count(warned), 1u) << "read, and not read again";
}

TEST_F(ReportsTest, EveryOtherFileIsReportedWhole) {
  const std::string leak = Write("plugin.101", std::string(kUnsuspended) + kLeak);
  const std::string error = Write("plugin.102", "x.cpp:12:3: runtime error: signed integer overflow\n");
  const std::string empty = Write("plugin.103", "");
  Write("plugin.104", kUnsuspended);
  // The files come in order of name, each as its path, a colon, a line break and its content.
  // Warnings stay in the output when a real report follows them in the same file, as in
  // plugin.101. An empty file is reported too, by its path alone, while plugin.104 with nothing
  // but warnings is left out. The set of seen files is optional.
  EXPECT_EQ(qv::sanitizer::ReadReports(dir_),
            leak + ":\n" + kUnsuspended + kLeak + error + ":\nx.cpp:12:3: runtime error: signed integer overflow\n" +
                empty + ":\n");
}

}  // namespace
