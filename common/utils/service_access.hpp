#pragma once
// What the plugin's service calls need: the REST client, the current access token and a way to
// refresh it. The plugin's wiring reads its authentication state (common/authentication);
// tests hand in their own client and token.
#include <functional>
#include <memory>
#include <string>

#include "quorvane/api_client.hpp"
#include "quorvane/qv/errors.hpp"

namespace qv::authentication {
class Authentication;
}

namespace qv::utils {

struct ServiceAccess {
  // The REST client to call through, read at every request (it is replaced by Configure).
  std::function<std::shared_ptr<quorvane::APIClient>()> client;
  // The access token current at the moment a request record is built.
  std::function<std::string()> token;
  // Runs the access-method detection again, which stores a fresh token; reports nothing.
  std::function<void()> refresh_token;
};

// The current client, the token store and RefreshToken of an authentication state, which must
// outlive the access.
ServiceAccess AuthenticationAccess(authentication::Authentication& auth);

// A client error for messages: the service's own message when the error carries the
// service's error body ("Quorvnane error: <message>"), any other error unchanged.
qv::Err ExtractQuorvaneError(const qv::Err& err);

}  // namespace qv::utils
