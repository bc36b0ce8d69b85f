#include "cloudprovider/gcp/cloud_id.hpp"

#include "quorvane/records/auth/model_auth.hpp"
#include "qv/core/base64.hpp"
#include "qv/gcp/idtoken.hpp"

namespace quorvane::cloudprovider::gcp {

qv::Result<std::string> GetCloudID(const qv::Context& ctx, const std::string& audience) {
  const std::string aud = audience.empty() ? std::string(kDefaultAudience) : audience;

  auto source = qv::gcp::NewIDTokenSource(ctx, aud);
  if (source.err) return {{}, qv::WrapError("failed to retrieve signed JWT: " + source.err->Error(), source.err)};
  auto token = source.value->GetToken(ctx);
  if (token.err) return {{}, qv::WrapError("signed JWT is not available: " + token.err->Error(), token.err)};
  if (!token.value.Valid()) return {{}, qv::MakeError("signed JWT is invalid")};
  return {qv::EncodeBase64(token.value.value), nullptr};
}

}  // namespace quorvane::cloudprovider::gcp
