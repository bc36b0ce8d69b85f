#pragma once
// Watching a process that its parent leaves behind: this process takes in the orphans among
// its descendants (a subreaper), so that a test can wait for one and see how it ended.
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::testing {

// While it lives, orphaned descendants of this process become its children.
class Subreaper {
 public:
  Subreaper() : ok_(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0) {}
  ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  Subreaper(const Subreaper&) = delete;
  Subreaper& operator=(const Subreaper&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// The pids of pid's children.
inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> out;
  for (pid_t c; in >> c;) out.push_back(c);
  return out;
}

// Waits for a child of this process to end: its wait status, or nullopt on time-out.
inline std::optional<int> WaitChild(pid_t pid, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quorvane::testing
