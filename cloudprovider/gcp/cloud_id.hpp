#pragma once
// The GCP identity: a Google-signed ID token for an audience.
#include <string>

#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"

namespace quorvane::cloudprovider::gcp {

// Gets an ID token for audience (the service's default audience when empty) from the
// default Google credentials and returns Base64 of the token text. Errors:
// "failed to retrieve signed JWT: %w" (no usable credentials), "signed JWT is not
// available: %w" (the token request failed), "signed JWT is invalid" (empty or expired).
// Its requests end with ctx.
qv::Result<std::string> GetCloudID(const qv::Context& ctx, const std::string& audience);

}  // namespace quorvane::cloudprovider::gcp
