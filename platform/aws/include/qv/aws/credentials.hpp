#pragma once
// AWS credentials and the default credential chain, in the order the AWS tools use:
//   1. environment: AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY, AWS_SESSION_TOKEN;
//   2. the shared credentials and config files (AWS_SHARED_CREDENTIALS_FILE, AWS_CONFIG_FILE,
//      ~/.aws/credentials, ~/.aws/config), profile AWS_PROFILE or "default": static keys, or
//      role_arn with web_identity_token_file;
//   3. web identity: AWS_WEB_IDENTITY_TOKEN_FILE with AWS_ROLE_ARN (AWS_ROLE_SESSION_NAME),
//      exchanged at STS by AssumeRoleWithWebIdentity;
//   4. the container credentials endpoint: AWS_CONTAINER_CREDENTIALS_RELATIVE_URI or
//      AWS_CONTAINER_CREDENTIALS_FULL_URI, with AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE or
//      AWS_CONTAINER_AUTHORIZATION_TOKEN;
//   5. the EC2 instance metadata service (IMDSv2), AWS_EC2_METADATA_SERVICE_ENDPOINT or
//      AWS_EC2_METADATA_SERVICE_ENDPOINT_MODE, off with AWS_EC2_METADATA_DISABLED=true.
// A source that is configured but fails ends the chain with its error: falling through to
// another source would silently sign as another identity. Nothing is cached: every
// Retrieve reads the sources again. No request goes through a proxy.
#include <memory>
#include <string>

#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"

namespace qv::aws {

struct Credentials {
  std::string access_key_id;
  std::string secret_access_key;
  std::string session_token;  // empty for long-term keys
  std::string source;         // the source that gave them, e.g. "environment"

  bool HasKeys() const { return !access_key_id.empty() && !secret_access_key.empty(); }
};

class CredentialsProvider {
 public:
  virtual ~CredentialsProvider() = default;
  virtual Result<Credentials> Retrieve(const Context& ctx) = 0;
};
using CredentialsProviderPtr = std::shared_ptr<CredentialsProvider>;

// The settings read from the environment and the shared files.
struct Config {
  std::string profile;  // the profile in use
  std::string region;   // AWS_REGION, AWS_DEFAULT_REGION or the profile's region; may be empty
  CredentialsProviderPtr credentials;  // the default chain
};

// Reads the environment and the shared files. Asks no endpoint anything; credentials are
// resolved by config.credentials->Retrieve. Fails when AWS_PROFILE names a profile that
// neither file has, or when a file exists but cannot be read.
Result<Config> LoadDefaultConfig();

}  // namespace qv::aws
