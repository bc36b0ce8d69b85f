#pragma once
// The AWS identity: a signed STS GetCallerIdentity request that the service can send in
// the plugin's name to learn who the plugin is.
#include <string>

#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"

namespace quorvane::cloudprovider::aws {

// Signs GetCallerIdentity for us-east-1 with the default credential chain, sends nothing,
// and returns Base64 of
//   {"sts_request_body":B64(body),"sts_request_headers":B64(headers JSON),
//    "sts_request_method":"POST","sts_request_url":B64(url)}
// where the headers JSON maps each header name to the array of its values, names sorted.
// The chain's and the signer's errors are returned unchanged. The credentials' requests
// (web identity, container and instance metadata) end with ctx.
qv::Result<std::string> GetCloudId(const qv::Context& ctx);

}  // namespace quorvane::cloudprovider::aws
