#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The web bastion's keyboard layout.
#define QV_FIELDS_WebBastionGuacamole(X)               \
  X(KeyboardLayout, "keyboard_layout", Text, optional)
QV_RECORD(WebBastionGuacamole)

}  // namespace quorvane
