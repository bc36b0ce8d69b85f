#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// The public part of an RSA key in PEM, raw and SSH forms.
#define QV_FIELDS_GetRSAPublicOutput(X) \
  X(Pem, "pem", Text, optional)         \
  X(Raw, "raw", Text, optional)         \
  X(Ssh, "ssh", Text, optional)
QV_RECORD(GetRSAPublicOutput)

}  // namespace quorvane
