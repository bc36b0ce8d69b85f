#pragma once
// A call that a time-out of the product's own must end while its peer stalls: the peer took the
// request in and never answers it (a Stall of cloud_stand_in.hpp, a request the stand-in gateway
// holds), or never completes the connection (closed_port.hpp's UnansweredConnectPort).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <utility>

#include "tests/support/cloud_stand_in.hpp"
#include "tests/support/machine_delay.hpp"

namespace quorvane::testing {

// What ending an exchange takes on loopback once its time-out has passed: the transfer cut and
// the error made.
inline constexpr std::chrono::milliseconds kCutAfterItsBound{150};
// The least of the faults these bounds are there to fail is the time-out stretched by 2.5 s: the
// bound never passes the time-out by more than 2 s, whatever the machine added.
inline constexpr std::chrono::milliseconds kAtMostPastItsBound{2000};

// A peer that took the request in and answers it not: when the request arrived (waited for up to
// the time given; nullopt when it did not come), and its release, which lets it answer.
struct StalledPeer {
  std::function<std::optional<std::chrono::steady_clock::time_point>(std::chrono::milliseconds)> arrival;
  std::function<void()> release;
};

// Runs call() on a thread of its own while `peer` holds the request it sends and never answers,
// and checks that the call ends with the exchange's own time-out `bound`: from the request's
// arrival at the peer (the time-out began before it, with the exchange) within the time-out, the
// cut and what the machine added (this process's threads' wait to run counted), never
// kAtMostPastItsBound past the time-out; and no sooner than the time-out from the call, so that
// it was the time-out that ended it. `after`: what the call does by design once that exchange has
// ended (the next steps of a chain). The call's outcome.
template <class Call>
auto EndsWithItsOwnBound(const StalledPeer& peer, std::chrono::milliseconds bound, Call call,
                         std::chrono::milliseconds after = std::chrono::milliseconds(0)) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point called{}, ended{};
  // (Made now, so that its measure runs across the arrival it starts at.)
  TimeBound cut(bound + kCutAfterItsBound + after, bound + kAtMostPastItsBound);
  cut.CountingRunDelayOf();
  auto run = std::async(std::launch::async, [&] {
    called = Clock::now();
    auto outcome = call();
    ended = Clock::now();
    return outcome;
  });
  // Long enough for a loaded machine: it only ends a failing test later.
  const auto arrival = peer.arrival(bound + std::chrono::seconds(30));
  if (arrival) cut.StartsAt(*arrival);
  if (run.wait_for(bound + std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the call outlasted its time-out by a minute";
    peer.release();  // answers it, so that the test ends
  }
  auto outcome = run.get();
  EXPECT_TRUE(arrival.has_value()) << "the request to stall never arrived";
  if (arrival) {
    EXPECT_TRUE(cut.EndedAt(ended)) << "the call after its stalled request's time-out";
  }
  // A millisecond's rounding aside.
  EXPECT_GE(ended - called, bound - std::chrono::milliseconds(10)) << "the call ended before its time-out";
  return outcome;
}

// The same against a Stall, whose first request is the one to stall.
template <class Call>
auto EndsWithItsOwnBound(Stall& stall, std::chrono::milliseconds bound, Call call,
                         std::chrono::milliseconds after = std::chrono::milliseconds(0)) {
  return EndsWithItsOwnBound(StalledPeer{[&stall](std::chrono::milliseconds timeout) {
                                           return stall.WaitForArrival(1, timeout);
                                         },
                                         [&stall] { stall.Release(); }},
                             bound, std::move(call), after);
}

// Runs call() on this thread, whose one connect never completes (UnansweredConnectPort), and
// checks that the call ends with the connect's own time-out `bound`: from the call within the
// time-out, the cut and what the machine added (this process's threads' wait to run counted),
// never kAtMostPastItsBound past the time-out, and no sooner than it. The call's outcome.
template <class Call>
auto ConnectEndsWithItsOwnBound(std::chrono::milliseconds bound, Call call) {
  TimeBound cut(bound + kCutAfterItsBound, bound + kAtMostPastItsBound);
  cut.CountingRunDelayOf().StartsAt(std::chrono::steady_clock::now());
  auto outcome = call();
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_TRUE(cut.EndedAt(ended)) << "the call whose connect never completed";
  // A millisecond's rounding aside.
  EXPECT_GE(ended - cut.Start(), bound - std::chrono::milliseconds(10)) << "the call ended before its time-out";
  return outcome;
}

}  // namespace quorvane::testing
