#pragma once
// Serialises, within the process, the read-change-write sequences on one secret: while one
// caller holds the lock, every other caller of the same lock waits. The key stores of one
// secret share one SecretLock (the plugin hands a store's lock on to the store that replaces
// it); stores of other secrets have locks of their own and do not wait for each other.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"

namespace qv::utils {

class SecretLock : public std::enable_shared_from_this<SecretLock> {
 public:
  // Releases the lock when destroyed.
  class Held {
   public:
    Held() = default;
    Held(Held&& o) noexcept : lock_(std::move(o.lock_)) {}
    Held& operator=(Held&& o) noexcept;
    ~Held() { Release(); }
    void Release();
    explicit operator bool() const { return lock_ != nullptr; }

   private:
    friend class SecretLock;
    explicit Held(std::shared_ptr<SecretLock> lock) : lock_(std::move(lock)) {}
    std::shared_ptr<SecretLock> lock_;
  };

  static std::shared_ptr<SecretLock> Make() { return std::shared_ptr<SecretLock>(new SecretLock()); }

  // Waits until the lock is free, or until ctx is done (then its error, and no lock).
  qv::Result<Held> Acquire(const qv::Context& ctx);

  SecretLock(const SecretLock&) = delete;
  SecretLock& operator=(const SecretLock&) = delete;

 private:
  SecretLock() = default;
  void Unlock();

  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
};

}  // namespace qv::utils
