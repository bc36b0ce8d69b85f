#pragma once
// The Azure identity: a managed-identity access token for Azure Resource Manager from the
// instance metadata service.
#include <chrono>
#include <string>

#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"

namespace quorvane::cloudprovider::azure {

inline constexpr int kAttempts = 5;
inline constexpr std::chrono::milliseconds kRetryUnit{1000};
inline constexpr std::chrono::milliseconds kDialTimeout{5000};
inline constexpr std::chrono::milliseconds kAttemptTimeout{20000};

// Where and how the identity is asked for.
struct Options {
  // Base URL (scheme://host[:port]) of the instance metadata service; empty: its link-local
  // address.
  std::string endpoint;
  // The sleep after attempt n is n times this unit.
  std::chrono::milliseconds retry_unit{kRetryUnit};
  // Bound of one attempt.
  std::chrono::milliseconds attempt_timeout{kAttemptTimeout};
};

// Asks the instance metadata service for a token (object_id selects a user-assigned
// identity; empty: the system-assigned one) and returns Base64 of the token text. Up to
// five attempts; after status 404, 429 or 5xx the n-th attempt is followed by n seconds of
// sleep. Each attempt is bounded (attempt_timeout): a service that accepts the connection and
// never answers ends in a transport error instead of blocking the caller. Everything ends
// with ctx, the sleeps between attempts included: then ctx's error.
qv::Result<std::string> GetCloudId(const qv::Context& ctx, const std::string& object_id, const Options& options = {});

}  // namespace quorvane::cloudprovider::azure
