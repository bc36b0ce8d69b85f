#include "common/config/config.hpp"

#include <cstdlib>

#include "qv/textparse/duration.hpp"
#include "qv/hcl/hcl.hpp"
#include "qv/textparse/quote.hpp"
#include "qv/core/status.hpp"

namespace qv::config {
namespace {

const hcl::Fields<Config>& ConfigFields() {
  static const hcl::Fields<Config> fields = hcl::Fields<Config>()
      .Text("certificate_name", &Config::CertificateName)
      .Text("pki_cert_issuer_name", &Config::PKICertIssuerName)
      .Text("supplemental_bundle_path", &Config::SupplementalBundlePath)
      .Text("key_metadata_file", &Config::KeyMetadataFile)
      .Text("target_folder", &Config::QuorvaneTargetFolder)
      .Text("quorvane_gateway_url", &Config::QuorvaneGatewayURL)
      .Text("access_type", &Config::QuorvaneAccessType)
      .Text("access_id", &Config::QuorvaneAccessID)
      .Text("access_key", &Config::QuorvaneAccessKey)
      .Text("azure_object_id", &Config::QuorvaneAzureObjectID)
      .Text("gcp_audience", &Config::QuorvaneGCPAudience)
      .Text("k8s_service_account_token", &Config::QuorvaneK8SServiceAccountToken)
      .Text("k8s_auth_config_name", &Config::QuorvaneK8SAuthConfigName)
      .Text("jwt_keys_secret_name", &Config::JWTKeysSecretName)
      .Text("jwt_keys_retention_period", &Config::JWTKeysRetentionPeriod)
      .Int("jwt_keys_max_count", &Config::JWTKeysRetentionMaxCount);
  return fields;
}

void Fallback(std::string& field, const EnvLookup& env, const char* name) {
  if (field.empty()) field = env(name);
}

// The gateway URL without the slashes it may end in ("https://gw:8000/v2/" is
// "https://gw:8000/v2"): each operation's path, "/auth" say, is appended to it, and
// "/v2//auth" is no route of the gateway. The "//" after a scheme stays.
std::string WithoutTrailingSlashes(std::string url) {
  const size_t scheme = url.find("://");
  const size_t keep = scheme == std::string::npos ? 1 : scheme + 3;
  while (url.size() > keep && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

std::string ProcessEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

Err Config::Validate(const EnvLookup& env) {
  Config c = *this;

  Fallback(c.QuorvaneTargetFolder, env, "QUORVANE_TARGET_FOLDER");
  Fallback(c.QuorvaneGatewayURL, env, "QUORVANE_GATEWAY_URL");
  Fallback(c.QuorvaneAccessType, env, "QUORVANE_ACCESS_TYPE");
  Fallback(c.QuorvaneAccessID, env, "QUORVANE_ACCESS_ID");
  Fallback(c.QuorvaneAccessKey, env, "QUORVANE_ACCESS_KEY");
  Fallback(c.QuorvaneAccessKey, env, "CREDENTIALS");
  Fallback(c.QuorvaneAzureObjectID, env, "QUORVANE_AZURE_OBJECT_ID");
  Fallback(c.QuorvaneGCPAudience, env, "QUORVANE_GCP_AUDIENCE");
  Fallback(c.QuorvaneK8SServiceAccountToken, env, "QUORVANE_K8S_SERVICE_ACCOUNT_TOKEN");
  Fallback(c.QuorvaneK8SAuthConfigName, env, "QUORVANE_K8S_AUTH_CONFIG_NAME");

  if (c.QuorvaneGatewayURL.empty()) c.QuorvaneGatewayURL = DefaultGatewayURL;
  c.QuorvaneGatewayURL = WithoutTrailingSlashes(std::move(c.QuorvaneGatewayURL));
  if (c.QuorvaneTargetFolder.empty()) c.QuorvaneTargetFolder = DefaultTargetFolder;
  if (c.QuorvaneTargetFolder.back() != '/') c.QuorvaneTargetFolder.push_back('/');

  if (c.QuorvaneAccessID.empty()) return MakeError("QuorvaneAccessId not specified");

  Fallback(c.JWTKeysSecretName, env, "QUORVANE_JWT_KEYS_SECRET_NAME");

  if (c.JWTKeysRetentionPeriod.empty()) {
    c.jwtKeysRetentionDuration = DefaultJWTKeysRetentionPeriod;
  } else {
    auto d = ParseDuration(c.JWTKeysRetentionPeriod);
    if (d.err) return MakeError("invalid jwt_keys_retention_period " + Quote(c.JWTKeysRetentionPeriod) + ": " + d.err->Error());
    if (d.value.count() < 0)
      return MakeError("jwt_keys_retention_period must be non-negative, got " + FormatDuration(d.value));
    c.jwtKeysRetentionDuration = d.value;
  }

  if (c.JWTKeysRetentionMaxCount < 0)
    return MakeError("jwt_keys_max_count must be non-negative, got " + std::to_string(c.JWTKeysRetentionMaxCount));
  if (c.JWTKeysRetentionMaxCount == 0) c.JWTKeysRetentionMaxCount = DefaultJWTKeysMaxCount;

  *this = std::move(c);
  return nullptr;
}

Result<Config> ParseConfig(std::string_view text) {
  auto tree = hcl::Decode(text);
  Config c;
  Err e = tree.err ? tree.err : ConfigFields().Decode(tree.value, c);
  if (e) return {{}, StatusErr(Code::kInvalidArgument, "failed to decode configuration: " + e->Error())};
  return {std::move(c), nullptr};
}

Result<Config> ParseAndValidate(std::string_view text, const ParseOptions& options) {
  auto parsed = ParseConfig(text);
  if (parsed.err) return parsed;
  Config c = std::move(parsed.value);
  c.TrustDomain = options.trust_domain;

  if (!c.KeyMetadataFile.empty()) {
    auto id = LoadServerID(c.KeyMetadataFile, options.random);
    if (id.err) return {{}, id.err};
    if (options.on_server_id) options.on_server_id(id.value);
    c.ServerID = std::move(id.value);
  }

  if (Err e = c.Validate(options.env ? options.env : EnvLookup(ProcessEnv)))
    return {{}, StatusErr(Code::kInvalidArgument, "failed to validate configuration: " + e->Error())};
  return {std::move(c), nullptr};
}

}  // namespace qv::config
