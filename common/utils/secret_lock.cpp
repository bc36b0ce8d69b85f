#include "common/utils/secret_lock.hpp"

#include <condition_variable>
#include <mutex>
#include <set>

namespace qv::utils {
namespace {

// The names held at the moment. Never destroyed: a cancellation callback may still run
// while the process ends.
struct Registry {
  std::mutex mu;
  std::condition_variable cv;
  std::set<std::string> held;
};
Registry& Reg() {
  static Registry* r = new Registry();
  return *r;
}

}  // namespace

qv::Result<std::unique_ptr<SecretLock>> SecretLock::Acquire(const qv::Context& ctx, const std::string& name) {
  qv::Result<std::unique_ptr<SecretLock>> r;
  Registry& reg = Reg();
  // A cancellation wakes the waiters (deadlines do not run callbacks: the wait below is
  // bounded by the deadline instead). Registered before the registry's lock is taken, since
  // an already cancelled context runs the callback at once.
  auto wake = ctx.OnCancel([&reg] {
    std::lock_guard<std::mutex> lk(reg.mu);
    reg.cv.notify_all();
  });
  const auto deadline = ctx.Deadline();
  std::unique_lock<std::mutex> lk(reg.mu);
  while (reg.held.count(name) != 0) {
    if (ctx.Done()) {
      r.err = ctx.Error();
      return r;
    }
    if (deadline) {
      reg.cv.wait_until(lk, *deadline);
    } else {
      reg.cv.wait(lk);
    }
  }
  reg.held.insert(name);
  r.value.reset(new SecretLock(name));
  return r;
}

SecretLock::~SecretLock() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lk(reg.mu);
  reg.held.erase(name_);
  reg.cv.notify_all();
}

}  // namespace qv::utils
