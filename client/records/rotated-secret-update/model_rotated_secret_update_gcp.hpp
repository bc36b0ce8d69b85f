#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The changes to the rotated secret "name" names, for a GCP service account.
#define QV_FIELDS_RotatedSecretUpdateGcp(X)                                        \
  X(AddTag,                    "add-tag",                    List<Text>, optional) \
  X(AuthenticationCredentials, "authentication-credentials", Text,       optional) \
  X(AutoRotate,                "auto-rotate",                Text,       optional) \
  X(DeleteProtection,          "delete_protection",          Text,       optional) \
  X(Description,               "description",                Text,       optional) \
  X(GcpKey,                    "gcp-key",                    Text,       optional) \
  X(GcpServiceAccountEmail,    "gcp-service-account-email",  Text,       optional) \
  X(GcpServiceAccountKeyId,    "gcp-service-account-key-id", Text,       optional) \
  X(GraceRotation,             "grace-rotation",             Text,       optional) \
  X(GraceRotationHour,         "grace-rotation-hour",        Int32,      optional) \
  X(GraceRotationInterval,     "grace-rotation-interval",    Text,       optional) \
  X(Json,                      "json",                       Bool,       optional) \
  X(KeepPrevVersion,           "keep-prev-version",          Text,       optional) \
  X(Key,                       "key",                        Text,       optional) \
  X(MaxVersions,               "max-versions",               Text,       optional) \
  X(Name,                      "name",                       Text,       required) \
  X(NewName,                   "new-name",                   Text,       optional) \
  X(PasswordLength,            "password-length",            Text,       optional) \
  X(RmTag,                     "rm-tag",                     List<Text>, optional) \
  X(RotationEventIn,           "rotation-event-in",          List<Text>, optional) \
  X(RotationHour,              "rotation-hour",              Int32,      optional) \
  X(RotationInterval,          "rotation-interval",          Text,       optional) \
  X(RotatorType,               "rotator-type",               Text,       required) \
  X(Token,                     "token",                      Text,       optional) \
  X(UidToken,                  "uid-token",                  Text,       optional)
QV_RECORD(RotatedSecretUpdateGcp)

}  // namespace quorvane
