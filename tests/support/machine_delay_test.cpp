// The measure of what a loaded machine adds to a span. A process kept from running is what a
// loaded machine does to a test at its worst: the measure must see the time it lost, and a
// bound made of it must grow by that much and no more than its most.
#include "tests/support/machine_delay.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using std::chrono::milliseconds;
using quorvane::testing::MachineDelay;
using quorvane::testing::Ms;
using quorvane::testing::TimeBound;

// Runs `body` in a child process that this one stops for `held` while it runs, and returns
// what the child wrote back (-1 where it could not be had).
template <class Body>
long long InAChildHeldFor(milliseconds held, Body body) {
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
  std::this_thread::sleep_for(milliseconds(100));
  ::kill(child, SIGSTOP);
  std::this_thread::sleep_for(held);
  ::kill(child, SIGCONT);
  long long out = -1;
  if (::read(p[0], &out, sizeof out) != sizeof out) out = -1;
  ::close(p[0]);
  ::waitpid(child, nullptr, 0);
  return out;
}

TEST(MachineDelay, SeesTheTimeAThreadWasKeptFromRunning) {
  constexpr milliseconds kHeld{400};
  const long long added = InAChildHeldFor(kHeld, [] {
    MachineDelay delay;
    std::this_thread::sleep_for(milliseconds(1000));
    delay.Stop();
    return Ms(delay.Added());
  });
  ASSERT_GE(added, 0) << "the child's figure never came";
  // All of the hold, less what the stop's and the continue's own signals took to land.
  EXPECT_GE(added, kHeld.count() - 20) << added << " ms added";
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
