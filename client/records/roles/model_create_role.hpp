#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The request that creates a role, with its access settings (texts, as is "delete_protection").
// "name" is always sent, as "" when never set.
#define QV_FIELDS_CreateRole(X)                                       \
  X(AnalyticsAccess,       "analytics-access",        Text, optional) \
  X(AuditAccess,           "audit-access",            Text, optional) \
  X(Comment,               "comment",                 Text, optional) \
  X(DeleteProtection,      "delete_protection",       Text, optional) \
  X(Description,           "description",             Text, optional) \
  X(EventCenterAccess,     "event-center-access",     Text, optional) \
  X(EventForwardersAccess, "event-forwarders-access", Text, optional) \
  X(GwAnalyticsAccess,     "gw-analytics-access",     Text, optional) \
  X(Json,                  "json",                    Bool, optional) \
  X(Name,                  "name",                    Text, required) \
  X(SraReportsAccess,      "sra-reports-access",      Text, optional) \
  X(Token,                 "token",                   Text, optional) \
  X(UidToken,              "uid-token",               Text, optional) \
  X(UsageReportsAccess,    "usage-reports-access",    Text, optional)
QV_RECORD(CreateRole)

}  // namespace quorvane
