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
//
// A sleeping thread sees how late a loaded machine lets a waiting thread run again, not how much
// it slows a computing one: a computation that shares its processor with three others takes
// about four times as long, while a sleeper beside it is late by a fraction of that. Where a
// span holds the product's computation, the measure also counts the time the product's threads
// waited to run, runnable but not running (the kernel's scheduler statistics, the second figure
// of /proc/<pid>/task/<tid>/schedstat), and the machine added the larger of the two.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::testing {

// The time the threads of a process waited to run since the first reading, summed over them;
// one thread (the measure's own sleeper) may be left out. Each reading reads every thread's
// figure; a thread that ended between two readings takes with it what it waited after the first
// of them, so the sum may fall short, never over.
class RunDelay {
 public:
  using Clock = std::chrono::steady_clock;

  RunDelay(pid_t pid, pid_t leave_out) : pid_(pid), leave_out_(leave_out) { Read(true); }

  // Reads every thread's figure now; the process's end leaves the figures as they were.
  void Read() { Read(false); }
  Clock::duration Added() const {
    std::lock_guard<std::mutex> lk(mu_);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(added_));
  }

 private:
  struct Seen {
    std::uint64_t first;  // at the first reading that saw it (0 for a thread born since)
    std::uint64_t last;
  };
  static std::optional<std::uint64_t> Waited(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "re");
    if (!f) return std::nullopt;
    unsigned long long ran = 0, waited = 0;
    const int got = std::fscanf(f, "%llu %llu", &ran, &waited);
    std::fclose(f);
    if (got != 2) return std::nullopt;
    return waited;
  }
  void Read(bool first) {
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return;
    std::lock_guard<std::mutex> lk(mu_);
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
      if (tid == leave_out_) continue;
      const std::optional<std::uint64_t> waited = Waited(tasks + "/" + e->d_name + "/schedstat");
      if (!waited) continue;
      auto it = threads_.find(tid);
      if (it == threads_.end()) {
        threads_[tid] = {first ? *waited : 0, *waited};
        if (!first) added_ += *waited;
        continue;
      }
      // A number the kernel gave to a thread born since the one before ended.
      if (*waited < it->second.last) it->second.last = 0;
      added_ += *waited - it->second.last;
      it->second.last = *waited;
    }
    ::closedir(dir);
  }

  const pid_t pid_;
  const pid_t leave_out_;
  mutable std::mutex mu_;
  std::map<pid_t, Seen> threads_;
  std::uint64_t added_ = 0;  // nanoseconds
};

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
  // Counts from now on, besides the sleeper's lateness, the time the threads of `pid` waited to
  // run (RunDelay; this measure's own sleeper left out): what the machine added is then the
  // larger of the two. For a span that holds the product's computation; `pid` is the process
  // that computes (this one, for the product's code in a test).
  void CountRunDelayOf(pid_t pid) {
    std::lock_guard<std::mutex> lk(run_delay_mu_);
    if (stopped_ || run_delay_) return;
    while (sleeper_ == 0) std::this_thread::yield();
    run_delay_.emplace(pid, sleeper_.load());
  }
  // What the machine added from the start until now, or until Stop: the step in progress counts
  // for what it has overrun so far.
  Clock::duration Added() const {
    Clock::duration added(added_.load());
    if (!stopped_) {
      const auto over = Clock::now() - Clock::time_point(Clock::duration(step_began_.load())) - kStep;
      if (over > Clock::duration::zero()) added += over;
    }
    if (const auto waited = RunDelayAdded()) added = std::max(added, *waited);
    return added;
  }
  // What the counted process's threads waited to run, where it is counted.
  std::optional<Clock::duration> RunDelayAdded() const {
    std::lock_guard<std::mutex> lk(run_delay_mu_);
    if (!run_delay_) return std::nullopt;
    return run_delay_->Added();
  }
  // What the machine added from the start until `t` (a moment since the start, up to now or
  // the stop): what came after it is not the span's. The sleeper's steps are kept as they end;
  // the run delay between two readings is taken as spread evenly over them.
  Clock::duration AddedBy(Clock::time_point t) const {
    if (!stopped_ && t >= Clock::now()) return Added();
    std::lock_guard<std::mutex> lk(history_mu_);
    Clock::duration sleeper = Clock::duration::zero();
    bool in_a_step = false;
    for (const Step& step : steps_) {
      if (step.ended <= t) {
        sleeper = step.added_after;
        continue;
      }
      // The step in progress at t counts for what it had overrun by then.
      const auto over = t - step.began - kStep;
      if (over > Clock::duration::zero()) sleeper += std::min(over, step.added_after - sleeper);
      in_a_step = true;
      break;
    }
    if (!in_a_step && !stopped_) {
      // After the last step that ended: the one in progress now.
      const auto over = t - (steps_.empty() ? started_ : steps_.back().ended) - kStep;
      if (over > Clock::duration::zero()) sleeper += over;
    }
    if (readings_.empty()) return sleeper;
    Clock::time_point from = started_;
    Clock::duration waited = Clock::duration::zero();
    for (const Reading& r : readings_) {
      if (r.at <= t) {
        from = r.at;
        waited = r.waited;
        continue;
      }
      const double part = std::chrono::duration<double>(t - from) / std::chrono::duration<double>(r.at - from);
      waited += std::chrono::duration_cast<Clock::duration>((r.waited - waited) * part);
      break;
    }
    return std::max(sleeper, waited);
  }
  // Ends the span; Added() then stays what it was at the stop.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lk(run_delay_mu_);
    if (run_delay_ && !stopped_) {
      run_delay_->Read();
      Keep(Clock::now());
    }
    stopped_ = true;
  }

 private:
  // How often the counted process's threads are read: a thread that ends between two readings
  // takes what it waited since the first of them with it.
  static constexpr int kStepsBetweenReadings = 20;

  void Run() {
    sleeper_ = static_cast<pid_t>(::syscall(SYS_gettid));
    // The first step counts from the measure's start: a thread's first turn that comes late is
    // the machine's too.
    int steps = 0;
    for (Clock::time_point before = started_; !stop_; before = Clock::now()) {
      step_began_ = before.time_since_epoch().count();
      std::this_thread::sleep_for(kStep);
      const auto ended = Clock::now();
      const auto over = ended - before - kStep;
      if (over > Clock::duration::zero()) added_ += over.count();
      {
        std::lock_guard<std::mutex> lk(history_mu_);
        steps_.push_back({before, ended, Clock::duration(added_.load())});
      }
      if (++steps % kStepsBetweenReadings == 0) {
        std::lock_guard<std::mutex> lk(run_delay_mu_);
        if (run_delay_) {
          run_delay_->Read();
          Keep(Clock::now());
        }
      }
    }
  }

  // Keeps the run delay read at `at` (run_delay_mu_ held).
  void Keep(Clock::time_point at) {
    std::lock_guard<std::mutex> lk(history_mu_);
    readings_.push_back({at, run_delay_->Added()});
  }

  const Clock::time_point started_;
  std::atomic<Clock::rep> added_{0};
  std::atomic<Clock::rep> step_began_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<pid_t> sleeper_{0};
  mutable std::mutex run_delay_mu_;
  std::optional<RunDelay> run_delay_;
  // The sleeper's steps as they ended, and the run delay's readings, for AddedBy.
  struct Step {
    Clock::time_point began, ended;
    Clock::duration added_after;
  };
  struct Reading {
    Clock::time_point at;
    Clock::duration waited;
  };
  mutable std::mutex history_mu_;
  std::vector<Step> steps_;
  std::vector<Reading> readings_;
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
  // For a span that holds the product's computation: what the machine added counts the time the
  // threads of `pid` waited to run too (MachineDelay::CountRunDelayOf), from now on.
  TimeBound& CountingRunDelayOf(pid_t pid = ::getpid()) {
    delay_.CountRunDelayOf(pid);
    return *this;
  }

  // Whether a span that ended at `end` (the outcome seen then, or a moment before it, such as an
  // arrival the stand-in recorded) kept to the bound: what the machine added is counted up to
  // `end`, not after it. The measure stops here; the figures are printed either way.
  ::testing::AssertionResult EndedAt(Clock::time_point end) {
    delay_.Stop();
    const Clock::duration took = end - start_;
    const Clock::duration added = delay_.AddedBy(end);
    const Clock::duration bound = std::min(design_ + added, at_most_);
    std::string text = "took " + std::to_string(Ms(took)) + " ms; bound " + std::to_string(Ms(bound)) + " ms (" +
                       std::to_string(Ms(design_)) + " ms by design, " + std::to_string(Ms(added)) +
                       " ms the machine added";
    if (delay_.RunDelayAdded()) text += ", the larger of the sleeper's lateness and its threads' wait to run";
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
