#include "common/utils/secret_lock.hpp"

namespace qv::utils {

SecretLock::Held& SecretLock::Held::operator=(Held&& o) noexcept {
  if (this != &o) {
    Release();
    lock_ = std::move(o.lock_);
  }
  return *this;
}

void SecretLock::Held::Release() {
  if (lock_) lock_->Unlock();
  lock_.reset();
}

qv::Result<SecretLock::Held> SecretLock::Acquire(const qv::Context& ctx) {
  qv::Result<Held> r;
  // A cancellation wakes the waiters (deadlines do not run callbacks: the wait below is
  // bounded by the deadline instead). Registered before the lock's mutex is taken, since an
  // already cancelled context runs the callback at once.
  auto wake = ctx.OnCancel([this] {
    std::lock_guard<std::mutex> lk(mu_);
    cv_.notify_all();
  });
  const auto deadline = ctx.Deadline();
  std::unique_lock<std::mutex> lk(mu_);
  while (held_) {
    if (ctx.Done()) {
      r.err = ctx.Error();
      return r;
    }
    if (deadline) {
      cv_.wait_until(lk, *deadline);
    } else {
      cv_.wait(lk);
    }
  }
  held_ = true;
  r.value = Held(shared_from_this());
  return r;
}

void SecretLock::Unlock() {
  std::lock_guard<std::mutex> lk(mu_);
  held_ = false;
  cv_.notify_all();
}

}  // namespace qv::utils
