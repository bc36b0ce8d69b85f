#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/items/model_password_security_info.hpp"

namespace quorvane {

// The details of a static secret.
#define QV_FIELDS_StaticSecretDetailsInfo(X)                                        \
  X(Format,               "format",                 Text,                 optional) \
  X(MaxVersions,          "max_versions",           Int64,                optional) \
  X(NotifyOnChangeEvent,  "notify_on_change_event", Bool,                 optional) \
  X(PasswordSecurityInfo, "password_security_info", PasswordSecurityInfo, optional) \
  X(Username,             "username",               Text,                 optional) \
  X(Website,              "website",                Text,                 optional) \
  X(Websites,             "websites",               List<Text>,           optional)
QV_RECORD(StaticSecretDetailsInfo)

}  // namespace quorvane
