#pragma once
// Serialises, within the process, the read-change-write sequences on one secret: while one
// caller holds the lock of a name, every other caller of that name waits. Different names do
// not wait for each other.
#include <memory>
#include <string>

#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"

namespace qv::utils {

class SecretLock {
 public:
  // Waits until the lock of name is free, or until ctx is done (then its error, and no lock).
  static qv::Result<std::unique_ptr<SecretLock>> Acquire(const qv::Context& ctx, const std::string& name);
  ~SecretLock();
  SecretLock(const SecretLock&) = delete;
  SecretLock& operator=(const SecretLock&) = delete;

 private:
  explicit SecretLock(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

}  // namespace qv::utils
