#pragma once
// What a loaded machine adds to a span of a test, and bounds made of it.
//
// A bound on how long the product takes is what its design allows plus what the machine added
// to the same span, measured in the same run: a thread of the test sleeps in short steps across
// the span and sums how much later than asked it woke (its turns that came late). On a quiet
// machine that is a few milliseconds and the bound is the design's; on a loaded one the bound
// grows with the load, and never by room that a fault which ends late by itself would fit in as
// well. A bound may also have a most it never passes: the least time of the fault it is there to
// fail, whatever the machine added.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>

namespace quorvane::testing {

class MachineDelay {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kStep{5};

  // Measures from now.
  MachineDelay() : started_(Clock::now()), step_began_(started_.time_since_epoch().count()), thread_([this] { Run(); }) {}
  ~MachineDelay() { Stop(); }
  MachineDelay(const MachineDelay&) = delete;
  MachineDelay& operator=(const MachineDelay&) = delete;

  Clock::time_point Started() const { return started_; }
  // What the machine added from the start until now, or until Stop: the step in progress counts
  // for what it has overrun so far.
  Clock::duration Added() const {
    Clock::duration added(added_.load());
    if (!stopped_) {
      const auto over = Clock::now() - Clock::time_point(Clock::duration(step_began_.load())) - kStep;
      if (over > Clock::duration::zero()) added += over;
    }
    return added;
  }
  // Ends the span; Added() then stays what it was at the stop.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    stopped_ = true;
  }

 private:
  void Run() {
    // The first step counts from the measure's start: a thread's first turn that comes late is
    // the machine's too.
    for (Clock::time_point before = started_; !stop_; before = Clock::now()) {
      step_began_ = before.time_since_epoch().count();
      std::this_thread::sleep_for(kStep);
      const auto over = Clock::now() - before - kStep;
      if (over > Clock::duration::zero()) added_ += over.count();
    }
  }

  const Clock::time_point started_;
  std::atomic<Clock::rep> added_{0};
  std::atomic<Clock::rep> step_began_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

inline long long Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// A span that the design bounds: from its start (now, or a moment just before, such as a
// request's arrival at a stand-in) to the moment the test saw the outcome, it may last what the
// design allows plus what the machine added to it meanwhile, and never more than `at_most`.
class TimeBound {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kNoMost = Clock::duration::max();

  explicit TimeBound(Clock::duration design, Clock::duration at_most = kNoMost, Clock::time_point start = Clock::now())
      : design_(design), at_most_(at_most), start_(start) {}

  Clock::time_point Start() const { return start_; }
  Clock::duration Elapsed() const { return Clock::now() - start_; }
  Clock::duration Added() const { return delay_.Added(); }
  Clock::duration Bound() const { return std::min(design_ + delay_.Added(), at_most_); }

  // Whether a span that ended at `end` (the outcome seen then) kept to the bound. The
  // measure stops here, so that what is said is the span's; the figures are printed either way.
  ::testing::AssertionResult EndedAt(Clock::time_point end) {
    delay_.Stop();
    const Clock::duration took = end - start_;
    const Clock::duration bound = Bound();
    std::string text = "took " + std::to_string(Ms(took)) + " ms; bound " + std::to_string(Ms(bound)) + " ms (" +
                       std::to_string(Ms(design_)) + " ms by design, " + std::to_string(Ms(delay_.Added())) +
                       " ms the machine added";
    if (at_most_ != kNoMost) text += ", never more than " + std::to_string(Ms(at_most_)) + " ms";
    text += ")";
    // Printed either way: a run under load shows what the machine added to each bound.
    std::cout << "[time bound] " << text << std::endl;
    if (took < bound) return ::testing::AssertionSuccess() << text;
    return ::testing::AssertionFailure() << text;
  }
  ::testing::AssertionResult EndedNow() { return EndedAt(Clock::now()); }

 private:
  Clock::duration design_;
  Clock::duration at_most_;
  Clock::time_point start_;
  MachineDelay delay_;
};

// How many of a schedule's events are due by `elapsed` into it: the first at `first`, each next
// one `period` after the one before. A test counts from below with it what must have come by a
// moment, taking off what the machine added to the span and what lateness the schedule allows.
inline std::int64_t DueBy(std::chrono::steady_clock::duration elapsed, std::chrono::steady_clock::duration first,
                          std::chrono::steady_clock::duration period) {
  if (elapsed < first) return 0;
  return (elapsed - first) / period + 1;
}

}  // namespace quorvane::testing
