#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The command that kubectl runs to obtain a user's credentials.
#define QV_FIELDS_KubeconfigExec(X)                           \
  X(ApiVersion,      "apiVersion",      Text,       optional) \
  X(Args,            "args",            List<Text>, optional) \
  X(Command,         "command",         Text,       optional) \
  X(InteractiveMode, "interactiveMode", Text,       optional)
QV_RECORD(KubeconfigExec)

}  // namespace quorvane
