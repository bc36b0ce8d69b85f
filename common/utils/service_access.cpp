#include "common/utils/service_access.hpp"

#include "common/authentication/authentication.hpp"

namespace qv::utils {

ServiceAccess AuthenticationAccess(const authentication::Credentials& credentials) {
  ServiceAccess a;
  a.client = credentials.client();
  a.token = [credentials] { return credentials.Token(); };
  a.refresh_token = [credentials](const qv::Context& ctx) { credentials.RefreshToken(ctx); };
  return a;
}

qv::Err ExtractQuorvaneError(const qv::Err& err) { return qv::authentication::ExtractQuorvaneError(err); }

}  // namespace qv::utils
