// The access methods, the detection of a working one, and ExtractQuorvaneError.
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/operations/auth.hpp"
#include "common/config/client.hpp"
#include "common/authentication/authentication.hpp"
#include "cloudprovider/aws/cloud_id.hpp"
#include "cloudprovider/azure/cloud_id.hpp"
#include "cloudprovider/gcp/cloud_id.hpp"
#include "qv/core/regular_file.hpp"
#include "qv/core/status.hpp"
#include "qv/http/url.hpp"

namespace qv::authentication {
namespace {

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty() || what == with) return;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
    text.replace(pos, what.size(), with);
}

// A cause's text as it may go into a message: no credential of the configuration (the
// transport names URLs without their password, but a peer may echo input).
std::string ScrubbedText(const std::string& text, const config::Config& cfg) {
  std::string out = text;
  for (std::string_view secret : ConfigSecrets(cfg))
    if (secret.size() >= qv::log::kMinSecretLength) ReplaceAll(out, std::string(secret), std::string(qv::log::kRedacted));
  return out;
}

qv::Err AuthenticationFailed(const config::Config& cfg, const qv::Err& cause) {
  return qv::WrapError("authentication failed " + config::RedactURL(cfg.QuorvaneGatewayURL) + ", " +
                           ScrubbedText(qv::ErrorText(cause), cfg),
                       cause);
}

// Registered before every login (not once): the registry keeps only the latest secrets, and
// each renewal registers a token.
void RegisterCredentials(const config::Config& cfg) {
  for (std::string_view secret : ConfigSecrets(cfg)) qv::log::RegisterSecret(secret);
}

qv::Result<std::string> Unavailable() { return {"", qv::MakeError("cloud identity is not available")}; }

// The shared part of the three cloud methods. An identity that failed because a file its
// settings name could not be read is logged: the detection drops the error, and the operator
// would not learn which setting is wrong otherwise. An identity that is not there is not.
qv::Result<std::string> AuthWithCloudID(const qv::Context& ctx, quorvane::V2ApiService& client,
                                        const config::Config& cfg, qv::log::Logger& log, std::string_view access_type,
                                        qv::Result<std::string> cloud_id) {
  if (cloud_id.err) {
    qv::Err err = qv::WrapError("requested access type " + std::string(access_type) +
                                    " but failed to get cloud ID, error: " + ScrubbedText(cloud_id.err->Error(), cfg),
                                cloud_id.err);
    if (qv::ErrorAs<qv::FileReadError>(cloud_id.err)) log.Warn(err->Error());
    return {"", err};
  }
  qv::log::RegisterSecret(cloud_id.value);
  quorvane::Auth record = quorvane::NewAuthWithDefaults();
  record.SetAccessType(std::string(access_type));
  record.SetCloudId(std::move(cloud_id.value));
  return authenticate(ctx, client, cfg, std::move(record));
}

}  // namespace

std::vector<std::string_view> ConfigSecrets(const config::Config& cfg) {
  return {cfg.QuorvaneAccessKey, cfg.QuorvaneK8SServiceAccountToken, qv::http::URLPassword(cfg.QuorvaneGatewayURL)};
}

CloudIdentitySources PlatformCloudIdentitySources(const quorvane::cloudprovider::azure::Options& azure) {
  CloudIdentitySources s;
  s.aws = [](const qv::Context& ctx) { return quorvane::cloudprovider::aws::GetCloudId(ctx); };
  s.azure = [azure](const qv::Context& ctx, const std::string& object_id) {
    return quorvane::cloudprovider::azure::GetCloudId(ctx, object_id, azure);
  };
  s.gcp = [](const qv::Context& ctx, const std::string& audience) {
    return quorvane::cloudprovider::gcp::GetCloudID(ctx, audience);
  };
  return s;
}

qv::Result<std::string> authenticate(const qv::Context& ctx, quorvane::V2ApiService& client,
                                     const config::Config& cfg, quorvane::Auth record) {
  record.SetAccessId(cfg.QuorvaneAccessID);
  auto out = client.Auth(qv::http::WithMaxResponseBody(ctx, config::kAnswerLimit)).Body(std::move(record)).Execute();
  if (out.err) return {"", AuthenticationFailed(cfg, out.err)};
  // An answer without a token is no login: storing it would leave every later request
  // without a token.
  std::string token = out.result ? out.result->GetToken().str() : std::string();
  if (token.empty()) return {"", AuthenticationFailed(cfg, qv::MakeError(std::string(kNoTokenInResponse)))};
  qv::log::RegisterSecret(token);
  return {std::move(token), nullptr};
}

qv::Result<std::string> authWithAccessKey(const qv::Context& ctx, quorvane::V2ApiService& client,
                                          const config::Config& cfg, const CloudIdentitySources&,
                                          qv::log::Logger& log) {
  RegisterCredentials(cfg);
  quorvane::Auth record = quorvane::NewAuthWithDefaults();
  record.SetAccessType(std::string(kAccessKey));
  record.SetAccessKey(cfg.QuorvaneAccessKey);
  auto r = authenticate(ctx, client, cfg, std::move(record));
  if (r.err) log.Error("authWithAccessKey ERR: " + r.err->Error());
  return r;
}

qv::Result<std::string> authWithAWS(const qv::Context& ctx, quorvane::V2ApiService& client, const config::Config& cfg,
                                    const CloudIdentitySources& cloud, qv::log::Logger& log) {
  RegisterCredentials(cfg);
  return AuthWithCloudID(ctx, client, cfg, log, kAWSIAM, cloud.aws ? cloud.aws(ctx) : Unavailable());
}

qv::Result<std::string> authWithAzure(const qv::Context& ctx, quorvane::V2ApiService& client,
                                      const config::Config& cfg, const CloudIdentitySources& cloud, qv::log::Logger& log) {
  RegisterCredentials(cfg);
  return AuthWithCloudID(ctx, client, cfg, log, kAzureAD,
                         cloud.azure ? cloud.azure(ctx, cfg.QuorvaneAzureObjectID) : Unavailable());
}

qv::Result<std::string> authWithGCP(const qv::Context& ctx, quorvane::V2ApiService& client, const config::Config& cfg,
                                    const CloudIdentitySources& cloud, qv::log::Logger& log) {
  RegisterCredentials(cfg);
  // The configured audience goes only into the identity token; the request keeps the
  // service's default "gcp-audience".
  return AuthWithCloudID(ctx, client, cfg, log, kGCP, cloud.gcp ? cloud.gcp(ctx, cfg.QuorvaneGCPAudience) : Unavailable());
}

qv::Result<std::string> authWithK8S(const qv::Context& ctx, quorvane::V2ApiService& client, const config::Config& cfg,
                                    const CloudIdentitySources&, qv::log::Logger& log) {
  RegisterCredentials(cfg);
  quorvane::Auth record = quorvane::NewAuthWithDefaults();
  record.SetAccessType(std::string(kK8S));
  record.SetAccessKey(cfg.QuorvaneAccessKey);
  record.SetGatewayUrl(cfg.QuorvaneGatewayURL);
  record.SetK8sServiceAccountToken(cfg.QuorvaneK8SServiceAccountToken);
  record.SetK8sAuthConfigName(cfg.QuorvaneK8SAuthConfigName);
  auto r = authenticate(ctx, client, cfg, std::move(record));
  if (r.err) log.Error("authWithK8S ERR: " + r.err->Error());
  return r;
}

AccessMethod AccessMethodFor(std::string_view access_type) {
  if (access_type == kAccessKey) return &authWithAccessKey;
  if (access_type == kAWSIAM) return &authWithAWS;
  if (access_type == kAzureAD) return &authWithAzure;
  if (access_type == kGCP) return &authWithGCP;
  if (access_type == kK8S) return &authWithK8S;
  return nullptr;
}

qv::Result<Detection> ClientAuth(const qv::Context& ctx, quorvane::V2ApiService& client, const config::Config& cfg,
                                 const CloudIdentitySources& cloud, qv::log::Logger& log) {
  log.Info("trying to detect privileged credentials for " + cfg.QuorvaneAccessID);
  for (std::string_view type : {kAccessKey, kAWSIAM, kAzureAD, kGCP, kK8S}) {
    // A login whose call was given up on tries no further method.
    if (ctx.Done()) return {{}, ctx.Error()};
    auto r = AccessMethodFor(type)(ctx, client, cfg, cloud, log);
    if (!r.err) return {Detection{std::string(type), std::move(r.value)}, nullptr};
  }
  return {{}, qv::StatusErr(qv::Code::kInvalidArgument, std::string(kDetectionFailed))};
}

qv::Err ExtractQuorvaneError(const qv::Err& err) {
  if (!err) return nullptr;
  if (auto api = std::dynamic_pointer_cast<const quorvane::GenericOpenAPIError>(err)) {
    if (const quorvane::JSONError* model = api->ModelJSONError())
      return qv::MakeError("Quorvnane error: " + model->GetError());
  }
  return err;
}

}  // namespace qv::authentication
