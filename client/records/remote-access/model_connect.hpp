#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A request to connect to a target through a bastion or the secure-remote-access service.
#define QV_FIELDS_Connect(X)                                            \
  X(Helper,               "Helper",                 Map<Any>, optional) \
  X(RcFileOverride,       "RcFileOverride",         Text,     optional) \
  X(BastionCtrlPath,      "bastion-ctrl-path",      Text,     optional) \
  X(BastionCtrlPort,      "bastion-ctrl-port",      Text,     optional) \
  X(BastionCtrlProto,     "bastion-ctrl-proto",     Text,     optional) \
  X(BastionCtrlSubdomain, "bastion-ctrl-subdomain", Text,     optional) \
  X(CertIssuerName,       "cert-issuer-name",       Text,     optional) \
  X(GatewayUrl,           "gateway-url",            Text,     optional) \
  X(IdentityFile,         "identity-file",          Text,     optional) \
  X(Json,                 "json",                   Bool,     optional) \
  X(Justification,        "justification",          Text,     optional) \
  X(Name,                 "name",                   Text,     optional) \
  X(SraCtrlPath,          "sra-ctrl-path",          Text,     optional) \
  X(SraCtrlPort,          "sra-ctrl-port",          Text,     optional) \
  X(SraCtrlProto,         "sra-ctrl-proto",         Text,     optional) \
  X(SraCtrlSubdomain,     "sra-ctrl-subdomain",     Text,     optional) \
  X(SshCommand,           "ssh-command",            Text,     optional) \
  X(SshExtraArgs,         "ssh-extra-args",         Text,     optional) \
  X(SshLegacySigningAlg,  "ssh-legacy-signing-alg", Bool,     optional) \
  X(Target,               "target",                 Text,     optional) \
  X(Token,                "token",                  Text,     optional) \
  X(UidToken,             "uid-token",              Text,     optional) \
  X(UseSshAgent,          "use-ssh-agent",          Bool,     optional) \
  X(ViaBastion,           "via-bastion",            Text,     optional) \
  X(ViaSra,               "via-sra",                Text,     optional)
QV_RECORD(Connect)

}  // namespace quorvane
