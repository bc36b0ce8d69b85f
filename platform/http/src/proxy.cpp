#include "proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qv/core/ascii.hpp"
#include "qv/http/url.hpp"

namespace qv::http::detail {

namespace {

// The variable's value; null when it is not set or empty.
const char* Env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v && *v ? v : nullptr;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Whether address lies in network/bits (bits 0: the address itself).
bool InBlock(int family, const std::string& address, const std::string& network, int bits) {
  unsigned char a[16], n[16];
  const int size = family == AF_INET ? 4 : 16;
  if (bits < 0 || bits > size * 8 || ::inet_pton(family, address.c_str(), a) != 1 ||
      ::inet_pton(family, network.c_str(), n) != 1)
    return false;
  if (bits == 0) bits = size * 8;
  const int whole = bits / 8, rest = bits % 8;
  if (std::memcmp(a, n, static_cast<size_t>(whole)) != 0) return false;
  return rest == 0 || ((a[whole] ^ n[whole]) & (0xff << (8 - rest)) & 0xff) == 0;
}

}  // namespace

bool NoProxyMatches(std::string_view host, std::string_view list) {
  if (host.empty() || list.empty()) return false;
  if (list == "*") return true;
  int family = 0;
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::string name(host);
  unsigned char buf[16];
  if (::inet_pton(AF_INET, name.c_str(), buf) == 1) family = AF_INET;
  else if (::inet_pton(AF_INET6, name.c_str(), buf) == 1) family = AF_INET6;
  else if (name.back() == '.') name.pop_back();
  for (size_t p = 0; p < list.size();) {
    while (p < list.size() && Blank(list[p])) ++p;
    const size_t start = p;
    while (p < list.size() && !Blank(list[p]) && list[p] != ',') ++p;
    std::string_view token = list.substr(start, p - start);
    while (p < list.size() && (Blank(list[p]) || list[p] == ',')) ++p;
    if (token.empty()) continue;
    if (family == 0) {
      if (token.back() == '.') token.remove_suffix(1);
      if (!token.empty() && token.front() == '.') token.remove_prefix(1);
      if (token.empty()) continue;
      // The name itself, or a name under it: "example.com" names "api.example.com", not "myexample.com".
      if (token.size() == name.size() && EqualFoldASCII(token, name)) return true;
      if (token.size() < name.size() && name[name.size() - token.size() - 1] == '.' &&
          EqualFoldASCII(token, std::string_view(name).substr(name.size() - token.size())))
        return true;
    } else {
      std::string network(token);
      int bits = 0;
      if (const size_t slash = network.find('/'); slash != std::string::npos) {
        bits = std::atoi(network.c_str() + slash + 1);
        network.resize(slash);
      }
      if (InBlock(family, name, network, bits)) return true;
    }
  }
  return false;
}

ProxyRoute ChooseProxy(ProxyMode mode, const std::string& proxy_url, const std::string& scheme, std::string_view host) {
  if (mode == ProxyMode::kNone) return {};
  const char* no_proxy = Env("no_proxy");
  if (!no_proxy) no_proxy = Env("NO_PROXY");
  if (no_proxy && NoProxyMatches(host, no_proxy)) return {};
  ProxyRoute route;
  if (mode == ProxyMode::kExplicit) {
    route.url = proxy_url;
  } else {
    std::string name = scheme + "_proxy";
    std::transform(name.begin(), name.end(), name.begin(), LowerASCII);
    const char* value = Env(name);
    // Not HTTP_PROXY: a web server hands a client's "Proxy:" header to its programs under that name.
    if (!value && name != "http_proxy") {
      std::transform(name.begin(), name.end(), name.begin(), UpperASCII);
      value = Env(name);
    }
    if (!value) value = Env("all_proxy");
    if (!value) value = Env("ALL_PROXY");
    if (value) route.url = value;
  }
  if (route.url.empty()) return {};
  // What libcurl makes of it: without a scheme, an HTTP proxy. A URL it cannot read names no host
  // here, and libcurl reports it.
  Url u;
  if (u.Parse(route.url.find("://") == std::string::npos ? "http://" + route.url : route.url, /*as_written=*/true))
    return route;
  std::string kind = u.Get(Url::Part::kScheme).value_or("http");
  std::transform(kind.begin(), kind.end(), kind.begin(), LowerASCII);
  route.host = u.AsciiHost().value;
  route.port = u.Get(Url::Part::kPort).value_or(kind == "https" ? "443" : "1080");
  route.origin_ipv4_only = kind == "socks4" || kind == "socks";  // (libcurl's "socks" is SOCKS4)
  route.origin_resolved_here = route.origin_ipv4_only || kind == "socks5";
  return route;
}

}  // namespace qv::http::detail
