#pragma once
// Standard Base64 (alphabet with "+" and "/", padded with "="), as the service reads the
// cloud identities.
#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace quorvane::cloudprovider {

inline std::string StdBase64(std::string_view data) {
  if (data.empty()) return {};
  std::string out(4 * ((data.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace quorvane::cloudprovider
