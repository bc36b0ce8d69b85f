#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// One e-mail error of an item share.
#define QV_FIELDS_EmailError(X)     \
  X(Email, "email", Text, optional) \
  X(Error, "error", Text, optional) \
  X(Token, "token", Text, optional)
QV_RECORD(EmailError)

}  // namespace quorvane
