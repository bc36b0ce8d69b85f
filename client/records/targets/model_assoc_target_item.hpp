#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that associates an item with a target, with its provisioning and key settings.
#define QV_FIELDS_AssocTargetItem(X)                                                 \
  X(CertificatePath,           "certificate-path",             Text,       optional) \
  X(ChainPath,                 "chain-path",                   Text,       optional) \
  X(DisablePreviousKeyVersion, "disable-previous-key-version", Bool,       optional) \
  X(ExternalKeyName,           "external-key-name",            Text,       optional) \
  X(Json,                      "json",                         Bool,       optional) \
  X(KeyOperations,             "key-operations",               List<Text>, optional) \
  X(KeyringName,               "keyring-name",                 Text,       optional) \
  X(KmsAlgorithm,              "kms-algorithm",                Text,       optional) \
  X(LocationId,                "location-id",                  Text,       optional) \
  X(MultiRegion,               "multi-region",                 Text,       optional) \
  X(Name,                      "name",                         Text,       required) \
  X(PostProvisionCommand,      "post-provision-command",       Text,       optional) \
  X(PrivateKeyPath,            "private-key-path",             Text,       optional) \
  X(ProjectId,                 "project-id",                   Text,       optional) \
  X(ProtectionLevel,           "protection-level",             Text,       optional) \
  X(Purpose,                   "purpose",                      Text,       optional) \
  X(Regions,                   "regions",                      List<Text>, optional) \
  X(SraAssociation,            "sra-association",              Bool,       optional) \
  X(TargetName,                "target-name",                  Text,       required) \
  X(TenantSecretType,          "tenant-secret-type",           Text,       optional) \
  X(Token,                     "token",                        Text,       optional) \
  X(UidToken,                  "uid-token",                    Text,       optional) \
  X(VaultName,                 "vault-name",                   Text,       optional)
QV_RECORD(AssocTargetItem)

}  // namespace quorvane
