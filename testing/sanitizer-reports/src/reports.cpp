#include "qv/sanitizer/reports.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace qv::sanitizer {

namespace fs = std::filesystem;

std::map<std::string, std::string> ReportFileOptions(const std::string& prefix,
                                                     const std::function<const char*(const std::string&)>& current) {
  std::map<std::string, std::string> out;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* had = current ? current(name) : std::getenv(name);
    std::string v = had ? had : "";
    if (!v.empty()) v += ":";
    out[name] = v + "log_path=" + prefix;
  }
  return out;
}

namespace {

// LeakSanitizer's warnings that its check could not stop one of the threads, or read its
// registers: on a busy machine, a thread that was starting or ending as the check ran, or all
// of them, when the host killed the plugin (2 s after Shutdown) during its check. They report
// no fault: a check that then finds a leak says so in lines of its own, and a test program's
// own check does not fail for them. A file of nothing else is no report; an empty one still is (a report cut short).
bool OnlyThreadWarnings(const std::string& content) {
  static const std::regex kWarning(
      "==[0-9]+==(Running thread [0-9]+ was not suspended\\. False leaks are possible|"
      "Unable to get registers from thread [0-9]+)\\.");
  std::istringstream lines(content);
  bool warned = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (!std::regex_match(line, kWarning)) return false;
    warned = true;
  }
  return warned;
}

}  // namespace

std::string ReadReports(const std::string& dir, std::set<std::string>* skip) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::string out;
  for (const auto& f : files) {
    if (skip && !skip->insert(f.string()).second) continue;
    std::ifstream in(f, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (OnlyThreadWarnings(content.str())) continue;
    out += f.string() + ":\n" + content.str();
  }
  return out;
}

namespace {

struct Folder {
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-sanitizer-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) path = buf.data();
  }
  ~Folder() {
    if (path.empty()) return;
    std::error_code ec;
    if (fs::is_empty(path, ec) || ec) {
      fs::remove(path, ec);
      return;
    }
    std::fprintf(stderr, "sanitizer reports of child processes are kept in %s\n", path.c_str());
  }
  std::string path;
};

}  // namespace

const std::string& ProcessReportDir() {
  static Folder folder;
  return folder.path;
}

}  // namespace qv::sanitizer
