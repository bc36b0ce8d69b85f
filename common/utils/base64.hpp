#pragma once
// Standard Base64: the alphabet with "+" and "/", padded with "=".
#include <string>
#include <string_view>

#include "qv/errors.hpp"

namespace qv::utils {

// The padded standard Base64 text of data.
std::string EncodeBase64(std::string_view data);

// Decodes padded standard Base64. Line breaks ("\r", "\n") anywhere in the text are skipped;
// any other character outside the alphabet, missing or misplaced padding, or data after the
// padding fails with "illegal base64 data at input byte <offset>".
qv::Result<std::string> DecodeBase64(std::string_view text);

}  // namespace qv::utils
