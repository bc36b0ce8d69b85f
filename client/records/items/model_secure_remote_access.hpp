#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_item_sra_status.hpp"
#include "quorvane/records/items/model_target_name_with_hosts.hpp"

namespace quorvane {

// The secure-remote-access settings of an item.
#define QV_FIELDS_SecureRemoteAccess(X)                                                                         \
  X(AccountId,                       "account_id",                         Text,                      optional) \
  X(AllowPortForwarding,             "allow_port_forwarding",              Bool,                      optional) \
  X(AllowProvidingExternalUsername,  "allow_providing_external_username",  Bool,                      optional) \
  X(BastionApi,                      "bastion_api",                        Text,                      optional) \
  X(BastionIssuer,                   "bastion_issuer",                     Text,                      optional) \
  X(BastionIssuerId,                 "bastion_issuer_id",                  Int64,                     optional) \
  X(BastionSsh,                      "bastion_ssh",                        Text,                      optional) \
  X(BlockConcurrentConnections,      "block_concurrent_connections",       Bool,                      optional) \
  X(BlockConcurrentConnectionsLevel, "block_concurrent_connections_level", Text,                      optional) \
  X(Category,                        "category",                           Text,                      optional) \
  X(ConnectionDelaySeconds,          "connection_delay_seconds",           Int64,                     optional) \
  X(DashboardUrl,                    "dashboard_url",                      Text,                      optional) \
  X(DbName,                          "db_name",                            Text,                      optional) \
  X(Domain,                          "domain",                             Text,                      optional) \
  X(Enable,                          "enable",                             Bool,                      optional) \
  X(Endpoint,                        "endpoint",                           Text,                      optional) \
  X(EnforceHostsRestriction,         "enforce_hosts_restriction",          Bool,                      optional) \
  X(GwClusterId,                     "gw_cluster_id",                      Int64,                     optional) \
  X(Host,                            "host",                               List<Text>,                optional) \
  X(HostProviderType,                "host_provider_type",                 Text,                      optional) \
  X(IsCli,                           "is_cli",                             Bool,                      optional) \
  X(IsDesktopApp,                    "is_desktop_app",                     Bool,                      optional) \
  X(IsWeb,                           "is_web",                             Bool,                      optional) \
  X(Isolated,                        "isolated",                           Bool,                      optional) \
  X(Native,                          "native",                             Bool,                      optional) \
  X(RdGatewayServer,                 "rd_gateway_server",                  Text,                      optional) \
  X(RdpUser,                         "rdp_user",                           Text,                      optional) \
  X(Region,                          "region",                             Text,                      optional) \
  X(RotateAfterDisconnect,           "rotate_after_disconnect",            Bool,                      optional) \
  X(Schema,                          "schema",                             Text,                      optional) \
  X(SshPassword,                     "ssh_password",                       Bool,                      optional) \
  X(SshPrivateKey,                   "ssh_private_key",                    Bool,                      optional) \
  X(SshUser,                         "ssh_user",                           Text,                      optional) \
  X(StatusInfo,                      "status_info",                        ItemSraStatus,             optional) \
  X(TargetHosts,                     "target_hosts",                       List<TargetNameWithHosts>, optional) \
  X(Targets,                         "targets",                            List<Text>,                optional) \
  X(Url,                             "url",                                Text,                      optional) \
  X(UseInternalBastion,              "use_internal_bastion",               Bool,                      optional) \
  X(WebProxy,                        "web_proxy",                          Bool,                      optional)
QV_RECORD(SecureRemoteAccess)

}  // namespace quorvane
