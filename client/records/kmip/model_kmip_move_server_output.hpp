#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The answer to a KMIP environment move: the old and the new root.
#define QV_FIELDS_KmipMoveServerOutput(X) \
  X(NewRoot, "new_root", Text, optional)  \
  X(OldRoot, "old_root", Text, optional)
QV_RECORD(KmipMoveServerOutput)

}  // namespace quorvane
