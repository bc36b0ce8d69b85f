#include "common/utils/service_access.hpp"

#include "common/authentication/authentication.hpp"

namespace qv::utils {

ServiceAccess ProcessServiceAccess() {
  ServiceAccess a;
  a.client = [] { return qv::authentication::QvnClient(); };
  a.token = [] { return qv::authentication::GetAuthToken(); };
  a.refresh_token = [] { qv::authentication::RefreshToken(); };
  return a;
}

qv::Err ExtractQuorvaneError(const qv::Err& err) { return qv::authentication::ExtractQuorvaneError(err); }

}  // namespace qv::utils
