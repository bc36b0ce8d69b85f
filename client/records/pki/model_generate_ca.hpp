#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that has the service generate a CA for a PKI chain.
#define QV_FIELDS_GenerateCA(X)                                \
  X(Alg,               "alg",                 Text,  optional) \
  X(AllowedDomains,    "allowed-domains",     Text,  required) \
  X(DeleteProtection,  "delete_protection",   Text,  optional) \
  X(ExtendedKeyUsage,  "extended-key-usage",  Text,  optional) \
  X(Json,              "json",                Bool,  optional) \
  X(KeyType,           "key-type",            Text,  optional) \
  X(MaxPathLen,        "max-path-len",        Int64, optional) \
  X(PkiChainName,      "pki-chain-name",      Text,  required) \
  X(ProtectionKeyName, "protection-key-name", Text,  optional) \
  X(SplitLevel,        "split-level",         Int64, optional) \
  X(Token,             "token",               Text,  optional) \
  X(Ttl,               "ttl",                 Text,  required) \
  X(UidToken,          "uid-token",           Text,  optional)
QV_RECORD(GenerateCA)

}  // namespace quorvane
