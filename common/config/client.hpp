#pragma once
// The REST client built for a configuration: one server, the gateway URL, and an HTTP client
// with the plugin's transport settings.
#include <memory>

#include "client/api_client.hpp"
#include "common/config/config.hpp"
#include "qv/http.hpp"

namespace qv::config {

// 55 s connect and whole-request time-outs, TCP keep-alive every 55 s, 30 s TLS-handshake
// and expect-continue time-outs, 100 idle and 200 open connections per host, no proxy
// (whatever the environment says), gzip accepted, HTTP/1.1, server certificates verified
// against the system roots. Redirects are followed only to the same scheme, host and port:
// a redirect to another origin would carry the request body, access key or token, to it.
qv::http::TransportSettings ClientTransportSettings();

// A Configuration whose only server is the gateway URL (no description, no variables) and
// whose HTTP client is `http`; everything else empty: no host or scheme override, no default
// headers, no User-Agent, debug off, no per-operation servers.
std::shared_ptr<quorvane::Configuration> NewClientConfiguration(const Config& config, qv::http::HttpClientPtr http);

// A new APIClient for the configuration's gateway with a new HTTP client of its own
// (its own connection pool). Installing it as the process-wide client is the caller's step.
Result<std::shared_ptr<quorvane::APIClient>> BuildClient(const Config& config);

}  // namespace qv::config
