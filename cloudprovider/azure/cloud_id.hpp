#pragma once
// The Azure identity: a managed-identity access token for Azure Resource Manager from the
// instance metadata service.
#include <chrono>
#include <string>

#include "quorvane/qv/errors.hpp"

namespace quorvane::cloudprovider::azure {

// Asks the instance metadata service for a token (object_id selects a user-assigned
// identity; empty: the system-assigned one) and returns Base64 of the token text. Up to
// five attempts; after status 404, 429 or 5xx the n-th attempt is followed by n seconds of
// sleep. Each attempt is bounded (kAttemptTimeout): a service that accepts the connection
// and never answers ends in a transport error instead of blocking the caller.
qv::Result<std::string> GetCloudId(const std::string& object_id);

inline constexpr int kAttempts = 5;
inline constexpr std::chrono::milliseconds kRetryUnit{1000};
inline constexpr std::chrono::milliseconds kDialTimeout{5000};
inline constexpr std::chrono::milliseconds kAttemptTimeout{20000};

namespace testing {
// Base URL (scheme://host[:port]) in place of the link-local metadata address; "" restores.
void SetEndpointForTesting(std::string base_url);
// The sleep after attempt n is n times this unit; a zero or negative unit restores kRetryUnit.
void SetRetryUnitForTesting(std::chrono::milliseconds unit);
// Bound of one attempt; a zero or negative value restores kAttemptTimeout.
void SetAttemptTimeoutForTesting(std::chrono::milliseconds timeout);
}  // namespace testing

}  // namespace quorvane::cloudprovider::azure
