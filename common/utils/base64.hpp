#pragma once
// Base64 lives in qv/base64.hpp (both alphabets); the key store reaches it through this name.
#include "qv/base64.hpp"

namespace qv::utils {
using qv::DecodeBase64;
using qv::EncodeBase64;
}  // namespace qv::utils
