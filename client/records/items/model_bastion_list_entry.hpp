/*
 * Declares the record for one bastion cluster, which BastionsList holds in its clusters list and
 * Item reaches through bastion_details. The fields are all marked optional, so a reader has to
 * cope with an entry that lacks some of them.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One bastion cluster.
#define QV_FIELDS_BastionListEntry(X)                                               \
  X(AccessId,               "access_id",                 Text,            optional) \
  X(AllowedAccessIds,       "allowed_access_ids",        List<Text>,      optional) \
  X(AllowedUrls,            "allowed_urls",              List<Text>,      optional) \
  X(AllowedUrlsPerInstance, "allowed_urls_per_instance", Map<List<Text>>, optional) \
  X(BastionSshPort,         "bastion_ssh_port",          Int64,           optional) \
  X(BastionUrlsPerType,     "bastion_urls_per_type",     Map<Text>,       optional) \
  X(ClusterName,            "cluster_name",              Text,            optional) \
  X(DisplayName,            "display_name",              Text,            optional) \
  X(HasGatewayIdentity,     "has_gateway_identity",      Bool,            optional) \
  X(LastReport,             "last_report",               DateTime,        optional)
// Allowed URLs come in two shapes: one flat list, and a map in which a key leads to its own list.
// bastion_urls_per_type holds a single text per key instead.
QV_RECORD(BastionListEntry)

}  // namespace quorvane
