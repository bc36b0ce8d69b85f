// The measure of what a loaded machine adds to a span. A process kept from running is what a
// loaded machine does to a test at its worst: the measure must see the time it lost, and no
// more, and a bound made of it must grow by that much and no more than its most. A computation
// that shares its processor is slowed by what it waited to run: the measure counts that too,
// where asked, and no more; the waits of a computation's threads for each other are none of
// the machine's doing, and the measure counts only what other work took from them.
#include "tests/support/machine_delay.hpp"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <latch>
#include <optional>
#include <vector>

namespace {

using std::chrono::milliseconds;
using quorvane::testing::MachineDelay;
using quorvane::testing::Ms;
using quorvane::testing::TimeBound;

// Runs `body` in a child process that this one stops for `held` while it runs, and returns
// what the child wrote back (-1 where it could not be had). Where `added_here` is given, it
// gets what the machine added to this process from the fork to the child's end (the measure's
// thread starts after the fork: a child forked beside a running thread may inherit a lock that
// thread held, its allocator's among them, and hang on it).
template <class Body>
long long InAChildHeldFor(milliseconds held, Body body, long long* added_here = nullptr) {
  int p[2];
  if (::pipe(p) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(p[0]);
    const long long out = body();
    [[maybe_unused]] ssize_t n = ::write(p[1], &out, sizeof out);
    ::_exit(0);
  }
  ::close(p[1]);
  if (child < 0) return -1;
  std::optional<MachineDelay> here;
  if (added_here) here.emplace();
  std::this_thread::sleep_for(milliseconds(100));
  ::kill(child, SIGSTOP);
  std::this_thread::sleep_for(held);
  ::kill(child, SIGCONT);
  long long out = -1;
  if (::read(p[0], &out, sizeof out) != sizeof out) out = -1;
  ::close(p[0]);
  ::waitpid(child, nullptr, 0);
  if (here) {
    here->Stop();
    *added_here = Ms(here->Added());
  }
  return out;
}

TEST(MachineDelay, SeesTheTimeAThreadWasKeptFromRunning) {
  constexpr milliseconds kHeld{400};
  // What the machine added to this process over the child's life: the child may have lost that
  // much besides the hold.
  long long here = -1;
  const long long added = InAChildHeldFor(
      kHeld,
      [] {
        MachineDelay delay;
        std::this_thread::sleep_for(milliseconds(1000));
        delay.Stop();
        return Ms(delay.Added());
      },
      &here);
  ASSERT_GE(added, 0) << "the child's figure never came";
  // All of the hold, less what the stop's and the continue's own signals took to land; and no
  // more than the hold and what the machine added here, with a few milliseconds for the
  // signals: a measure that counted a step twice would loosen every bound made of it.
  EXPECT_GE(added, kHeld.count() - 20) << added << " ms added";
  EXPECT_LE(added, kHeld.count() + here + 50) << added << " ms added, " << here << " ms added here meanwhile";
}

TEST(MachineDelay, CountsUpToAMomentWhatTheMachineAddedByThen) {
  constexpr milliseconds kHeld{400};
  // The hold begins 100 ms after the child starts: by its 50th millisecond, the machine had
  // added nothing of it; by the end, all of it.
  struct Figures {
    long long before_the_hold, by_the_end;
  };
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(p[0]);
    MachineDelay delay;
    std::this_thread::sleep_for(milliseconds(1000));
    delay.Stop();
    const Figures out{Ms(delay.AddedBy(delay.Started() + milliseconds(50))), Ms(delay.AddedBy(std::chrono::steady_clock::now()))};
    [[maybe_unused]] ssize_t n = ::write(p[1], &out, sizeof out);
    ::_exit(0);
  }
  ::close(p[1]);
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(milliseconds(100));
  ::kill(child, SIGSTOP);
  std::this_thread::sleep_for(kHeld);
  ::kill(child, SIGCONT);
  Figures out{-1, -1};
  const bool got = ::read(p[0], &out, sizeof out) == sizeof out;
  ::close(p[0]);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(got) << "the child's figures never came";
  EXPECT_GE(out.by_the_end, kHeld.count() - 20);
  // Less than half the hold: a measure that counted what came after the moment would have all of it.
  EXPECT_LT(out.before_the_hold, kHeld.count() / 2) << out.before_the_hold << " ms by the 50th millisecond";
}

// A span that starts later than its measure (a bound made before the step whose moment starts
// it) counts what the machine added from that moment on: the hold begins about 100 ms into the
// child's measure and lasts 400 ms. From the 50th millisecond, all of it; from the 600th, after
// it, next to none (a measure that counted from its own start would have all of it).
TEST(MachineDelay, CountsFromALaterMomentOnlyWhatTheMachineAddedSince) {
  constexpr milliseconds kHeld{400};
  auto from = [](milliseconds moment) {
    return [moment] {
      MachineDelay delay;
      std::this_thread::sleep_for(milliseconds(1000));
      delay.Stop();
      return Ms(delay.AddedBetween(delay.Started() + moment, std::chrono::steady_clock::now()));
    };
  };
  const long long whole = InAChildHeldFor(kHeld, from(milliseconds(50)));
  const long long after = InAChildHeldFor(kHeld, from(milliseconds(600)));
  ASSERT_GE(whole, 0) << "the child's figure never came";
  ASSERT_GE(after, 0) << "the child's figure never came";
  EXPECT_GE(whole, kHeld.count() - 20) << whole << " ms from the 50th millisecond";
  EXPECT_LT(after, kHeld.count() / 2) << after << " ms from the 600th millisecond";
}

// What a child computing on threads of its own, on processors it may share with spinning
// processes, measured: its measure's figures, the computation's time, the processor time its
// threads got in all, and on how many processors it ran.
struct Shared {
  long long added = -1, waited = -1, took = -1, ran = -1, processors = -1;
  // What the machine added by the computation's end: the measure's stop comes a step later.
  long long added_by_the_end = -1;
  // The processor time the measuring process's spinning thread got, where it spun.
  long long spun = 0;
};
// Computes on `threads` threads for `work` of processor time each, and fills in how long that
// took and the processor time the threads got. The threads stay until `at_the_end(ended)` has
// returned: a measure reads what each waited to run while the thread is there.
template <class AtTheEnd>
void Compute(int threads, milliseconds work, Shared& out, AtTheEnd at_the_end) {
  auto cpu_now = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  const auto began = std::chrono::steady_clock::now();
  std::vector<std::chrono::nanoseconds> ran(threads);
  std::latch computed(threads), measured(1);
  std::vector<std::thread> computing;
  for (int i = 0; i < threads; ++i)
    computing.emplace_back([&, i] {
      const auto ran_from = cpu_now();
      while (cpu_now() - ran_from < work) {
      }
      ran[i] = cpu_now() - ran_from;
      computed.count_down();
      measured.wait();
    });
  computed.wait();
  const auto ended = std::chrono::steady_clock::now();
  out.took = Ms(ended - began);
  out.ran = 0;
  for (const auto r : ran) out.ran += std::chrono::duration_cast<milliseconds>(r).count();
  at_the_end(ended);
  measured.count_down();
  for (std::thread& t : computing) t.join();
}

// Where the measure runs: in the computing process, as for the product's code in a test, or in
// another process on the same processors, as for a plugin's (its sleeper then waits for the
// computation's threads as a test's sleeper waits for the plugin's).
enum class MeasuredFrom { kItsOwnProcess, kAnotherProcess };

// `threads` threads that each compute for `work` of processor time, on `processors` of those
// this process may run on (as many as there are, where fewer), beside `spinners` processes
// that spin there; where `measurer_spins`, measured from another process that spins on a
// thread of its own there meanwhile (as a test's stand-ins compute for the plugin).
Shared Computing(int threads, int processors, int spinners, milliseconds work,
                 MeasuredFrom from = MeasuredFrom::kItsOwnProcess, bool measurer_spins = false) {
  int p[2];
  if (::pipe(p) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(p[0]);
    Shared out;
    // The last processors of those this process may run on, for it and the spinners.
    cpu_set_t allowed, some;
    CPU_ZERO(&allowed);
    CPU_ZERO(&some);
    int chosen = 0;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
      for (int c = CPU_SETSIZE - 1; c >= 0 && chosen < processors; --c)
        if (CPU_ISSET(c, &allowed)) {
          CPU_SET(c, &some);
          ++chosen;
        }
    if (chosen > 0 && ::sched_setaffinity(0, sizeof some, &some) == 0) {
      out.processors = chosen;
      std::vector<pid_t> spinning;
      for (int i = 0; i < spinners; ++i) {
        const pid_t spinner = ::fork();
        if (spinner == 0)
          for (;;) {
          }
        if (spinner > 0) spinning.push_back(spinner);
      }
      if (from == MeasuredFrom::kItsOwnProcess) {
        MachineDelay delay;
        delay.CountRunDelayOf(::getpid());
        Compute(threads, work, out, [&](std::chrono::steady_clock::time_point ended) {
          delay.Stop();
          out.added_by_the_end = Ms(delay.AddedBy(ended));
        });
        out.added = Ms(delay.Added());
        out.waited = Ms(delay.RunDelayAdded().value_or(milliseconds(-1)));
      } else {
        // The computation in a process of its own, which begins once this one measures it, and
        // stays until the measure has stopped.
        int go[2], figures[2], measured[2];
        if (::pipe(go) == 0 && ::pipe(figures) == 0 && ::pipe(measured) == 0) {
          const pid_t computing = ::fork();
          if (computing == 0) {
            ::close(p[1]);
            ::close(go[1]);
            ::close(figures[0]);
            ::close(measured[1]);
            char c = 0;
            Shared got;
            if (::read(go[0], &c, 1) == 1)
              Compute(threads, work, got, [&](std::chrono::steady_clock::time_point) {
                [[maybe_unused]] ssize_t n = ::write(figures[1], &got, sizeof got);
                n = ::read(measured[0], &c, 1);
              });
            ::_exit(0);
          }
          ::close(go[0]);
          ::close(figures[1]);
          ::close(measured[0]);
          std::atomic<bool> spin{measurer_spins};
          long long spun = 0;
          std::thread spinning_here;
          if (measurer_spins)
            spinning_here = std::thread([&spin, &spun] {
              while (spin.load(std::memory_order_relaxed)) {
              }
              timespec t{};
              ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
              spun = static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
            });
          MachineDelay delay;
          delay.CountRunDelayOf(computing);
          Shared got;
          const bool computed = ::write(go[1], "g", 1) == 1 && ::read(figures[0], &got, sizeof got) == sizeof got;
          const auto ended = std::chrono::steady_clock::now();
          delay.Stop();
          spin = false;
          if (spinning_here.joinable()) spinning_here.join();
          out.spun = spun;
          ::close(measured[1]);
          if (computed) {
            out.took = got.took;
            out.ran = got.ran;
            out.added_by_the_end = Ms(delay.AddedBy(ended));
            out.added = Ms(delay.Added());
            out.waited = Ms(delay.RunDelayAdded().value_or(milliseconds(-1)));
          }
          ::close(go[1]);
          ::close(figures[0]);
          if (computing > 0) ::waitpid(computing, nullptr, 0);
        }
      }
      for (const pid_t spinner : spinning) {
        ::kill(spinner, SIGKILL);
        ::waitpid(spinner, nullptr, 0);
      }
    }
    [[maybe_unused]] ssize_t n = ::write(p[1], &out, sizeof out);
    ::_exit(0);
  }
  ::close(p[1]);
  Shared out;
  if (child < 0 || ::read(p[0], &out, sizeof out) != sizeof out) out = {};
  ::close(p[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return out;
}
// A computation on one processor it shares with a spinning process.
Shared ComputingBesideASpinner(milliseconds work) { return Computing(1, 1, 1, work); }

TEST(MachineDelay, CountsWhatAComputationWaitedToRunWhereAsked) {
  // 300 ms of processor time beside a spinner takes about twice as long: the measure sees the
  // time the computation waited, and no more than the time it did not run.
  const Shared s = ComputingBesideASpinner(milliseconds(300));
  ASSERT_GE(s.took, 0) << "the child's figures never came";
  const long long lost = s.took - s.ran;
  std::cout << "took " << s.took << " ms for " << s.ran << " ms of processor time; measured " << s.added
            << " ms added, " << s.waited << " ms waited to run" << std::endl;
  ASSERT_GE(lost, 100) << "the spinner took too little of the processor for the test to tell";
  EXPECT_GE(s.waited, lost - 30);
  EXPECT_LE(s.waited, lost + 30);
  EXPECT_GE(s.added, s.waited);
}

// How much longer a computation on threads of its own took than its own ideal run: its
// processor time shared out over as many processors as it had, or threads where fewer. Shown
// with what the measure saw.
long long Lost(const Shared& s, int threads) {
  const long long lost = s.took - s.ran / std::min<long long>(threads, s.processors);
  std::cout << "took " << s.took << " ms for " << s.ran << " ms of processor time on " << s.processors
            << " processors (" << lost << " ms more than its ideal run); measured " << s.added_by_the_end
            << " ms added, " << s.waited << " ms of its threads' wait to run" << std::endl;
  return lost;
}

TEST(MachineDelay, CountsNoneOfTheWaitOfAComputationsThreadsForEachOther) {
  // Six threads computing 600 ms of processor time each on two processors wait for each other:
  // summed, their waits come to seconds, none of them the machine's. What other work took from
  // them is the measure's; and other work can have had at most each of the processors for as
  // long as the computation took more than its ideal run: on a quiet machine, next to nothing.
  // So too where the measure runs in another process beside the computation's, as for a
  // plugin: its sleeper waits to run for the computation's threads too (here some tens of
  // milliseconds a second), and that is none of the machine's doing either.
  constexpr int kThreads = 6;
  for (const MeasuredFrom from : {MeasuredFrom::kItsOwnProcess, MeasuredFrom::kAnotherProcess}) {
    SCOPED_TRACE(from == MeasuredFrom::kItsOwnProcess ? "measured in its own process" : "measured from another process");
    const Shared s = Computing(kThreads, 2, 0, milliseconds(600), from);
    ASSERT_GE(s.took, 0) << "the child's figures never came";
    const long long lost = std::max(0LL, Lost(s, kThreads));
    ASSERT_GE(kThreads * s.took - s.ran, 2000) << "the threads waited too little for each other for the test to tell";
    // And a few tens of milliseconds: the processors' busy time comes in 10 ms ticks, and the
    // sleeper is late by a little at every step.
    EXPECT_LE(s.added_by_the_end, s.processors * lost + 50);
  }
}

TEST(MachineDelay, CountsNoneOfWhatTheMeasuringProcessComputesBesideTheComputation) {
  // The computation measured from another process that computes beside it on the same two
  // processors, as a test's stand-ins do for the plugin: the computation's threads wait for that
  // process's too, and that is none of the machine's doing. Other work can have had at most the
  // processors for as long as the computation took more than its ideal run, less what the
  // spinning thread got of them: on a quiet machine, next to nothing; a measure that took the
  // spinning thread's time for other work's counts hundreds of milliseconds.
  constexpr int kThreads = 6;
  const Shared s = Computing(kThreads, 2, 0, milliseconds(600), MeasuredFrom::kAnotherProcess, true);
  ASSERT_GE(s.took, 0) << "the child's figures never came";
  const long long lost = std::max(0LL, Lost(s, kThreads));
  ASSERT_GE(kThreads * s.took - s.ran, 2000) << "the threads waited too little for the test to tell";
  ASSERT_GE(s.spun, 200) << "the measuring process spun too little for the test to tell";
  // And what the sleeper is late by at every step, the busy time's 10 ms ticks, and the
  // spinning thread's time read apart from the computation's: 150 ms at most.
  EXPECT_LE(s.added_by_the_end, std::max(0LL, s.processors * lost - s.spun) + 150) << s.spun << " ms spun beside it";
}

TEST(MachineDelay, CountsWhatOtherWorkTookFromAComputationOnThreadsOfItsOwn) {
  // The same beside a spinning process on each processor: the computation shares them with the
  // spinners and takes longer than its ideal run; the measure sees the time it lost at least,
  // and no more than the processors for that time.
  constexpr int kThreads = 6;
  const Shared s = Computing(kThreads, 2, 2, milliseconds(300));
  ASSERT_GE(s.took, 0) << "the child's figures never came";
  const long long lost = Lost(s, kThreads);
  ASSERT_GE(lost, 100) << "the spinners took too little of the processors for the test to tell";
  EXPECT_GE(s.waited, lost - 30);
  EXPECT_GE(s.added_by_the_end, lost - 30);
  EXPECT_LE(s.added_by_the_end, s.processors * lost + 50);
}

TEST(MachineDelay, CountsNoneOfOtherWorkThatTookNothingFromAComputation) {
  // A computation on one thread beside a spinning process, on two processors: each has one of
  // its own, and the computation loses next to nothing. The spinner's time is other work's, but
  // none of it was taken from the computation.
  const Shared s = Computing(1, 2, 1, milliseconds(300));
  ASSERT_GE(s.took, 0) << "the child's figures never came";
  const long long lost = std::max(0LL, Lost(s, 1));
  EXPECT_LE(s.added_by_the_end, s.processors * lost + 50);
}

TEST(TimeBound, GrowsByWhatTheMachineAddedAndNeverPastItsMost) {
  constexpr milliseconds kHeld{400};
  // A span of the design's 200 ms that the hold stretched past it: it keeps to its bound,
  // 200 ms and what the machine added; with a most of 300 ms it does not.
  const long long kept = InAChildHeldFor(kHeld, [&] {
    TimeBound bound(milliseconds(200));
    std::this_thread::sleep_for(milliseconds(150));
    while (TimeBound::Clock::now() - bound.Start() < milliseconds(150) + kHeld)
      std::this_thread::sleep_for(milliseconds(5));
    return static_cast<long long>(static_cast<bool>(bound.EndedNow()));
  });
  EXPECT_EQ(kept, 1) << "a span the machine stretched failed its bound";
  const long long capped = InAChildHeldFor(kHeld, [&] {
    TimeBound bound(milliseconds(200), milliseconds(300));
    std::this_thread::sleep_for(milliseconds(150));
    while (TimeBound::Clock::now() - bound.Start() < milliseconds(150) + kHeld)
      std::this_thread::sleep_for(milliseconds(5));
    return static_cast<long long>(static_cast<bool>(bound.EndedNow()));
  });
  EXPECT_EQ(capped, 0) << "a span past the bound's most kept to it";
}

TEST(DueBy, CountsTheEventsOfASchedule) {
  using std::chrono::seconds;
  EXPECT_EQ(quorvane::testing::DueBy(milliseconds(999), seconds(1), seconds(2)), 0);
  EXPECT_EQ(quorvane::testing::DueBy(seconds(1), seconds(1), seconds(2)), 1);
  EXPECT_EQ(quorvane::testing::DueBy(milliseconds(2999), seconds(1), seconds(2)), 1);
  EXPECT_EQ(quorvane::testing::DueBy(seconds(3), seconds(1), seconds(2)), 2);
}

}  // namespace
