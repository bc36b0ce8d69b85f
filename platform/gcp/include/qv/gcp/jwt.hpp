#pragma once
// The bits of JSON Web Tokens that Google credentials need: base64url, RS256 signing and
// reading a token's expiry.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "qv/errors.hpp"

namespace qv::gcp {

// base64url without padding.
std::string Base64UrlEncode(std::string_view data);
// Accepts base64url with or without padding; nullopt on bad input.
std::optional<std::string> Base64UrlDecode(std::string_view text);

// RSASSA-PKCS1-v1_5 with SHA-256 of data, under the PEM private key (PKCS#8 or PKCS#1).
Result<std::string> SignRS256(const std::string& private_key_pem, std::string_view data);

// The "exp" claim of a compact JWT (the signature is not checked).
Result<std::chrono::system_clock::time_point> JwtExpiry(std::string_view jwt);

}  // namespace qv::gcp
