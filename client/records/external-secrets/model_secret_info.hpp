/*
 * Declares the element type shared by the pirv and wexl secret listings: both list outputs hold a
 * List of SecretInfo, so a change to a row here alters both answers.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One secret in a listing of an external secrets manager or a universal secrets connector.
#define QV_FIELDS_SecretInfo(X)                           \
  X(Created,       "created",        DateTime,  optional) \
  X(Description,   "description",    Text,      optional) \
  X(Expiration,    "expiration",     DateTime,  optional) \
  X(LastRetrieved, "last_retrieved", DateTime,  optional) \
  X(Location,      "location",       Any,       nullable) \
  X(Name,          "name",           Text,      optional) \
  X(SecretId,      "secret_id",      Text,      optional) \
  X(Status,        "status",         Bool,      optional) \
  X(Tags,          "tags",           Map<Text>, nullable) \
  X(Thumbprint,    "thumbprint",     Text,      optional) \
  X(Type,          "type",           Text,      optional) \
  X(Version,       "version",        Int64,     optional)
// No row is required, so a reader has to allow for each value being missing. Location and tags are
// nullable instead of optional, and version is an Int64 while the version_id of the create and
// update answers is Text.
QV_RECORD(SecretInfo)

}  // namespace quorvane
