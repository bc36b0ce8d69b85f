/*
 * Declares the request for the general remote-access settings; those of the desktop application
 * and of RDP recordings have requests of their own.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes the gateway's remote-access settings (every value but json is text).
#define QV_FIELDS_GatewayUpdateRemoteAccess(X)                          \
  X(AllowedUrls,            "allowed-urls",             Text, optional) \
  X(HideSessionRecording,   "hide-session-recording",   Text, optional) \
  X(Json,                   "json",                     Bool, optional) \
  X(Kexalgs,                "kexalgs",                  Text, optional) \
  X(KeyboardLayout,         "keyboard-layout",          Text, optional) \
  X(LegacySshAlgorithm,     "legacy-ssh-algorithm",     Text, optional) \
  X(RdpTargetConfiguration, "rdp-target-configuration", Text, optional) \
  X(SshTargetConfiguration, "ssh-target-configuration", Text, optional) \
  X(Token,                  "token",                    Text, optional) \
  X(UidToken,               "uid-token",                Text, optional)
// No row is required, so the presence rules accept a request without a single setting.
// Allowed-urls is one Text here, while allowed_bastion_urls in BastionGlobalConf is a List of
// Text.
QV_RECORD(GatewayUpdateRemoteAccess)

}  // namespace quorvane
