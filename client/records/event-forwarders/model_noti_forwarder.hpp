#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_item_version.hpp"
#include "quorvane/records/event-forwarders/model_email_entry.hpp"
#include "quorvane/records/event-forwarders/model_web_hook_noti_forwarder_public_details.hpp"

namespace quorvane {

// The description of one stored event forwarder, as the service answers it.
#define QV_FIELDS_NotiForwarder(X)                                                                                           \
  X(AuthType,                          "auth_type",                             Text,                              optional) \
  X(ClientId,                          "client_id",                             Text,                              optional) \
  X(ClientPermissions,                 "client_permissions",                    List<Text>,                        optional) \
  X(Comment,                           "comment",                               Text,                              optional) \
  X(CreationDate,                      "creation_date",                         DateTime,                          optional) \
  X(Endpoint,                          "endpoint",                              Text,                              optional) \
  X(EventTypes,                        "event_types",                           List<Text>,                        optional) \
  X(GatewayClusterId,                  "gateway_cluster_id",                    Int64,                             optional) \
  X(IncludeError,                      "include_error",                         Bool,                              optional) \
  X(IsEnabled,                         "is_enabled",                            Bool,                              optional) \
  X(LastVersion,                       "last_version",                          Int32,                             optional) \
  X(ModificationDate,                  "modification_date",                     DateTime,                          optional) \
  X(NotiForwarderId,                   "noti_forwarder_id",                     Int64,                             optional) \
  X(NotiForwarderName,                 "noti_forwarder_name",                   Text,                              optional) \
  X(NotiForwarderType,                 "noti_forwarder_type",                   Text,                              optional) \
  X(NotiForwarderVersions,             "noti_forwarder_versions",               List<ItemVersion>,                 optional) \
  X(OverrideUrl,                       "override_url",                          Text,                              optional) \
  X(Paths,                             "paths",                                 List<Text>,                        optional) \
  X(ProtectionKey,                     "protection_key",                        Text,                              optional) \
  X(RunnerType,                        "runner_type",                           Text,                              optional) \
  X(SlackNotiForwarderPublicDetails,   "slack_noti_forwarder_public_details",   Map<Any>,                          optional) \
  X(TimespanInSeconds,                 "timespan_in_seconds",                   Int64,                             optional) \
  X(ToEmails,                          "to_emails",                             List<EmailEntry>,                  optional) \
  X(UserEmail,                         "user_email",                            Text,                              optional) \
  X(Username,                          "username",                              Text,                              optional) \
  X(WebhookNotiForwarderPublicDetails, "webhook_noti_forwarder_public_details", WebHookNotiForwarderPublicDetails, optional) \
  X(WithCustomerFragment,              "with_customer_fragment",                Bool,                              optional)
QV_RECORD(NotiForwarder)

}  // namespace quorvane
