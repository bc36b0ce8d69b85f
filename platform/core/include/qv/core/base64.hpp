#pragma once
// Base64 in both alphabets: the standard one ("+" and "/", RFC 4648 section 4) and the URL one
// ("-" and "_", section 5).
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/qv/errors.hpp"

namespace qv {

// The standard alphabet, padded with "=".
std::string EncodeBase64(std::string_view data);
// The standard alphabet without padding.
std::string EncodeBase64Raw(std::string_view data);
// The URL alphabet without padding.
std::string EncodeBase64URL(std::string_view data);

// Decodes padded standard Base64. Line breaks ("\r", "\n") anywhere in the text are skipped;
// any other character outside the alphabet, missing or misplaced padding, or data after the
// padding fails with "illegal base64 data at input byte <offset>".
Result<std::string> DecodeBase64(std::string_view text);
// Decodes the URL alphabet, padded or not; nullopt on bad input.
std::optional<std::string> DecodeBase64URL(std::string_view text);

}  // namespace qv
