// Sequential small calls over one kept-alive loopback connection: the whole operation path
// (builder, body encoding, transport, decoding) against a bare libcurl loop sending the same
// request to the same server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <thread>

#include "quorvane/operations/auth.hpp"

namespace {

// Runs an HTTP server on a thread of its own and gives every POST to /v2/auth the same fixed
// answer, so both benchmarks pay the same server cost.
struct Server {
  httplib::Server srv;
  int port = 0;
  std::thread t;
  Server() {
    // With Nagle's algorithm on, small answers could be held back for an acknowledgement, and that
    // wait would swamp the figure.
    srv.set_tcp_nodelay(true);
    // The server closes a connection once it has served this many requests; a low limit would
    // bring reconnects into the timing.
    srv.set_keep_alive_max_count(1000000);
    srv.Post("/v2/auth", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"token":"t-0123456789abcdef","creds":{"expiry":1700000000}})", "application/json");
    });
    // Binding comes before the thread starts, so the port is known to Base(); listen_after_bind
    // then blocks until stop().
    port = srv.bind_to_any_port("127.0.0.1");
    t = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() must come first: it ends the listening loop that join() waits for.
  ~Server() {
    srv.stop();
    t.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port) + "/v2"; }
};

Server& TheServer() {
  static Server s;
  return s;
}

void BM_OperationCall(benchmark::State& state) {
  auto cfg = std::make_shared<quorvane::Configuration>();
  cfg->Servers.push_back({TheServer().Base(), "", {}});
  qv::http::TransportSettings ts;
  ts.proxy = qv::http::ProxyMode::kNone;
  cfg->HTTPClient = qv::http::NewCurlClient(ts);
  auto client = quorvane::NewAPIClient(cfg);
  quorvane::Auth body = quorvane::NewAuthWithDefaults();
  body.SetAccessId("p-abcdef");
  body.SetAccessKey("secret");
  for (auto _ : state) {
    auto out = client->V2Api->Auth(qv::Context::Background()).Body(body).Execute();
    if (out.err || !out.result || out.result->GetToken().empty()) state.SkipWithError("call failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// Drops the data but reports all of it as taken, since libcurl fails the transfer on any other
// count.
size_t Sink(char*, size_t s, size_t n, void* user) {
  (void)user;
  return s * n;
}

void BM_BareCurl(benchmark::State& state) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* h = curl_easy_init();
  const std::string url = TheServer().Base() + "/auth";
  const std::string body =
      R"({"access-id":"p-abcdef","access-key":"secret","access-type":"access_key","gcp-audience":"quorvane.io","json":false,"oci-auth-type":"apikey"})"
      "\n";
  curl_slist* hdrs = nullptr;
  hdrs = curl_slist_append(hdrs, "Content-Type: application/json");
  hdrs = curl_slist_append(hdrs, "Accept: application/json");
  std::string answer;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, hdrs);
  // libcurl keeps only the pointer, so body must outlive every transfer below.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  // An empty string turns proxies off even where the environment names one.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");  // as the plugin's client asks
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Sink);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  for (auto _ : state) {
    // Reusing the handle is what keeps the connection open between iterations.
    if (curl_easy_perform(h) != CURLE_OK) state.SkipWithError("curl failed");
  }
  curl_slist_free_all(hdrs);
  curl_easy_cleanup(h);
  state.SetItemsProcessed(state.iterations());
}

// Wall time, because the calling thread's CPU time would leave out its wait for the server thread.
BENCHMARK(BM_OperationCall)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareCurl)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
