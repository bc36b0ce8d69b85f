#pragma once
// The REST client built for a configuration: one server, the gateway URL, and an HTTP client
// with the plugin's transport settings.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "quorvane/api_client.hpp"
#include "common/config/config.hpp"
#include "quorvane/qv/http.hpp"

namespace qv::config {

// 55 s connect and whole-request time-outs, TCP keep-alive every 55 s, 30 s TLS-handshake
// and expect-continue time-outs, 100 idle and 200 open connections per host, a connection
// idle for 500 ms not used again, no proxy (whatever the environment says), gzip accepted,
// HTTP/1.1, server certificates verified against the system roots. The plugin's calls come in
// bursts (a mint, a publish's few calls, the rechecks seconds apart): a connection serves the
// calls of one burst, and one idle since an earlier burst, which the server may be closing at
// that moment, is not used. Redirects are followed only to the same scheme, host and port:
// a redirect to another origin would carry the request body, access key or token, to it.
qv::http::TransportSettings ClientTransportSettings();

// What each of the plugin's calls accepts as the body of its answer, in bytes: the largest
// answer the call reads, with a wide margin. So no single answer of a gateway, however large,
// makes the plugin hold more than a bounded amount (well below 256 MB, the parsed text and
// any-values included); a larger one ends the call with an error. The calls carry their limit
// in their context (qv::http::WithMaxResponseBody).
// A login, an item's description, a certificate with its chain, a secret's acknowledgement:
inline constexpr std::size_t kAnswerLimit = std::size_t{1} << 20;
// The largest limit any call carries (the JWT key document's).
inline constexpr std::size_t kLargestAnswerLimit = std::size_t{4} << 20;
// The answer that holds the JWT key document when pruning keeps at most `max_keys` keys (0:
// the default count), and publishing may add as many more between two prunings: 4 KiB a key
// (a stored key of a 4096-bit RSA public key takes about 1 KiB), at most kLargestAnswerLimit.
constexpr std::size_t KeyDocumentAnswerLimit(std::int64_t max_keys) {
  constexpr std::int64_t kPublishedBetweenPrunings = 256;
  constexpr std::size_t kPerKey = std::size_t{4} << 10;
  constexpr std::size_t kRest = std::size_t{64} << 10;
  const std::int64_t kept = max_keys > 0 ? max_keys : DefaultJWTKeysMaxCount;
  if (kept >= static_cast<std::int64_t>((kLargestAnswerLimit - kRest) / kPerKey) - kPublishedBetweenPrunings)
    return kLargestAnswerLimit;
  return kRest + static_cast<std::size_t>(kept + kPublishedBetweenPrunings) * kPerKey;
}

// A Configuration whose only server is the gateway URL (no description, no variables) and
// whose HTTP client is `http`; everything else empty: no host or scheme override, no default
// headers, no User-Agent, debug off, no per-operation servers.
std::shared_ptr<quorvane::Configuration> NewClientConfiguration(const Config& config, qv::http::HttpClientPtr http);

// A new APIClient for the configuration's gateway with a new HTTP client of its own
// (its own connection pool). The caller commits it with the rest of the configuration.
Result<std::shared_ptr<quorvane::APIClient>> BuildClient(const Config& config);

}  // namespace qv::config
