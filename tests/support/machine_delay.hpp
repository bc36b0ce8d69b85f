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
//
// Only what other work took from the product is the machine's. Six threads of the product
// computing at once on two processors wait for each other: each waits about twice as long as
// it runs, and their waits, summed, grow by seconds a second on a quiet machine, where a fault
// that computes for two seconds would fit in them. So the threads' wait counts for no more than
// the processor time that work other than the product's own got on the processors it may run
// on (their busy time, less the product process's own processor time over the same readings),
// and the sleeper's lateness for no more than that where the sleeper itself waited to run (the
// product's threads keep it from its processor too). The test's own process counts as the
// product's, wherever the product runs (its stand-ins serve the product, and the product's
// code may run in it): the measure then counts less, never more.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The processor time that work other than a process's own got since the first reading, on the
// processors the process may run on and those this one may run on (where the measure's sleeper
// runs): their busy time (the kernel's figures of each processor in /proc/stat, in clock ticks
// of 10 ms, so the figure is as near as a tick or so a processor) less the process's own
// processor time (its threads', the ended ones' included) and this one's. The process's end leaves the figure
// as it was: nothing more can be taken from it.
class OtherWork {
 public:
  using Clock = std::chrono::steady_clock;

  explicit OtherWork(pid_t pid) {
    CPU_ZERO(&cpus_);
    cpu_set_t theirs;
    CPU_ZERO(&theirs);
    if (::sched_getaffinity(0, sizeof cpus_, &cpus_) != 0) CPU_ZERO(&cpus_);
    if (::sched_getaffinity(pid, sizeof theirs, &theirs) == 0) CPU_OR(&cpus_, &cpus_, &theirs);
    has_clock_ = ::clock_getcpuclockid(pid, &clock_) == 0;
    also_this_one_ = pid != ::getpid();
    // (The process's own time is read around the processors' busy time, at the start and at each
    // reading: none of it is taken for other work's.)
    const std::optional<std::int64_t> own = Own(), busy = Busy();
    if (!busy || !own) return;
    busy_from_ = *busy;
    own_from_ = *own;
    began_ = true;
  }

  void Read() {
    if (!began_) return;
    const std::optional<std::int64_t> busy = Busy(), own = Own();
    if (!busy || !own) return;
    added_ = std::max<std::int64_t>(0, (*busy - busy_from_) - (*own - own_from_));
  }
  Clock::duration Added() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(added_));
  }

 private:
  // The busy time of the processors, in nanoseconds: all but their idle time and their wait
  // for input and output (a stolen tick counts: the host ran other work on the processor).
  std::optional<std::int64_t> Busy() const {
    static const long kTicksASecond = ::sysconf(_SC_CLK_TCK);
    if (kTicksASecond <= 0) return std::nullopt;
    std::FILE* f = std::fopen("/proc/stat", "re");
    if (!f) return std::nullopt;
    std::int64_t ticks = 0;
    bool seen = false;
    char line[512];
    // The processors' lines come first: "cpu" (their sum), then "cpu0", "cpu1" and so on.
    while (std::fgets(line, sizeof line, f) && std::strncmp(line, "cpu", 3) == 0) {
      if (line[3] < '0' || line[3] > '9') continue;
      unsigned cpu = 0;
      unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
      if (std::sscanf(line, "cpu%u %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idle,
                      &iowait, &irq, &softirq, &steal) != 9)
        continue;
      if (cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &cpus_)) continue;
      ticks += static_cast<std::int64_t>(user + nice + system + irq + softirq + steal);
      seen = true;
    }
    std::fclose(f);
    if (!seen) return std::nullopt;
    return ticks * (1'000'000'000 / kTicksASecond);
  }
  // The process's processor time, and where it is another process, this one's too: the test's
  // stand-ins serve the product, and what they compute for it is none of other work's.
  std::optional<std::int64_t> Own() const {
    timespec t{};
    if (!has_clock_ || ::clock_gettime(clock_, &t) != 0) return std::nullopt;
    std::int64_t ns = static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    if (also_this_one_) {
      if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return std::nullopt;
      ns += static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    return ns;
  }

  cpu_set_t cpus_;
  clockid_t clock_{};
  bool has_clock_ = false;
  bool also_this_one_ = false;
  bool began_ = false;
  std::int64_t busy_from_ = 0, own_from_ = 0;
  std::int64_t added_ = 0;  // nanoseconds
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
  // run (RunDelay; this measure's own sleeper left out) as far as other work ran meanwhile on
  // the processors they may use (OtherWork): what the machine added is then the larger of the
  // two. From now on, too, the sleeper's own waits to run count only as far as other work ran.
  // For a span that holds the product's computation; `pid` is the process that computes (this
  // one, for the product's code in a test).
  void CountRunDelayOf(pid_t pid) {
    std::lock_guard<std::mutex> lk(run_delay_mu_);
    if (stopped_ || counted_) return;
    while (sleeper_ == 0) std::this_thread::yield();
    counted_.emplace(pid, sleeper_.load());
    // The count's start, for AddedBy: nothing before it was counted.
    Keep(Clock::now());
    counting_ = true;
  }
  // What the machine added from the start until now, or until Stop: the step in progress counts
  // for what it has overrun so far.
  Clock::duration Added() const {
    Clock::duration late(added_.load());
    if (!stopped_) {
      const auto over = Clock::now() - Clock::time_point(Clock::duration(step_began_.load())) - kStep;
      if (over > Clock::duration::zero()) late += over;
    }
    std::lock_guard<std::mutex> lk(run_delay_mu_);
    if (!counted_) return late;
    return Combined(late, Clock::duration(sleeper_waited_.load()), counted_->waits.Added(), counted_->others.Added());
  }
  // What the counted process's threads waited to run while other work ran on their processors,
  // where it is counted: their wait, no more than the time that work got.
  std::optional<Clock::duration> RunDelayAdded() const {
    const std::optional<RunDelayFigures> f = RunDelayFiguresRead();
    if (!f) return std::nullopt;
    return std::min(f->waited, f->others_ran);
  }
  // What that is made of, at the last reading: the time the counted process's threads waited to
  // run, summed over them, and the processor time other work got on their processors.
  struct RunDelayFigures {
    Clock::duration waited, others_ran;
  };
  std::optional<RunDelayFigures> RunDelayFiguresRead() const {
    std::lock_guard<std::mutex> lk(run_delay_mu_);
    if (!counted_) return std::nullopt;
    return RunDelayFigures{counted_->waits.Added(), counted_->others.Added()};
  }
  // What the machine added from the start until `t` (a moment since the start, up to now or
  // the stop): what came after it is not the span's. The sleeper's steps are kept as they end;
  // the run delay between two readings is taken as spread evenly over them, and so is the time
  // other work got.
  Clock::duration AddedBy(Clock::time_point t) const {
    if (!stopped_ && t >= Clock::now()) return Added();
    return FiguresBy(t).Added();
  }
  // What the machine added from `from` until `to` (moments since the start, up to now or the
  // stop): each figure's growth over that span, combined as AddedBy combines them.
  Clock::duration AddedBetween(Clock::time_point from, Clock::time_point to) const {
    const Figures a = FiguresBy(from), b = FiguresBy(to);
    auto growth = [](Clock::duration x, Clock::duration y) { return std::max(y - x, Clock::duration::zero()); };
    return Figures{growth(a.late, b.late), growth(a.late_waiting, b.late_waiting), growth(a.waited, b.waited),
                   growth(a.others_ran, b.others_ran), b.counted}
        .Added();
  }
  // Ends the span; Added() then stays what it was at the stop.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lk(run_delay_mu_);
    if (counted_ && !stopped_) Read();
    stopped_ = true;
  }

 private:
  // How often the counted process's threads are read: a thread that ends between two readings
  // takes what it waited since the first of them with it.
  static constexpr int kStepsBetweenReadings = 20;

  // The measure's figures by a moment: the sleeper's lateness and, of it, what it waited to run;
  // where the run delay is counted, the counted threads' wait to run and the time other work got.
  struct Figures {
    Clock::duration late, late_waiting, waited, others_ran;
    bool counted;
    Clock::duration Added() const { return counted ? Combined(late, late_waiting, waited, others_ran) : late; }
  };
  Figures FiguresBy(Clock::time_point t) const {
    std::lock_guard<std::mutex> lk(history_mu_);
    Clock::duration late = Clock::duration::zero();
    Clock::duration late_waiting = Clock::duration::zero();
    bool in_a_step = false;
    for (const Step& step : steps_) {
      if (step.ended <= t) {
        late = step.added_after;
        late_waiting = step.waited_after;
        continue;
      }
      // The step in progress at t counts for what it had overrun by then.
      const auto over = t - step.began - kStep;
      if (over > Clock::duration::zero()) late += std::min(over, step.added_after - late);
      in_a_step = true;
      break;
    }
    if (!in_a_step && !stopped_) {
      // After the last step that ended: the one in progress now.
      const auto over = t - (steps_.empty() ? started_ : steps_.back().ended) - kStep;
      if (over > Clock::duration::zero()) late += over;
    }
    if (readings_.empty()) return {late, late_waiting, Clock::duration::zero(), Clock::duration::zero(), false};
    Clock::time_point from = started_;
    Clock::duration waited = Clock::duration::zero(), others_ran = Clock::duration::zero();
    for (const Reading& r : readings_) {
      if (r.at <= t) {
        from = r.at;
        waited = r.waited;
        others_ran = r.others_ran;
        continue;
      }
      const double part = std::chrono::duration<double>(t - from) / std::chrono::duration<double>(r.at - from);
      waited += std::chrono::duration_cast<Clock::duration>((r.waited - waited) * part);
      others_ran += std::chrono::duration_cast<Clock::duration>((r.others_ran - others_ran) * part);
      break;
    }
    return {late, late_waiting, waited, others_ran, true};
  }

  // What the machine added, where the run delay is counted: the sleeper's lateness, of which
  // the part it waited to run (`late_waiting`) counts only as far as other work ran, and the
  // counted threads' wait to run as far as other work ran, whichever is larger.
  static Clock::duration Combined(Clock::duration late, Clock::duration late_waiting, Clock::duration waited,
                                  Clock::duration others_ran) {
    late_waiting = std::min(late_waiting, late);
    const Clock::duration sleeper = late - late_waiting + std::min(late_waiting, others_ran);
    return std::max(sleeper, std::min(waited, others_ran));
  }

  // The sleeper's own wait to run so far, in nanoseconds, from its scheduler statistics.
  static std::optional<std::int64_t> SleeperWaited(int fd) {
    char text[128];
    const ssize_t n = fd < 0 ? -1 : ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return std::nullopt;
    text[n] = '\0';
    unsigned long long ran = 0, waited = 0;
    if (std::sscanf(text, "%llu %llu", &ran, &waited) != 2) return std::nullopt;
    return static_cast<std::int64_t>(waited);
  }

  void Run() {
    sleeper_ = static_cast<pid_t>(::syscall(SYS_gettid));
    int own_figures = -1;  // the sleeper's scheduler statistics, once the run delay is counted
    std::optional<std::int64_t> waited_before;
    // The first step counts from the measure's start: a thread's first turn that comes late is
    // the machine's too.
    int steps = 0;
    for (Clock::time_point before = started_; !stop_; before = Clock::now()) {
      step_began_ = before.time_since_epoch().count();
      std::this_thread::sleep_for(kStep);
      const auto ended = Clock::now();
      const auto over = std::max(ended - before - kStep, Clock::duration::zero());
      if (counting_) {
        // How much of the step's lateness the sleeper spent waiting to run.
        if (own_figures < 0) own_figures = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        const std::optional<std::int64_t> waited = SleeperWaited(own_figures);
        if (waited && waited_before)
          sleeper_waited_ += std::min<Clock::rep>(
              over.count(), std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(*waited - *waited_before)).count());
        if (waited) waited_before = waited;
      }
      added_ += over.count();
      {
        std::lock_guard<std::mutex> lk(history_mu_);
        steps_.push_back({before, ended, Clock::duration(added_.load()), Clock::duration(sleeper_waited_.load())});
      }
      if (++steps % kStepsBetweenReadings == 0) {
        std::lock_guard<std::mutex> lk(run_delay_mu_);
        if (counted_) Read();
      }
    }
    if (own_figures >= 0) ::close(own_figures);
  }

  // Reads the counted process's figures now and keeps them (run_delay_mu_ held).
  void Read() {
    counted_->waits.Read();
    counted_->others.Read();
    Keep(Clock::now());
  }
  // Keeps the figures as last read, as read at `at` (run_delay_mu_ held).
  void Keep(Clock::time_point at) {
    std::lock_guard<std::mutex> lk(history_mu_);
    readings_.push_back({at, counted_->waits.Added(), counted_->others.Added()});
  }

  // The counted process: its threads' wait to run, and what other work got of its processors.
  struct Counted {
    Counted(pid_t pid, pid_t leave_out) : waits(pid, leave_out), others(pid) {}
    RunDelay waits;
    OtherWork others;
  };

  const Clock::time_point started_;
  std::atomic<Clock::rep> added_{0};
  std::atomic<Clock::rep> sleeper_waited_{0};  // of added_, what the sleeper waited to run
  std::atomic<Clock::rep> step_began_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> counting_{false};
  std::atomic<pid_t> sleeper_{0};
  mutable std::mutex run_delay_mu_;
  std::optional<Counted> counted_;
  // The sleeper's steps as they ended, and the counted figures' readings, for AddedBy.
  struct Step {
    Clock::time_point began, ended;
    Clock::duration added_after, waited_after;
  };
  struct Reading {
    Clock::time_point at;
    Clock::duration waited, others_ran;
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
  // For a span that starts where a step of the test's took effect, at a moment recorded there
  // (a stand-in's release of a held request, on its own thread): the bound is made before the
  // step, so that its measure runs across it and counts what the machine added to the product's
  // work between that moment and the test's sight of it, and starts once the moment is known.
  // (What the machine added before that moment is not counted.)
  TimeBound& StartsAt(Clock::time_point start) {
    start_ = start;
    return *this;
  }
  Clock::duration Elapsed() const { return Clock::now() - start_; }
  Clock::duration Added() const { return delay_.Added(); }
  Clock::duration Bound() const { return std::min(design_ + delay_.Added(), at_most_); }
  // For a span that holds the product's computation: what the machine added counts the time the
  // threads of `pid` waited to run too, as far as other work than theirs ran meanwhile
  // (MachineDelay::CountRunDelayOf), from now on.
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
    // (From the start where it came after the measure's: what the machine added before it is
    // none of the span's.)
    const Clock::duration added =
        start_ > delay_.Started() ? delay_.AddedBetween(start_, end) : delay_.AddedBy(end);
    const Clock::duration bound = std::min(design_ + added, at_most_);
    std::string text = "took " + std::to_string(Ms(took)) + " ms; bound " + std::to_string(Ms(bound)) + " ms (" +
                       std::to_string(Ms(design_)) + " ms by design, " + std::to_string(Ms(added)) +
                       " ms the machine added";
    if (const auto f = delay_.RunDelayFiguresRead())
      text += ", the larger of the sleeper's lateness and its threads' wait to run, each as far as other work ran on "
              "their processors (its threads waited " +
              std::to_string(Ms(f->waited)) + " ms; other work ran " + std::to_string(Ms(f->others_ran)) + " ms)";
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
