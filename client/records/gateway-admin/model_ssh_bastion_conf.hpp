#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-admin/model_ssh_bastion_session_termination.hpp"
#include "quorvane/records/log-forwarding/model_log_forwarding_config_part.hpp"

namespace quorvane {

// The SSH bastion's settings: its session-log forwarding and session termination.
#define QV_FIELDS_SshBastionConf(X)                                                         \
  X(HideSessionRecording, "hide_session_recording", Bool,                         optional) \
  X(Kexalgs,              "kexalgs",                Text,                         optional) \
  X(LogForwarding,        "log_forwarding",         LogForwardingConfigPart,      optional) \
  X(SessionTermination,   "session_termination",    SshBastionSessionTermination, optional)
QV_RECORD(SshBastionConf)

}  // namespace quorvane
