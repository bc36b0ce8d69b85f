/*
 * Declares the result of a breach check on one password, with its date, count, status and
 * suggestions.
 */
#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The breach report on one password.
#define QV_FIELDS_PasswordBreachInfo(X)                            \
  X(BreachCheckDate,   "breach_check_date",  DateTime,   optional) \
  X(BreachCount,       "breach_count",       Int64,      optional) \
  X(BreachSuggestions, "breach_suggestions", List<Text>, optional) \
  X(Status,            "status",             Text,       optional)
// An absent breach_count isn't 0: the first gives no count at all, the second reports none.
QV_RECORD(PasswordBreachInfo)

}  // namespace quorvane
