#pragma once
// Test seams: point the credential sources whose addresses are fixed at stand-ins.
#include <string>

namespace qv::aws::testing {

// AssumeRoleWithWebIdentity goes to this URL instead of the regional STS endpoint; "" restores.
void SetStsEndpointForTesting(std::string url);
// host[:port] that AWS_CONTAINER_CREDENTIALS_RELATIVE_URI is resolved against instead of
// 169.254.170.2; "" restores.
void SetContainerHostForTesting(std::string host);

}  // namespace qv::aws::testing
