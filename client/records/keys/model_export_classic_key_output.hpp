#pragma once
#include "quorvane/record.hpp"

namespace quorvane {

// An exported classic key: the key, its certificate, its SSH form and the wrapping IV.
#define QV_FIELDS_ExportClassicKeyOutput(X)           \
  X(CertificatePem, "certificatePem", Text, optional) \
  X(Key,            "key",            Text, optional) \
  X(Ssh,            "ssh",            Text, optional) \
  X(WrappingIv,     "wrapping-iv",    Text, optional)
QV_RECORD(ExportClassicKeyOutput)

}  // namespace quorvane
