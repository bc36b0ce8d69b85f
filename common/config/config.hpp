#pragma once
// The plugin's configuration: the record (Config), how the host's HCL or JSON text becomes
// one, the server-ID file, environment fallbacks for empty fields, defaults and validation.
//
// Nothing here changes state outside the values it returns, apart from creating a missing (or
// empty) server-ID file: a caller commits a Config only once all of it succeeded.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "quorvane/qv/errors.hpp"
#include "qv/http/url.hpp"
#include "qv/textparse/uuid.hpp"

namespace qv::config {

inline constexpr std::chrono::nanoseconds DefaultJWTKeysRetentionPeriod = std::chrono::hours(48);
inline constexpr std::int64_t DefaultJWTKeysMaxCount = 10;
// The gateway on the loopback host.
inline constexpr std::string_view DefaultGatewayURL = "http://127.0.0.1:8080/v2";
inline constexpr std::string_view DefaultTargetFolder = "/";

// Reads an environment variable; "" when it is unset or empty.
using EnvLookup = std::function<std::string(const std::string& name)>;
std::string ProcessEnv(const std::string& name);

class Config {
 public:
  std::string TrustDomain;     // the host's trust domain
  std::string ServerID;        // from the server-ID file, when KeyMetadataFile is set
  std::string CertificateName;                 // certificate_name
  std::string PKICertIssuerName;               // pki_cert_issuer_name
  std::string SupplementalBundlePath;          // supplemental_bundle_path
  std::string KeyMetadataFile;                 // key_metadata_file
  std::string QuorvaneTargetFolder;            // target_folder
  std::string QuorvaneGatewayURL;              // quorvane_gateway_url
  std::string QuorvaneAccessType;              // access_type
  std::string QuorvaneAccessID;                // access_id
  std::string QuorvaneAccessKey;               // access_key
  std::string QuorvaneAzureObjectID;           // azure_object_id
  std::string QuorvaneGCPAudience;             // gcp_audience
  std::string QuorvaneK8SServiceAccountToken;  // k8s_service_account_token
  std::string QuorvaneK8SAuthConfigName;       // k8s_auth_config_name
  std::string JWTKeysSecretName;               // jwt_keys_secret_name
  std::string JWTKeysRetentionPeriod;          // jwt_keys_retention_period (a duration text)
  std::int64_t JWTKeysRetentionMaxCount = 0;   // jwt_keys_max_count

  // Fills empty fields from the environment, applies the defaults and checks the fields, in
  // this order:
  //   environment fallbacks (QUORVANE_TARGET_FOLDER, QUORVANE_GATEWAY_URL,
  //   QUORVANE_ACCESS_TYPE, QUORVANE_ACCESS_ID, QUORVANE_ACCESS_KEY then CREDENTIALS,
  //   QUORVANE_AZURE_OBJECT_ID, QUORVANE_GCP_AUDIENCE, QUORVANE_K8S_SERVICE_ACCOUNT_TOKEN,
  //   QUORVANE_K8S_AUTH_CONFIG_NAME); the default gateway URL, and the slashes a gateway URL
  //   ends in removed ("https://gw/v2/" is "https://gw/v2"); the target folder ("/" when
  //   empty, always ending in "/"); the access ID (required); QUORVANE_JWT_KEYS_SECRET_NAME;
  //   the retention period (48h when empty, a non-negative duration otherwise); the maximum
  //   key count (non-negative, 0 meaning 10).
  // Returns a plain error with the first problem's text; the record is changed only when
  // everything succeeded.
  Err Validate(const EnvLookup& env = ProcessEnv);

  // Whether access_type is exactly that access type.
  bool UsingAccessKey() const { return QuorvaneAccessType == "access_key"; }
  bool UsingAWS() const { return QuorvaneAccessType == "aws_iam"; }
  bool UsingAzure() const { return QuorvaneAccessType == "azure_ad"; }
  bool UsingGCP() const { return QuorvaneAccessType == "gcp"; }
  bool UsingK8S() const { return QuorvaneAccessType == "k8s"; }

  // The retention period as Validate derived it.
  std::chrono::nanoseconds GetJWTKeysRetentionDuration() const { return jwtKeysRetentionDuration; }

 private:
  std::chrono::nanoseconds jwtKeysRetentionDuration{0};
};

// Decodes the host's configuration text into a new Config: JSON when the first non-blank
// character is '{', HCL otherwise; keys matched regardless of letter case; unknown keys
// ignored; an empty text sets nothing. Failure: InvalidArgument
// "failed to decode configuration: <decoder error>" (position and problem, never the text).
Result<Config> ParseConfig(std::string_view text);

// The most a server-ID file may hold: far more than the longest form of a UUID (45 bytes).
inline constexpr std::size_t kServerIDFileLimit = 4096;

// The server-ID file: one UUID, nothing before or after it. The file must be a regular one (a
// symbolic link to one is followed) of at most kServerIDFileLimit bytes; it is opened without
// blocking. A missing file is created as CreateServerID creates one, and so is an empty one
// (what an interrupted creation of an older build left), which gives way to the new file only
// while it is still that empty file (CreateServerID itself never replaces one); when another
// process creates the file meanwhile, its identifier is taken. The identifier is returned in
// canonical lower-case form whatever form the file holds. Failures: Internal "failed to read
// server id from path: <why>" (also for a path that is not a regular file, naming
// key_metadata_file), InvalidArgument with the same text for a larger file, Internal "failed to
// parse server id from path: <parser's error>" for content that is not a UUID, and those of
// CreateServerID.
Result<std::string> LoadServerID(const std::string& path, const RandomSource& random = SystemRandom);
// Creates the file at path, where nothing may be, with a new random version-4 UUID (36 bytes,
// no line break, mode 0600), and returns it. The identifier is written to a file of no name in
// the same folder (O_TMPFILE), flushed to disk and linked into place: a failure, a killed
// process included, leaves nothing behind, nothing at the path is replaced or truncated, and a
// symbolic link there is refused (naming key_metadata_file), never followed. Where the file
// system has no unnamed files, a named temporary file beside it stands in, which only a killed
// process leaves behind. Failures: Internal "failed to generate id for server:
// <why>" and "failed to persist server id on path: <why>".
Result<std::string> CreateServerID(const std::string& path, const RandomSource& random = SystemRandom);

struct ParseOptions {
  std::string trust_domain;  // the host's trust domain; empty when the host sent none
  EnvLookup env = ProcessEnv;
  // Called with the identifier once the server-ID file is loaded, before validation
  // (the place for the "Loaded server id" line).
  std::function<void(const std::string& server_id)> on_server_id;
  RandomSource random = SystemRandom;
};

// Everything of reading the configuration before the client is built: a new Config with the
// trust domain, the decoded text, the server ID (when key_metadata_file is set; a missing file
// is created even when validation then fails) and Validate. Every error is a status:
// ParseConfig's, LoadServerID's unchanged, and InvalidArgument
// "failed to validate configuration: <Validate's text>".
Result<Config> ParseAndValidate(std::string_view text, const ParseOptions& options = {});

// The URL with the password of its user information replaced by "xxxxx"
// ("https://user:xxxxx@host/v2"); any other text unchanged. Use it wherever a gateway URL
// goes into a log line or a message. (The transport's own, which names URLs so in its errors.)
using qv::http::RedactURL;

}  // namespace qv::config
