#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// A PKCS#1 signature.
#define QV_FIELDS_SignPKCS1Output(X)  \
  X(Result, "result", Text, optional)
QV_RECORD(SignPKCS1Output)

}  // namespace quorvane
