#include "common/utils/service_access.hpp"

#include "common/authentication/authentication.hpp"

namespace qv::utils {

ServiceAccess AuthenticationAccess(authentication::Authentication& auth) {
  ServiceAccess a;
  a.client = [&auth] { return auth.QvnClient(); };
  a.token = [&auth] { return auth.GetAuthToken(); };
  a.refresh_token = [&auth] { auth.RefreshToken(); };
  return a;
}

qv::Err ExtractQuorvaneError(const qv::Err& err) { return qv::authentication::ExtractQuorvaneError(err); }

}  // namespace qv::utils
