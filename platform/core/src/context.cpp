#include "quorvane/qv/context.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

const Err& ContextCanceled() {
  static const Err e = MakeError("context canceled");
  return e;
}
const Err& ContextDeadlineExceeded() {
  static const Err e = MakeError("context deadline exceeded");
  return e;
}

namespace detail {
struct ContextState : std::enable_shared_from_this<ContextState> {
  std::shared_ptr<ContextState> parent;
  // Values.
  bool has_value = false;
  std::any key, value;
  // Cancellation (only on cancellable nodes; others defer to the nearest cancellable ancestor).
  bool cancellable = false;
  std::optional<Clock::time_point> deadline;  // earliest of this node and its ancestors

  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
  uint64_t next_id = 1;
  std::vector<std::pair<uint64_t, std::function<void()>>> callbacks;
  // The callback Cancel is running now (0: none), and the thread running it.
  uint64_t running = 0;
  std::thread::id running_thread;
  // Registration of this node with its nearest cancellable ancestor.
  Context::Registration parent_reg;

  ContextState* CancelNode() {
    for (ContextState* s = this; s; s = s->parent.get())
      if (s->cancellable) return s;
    return nullptr;
  }

  // Callbacks run one at a time, outside the lock; the one running is recorded so that
  // unregistering it waits for it to finish.
  void Cancel() {
    std::unique_lock<std::mutex> lk(mu);
    if (cancelled) return;
    cancelled = true;
    cv.notify_all();
    while (!callbacks.empty()) {
      auto [id, f] = std::move(callbacks.front());
      callbacks.erase(callbacks.begin());
      running = id;
      running_thread = std::this_thread::get_id();
      lk.unlock();
      f();
      lk.lock();
      running = 0;
      cv.notify_all();
    }
  }
};
}  // namespace detail

using detail::ContextState;

Context::Registration& Context::Registration::operator=(Registration&& o) noexcept {
  if (this != &o) {
    // The registration held so far is ended by `old` going out of scope; the members
    // themselves stay alive (destroying them in place would release the state twice).
    Registration old(std::move(*this));
    state_ = std::move(o.state_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

Context::Registration::~Registration() {
  if (id_ == 0) return;
  if (auto s = state_.lock()) {
    std::unique_lock<std::mutex> lk(s->mu);
    auto& cbs = s->callbacks;
    cbs.erase(std::remove_if(cbs.begin(), cbs.end(), [this](const auto& p) { return p.first == id_; }), cbs.end());
    // A callback running on another thread right now finishes first: whoever unregisters
    // may free what the callback uses as soon as this returns.
    s->cv.wait(lk, [&] { return s->running != id_ || s->running_thread == std::this_thread::get_id(); });
  }
  id_ = 0;
}

Context Context::Background() {
  static const std::shared_ptr<ContextState> bg = std::make_shared<ContextState>();
  return Context(bg);
}

Context::Context() : Context(Background()) {}

bool Context::Done() const { return Error() != nullptr; }

Err Context::Error() const {
  if (ContextState* c = state_->CancelNode()) {
    // Cancellation of any ancestor has reached every cancellable descendant.
    std::lock_guard<std::mutex> lk(c->mu);
    if (c->cancelled) return ContextCanceled();
  }
  if (state_->deadline && Clock::now() >= *state_->deadline) return ContextDeadlineExceeded();
  return nullptr;
}

std::optional<Clock::time_point> Context::Deadline() const { return state_->deadline; }

const std::any* Context::FindValue(const std::function<bool(const std::any&)>& match) const {
  for (ContextState* s = state_.get(); s; s = s->parent.get())
    if (s->has_value && match(s->key)) return &s->value;
  return nullptr;
}

bool Context::WaitFor(Clock::duration d) const {
  auto until = Clock::now() + d;
  if (state_->deadline && *state_->deadline < until) until = *state_->deadline;
  ContextState* c = state_->CancelNode();
  if (c == nullptr) {
    // Nothing can cancel it: only the deadline ends the wait.
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lk(m);
    cv.wait_until(lk, until, [] { return false; });
    return Done();
  }
  std::unique_lock<std::mutex> lk(c->mu);
  c->cv.wait_until(lk, until, [c] { return c->cancelled; });
  lk.unlock();
  return Done();
}

Context::Registration Context::OnCancel(std::function<void()> f) const {
  Registration reg;
  ContextState* c = state_->CancelNode();
  if (c == nullptr) return reg;
  {
    std::unique_lock<std::mutex> lk(c->mu);
    if (!c->cancelled) {
      reg.state_ = c->shared_from_this();
      reg.id_ = c->next_id++;
      c->callbacks.emplace_back(reg.id_, std::move(f));
      return reg;
    }
  }
  f();
  return reg;
}

Context WithValueAny(const Context& parent, std::any key, std::any value) {
  auto s = std::make_shared<ContextState>();
  s->parent = parent.state();
  s->deadline = parent.state()->deadline;
  s->has_value = true;
  s->key = std::move(key);
  s->value = std::move(value);
  return Context(s);
}

static std::pair<Context, CancelFunc> NewCancellable(const Context& parent, std::optional<Clock::time_point> deadline) {
  auto s = std::make_shared<ContextState>();
  s->parent = parent.state();
  s->cancellable = true;
  s->deadline = parent.state()->deadline;
  if (deadline && (!s->deadline || *deadline < *s->deadline)) s->deadline = deadline;
  std::weak_ptr<ContextState> weak = s;
  s->parent_reg = parent.OnCancel([weak] {
    if (auto p = weak.lock()) p->Cancel();
  });
  Context ctx(s);
  CancelFunc cancel = [weak] {
    if (auto p = weak.lock()) p->Cancel();
  };
  return {ctx, cancel};
}

std::pair<Context, CancelFunc> WithCancel(const Context& parent) { return NewCancellable(parent, std::nullopt); }

std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Clock::time_point deadline) {
  return NewCancellable(parent, deadline);
}

std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Clock::duration timeout) {
  return WithDeadline(parent, Clock::now() + timeout);
}

}  // namespace qv
