// The cancellation callbacks the transport relies on to end an exchange in flight.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "quorvane/qv/context.hpp"

namespace {

using Ms = std::chrono::milliseconds;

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
