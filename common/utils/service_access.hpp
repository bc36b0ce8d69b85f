#pragma once
// What the plugin's service calls need: the REST client, the access token and a way to refresh
// it, all of one configuration. The plugin's wiring binds them to the credentials of a
// committed configuration (common/authentication); tests hand in their own client and token.
//
// Every request of the plugin (a mint's, the key store's) follows one rule when the service
// refuses its token (status 401): it is sent once more with a renewed token (TokenRefused,
// RepeatWithRenewedToken), so that a gateway that restarted and forgot its tokens, or a token
// that expired before the renewal came, costs no failed call. The renewal is one login at its
// own gateway for all the requests refused together: a request whose refused token is no longer
// the current one (another renewed it) is repeated with the current token without a login, and
// one that comes while a login is in flight waits for it. The repeat's answer means what it
// would mean as the first answer (a 404 is an absent item).
#include <functional>
#include <memory>
#include <string>

#include "quorvane/api_client.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "quorvane/qv/http.hpp"

namespace qv::authentication {
class Credentials;
}

namespace qv::utils {

struct ServiceAccess {
  // The REST client to call through: the configuration's own.
  std::shared_ptr<quorvane::APIClient> client;
  // The access token, read at the moment a request record is built; an error when there is
  // none to hand out: the request is then not sent.
  std::function<qv::Result<std::string>()> token;
  // Renews the token after the service refused `refused_token`, the one the request carried:
  // logs in again at the configuration's gateway, which stores a fresh token, unless the
  // current token is no longer the refused one (another request renewed it meanwhile), and
  // joins a login already in flight rather than starting a second; reports nothing. Runs under
  // the context of the request that was refused (the host call's, the pruning task's or the
  // rechecks'), so that it ends with that request's work.
  std::function<void(const qv::Context& ctx, const std::string& refused_token)> refresh_token;
};

// One exchange with the service: its answer, when one came, and its error.
struct Exchange {
  qv::http::ResponsePtr response;
  qv::Err err;
};
// The request sent again, carrying token.
using RepeatRequest = std::function<Exchange(const std::string& token)>;

// Whether the service refused the exchange's token: it failed with an answer of status 401.
bool TokenRefused(const Exchange& exchange);
// The repeat of a request whose token (refused_token) was refused: renews the token
// (refresh_token, under ctx, the refused request's context: no login when another request has
// renewed it already), then sends the request once more with the token current after that.
// Its outcome is taken as it comes, a second refusal included, and means what it would mean
// as the first answer; without a token to send, nothing is sent and the token's error is the
// outcome.
Exchange RepeatWithRenewedToken(const qv::Context& ctx, const ServiceAccess& service, const std::string& refused_token,
                                const RepeatRequest& repeat);

// The client, token and refresh of a committed configuration's credentials (whose
// authentication state must outlive the access).
ServiceAccess AuthenticationAccess(const authentication::Credentials& credentials);

// A client error for messages: the service's own message when the error carries the
// service's error body ("Quorvnane error: <message>"), any other error unchanged.
qv::Err ExtractQuorvaneError(const qv::Err& err);

}  // namespace qv::utils
