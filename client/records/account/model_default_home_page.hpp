#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The account's default home page.
#define QV_FIELDS_DefaultHomePage(X) \
  X(Route, "route", Text, optional)
QV_RECORD(DefaultHomePage)

}  // namespace quorvane
