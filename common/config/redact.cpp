#include "common/config/config.hpp"

namespace qv::config {
namespace {

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string RedactURL(std::string_view url) {
  // Where the authority ("user:password@host:port") starts: after "scheme://", after a
  // leading "//", or at the start of a text without scheme ("user:password@host/v2").
  size_t start = 0;
  size_t sep = url.find("://");
  bool scheme = sep != std::string_view::npos && sep > 0;
  for (size_t i = 0; scheme && i < sep; ++i) scheme = IsSchemeChar(url[i]);
  if (scheme) {
    start = sep + 3;
  } else if (url.substr(0, 2) == "//") {
    start = 2;
  }
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = url.size();
  std::string_view authority = url.substr(start, end - start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  size_t colon = authority.find(':');
  if (colon == std::string_view::npos || colon > at) return std::string(url);
  std::string out(url.substr(0, start + colon + 1));
  out += "xxxxx";
  out += url.substr(start + at);
  return out;
}

}  // namespace qv::config
