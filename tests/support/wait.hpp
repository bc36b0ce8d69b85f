#pragma once
// Waiting for a condition that another thread or process brings about.
#include <chrono>
#include <functional>
#include <thread>

namespace quorvane::testing {

// Checks cond every 5 ms until it holds; false when it does not within limit.
inline bool WaitUntil(const std::function<bool()>& cond,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace quorvane::testing
