#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates an AWS dynamic secret.
#define QV_FIELDS_DynamicSecretCreateAws(X)                                                  \
  X(AccessMode,                    "access-mode",                      Text,       optional) \
  X(AdminRotationIntervalDays,     "admin-rotation-interval-days",     Int64,      optional) \
  X(AwsAccessKeyId,                "aws-access-key-id",                Text,       optional) \
  X(AwsAccessSecretKey,            "aws-access-secret-key",            Text,       optional) \
  X(AwsExternalId,                 "aws-external-id",                  Text,       optional) \
  X(AwsRoleArns,                   "aws-role-arns",                    Text,       optional) \
  X(AwsUserConsoleAccess,          "aws-user-console-access",          Bool,       optional) \
  X(AwsUserGroups,                 "aws-user-groups",                  Text,       optional) \
  X(AwsUserPolicies,               "aws-user-policies",                Text,       optional) \
  X(AwsUserProgrammaticAccess,     "aws-user-programmatic-access",     Bool,       optional) \
  X(CustomUsernameTemplate,        "custom-username-template",         Text,       optional) \
  X(DeleteProtection,              "delete_protection",                Text,       optional) \
  X(Description,                   "description",                      Text,       optional) \
  X(EnableAdminRotation,           "enable-admin-rotation",            Bool,       optional) \
  X(Json,                          "json",                             Bool,       optional) \
  X(Name,                          "name",                             Text,       required) \
  X(PasswordLength,                "password-length",                  Text,       optional) \
  X(ProducerEncryptionKeyName,     "producer-encryption-key-name",     Text,       optional) \
  X(Region,                        "region",                           Text,       optional) \
  X(SecureAccessAwsAccountId,      "secure-access-aws-account-id",     Text,       optional) \
  X(SecureAccessAwsNativeCli,      "secure-access-aws-native-cli",     Bool,       optional) \
  X(SecureAccessBastionIssuer,     "secure-access-bastion-issuer",     Text,       optional) \
  X(SecureAccessCertificateIssuer, "secure-access-certificate-issuer", Text,       optional) \
  X(SecureAccessDelay,             "secure-access-delay",              Int64,      optional) \
  X(SecureAccessEnable,            "secure-access-enable",             Text,       optional) \
  X(SecureAccessWeb,               "secure-access-web",                Bool,       optional) \
  X(SecureAccessWebBrowsing,       "secure-access-web-browsing",       Bool,       optional) \
  X(SecureAccessWebProxy,          "secure-access-web-proxy",          Bool,       optional) \
  X(SessionTags,                   "session-tags",                     Text,       optional) \
  X(Tags,                          "tags",                             List<Text>, optional) \
  X(TargetName,                    "target-name",                      Text,       optional) \
  X(Token,                         "token",                            Text,       optional) \
  X(TransitiveTagKeys,             "transitive-tag-keys",              Text,       optional) \
  X(UidToken,                      "uid-token",                        Text,       optional) \
  X(UserTtl,                       "user-ttl",                         Text,       optional)
QV_RECORD(DynamicSecretCreateAws)

}  // namespace quorvane
