#pragma once
// A plugin process's end as a test sees it from outside: when its stop began, and when the stop
// was over.
//
// The stop begins with the gRPC server's shutdown, which removes the plugin's socket as it stops
// listening; the plugin then waits at most 1.5 s for its calls and its own work, and exits. In the
// sanitizer builds the leak check comes between the stop and the exit: it holds every thread of
// the process stopped from a tracer that is the process's own child, and on a loaded machine it
// can last seconds, none of which is the plugin's to promise. So the stop is over when the
// process has ended or is seen in that check, whichever is seen first.
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/machine_delay.hpp"

namespace quorvane::testing {

namespace plugin_end_detail {
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// The state letter and the parent in /proc/PID/stat; state 0 when there is no such process.
inline std::pair<char, pid_t> StateAndParent(pid_t pid) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  char state = 0;
  int parent = -1;
  if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) return {0, -1};
  return {state, parent};
}
}  // namespace plugin_end_detail

// A process's parent; -1 when there is no such process.
inline pid_t ParentOf(pid_t pid) { return plugin_end_detail::StateAndParent(pid).second; }

// Whether a process has ended: gone, or a zombie not yet reaped.
inline bool Ended(pid_t pid) {
  const char state = plugin_end_detail::StateAndParent(pid).first;
  return state == 0 || state == 'Z' || state == 'X';
}

// The process that traces pid, when it is a child of pid's: the sanitizer's leak check, whose
// tracer holds every thread of the process stopped while it scans; 0 when there is none.
inline pid_t OwnTracer(pid_t pid) {
  std::istringstream status(plugin_end_detail::ReadAll("/proc/" + std::to_string(pid) + "/status"));
  pid_t tracer = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("TracerPid:", 0) == 0) tracer = std::atoi(line.c_str() + 10);
  if (tracer <= 0) return 0;
  return plugin_end_detail::StateAndParent(tracer).second == pid ? tracer : 0;
}

struct PluginEnd {
  using Clock = std::chrono::steady_clock;
  // When its socket was first seen gone, or the process ended without that being seen.
  std::optional<Clock::time_point> stop_began;
  // When the process was first seen ended or in its leak check.
  std::optional<Clock::time_point> stop_over;
  bool ended = false;  // whether the process itself had ended by then
};

// Looks at the plugin process every 5 ms until its stop is over, or `limit` has passed.
// `socket_gone` tells whether its socket has been removed.
inline PluginEnd WatchPluginEnd(pid_t pid, const std::function<bool()>& socket_gone, std::chrono::milliseconds limit) {
  using Clock = PluginEnd::Clock;
  PluginEnd seen;
  const auto until = Clock::now() + limit;
  for (;;) {
    const auto now = Clock::now();
    const bool ended = Ended(pid);
    if (!seen.stop_began && (ended || socket_gone())) seen.stop_began = now;
    if (ended || OwnTracer(pid) != 0) {
      seen.stop_over = now;
      seen.ended = ended;
      return seen;
    }
    if (now >= until) return seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// What the plugin's design allows for its end. It sees the end of the process that started it,
// its host's (nothing reads its standard output any more), a SIGTERM or SIGHUP and the host's
// Shutdown at once: the kernel's parent-death signal, the signals' handlers and the poll of its
// standard output wake its watch, which also looks every 200 ms by itself. Its stop then
// begins; it waits at most 1.5 s for the plugin's calls and its own work, and the process exits.
constexpr std::chrono::milliseconds kPluginSeesItsEndAtMost{200};
constexpr std::chrono::milliseconds kPluginStopWait{1500};
// The way from the watch, or the host's call, to the stop's threads, and from them to the exit,
// on a quiet machine.
constexpr std::chrono::milliseconds kAroundThePluginStop{100};
// What the bounds never pass, whatever the machine added: a plugin that notices its end, or
// ends its stop, 3 s late is not the plugin of this design.
constexpr std::chrono::milliseconds kPluginEndAtMost{3000};

// Bounds a plugin's end from the moment of what ended it (made just before it): its stop begins
// as soon as its watch sees it, and is over within the stop's wait; to each bound the machine's
// own delays over the same span are added.
class PluginEndBounds {
 public:
  PluginEndBounds()
      : begins_(kPluginSeesItsEndAtMost + kAroundThePluginStop, kPluginEndAtMost),
        over_(kPluginSeesItsEndAtMost + kPluginStopWait + kAroundThePluginStop, kPluginEndAtMost) {}
  // Watches the plugin's end for at most `limit`, and fails the test where it did not keep to
  // the bounds: false when its stop was not over within `limit`.
  bool Watch(pid_t plugin, const std::function<bool()>& socket_gone, std::chrono::milliseconds limit) {
    const PluginEnd end = WatchPluginEnd(plugin, socket_gone, limit);
    if (!end.stop_over) {
      ADD_FAILURE() << "the plugin had not stopped " << limit.count() << " ms after what ended it";
      return false;
    }
    EXPECT_TRUE(begins_.EndedAt(*end.stop_began)) << "the plugin's stop began late";
    EXPECT_TRUE(over_.EndedAt(*end.stop_over)) << "the plugin's stop was over late";
    return true;
  }

 private:
  TimeBound begins_;
  TimeBound over_;
};

}  // namespace quorvane::testing
