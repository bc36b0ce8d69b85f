#pragma once
// Sanitizer reports of child processes, each written to a file of its own. A child's standard
// error is often read by nobody who would fail a test: a plugin sends its own through the host's
// stdio stream after the handshake (and a process that dies of its report never flushes that),
// and a SPIRE server drops its plugins' standard error.
#include <functional>
#include <map>
#include <set>
#include <string>

namespace qv::sanitizer {

// The sanitizer option variables (ASAN_OPTIONS, UBSAN_OPTIONS, TSAN_OPTIONS) for a child whose
// reports go to files "<prefix>.<pid>": each as `current` gives it (what the child would have
// had; null when unset), with log_path added last, so that it wins over an earlier one. Without
// `current`, this process's environment.
std::map<std::string, std::string> ReportFileOptions(
    const std::string& prefix, const std::function<const char*(const std::string&)>& current = nullptr);

// The files in dir in name order, each as its path, ":" and a line break, then its content; ""
// when there is none. Files named in *skip are left out; those read are added to it. A file
// that holds only LeakSanitizer's warnings that it could not stop a thread or read its
// registers is read, but left out: those warnings report no fault.
std::string ReadReports(const std::string& dir, std::set<std::string>* skip = nullptr);

// A folder of this process for its children's reports, made at first use. When the process ends
// it is removed if nothing was written into it, else kept and named on standard error.
const std::string& ProcessReportDir();

}  // namespace qv::sanitizer
