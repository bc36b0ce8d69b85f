#include "cloudprovider/azure/cloud_id.hpp"

#include <mutex>
#include <thread>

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

struct Seams {
  std::mutex mu;
  std::string base;
  std::chrono::milliseconds retry_unit{0};
  std::chrono::milliseconds attempt_timeout{0};
};
Seams& seams() {
  static Seams s;
  return s;
}

bool Retryable(int status) { return status == 404 || status == 429 || status >= 500; }

}  // namespace

namespace testing {
void SetEndpointForTesting(std::string base_url) {
  std::lock_guard<std::mutex> lock(seams().mu);
  seams().base = std::move(base_url);
}
void SetRetryUnitForTesting(std::chrono::milliseconds unit) {
  std::lock_guard<std::mutex> lock(seams().mu);
  seams().retry_unit = unit;
}
void SetAttemptTimeoutForTesting(std::chrono::milliseconds timeout) {
  std::lock_guard<std::mutex> lock(seams().mu);
  seams().attempt_timeout = timeout;
}
}  // namespace testing

qv::Result<std::string> GetCloudId(const std::string& object_id) {
  std::string base = kMetadataBase;
  std::chrono::milliseconds unit = kRetryUnit, attempt_timeout = kAttemptTimeout;
  {
    std::lock_guard<std::mutex> lock(seams().mu);
    if (!seams().base.empty()) base = seams().base;
    if (seams().retry_unit.count() > 0) unit = seams().retry_unit;
    if (seams().attempt_timeout.count() > 0) attempt_timeout = seams().attempt_timeout;
  }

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
    auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), attempt_timeout);
    req.ctx = ctx;
    qv::http::Outcome out = qv::http::NewCurlClient(settings)->Do(req);
    cancel();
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
    std::this_thread::sleep_for(unit * attempt);
  }
  return {{}, qv::MakeError(last_message)};
}

}  // namespace quorvane::cloudprovider::azure
