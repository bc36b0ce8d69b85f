#pragma once
// What /proc tells of another process: its parent, whether it has ended, and whether it is in
// the sanitizer's leak check at its exit.
#include <sys/types.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::testing {

namespace process_state_detail {
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
struct Stat {
  char state = 0;  // 0: no such process
  pid_t parent = -1;
  unsigned flags = 0;
};
// The state letter, the parent and the kernel's flags in /proc/PID/stat.
inline Stat ReadStat(pid_t pid) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  Stat out;
  int parent = -1, group = 0, session = 0, tty = 0, tty_group = 0;
  if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d %d %d %d %d %u", &out.state, &parent,
                                                &group, &session, &tty, &tty_group, &out.flags) != 7)
    return {};
  out.parent = parent;
  return out;
}
}  // namespace process_state_detail

// Every process /proc shows.
inline std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) out.push_back(std::atoi(name.c_str()));
  }
  return out;
}

// A process's parent; -1 when there is no such process.
inline pid_t ParentOf(pid_t pid) { return process_state_detail::ReadStat(pid).parent; }

// Whether a process has ended: gone, or a zombie its parent has yet to reap.
inline bool Ended(pid_t pid) {
  const char state = process_state_detail::ReadStat(pid).state;
  return state == 0 || state == 'Z' || state == 'X';
}

// Whether a process has begun its exit (the kernel's PF_EXITING, set as the exit begins, before
// the kernel tears down the process's memory, which a large process and a loaded machine can
// make last long), or has ended.
inline bool Exiting(pid_t pid) {
  constexpr unsigned kExiting = 0x4;  // PF_EXITING
  const auto stat = process_state_detail::ReadStat(pid);
  return stat.state == 0 || stat.state == 'Z' || stat.state == 'X' || (stat.flags & kExiting) != 0;
}

// The process that traces pid, when it is a child of pid's: the sanitizer's leak check, whose
// tracer holds every thread of the process stopped while it scans; 0 when there is none. A
// plugin makes that check only once it has stopped.
inline pid_t OwnTracer(pid_t pid) {
  std::istringstream status(process_state_detail::ReadAll("/proc/" + std::to_string(pid) + "/status"));
  pid_t tracer = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("TracerPid:", 0) == 0) tracer = std::atoi(line.c_str() + 10);
  if (tracer <= 0) return 0;
  return ParentOf(tracer) == pid ? tracer : 0;
}

}  // namespace quorvane::testing
