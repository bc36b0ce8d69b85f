/*
 * Declares one wide update record that serves several kinds of item, with general rows beside rows
 * for API keys, GCP credentials and password rotation. Only name and type are required, and the
 * table itself does not tie a type to the rows that go with it. A caller therefore has to choose
 * the matching rows, since the presence rules cannot catch a wrong mix.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that updates one item through the gateway (flags and counts are texts, but for
// json, new-version and rotation-hour).
#define QV_FIELDS_GatewayUpdateItem(X)                                          \
  X(AddTag,                 "add-tag",                    List<Text>, optional) \
  X(ApiId,                  "api-id",                     Text,       optional) \
  X(ApiKey,                 "api-key",                    Text,       optional) \
  X(AppId,                  "app-id",                     Text,       optional) \
  X(AutoRotate,             "auto-rotate",                Text,       optional) \
  X(CustomPayload,          "custom-payload",             Text,       optional) \
  X(DeleteProtection,       "delete_protection",          Text,       optional) \
  X(Description,            "description",                Text,       optional) \
  X(GcpKey,                 "gcp-key",                    Text,       optional) \
  X(GcpServiceAccountEmail, "gcp-service-account-email",  Text,       optional) \
  X(GcpServiceAccountKeyId, "gcp-service-account-key-id", Text,       optional) \
  X(GraceRotation,          "grace-rotation",             Text,       optional) \
  X(Json,                   "json",                       Bool,       optional) \
  X(KeepPrevVersion,        "keep-prev-version",          Text,       optional) \
  X(Key,                    "key",                        Text,       optional) \
  X(Name,                   "name",                       Text,       required) \
  X(NewMetadata,            "new-metadata",               Text,       optional) \
  X(NewName,                "new-name",                   Text,       optional) \
  X(NewVersion,             "new-version",                Bool,       optional) \
  X(PasswordLength,         "password-length",            Text,       optional) \
  X(RmTag,                  "rm-tag",                     List<Text>, optional) \
  X(RotatedPassword,        "rotated-password",           Text,       optional) \
  X(RotatedUsername,        "rotated-username",           Text,       optional) \
  X(RotationEventIn,        "rotation-event-in",          List<Text>, optional) \
  X(RotationHour,           "rotation-hour",              Int32,      optional) \
  X(RotationInterval,       "rotation-interval",          Text,       optional) \
  X(RotatorCredsType,       "rotator-creds-type",         Text,       optional) \
  X(Token,                  "token",                      Text,       optional) \
  X(Type,                   "type",                       Text,       required) \
  X(UidToken,               "uid-token",                  Text,       optional)
// Name holds the item's name and new-name is a separate row, so a rename fills both: name "a" with
// new-name "b". Tags have no row for a whole list; add-tag and rm-tag are separate lists of
// changes. A password length of 16 is given as the text "16", but a rotation hour of 5 is the
// Int32 5. Keep delete_protection with its underscore, the only one among these keys.
QV_RECORD(GatewayUpdateItem)

}  // namespace quorvane
