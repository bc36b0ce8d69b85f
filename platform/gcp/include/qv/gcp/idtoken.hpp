#pragma once
// Google-signed ID tokens for an audience, from the default Google credentials:
//   - GOOGLE_APPLICATION_CREDENTIALS names a service-account key file: a JWT assertion
//     signed with the key (RS256) is exchanged at the file's token_uri for an ID token;
//   - otherwise the instance's metadata server (GCE_METADATA_HOST, or 169.254.169.254)
//     gives one from its identity endpoint.
// Requests never go through a proxy and are bounded by short time-outs.
#include <chrono>
#include <memory>
#include <string>

#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"

namespace qv::gcp {

struct Token {
  std::string value;                                // the signed JWT
  std::chrono::system_clock::time_point expiry{};  // its "exp" claim

  // Present, not empty and not expired (a token that expires within ten seconds counts as
  // expired, so that it is still good when it arrives).
  bool Valid() const;
};

class IDTokenSource {
 public:
  virtual ~IDTokenSource() = default;
  virtual Result<Token> GetToken(const Context& ctx) = 0;
};
using IDTokenSourcePtr = std::shared_ptr<IDTokenSource>;

// A source from the default credentials. Fails when the audience is empty, when the key
// file cannot be read or is not a service-account key, or when there is no key file and
// no metadata server.
Result<IDTokenSourcePtr> NewIDTokenSource(const Context& ctx, const std::string& audience);

// A source from the text of a service-account key file.
Result<IDTokenSourcePtr> NewServiceAccountIDTokenSource(const std::string& key_json, const std::string& audience);

// A source from the metadata server at host[:port].
IDTokenSourcePtr NewMetadataIDTokenSource(const std::string& metadata_host, const std::string& audience);

}  // namespace qv::gcp
