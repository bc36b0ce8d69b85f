#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/account/model_account_general_settings.hpp"
#include "quorvane/records/account/model_account_object_version_settings_output.hpp"
#include "quorvane/records/account/model_customer_full_address.hpp"
#include "quorvane/records/account/model_sm_info.hpp"
#include "quorvane/records/account/model_sra_info.hpp"
#include "quorvane/records/account/model_system_access_creds_settings.hpp"

namespace quorvane {

// The account's identity, contact data and every group of its settings.
#define QV_FIELDS_GetAccountSettingsCommandOutput(X)                                                         \
  X(AccountId,                 "account_id",                   Text,                               optional) \
  X(Address,                   "address",                      CustomerFullAddress,                optional) \
  X(CompanyName,               "company_name",                 Text,                               optional) \
  X(Email,                     "email",                        Text,                               optional) \
  X(GeneralSettings,           "general_settings",             AccountGeneralSettings,             optional) \
  X(ObjectVersionSettings,     "object_version_settings",      AccountObjectVersionSettingsOutput, optional) \
  X(Phone,                     "phone",                        Text,                               optional) \
  X(SecretManagement,          "secret_management",            SmInfo,                             optional) \
  X(SecureRemoteAccess,        "secure_remote_access",         SraInfo,                            optional) \
  X(SystemAccessCredsSettings, "system_access_creds_settings", SystemAccessCredsSettings,          optional)
QV_RECORD(GetAccountSettingsCommandOutput)

}  // namespace quorvane
