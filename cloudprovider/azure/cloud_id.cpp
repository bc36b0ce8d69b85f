#include "cloudprovider/azure/cloud_id.hpp"

#include <nlohmann/json.hpp>

#include "qv/core/ascii.hpp"
#include "qv/core/base64.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/http.hpp"

namespace quorvane::cloudprovider::azure {
namespace {

constexpr const char* kMetadataBase = "http://169.254.169.254";
constexpr const char* kTokenPath = "/metadata/identity/oauth2/token";
constexpr const char* kApiVersion = "2018-02-01";
// The resource identifier of Azure Resource Manager: its management endpoint.
constexpr const char* kResourceManager = "https://management.azure.com/";

bool Retryable(int status) { return status == 404 || status == 429 || status >= 500; }

}  // namespace

qv::Result<std::string> GetCloudId(const qv::Context& ctx, const std::string& object_id, const Options& options) {
  const std::string base = options.endpoint.empty() ? std::string(kMetadataBase) : options.endpoint;
  const std::chrono::milliseconds unit = options.retry_unit.count() > 0 ? options.retry_unit : kRetryUnit;
  const std::chrono::milliseconds attempt_timeout =
      options.attempt_timeout.count() > 0 ? options.attempt_timeout : kAttemptTimeout;

  // Keys in sorted order: api-version, object_id, resource.
  std::string query = std::string("api-version=") + qv::QueryEscape(kApiVersion);
  if (!object_id.empty()) query += "&object_id=" + qv::QueryEscape(object_id);
  query += std::string("&resource=") + qv::QueryEscape(kResourceManager);
  const std::string url = base + kTokenPath + "?" + query;

  qv::http::TransportSettings settings;
  settings.dial_timeout = std::min(kDialTimeout, attempt_timeout);
  settings.request_timeout = attempt_timeout;
  settings.proxy = qv::http::ProxyMode::kNone;  // the metadata service is never reached through a proxy

  std::string last_message;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    qv::http::Request req;
    req.method = "GET";
    req.url = url;
    req.header.Add("Metadata", "true");
    req.header.Add("User-Agent", "QUORVANE");
    if (ctx.Done()) return {{}, ctx.Error()};
    auto [attempt_ctx, cancel] = qv::WithTimeout(ctx, attempt_timeout);
    req.ctx = attempt_ctx;
    qv::http::Outcome out = qv::http::NewCurlClient(settings)->Do(req);
    cancel();
    // Given up by the caller: its own error, not the metadata service's.
    if (out.err && ctx.Done()) return {{}, ctx.Error()};
    if (out.err) return {{}, qv::MakeError("failed to fetch azure-ad identity metadata. Error: " + out.err->Error())};
    if (!out.response)
      return {{}, qv::MakeError("failed to fetch azure-ad identity metadata. Error: empty response")};

    const qv::http::Response& resp = *out.response;
    if (resp.status_code == 200) {
      nlohmann::json doc;
      try {
        doc = nlohmann::json::parse(resp.body);
      } catch (const nlohmann::json::exception& e) {
        return {{}, qv::MakeError(std::string("failed to unmarshal azure-ad identity metadata response. Error: ") +
                                  e.what() + " " + resp.body)};
      }
      std::string token;
      if (!doc.is_null()) {
        const char* problem = nullptr;
        if (!doc.is_object()) {
          problem = "the answer is not a JSON object";
        } else if (auto it = doc.find("access_token"); it != doc.end() && !it->is_null()) {
          if (it->is_string())
            token = it->get<std::string>();
          else
            problem = "access_token is not a text";
        }
        if (problem)
          return {{}, qv::MakeError(std::string("failed to unmarshal azure-ad identity metadata response. Error: ") +
                                    problem + " " + resp.body)};
      }
      return {qv::EncodeBase64(token), nullptr};
    }

    last_message = "failed to read azure-ad identity metadata response. Error: invalid status code - " +
                   std::to_string(resp.status_code) + " body: " + resp.body;
    if (!Retryable(resp.status_code)) return {{}, qv::MakeError(last_message)};
    if (ctx.WaitFor(unit * attempt)) return {{}, ctx.Error()};
  }
  return {{}, qv::MakeError(last_message)};
}

}  // namespace quorvane::cloudprovider::azure
