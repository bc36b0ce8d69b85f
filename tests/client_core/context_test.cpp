// The cancellation callbacks the transport relies on to end an exchange in flight, and the wait
// that ends with its context.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "quorvane/qv/context.hpp"
#include "tests/support/machine_delay.hpp"

namespace {

using Ms = std::chrono::milliseconds;
using quorvane::testing::TimeBound;

// The callbacks run within the cancel, on its thread, descendants' included, and a callback
// registered on a context already done runs within its registration: each is seen as soon as
// the call returns, so a callback run later, by however little, is not.
TEST(ContextCallbacks, RunOnCancelAlsoFromAncestorsAndAtOnceWhenDone) {
  auto [parent, cancel_parent] = qv::WithCancel(qv::Context::Background());
  qv::Context child = qv::WithValue(qv::WithCancel(parent).first, std::string("k"), std::any(1));
  int runs = 0;
  auto reg = child.OnCancel([&] { ++runs; });
  EXPECT_EQ(runs, 0);
  cancel_parent();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(qv::ErrorIs(child.Error(), qv::ContextCanceled()));
  auto late = child.OnCancel([&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

// What the wait's own work around its end takes on a quiet machine (the measure's and the
// canceller's threads started, a wake-up): a wait's end is bounded by its design's moment plus
// this plus what the machine added over the same span. A wait that looks at its context every
// few hundred milliseconds, in place of being woken, ends later.
constexpr Ms kAroundTheEnd(100);

// A wait ends as its context does, at once: a cancel from another thread (of the context or of
// an ancestor) or the context's deadline, long before the wait's own end; without either it
// lasts what it was asked, and says the context is not done. A cancel's end is bounded from the
// cancel on: the canceller's start and pause are the test's own.
TEST(ContextWait, EndsAtOnceWithItsContext) {
  static constexpr Ms kEnds(200);
  enum class End { kCancel, kAncestorsCancel, kDeadline };
  for (End end : {End::kCancel, End::kAncestorsCancel, End::kDeadline}) {
    SCOPED_TRACE(static_cast<int>(end));
    auto [parent, cancel_parent] = qv::WithCancel(qv::Context::Background());
    // (Before the deadline begins; a cancel's just before the cancel.)
    std::optional<TimeBound> bound;
    const auto began = std::chrono::steady_clock::now();
    if (end == End::kDeadline) bound.emplace(kEnds + kAroundTheEnd, TimeBound::kNoMost, began);
    auto [ctx, cancel] = end == End::kDeadline ? qv::WithTimeout(parent, kEnds) : qv::WithCancel(parent);
    std::thread canceller;
    if (end != End::kDeadline)
      canceller = std::thread([end, &bound, cancel = cancel, cancel_parent = cancel_parent] {
        std::this_thread::sleep_for(kEnds);
        bound.emplace(kAroundTheEnd);
        if (end == End::kCancel) cancel();
        else cancel_parent();
      });
    const bool done = ctx.WaitFor(std::chrono::hours(1));
    const auto ended = std::chrono::steady_clock::now();
    if (canceller.joinable()) canceller.join();
    EXPECT_TRUE(done);
    ASSERT_TRUE(bound.has_value());
    EXPECT_GE(ended - began, kEnds - Ms(50));
    EXPECT_GE(ended, bound->Start()) << "the wait ended before the cancel";
    EXPECT_TRUE(bound->EndedAt(ended));
    EXPECT_TRUE(qv::ErrorIs(ctx.Error(), end == End::kDeadline ? qv::ContextDeadlineExceeded() : qv::ContextCanceled()));
    cancel();
  }
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  TimeBound bound(kEnds + kAroundTheEnd);
  EXPECT_FALSE(ctx.WaitFor(kEnds));
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_GE(ended - bound.Start(), kEnds);
  EXPECT_TRUE(bound.EndedAt(ended)) << "a wait nothing ended";
  cancel();
}

TEST(ContextCallbacks, UnregisteredCallbackDoesNotRun) {
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  bool ran = false;
  { auto reg = ctx.OnCancel([&] { ran = true; }); }
  cancel();
  EXPECT_FALSE(ran);
}

// Whoever unregisters may free what the callback uses right afterwards, so unregistering
// waits for a callback that another thread is running at that moment.
TEST(ContextCallbacks, UnregisteringWaitsForARunningCallback) {
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  std::atomic<bool> started{false}, finished{false};
  auto reg = std::make_unique<qv::Context::Registration>(ctx.OnCancel([&] {
    started = true;
    std::this_thread::sleep_for(Ms(200));
    finished = true;
  }));
  std::jthread canceller([cancel = cancel] { cancel(); });
  // (Looked at without pauses, so that the callback is still running when reset() is called.)
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!started && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(started.load()) << "the callback never ran";
  reg.reset();
  EXPECT_TRUE(finished.load());
}

// The transport ends its registration by assigning an empty one over it. Under a sanitizer
// build this also checks that the context's state is released exactly once.
TEST(ContextCallbacks, AssigningOverARegistrationEndsItOnce) {
  std::weak_ptr<qv::detail::ContextState> state;
  int first = 0, second = 0;
  {
    auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
    state = ctx.state();
    auto reg = ctx.OnCancel([&] { ++first; });
    reg = ctx.OnCancel([&] { ++second; });
    cancel();
    reg = qv::Context::Registration();
    auto again = ctx.OnCancel([&] { ++second; });
  }
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
  EXPECT_TRUE(state.expired());
}

TEST(ContextCallbacks, CallbackMayUnregisterItself) {
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  std::unique_ptr<qv::Context::Registration> reg;
  bool ran = false;
  reg = std::make_unique<qv::Context::Registration>(ctx.OnCancel([&] {
    ran = true;
    reg.reset();
  }));
  cancel();
  EXPECT_TRUE(ran);
  EXPECT_EQ(reg, nullptr);
}

}  // namespace
