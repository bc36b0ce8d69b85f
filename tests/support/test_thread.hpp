#pragma once
// A thread of a test that is joined however the test ends. A failed ASSERT returns from the
// test body while such a thread may still run; a joinable std::thread would then end the whole
// program in std::terminate, and the failure's report and the test's tear-down would be lost.
// This one is joined on destruction, after `unblock` has run (when given): it ends a wait of the
// thread for something the test would have done next, such as releasing an answer it holds.
#include <functional>
#include <thread>
#include <utility>

namespace quorvane::testing {

class TestThread {
 public:
  TestThread() = default;
  template <class F>
  explicit TestThread(F&& body, std::function<void()> unblock = {})
      : unblock_(std::move(unblock)), thread_(std::forward<F>(body)) {}
  TestThread(TestThread&&) = default;
  TestThread& operator=(TestThread&& other) {
    if (this != &other) {
      End();
      unblock_ = std::move(other.unblock_);
      thread_ = std::move(other.thread_);
    }
    return *this;
  }
  ~TestThread() { End(); }

  // Waits for the thread to end, as the test's own next step.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Joinable() const { return thread_.joinable(); }

 private:
  void End() {
    if (!thread_.joinable()) return;
    if (unblock_) unblock_();
    thread_.join();
  }

  std::function<void()> unblock_;
  std::thread thread_;
};

}  // namespace quorvane::testing
