#pragma once
// Host names resolved for the transport, before libcurl connects: the system's resolver
// (getaddrinfo: /etc/hosts, nsswitch.conf and resolv.conf as the system has them) runs on a
// thread of its own for each resolution, and every call that needs a name (for addresses of
// both families, or IPv4 ones alone) shares the resolution of it in flight, each waiting within
// its own bounds, and takes the first answer that comes (a connection made later resolves the
// name again, as libcurl would). A resolution that every call waiting for it gave up on goes on
// until the system's resolver ends it, and calls that come meanwhile wait for it. So a name
// server that never answers holds a few threads per name, however many calls give up.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/qv/context.hpp"

namespace qv::http::detail {

// A resolution that has gone on this long without an answer (a name server that does not
// answer, or answers late) lets a call start another, so that an answer that would now come
// comes at once; at most this many of one name are in flight, for each kind of lookup (both
// families, and IPv4 alone).
constexpr auto kAgain = std::chrono::seconds(1);
constexpr int kMostInFlight = 4;

struct Lookup {
  enum class How {
    kResolved,     // addresses holds the answer
    kNotResolved,  // the system's resolver found no address (or gave up on its name servers)
    kNotStarted,   // no resolution could be made (no thread, no memory, no socket); error says why
    kTimedOut,     // `until` came first
    kContextDone,  // the context ended first
  };
  How how = How::kNotResolved;
  std::vector<std::string> addresses;  // numeric, in the resolver's order; IPv6 without brackets
  std::string error;
};

// The addresses of `host` (with `ipv4_only`, IPv4 ones looked up alone, as libcurl looks up a
// SOCKS4 proxy's origin: glibc then answers a hosts file's `::1` with 127.0.0.1), waiting until
// they come, the context ends or `until` passes; `localhost` and the names under it at once,
// loopback's, as libcurl gives them.
Lookup Resolve(const std::string& host, bool ipv4_only, const Context& ctx, Clock::time_point until);

// Whether host is an IPv4 or IPv6 address (with or without brackets): nothing to resolve.
bool IsAddress(std::string_view host);

}  // namespace qv::http::detail
