#pragma once
// A plugin process's end as a test sees it from outside, bounded by what the plugin's design
// allows for it.
//
// The stop begins with the gRPC server's shutdown, which removes the plugin's socket as it stops
// listening; the plugin then waits at most 1.5 s for its calls and its own work, and exits. In the
// sanitizer builds the leak check comes between the stop and the exit: it holds every thread of
// the process stopped from a tracer that is the process's own child, and on a loaded machine it
// can last seconds, none of which is the plugin's to promise. So the stop is over when the
// process has ended or is seen in that check, whichever is seen first. The stop is the plugin's
// computation as well as its waits: what the machine added counts the time the plugin's threads
// waited to run while other work than the plugin's ran (their waits for each other are the
// plugin's own).
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/machine_delay.hpp"
#include "tests/support/process_state.hpp"

namespace quorvane::testing {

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

// Bounds a plugin's end from the moment of what ended it (`from`, taken once that took effect:
// the kill or the signal sent, the host's Shutdown about to go out, its host seen ended): its
// stop begins as soon as its watch sees it (its socket removed, or the process ended), and is
// over within the stop's wait (the process ended, or in its leak check); to each bound the
// machine's own delays over the same span are added.
class PluginEndBounds {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PluginEndBounds(Clock::time_point from = Clock::now())
      : begins_(kPluginSeesItsEndAtMost + kAroundThePluginStop, kPluginEndAtMost, from),
        over_bound_(kPluginSeesItsEndAtMost + kPluginStopWait + kAroundThePluginStop, kPluginEndAtMost, from) {}

  // Looks once at the plugin; `socket_gone` tells whether its socket has been removed (none
  // where the test does not know the socket: then only the stop's end is bounded). Whether its
  // stop is over. Each bound is judged, and its measure stopped, where the look first sees its
  // moment: what the machine added after it is not the span's.
  bool Look(pid_t plugin, const std::function<bool()>& socket_gone) {
    // The stop's work is the plugin's computation too: what its threads waited to run counts,
    // from the first look on.
    if (!counting_) {
      begins_.CountingRunDelayOf(plugin);
      over_bound_.CountingRunDelayOf(plugin);
      counting_ = true;
    }
    const auto now = Clock::now();
    const bool ended = Ended(plugin);
    if (socket_gone && !began_ && (ended || socket_gone())) began_ = begins_.EndedAt(now);
    if (!over_ && (ended || OwnTracer(plugin) != 0)) over_ = over_bound_.EndedAt(now);
    return over_.has_value();
  }
  // Fails the test where the plugin's stop did not keep to the bounds, or was not seen to be
  // over; `what` names the plugin. Whether its stop was seen over.
  bool Judge(const std::string& what, bool socket_known = true) {
    if (socket_known) {
      if (began_)
        EXPECT_TRUE(*began_) << "the stop of " << what << " began late";
      else
        ADD_FAILURE() << "the stop of " << what << " never began: its socket stayed";
    }
    if (!over_) {
      ADD_FAILURE() << "the stop of " << what << " was never seen over";
      return false;
    }
    EXPECT_TRUE(*over_) << "the stop of " << what << " was over late";
    return true;
  }
  // Looks every 5 ms until the plugin's stop is over, or `limit` has passed (a hang guard:
  // only a fault outlasts it), and judges it.
  bool Watch(pid_t plugin, const std::function<bool()>& socket_gone, std::chrono::milliseconds limit,
             const std::string& what = "the plugin") {
    const auto until = Clock::now() + limit;
    while (!Look(plugin, socket_gone) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Judge(what, static_cast<bool>(socket_gone));
  }

 private:
  TimeBound begins_;
  TimeBound over_bound_;
  bool counting_ = false;
  // How each bound was kept, once its moment was seen.
  std::optional<::testing::AssertionResult> began_;
  std::optional<::testing::AssertionResult> over_;
};

}  // namespace quorvane::testing
