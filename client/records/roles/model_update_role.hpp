#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that changes, and may rename, a role ("delete_protection" is text here).
// "name" is always sent, as "" when never set.
#define QV_FIELDS_UpdateRole(X)                                     \
  X(AnalyticsAccess,      "analytics-access",       Text, optional) \
  X(AuditAccess,          "audit-access",           Text, optional) \
  X(DeleteProtection,     "delete_protection",      Text, optional) \
  X(Description,          "description",            Text, optional) \
  X(EventCenterAccess,    "event-center-access",    Text, optional) \
  X(EventForwarderAccess, "event-forwarder-access", Text, optional) \
  X(GwAnalyticsAccess,    "gw-analytics-access",    Text, optional) \
  X(Json,                 "json",                   Bool, optional) \
  X(Name,                 "name",                   Text, required) \
  X(NewComment,           "new-comment",            Text, optional) \
  X(NewName,              "new-name",               Text, optional) \
  X(SraReportsAccess,     "sra-reports-access",     Text, optional) \
  X(Token,                "token",                  Text, optional) \
  X(UidToken,             "uid-token",              Text, optional) \
  X(UsageReportsAccess,   "usage-reports-access",   Text, optional)
QV_RECORD(UpdateRole)

}  // namespace quorvane
