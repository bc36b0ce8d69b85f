/*
 * Gathers four nested settings records and two cluster ids into one reply, with each nested type
 * coming from its own header, included above the table.
 */
#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/gateway-admin/model_bastion_global_conf.hpp"
#include "quorvane/records/gateway-admin/model_sra_desktop_app_conf.hpp"
#include "quorvane/records/gateway-admin/model_ssh_bastion_conf.hpp"
#include "quorvane/records/gateway-admin/model_web_bastion_conf.hpp"

namespace quorvane {

// The gateway's remote-access settings: global, SSH bastion, web bastion, desktop app.
#define QV_FIELDS_BastionConfigReplyObj(X)                           \
  X(ClusterId,      "cluster_id",       Text,              optional) \
  X(DesktopApp,     "desktop_app",      SraDesktopAppConf, optional) \
  X(GatorClusterId, "gator_cluster_id", Int64,             optional) \
  X(Global,         "global",           BastionGlobalConf, optional) \
  X(SshBastion,     "ssh_bastion",      SshBastionConf,    optional) \
  X(WebBastion,     "web_bastion",      WebBastionConf,    optional)
// The two ids differ in type: cluster_id is Text and gator_cluster_id is Int64. Each section is
// optional on its own, so having ssh_bastion says nothing about web_bastion.
QV_RECORD(BastionConfigReplyObj)

}  // namespace quorvane
