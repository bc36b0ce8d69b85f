#include "qv/sanitizer/reports.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
