#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/account/model_allowed_ip_settings.hpp"
#include "quorvane/records/account/model_certificate_expiration_events_settings.hpp"
#include "quorvane/records/account/model_data_protection_section.hpp"
#include "quorvane/records/account/model_default_home_page.hpp"
#include "quorvane/records/account/model_dynamic_secret_max_ttl.hpp"
#include "quorvane/records/account/model_password_expiration_info.hpp"
#include "quorvane/records/account/model_password_score_setting.hpp"
#include "quorvane/records/account/model_rotation_secret_max_interval.hpp"
#include "quorvane/records/account/model_sharing_policy_info.hpp"
#include "quorvane/records/account/model_usage_event_setting.hpp"
#include "quorvane/records/items/model_password_policy_info.hpp"

namespace quorvane {

// The account-wide settings.
#define QV_FIELDS_AccountGeneralSettings(X)                                                                      \
  X(AccountDefaultKeyItemId,     "account_default_key_item_id",   Int64,                               optional) \
  X(AccountDefaultKeyName,       "account_default_key_name",      Text,                                optional) \
  X(AllowedClientsIps,           "allowed_clients_ips",           AllowedIpSettings,                   optional) \
  X(AllowedGatewaysIps,          "allowed_gateways_ips",          AllowedIpSettings,                   optional) \
  X(AuthUsageEvent,              "auth_usage_event",              UsageEventSetting,                   optional) \
  X(CertificateExpirationEvents, "certificate_expiration_events", CertificateExpirationEventsSettings, optional) \
  X(DataProtectionSection,       "data_protection_section",       DataProtectionSection,               optional) \
  X(DefaultHomePage,             "default_home_page",             DefaultHomePage,                     optional) \
  X(DynamicSecretMaxTtl,         "dynamic_secret_max_ttl",        DynamicSecretMaxTtl,                 optional) \
  X(EnableRequestForAccess,      "enable_request_for_access",     Bool,                                optional) \
  X(HidePersonalFolder,          "hide_personal_folder",          Bool,                                optional) \
  X(HideStaticPassword,          "hide_static_password",          Bool,                                optional) \
  X(InvalidCharacters,           "invalid_characters",            Text,                                optional) \
  X(ItemUsageEvent,              "item_usage_event",              UsageEventSetting,                   optional) \
  X(LockDefaultKey,              "lock_default_key",              Bool,                                optional) \
  X(PasswordExpirationInfo,      "password_expiration_info",      PasswordExpirationInfo,              optional) \
  X(PasswordPolicy,              "password_policy",               PasswordPolicyInfo,                  optional) \
  X(PasswordScore,               "password_score",                PasswordScoreSetting,                optional) \
  X(ProtectItemsByDefault,       "protect_items_by_default",      Bool,                                optional) \
  X(RotationSecretMaxInterval,   "rotation_secret_max_interval",  RotationSecretMaxInterval,           optional) \
  X(SharingPolicy,               "sharing_policy",                SharingPolicyInfo,                   optional)
QV_RECORD(AccountGeneralSettings)

}  // namespace quorvane
