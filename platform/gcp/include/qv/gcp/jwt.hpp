#pragma once
// The bits of JSON Web Tokens that Google credentials need: RS256 signing and reading a
// token's expiry (base64url is qv/core/base64.hpp's).
#include <chrono>
#include <string>
#include <string_view>

#include "quorvane/qv/errors.hpp"

namespace qv::gcp {

// RSASSA-PKCS1-v1_5 with SHA-256 of data, under the PEM private key (PKCS#8 or PKCS#1).
Result<std::string> SignRS256(const std::string& private_key_pem, std::string_view data);

// The "exp" claim of a compact JWT (the signature is not checked).
Result<std::chrono::system_clock::time_point> JwtExpiry(std::string_view jwt);

}  // namespace qv::gcp
