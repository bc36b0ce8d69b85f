/*
 * Binds service calls to a set of credentials and repeats a refused request with the token current
 * after a renewal.
 */
#include "common/utils/service_access.hpp"

#include "common/authentication/authentication.hpp"

namespace qv::utils {

ServiceAccess AuthenticationAccess(const authentication::Credentials& credentials) {
  ServiceAccess a;
  a.client = credentials.client();
  // Both closures hold copies of credentials, so they do not depend on the caller's reference.
  a.token = [credentials] { return credentials.Token(); };
  a.refresh_token = [credentials](const qv::Context& ctx, const std::string& refused) {
    credentials.RefreshToken(ctx, refused);
  };
  return a;
}

bool TokenRefused(const Exchange& exchange) {
  // A call that got no answer has a null response and does not count as refused.
  return exchange.err && exchange.response && exchange.response->status_code == 401;
}

Exchange RepeatWithRenewedToken(const qv::Context& ctx, const ServiceAccess& service, const std::string& refused_token,
                                const RepeatRequest& repeat) {
  if (service.refresh_token) service.refresh_token(ctx, refused_token);
  // Must follow the renewal: read earlier, it could still be the refused token.
  auto token = service.token ? service.token() : qv::Result<std::string>{};
  if (token.err) return {nullptr, token.err};
  return repeat(token.value);
}

qv::Err ExtractQuorvaneError(const qv::Err& err) { return qv::authentication::ExtractQuorvaneError(err); }

}  // namespace qv::utils
