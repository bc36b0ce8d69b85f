#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-admin/model_web_bastion_guacamole.hpp"
#include "quorvane/records/gateway-admin/model_web_bastion_rdp_record.hpp"

namespace quorvane {

// The web bastion's settings: keyboard layout and RDP recording.
#define QV_FIELDS_WebBastionConf(X)                         \
  X(Guacamole, "guacamole",  WebBastionGuacamole, optional) \
  X(RdpRecord, "rdp_record", WebBastionRdpRecord, optional)
QV_RECORD(WebBastionConf)

}  // namespace quorvane
