#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a rotated secret for a Docker Hub account.
#define QV_FIELDS_RotatedSecretCreateDockerhub(X)                                  \
  X(AuthenticationCredentials, "authentication-credentials", Text,       optional) \
  X(AutoRotate,                "auto-rotate",                Text,       optional) \
  X(DeleteProtection,          "delete_protection",          Text,       optional) \
  X(Description,               "description",                Text,       optional) \
  X(Json,                      "json",                       Bool,       optional) \
  X(Key,                       "key",                        Text,       optional) \
  X(MaxVersions,               "max-versions",               Text,       optional) \
  X(Name,                      "name",                       Text,       required) \
  X(PasswordLength,            "password-length",            Text,       optional) \
  X(RotationEventIn,           "rotation-event-in",          List<Text>, optional) \
  X(RotationHour,              "rotation-hour",              Int32,      optional) \
  X(RotationInterval,          "rotation-interval",          Text,       optional) \
  X(Tags,                      "tags",                       List<Text>, optional) \
  X(TargetName,                "target-name",                Text,       required) \
  X(Token,                     "token",                      Text,       optional) \
  X(UidToken,                  "uid-token",                  Text,       optional)
QV_RECORD(RotatedSecretCreateDockerhub)

}  // namespace quorvane
