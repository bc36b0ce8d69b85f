#include "common/config/client.hpp"

#include <chrono>

namespace qv::config {

qv::http::TransportSettings ClientTransportSettings() {
  using std::chrono::seconds;
  qv::http::TransportSettings s;
  s.dial_timeout = seconds(55);
  s.tcp_keepalive = seconds(55);
  s.request_timeout = seconds(55);
  s.tls_handshake_timeout = seconds(30);
  s.expect_continue_timeout = seconds(30);
  s.max_idle_conns_per_host = 100;
  s.max_conns_per_host = 200;
  s.idle_conn_timeout = std::chrono::milliseconds(500);
  s.proxy = qv::http::ProxyMode::kNone;
  s.proxy_url.clear();
  s.accept_gzip = true;
  s.redirects = qv::http::RedirectPolicy::kSameOrigin;
  s.ca_file.clear();
  // Generous for every answer the plugin reads (a certificate chain, the JWT key document),
  // and a bound on what any answer can make it allocate.
  s.max_response_body = std::size_t{16} << 20;
  return s;
}

std::shared_ptr<quorvane::Configuration> NewClientConfiguration(const Config& config, qv::http::HttpClientPtr http) {
  auto cfg = std::make_shared<quorvane::Configuration>();
  quorvane::ServerConfiguration server;
  server.URL = config.QuorvaneGatewayURL;
  cfg->Servers.push_back(std::move(server));
  cfg->HTTPClient = std::move(http);
  return cfg;
}

Result<std::shared_ptr<quorvane::APIClient>> BuildClient(const Config& config) {
  qv::http::HttpClientPtr http = qv::http::NewCurlClient(ClientTransportSettings());
  if (!http) return {nullptr, MakeError("failed to create the HTTP client")};
  auto client = quorvane::NewAPIClient(NewClientConfiguration(config, std::move(http)));
  if (!client) return {nullptr, MakeError("failed to create the REST client")};
  return {std::move(client), nullptr};
}

}  // namespace qv::config
