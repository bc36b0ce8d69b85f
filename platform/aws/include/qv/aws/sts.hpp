#pragma once
// Requests of AWS STS (query protocol, API version 2011-06-15).
#include <string>
#include <string_view>

#include "qv/aws/credentials.hpp"
#include "qv/aws/sigv4.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"

namespace qv::aws {

inline constexpr std::string_view kStsApiVersion = "2011-06-15";

// The regional STS host: sts.<region>.amazonaws.com (amazonaws.com.cn in the China regions).
std::string StsHost(std::string_view region);

// POST https://<StsHost(region)>/ with the form body
// "Action=GetCallerIdentity&Version=2011-06-15", not yet signed.
SignableRequest NewGetCallerIdentityRequest(std::string_view region);

// Retrieves credentials from provider and signs req for service and region, now. The
// provider's error (no credentials found, ...) is returned unchanged.
Result<SigningResult> SignRequest(const Context& ctx, CredentialsProvider& provider, SignableRequest& req,
                                  std::string_view service, std::string_view region);

}  // namespace qv::aws
