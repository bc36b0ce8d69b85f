#include "cloudprovider/aws/cloud_id.hpp"

#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "qv/aws/credentials.hpp"
#include "qv/aws/sts.hpp"
#include "qv/core/base64.hpp"

namespace quorvane::cloudprovider::aws {

namespace {
constexpr const char* kRegion = "us-east-1";
// Text that is not UTF-8 is written with replacement characters rather than thrown on.
constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
}

qv::Result<std::string> GetCloudId(const qv::Context& ctx) {
  qv::Result<qv::aws::Config> cfg = qv::aws::LoadDefaultConfig();
  if (cfg.err) return {{}, cfg.err};

  qv::aws::SignableRequest req = qv::aws::NewGetCallerIdentityRequest(kRegion);
  auto signed_req = qv::aws::SignRequest(ctx, *cfg.value.credentials, req, "sts", kRegion);
  if (signed_req.err) return {{}, signed_req.err};

  std::map<std::string, std::vector<std::string>> headers;  // sorted by name
  for (const auto& [name, value] : req.headers) headers[name].push_back(value);

  nlohmann::ordered_json payload;
  payload["sts_request_body"] = qv::EncodeBase64(req.body);
  payload["sts_request_headers"] = qv::EncodeBase64(nlohmann::json(headers).dump(-1, ' ', false, kReplace));
  payload["sts_request_method"] = req.method;
  payload["sts_request_url"] = qv::EncodeBase64(req.URL());
  return {qv::EncodeBase64(payload.dump(-1, ' ', false, kReplace)), nullptr};
}

}  // namespace quorvane::cloudprovider::aws
