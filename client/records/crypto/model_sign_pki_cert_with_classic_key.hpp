#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request to sign a certificate for a subject and public key with a classic key.
#define QV_FIELDS_SignPKICertWithClassicKey(X)                    \
  X(CommonName,          "common-name",          Text,  optional) \
  X(Country,             "country",              Text,  optional) \
  X(DisplayId,           "display-id",           Text,  required) \
  X(DnsNames,            "dns-names",            Text,  optional) \
  X(Json,                "json",                 Bool,  optional) \
  X(KeyUsage,            "key-usage",            Text,  optional) \
  X(Locality,            "locality",             Text,  optional) \
  X(OrganizationalUnits, "organizational-units", Text,  optional) \
  X(Organizations,       "organizations",        Text,  optional) \
  X(PostalCode,          "postal-code",          Text,  optional) \
  X(Province,            "province",             Text,  optional) \
  X(PublicKeyPemData,    "public-key-pem-data",  Text,  optional) \
  X(SigningMethod,       "signing-method",       Text,  required) \
  X(StreetAddress,       "street-address",       Text,  optional) \
  X(Token,               "token",                Text,  optional) \
  X(Ttl,                 "ttl",                  Int64, required) \
  X(UidToken,            "uid-token",            Text,  optional) \
  X(UriSans,             "uri-sans",             Text,  optional) \
  X(Version,             "version",              Int32, required)
QV_RECORD(SignPKICertWithClassicKey)

}  // namespace quorvane
