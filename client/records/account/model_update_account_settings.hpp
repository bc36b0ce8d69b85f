#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes account settings; only the settings set are sent, most of them as text.
#define QV_FIELDS_UpdateAccountSettings(X)                                                                                  \
  X(Address,                                      "address",                                          Text,       optional) \
  X(BoundIps,                                     "bound-ips",                                        List<Text>, optional) \
  X(City,                                         "city",                                             Text,       optional) \
  X(CompanyName,                                  "company-name",                                     Text,       optional) \
  X(Country,                                      "country",                                          Text,       optional) \
  X(DefaultCertificateExpirationNotificationDays, "default-certificate-expiration-notification-days", List<Text>, optional) \
  X(DefaultKeyName,                               "default-key-name",                                 Text,       optional) \
  X(DefaultShareLinkTtlMinutes,                   "default-share-link-ttl-minutes",                   Text,       optional) \
  X(DefaultVersioning,                            "default-versioning",                               Text,       optional) \
  X(DpEnableClassicKeyProtection,                 "dp-enable-classic-key-protection",                 Text,       optional) \
  X(DynamicSecretMaxTtl,                          "dynamic-secret-max-ttl",                           Int64,      optional) \
  X(DynamicSecretMaxTtlEnable,                    "dynamic-secret-max-ttl-enable",                    Text,       optional) \
  X(EnableDefaultCertificateExpirationEvent,      "enable-default-certificate-expiration-event",      Text,       optional) \
  X(EnableItemSharing,                            "enable-item-sharing",                              Text,       optional) \
  X(EnablePasswordExpiration,                     "enable-password-expiration",                       Text,       optional) \
  X(ForceNewVersions,                             "force-new-versions",                               Text,       optional) \
  X(GwBoundIps,                                   "gw-bound-ips",                                     List<Text>, optional) \
  X(HidePersonalFolder,                           "hide-personal-folder",                             Text,       optional) \
  X(HideStaticPassword,                           "hide-static-password",                             Text,       optional) \
  X(InvalidCharacters,                            "invalid-characters",                               Text,       optional) \
  X(ItemType,                                     "item-type",                                        Text,       optional) \
  X(ItemsDeletionProtection,                      "items-deletion-protection",                        Text,       optional) \
  X(Json,                                         "json",                                             Bool,       optional) \
  X(JwtTtlDefault,                                "jwt-ttl-default",                                  Int64,      optional) \
  X(JwtTtlMax,                                    "jwt-ttl-max",                                      Int64,      optional) \
  X(JwtTtlMin,                                    "jwt-ttl-min",                                      Int64,      optional) \
  X(LockBoundIps,                                 "lock-bound-ips",                                   Text,       optional) \
  X(LockDefaultKey,                               "lock-default-key",                                 Text,       optional) \
  X(LockGwBoundIps,                               "lock-gw-bound-ips",                                Text,       optional) \
  X(MaxRotationInterval,                          "max-rotation-interval",                            Int32,      optional) \
  X(MaxRotationIntervalEnable,                    "max-rotation-interval-enable",                     Text,       optional) \
  X(MaxVersions,                                  "max-versions",                                     Text,       optional) \
  X(PasswordExpirationDays,                       "password-expiration-days",                         Text,       optional) \
  X(PasswordExpirationNotificationDays,           "password-expiration-notification-days",            Text,       optional) \
  X(PasswordLength,                               "password-length",                                  Int64,      optional) \
  X(Phone,                                        "phone",                                            Text,       optional) \
  X(PostalCode,                                   "postal-code",                                      Text,       optional) \
  X(Token,                                        "token",                                            Text,       optional) \
  X(UidToken,                                     "uid-token",                                        Text,       optional) \
  X(UsageEventEnable,                             "usage-event-enable",                               Text,       optional) \
  X(UsageEventInterval,                           "usage-event-interval",                             Int64,      optional) \
  X(UsageEventObjectType,                         "usage-event-object-type",                          Text,       optional) \
  X(UseCapitalLetters,                            "use-capital-letters",                              Text,       optional) \
  X(UseLowerLetters,                              "use-lower-letters",                                Text,       optional) \
  X(UseNumbers,                                   "use-numbers",                                      Text,       optional) \
  X(UseSpecialCharacters,                         "use-special-characters",                           Text,       optional)
QV_RECORD(UpdateAccountSettings)

}  // namespace quorvane
