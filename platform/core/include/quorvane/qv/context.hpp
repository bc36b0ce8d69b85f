#pragma once
// A caller's context: cancellation, a deadline and typed values, handed down every call.
// Cancelling a context (or passing its deadline) ends the work bound to it, also in the
// contexts derived from it. Copies of a Context share one state.
#include <any>
// Durations and clocks. <chrono> brings the calendar and its stream output along, about a tenth
// of the compile time of a unit that includes the client; libstdc++ keeps durations and clocks
// in a header of their own.
#if defined(__GLIBCXX__) && __has_include(<bits/chrono.h>)
#include <bits/chrono.h>
#else
#include <chrono>
#endif
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "quorvane/qv/errors.hpp"

namespace qv {

using Clock = std::chrono::steady_clock;

namespace detail {
struct ContextState;
}

// The errors of a done context; compare with ErrorIs.
const Err& ContextCanceled();          // "context canceled"
const Err& ContextDeadlineExceeded();  // "context deadline exceeded"

class Context {
 public:
  // A context that is never done and holds no values.
  static Context Background();
  Context();  // same as Background()

  // Whether the context was cancelled or its deadline has passed.
  bool Done() const;
  // ContextCanceled, ContextDeadlineExceeded, or null while not done.
  Err Error() const;
  // The earliest deadline of this context and its ancestors.
  std::optional<Clock::time_point> Deadline() const;

  // The value stored under key (compared by type and by ==), nearest first; null when none.
  template <class K>
  const std::any* Value(const K& key) const {
    return FindValue([&key](const std::any& k) {
      const K* p = std::any_cast<K>(&k);
      return p != nullptr && *p == key;
    });
  }

  // Waits until the context is done or d has passed; true when the context is done.
  bool WaitFor(Clock::duration d) const;

  // Runs f once when the context is cancelled (at once when it already is). Deadlines do
  // not run callbacks: who waits on a deadline computes it from Deadline(). The returned
  // handle unregisters f when destroyed.
  class Registration {
   public:
    Registration() = default;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    Registration(Registration&& o) noexcept : state_(std::move(o.state_)), id_(o.id_) { o.id_ = 0; }
    Registration& operator=(Registration&& o) noexcept;
    ~Registration();

   private:
    friend class Context;
    std::weak_ptr<detail::ContextState> state_;
    uint64_t id_ = 0;
  };
  Registration OnCancel(std::function<void()> f) const;

  const std::shared_ptr<detail::ContextState>& state() const { return state_; }
  explicit Context(std::shared_ptr<detail::ContextState> s) : state_(std::move(s)) {}

 private:
  const std::any* FindValue(const std::function<bool(const std::any&)>& match) const;
  std::shared_ptr<detail::ContextState> state_;
};

using CancelFunc = std::function<void()>;

// A child that is cancelled by the returned function or with its parent.
std::pair<Context, CancelFunc> WithCancel(const Context& parent);
// A child that is done at the deadline (or earlier, with its parent or the function).
std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Clock::time_point deadline);
std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Clock::duration timeout);

Context WithValueAny(const Context& parent, std::any key, std::any value);
// A child that holds value under key; K must be comparable with ==.
template <class K>
Context WithValue(const Context& parent, K key, std::any value) {
  return WithValueAny(parent, std::any(std::move(key)), std::move(value));
}

}  // namespace qv
