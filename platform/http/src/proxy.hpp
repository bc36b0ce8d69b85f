#pragma once
// The proxy a request goes through, chosen by the transport and handed to libcurl as it is, so
// that the transport knows before libcurl connects which host names the connection needs (the
// proxy's, and the origin's only where it is reached directly or the proxy wants an address).
#include <string>
#include <string_view>

#include "quorvane/qv/http.hpp"

namespace qv::http::detail {

struct ProxyRoute {
  std::string url;   // libcurl's proxy; empty: none, the origin is reached directly
  // The proxy's host as libcurl resolves it (an IPv6 address in brackets, an international name
  // in its ASCII form); empty where libcurl cannot read it, and reports that itself.
  std::string host;
  std::string port;  // as written, else libcurl's default: 443 for https://, 1080 for the others
  // socks://, socks4:// and socks5:// are given the origin's address; the first two (SOCKS4) an
  // IPv4 address only.
  bool origin_resolved_here = false;
  bool origin_ipv4_only = false;
};

// The proxy of a request to an origin of that scheme and host: none (kNone); proxy_url
// (kExplicit); or the environment's, as libcurl reads it (kEnvironment): `<scheme>_proxy`, in
// upper case too except for http_proxy, then `all_proxy` or `ALL_PROXY`. With either of the last
// two, a host that `no_proxy` (or `NO_PROXY`) lists is reached directly. A variable that is set
// and empty counts as not set. The host is the origin's as libcurl matches it (Url::AsciiHost).
ProxyRoute ChooseProxy(ProxyMode mode, const std::string& proxy_url, const std::string& scheme, std::string_view host);

// Whether a no_proxy list names the host: "*" names all; else items separated by commas (or
// blanks), each a domain that names itself and its subdomains (a leading or trailing dot
// ignored, letter case too), or for a host that is an address, an address or an address
// block ("192.168.0.0/16", "fd00::/8").
bool NoProxyMatches(std::string_view host, std::string_view list);

}  // namespace qv::http::detail
