#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The settings common to the bastions of the gateway.
#define QV_FIELDS_BastionGlobalConf(X)                                   \
  X(AllowedBastionUrls,  "allowed_bastion_urls",   List<Text>, optional) \
  X(LegacySigningAlg,    "legacy_signing_alg",     Bool,       optional) \
  X(RdpUsernameSubClaim, "rdp_username_sub_claim", Text,       optional) \
  X(SshUsernameSubClaim, "ssh_username_sub_claim", Text,       optional)
QV_RECORD(BastionGlobalConf)

}  // namespace quorvane
