// The plugin process as the host sees it: time from exec to the handshake line, resident
// memory after Configure, and mint and publish round trips through the real plugin against the
// stand-in gateway, with the time the gateway itself spent on them in the same run; and a soak
// of many publishes, with the plugin's memory and time per publish as they add up.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "qv/standin/gateway.hpp"
#include "qv/standin/host.hpp"
#include "qv/standin/pki_secrets.hpp"
#include "qv/standin/x509.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using qv::standin::Gateway;
namespace x509 = qv::standin::x509;

const char kAccessID[] = "p-bench001";
const char kAccessKey[] = "bench-access-key";
const char kIssuer[] = "bench-issuer";

std::string PluginPath() {
  const char* p = std::getenv("QV_PLUGIN");
  return p ? p : QV_PLUGIN_DEFAULT;
}

qv::standin::StartOptions Options() {
  qv::standin::StartOptions o;
  o.plugin_path = PluginPath();
  o.env["AWS_EC2_METADATA_DISABLED"] = "true";
  return o;
}

// The CPU time the process has used (user and system), in microseconds.
double CpuMicros(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stod(f);
  return ticks * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long RssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A gateway whose PKI and secret routes record how long their handlers took.
struct World {
  Gateway gw{Gateway::Options{false, "/v2", std::chrono::minutes(30), "t-"}};
  std::shared_ptr<qv::standin::PKIService> pki = std::make_shared<qv::standin::PKIService>(false);
  std::shared_ptr<qv::standin::SecretStore> secrets = std::make_shared<qv::standin::SecretStore>();
  std::atomic<int64_t> handler_ns{0};
  std::atomic<int64_t> calls{0};

  World() {
    gw.AddAccessKey(kAccessID, kAccessKey);
    pki->SetIssuerName(kIssuer);
    auto timed = [this](auto f) {
      return [this, f](const Gateway::Call& c) {
        auto t0 = Clock::now();
        Gateway::Reply r = f(c);
        handler_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
        ++calls;
        return r;
      };
    };
    gw.Route("/get-pki-certificate", timed([this](const Gateway::Call& c) { return pki->Issue(c.body); }));
    gw.Route("/describe-item", timed([this](const Gateway::Call& c) { return secrets->Describe(c.body); }));
    gw.Route("/get-secret-value", timed([this](const Gateway::Call& c) { return secrets->GetValue(c.body); }));
    gw.Route("/create-secret", timed([this](const Gateway::Call& c) { return secrets->Create(c.body); }));
    gw.Route("/update-secret-val", timed([this](const Gateway::Call& c) { return secrets->Update(c.body); }));
  }
  std::string HCL() const {
    return std::string("pki_cert_issuer_name = \"") + kIssuer + "\"\nquorvane_gateway_url = \"" + gw.URL() +
           "\"\naccess_id = \"" + kAccessID + "\"\naccess_key = \"" + kAccessKey + "\"\n";
  }
};

void BM_ExecToHandshake(benchmark::State& state) {
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto launched = qv::standin::PluginHost::Launch(Options());
    if (launched.err || launched.value->ReadHandshake()) {
      state.SkipWithError("no handshake");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    launched.value->Kill();
  }
}

void BM_ResidentAfterConfigure(benchmark::State& state) {
  World w;
  long rss = 0;
  for (auto _ : state) {
    auto started = qv::standin::PluginHost::Start(Options());
    if (started.err || started.value->Init().err || !started.value->Configure(w.HCL(), "example.org").ok()) {
      state.SkipWithError("configure failed");
      break;
    }
    rss = RssKiB(started.value->pid());
    started.value->Kill();
  }
  state.counters["rss_MiB"] = static_cast<double>(rss) / 1024.0;
}

struct Configured {
  World w;
  std::unique_ptr<qv::standin::PluginHost> host;
  bool ok = false;
  explicit Configured(const qv::standin::StartOptions& options = Options()) {
    auto started = qv::standin::PluginHost::Start(options);
    if (started.err) return;
    host = std::move(started.value);
    ok = !host->Init().err && host->Configure(w.HCL(), "example.org").ok();
    // Let the first pruning cycle pass before measuring.
    host->WaitForLog([](const qv::standin::LogEntry& e) { return e.message.rfind("[pruneExpiredJWTKeys]", 0) == 0; },
                     std::chrono::milliseconds(5000));
  }
  ~Configured() {
    if (host) host->Kill();
  }
};

void Report(benchmark::State& state, World& w, int64_t calls0, int64_t ns0) {
  const double iters = static_cast<double>(state.iterations());
  state.counters["gateway_us"] = static_cast<double>(w.handler_ns - ns0) / 1000.0 / iters;
  state.counters["gateway_calls"] = static_cast<double>(w.calls - calls0) / iters;
}

void BM_MintRoundTrip(benchmark::State& state) {
  Configured c;
  if (!c.ok) {
    state.SkipWithError("configure failed");
    return;
  }
  const std::string csr = x509::MakeCSR("SPIRE intermediate CA");
  const int64_t calls0 = c.w.calls, ns0 = c.w.handler_ns;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto r = c.host->MintX509CAAndSubscribe(csr, 3600, std::chrono::milliseconds(10000), std::chrono::milliseconds(0));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (!r.first) {
      state.SkipWithError("mint failed");
      break;
    }
  }
  Report(state, c.w, calls0, ns0);
}

// The same certificate request sent straight to the gateway over one kept-alive connection:
// what the gateway and loopback HTTP cost without the plugin.
void BM_MintDirectToGateway(benchmark::State& state) {
  World w;
  CURL* h = curl_easy_init();
  std::string answer;
  auto post = [&](const std::string& path, const std::string& body) {
    answer.clear();
    curl_easy_setopt(h, CURLOPT_URL, (w.gw.URL() + path).c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    return curl_easy_perform(h) == CURLE_OK;
  };
  curl_slist* hdrs = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, hdrs);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
    static_cast<std::string*>(u)->append(d, s * n);
    return s * n;
  });
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  post("/auth", std::string(R"({"access-id":")") + kAccessID + R"(","access-key":")" + kAccessKey +
                    R"(","access-type":"access_key"})");
  std::string token = nlohmann::json::parse(answer, nullptr, false).value("token", "");
  const std::string csr = x509::MakeCSR("SPIRE intermediate CA");
  // The request the plugin sends: the CSR as PEM, then Base64.
  std::string pem = "-----BEGIN CERTIFICATE REQUEST-----\n";
  std::string b64 = x509::EncodeBase64(csr);
  for (size_t i = 0; i < b64.size(); i += 64) pem += b64.substr(i, 64) + "\n";
  pem += "-----END CERTIFICATE REQUEST-----\n";
  const std::string body = nlohmann::json{{"cert-issuer-name", kIssuer},
                                          {"csr-data-base64", x509::EncodeBase64(pem)},
                                          {"token", token}}
                               .dump();
  const int64_t calls0 = w.calls, ns0 = w.handler_ns;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!post("/get-pki-certificate", body)) {
      state.SkipWithError("request failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  Report(state, w, calls0, ns0);
  curl_slist_free_all(hdrs);
  curl_easy_cleanup(h);
}

void BM_PublishRoundTrip(benchmark::State& state) {
  Configured c;
  if (!c.ok) {
    state.SkipWithError("configure failed");
    return;
  }
  auto key = x509::NewKey();
  unsigned char* der = nullptr;
  int n = i2d_PUBKEY(key.get(), &der);
  const std::string pub(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  const int64_t calls0 = c.w.calls, ns0 = c.w.handler_ns;
  int i = 0;
  for (auto _ : state) {
    spire::plugin::types::JWTKey k;
    k.set_key_id("bench-" + std::to_string(i++));
    k.set_public_key(pub);
    k.set_expires_at(static_cast<int64_t>(std::time(nullptr)) + 3600);
    auto t0 = Clock::now();
    auto r = c.host->PublishJWTKeyAndSubscribe(k, std::chrono::milliseconds(10000), std::chrono::milliseconds(0));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (!r.first) {
      state.SkipWithError("publish failed");
      break;
    }
  }
  Report(state, c.w, calls0, ns0);
}

// Many publishes of one server, one new key each: the plugin's resident memory and the time
// per publish as the publishes add up. Publishing keeps every key (only the pruning cycle, six
// hours apart, drops some), so here the document grows by one key a publish, and with it what
// a publish reads, writes and answers.
void PublishSoak(benchmark::State& state, const qv::standin::StartOptions& options) {
  const int rounds = static_cast<int>(state.range(0));
  Configured c(options);
  if (!c.ok) {
    state.SkipWithError("configure failed");
    return;
  }
  std::map<int, long> rss;           // KiB after that many rounds
  std::map<int, double> us_per_100;  // mean time of the hundred rounds up to that one
  std::map<int, double> gw_us_per_100;  // of it, the time the gateway's handlers took
  std::map<int, double> cpu_us_per_100;  // the plugin's CPU time
  for (auto _ : state) {
    double window_us = 0;
    int64_t window_gw_ns = c.w.handler_ns;
    double window_cpu_us = CpuMicros(c.host->pid());
    for (int i = 1; i <= rounds; ++i) {
      auto key = x509::NewKey();
      unsigned char* der = nullptr;
      int n = i2d_PUBKEY(key.get(), &der);
      spire::plugin::types::JWTKey k;
      k.set_key_id("soak-" + std::to_string(i));
      k.set_public_key(std::string(reinterpret_cast<char*>(der), static_cast<size_t>(n)));
      OPENSSL_free(der);
      k.set_expires_at(static_cast<int64_t>(std::time(nullptr)) + 86400);
      auto t0 = Clock::now();
      auto r = c.host->PublishJWTKeyAndSubscribe(k, std::chrono::milliseconds(10000), std::chrono::milliseconds(0));
      window_us += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      if (!r.first) {
        state.SkipWithError("publish failed");
        return;
      }
      if (i % 100 == 0) {
        rss[i] = RssKiB(c.host->pid());
        us_per_100[i] = window_us / 100;
        gw_us_per_100[i] = static_cast<double>(c.w.handler_ns - window_gw_ns) / 1000.0 / 100;
        window_us = 0;
        window_gw_ns = c.w.handler_ns;
        const double cpu = CpuMicros(c.host->pid());
        cpu_us_per_100[i] = (cpu - window_cpu_us) / 100;
        window_cpu_us = cpu;
      }
    }
  }
  std::string line;
  for (const auto& [i, kib] : rss)
    line += " " + std::to_string(i) + ":" + std::to_string(kib / 1024) + "." + std::to_string(kib % 1024 * 10 / 1024) +
            "MiB/" + std::to_string(static_cast<long>(us_per_100[i])) + "us(gateway " +
            std::to_string(static_cast<long>(gw_us_per_100[i])) + "us, plugin cpu " +
            std::to_string(static_cast<long>(cpu_us_per_100[i])) + "us)";
  std::fprintf(stderr, "publish soak (round:rss/time per publish (the gateway's handlers, the plugin's CPU)):%s\n", line.c_str());
  if (rss.count(200) && rss.count(rounds)) {
    state.counters["rss_200_MiB"] = static_cast<double>(rss[200]) / 1024.0;
    state.counters["rss_last_MiB"] = static_cast<double>(rss[rounds]) / 1024.0;
    state.counters["growth_after_200_KiB"] = static_cast<double>(rss[rounds] - rss[200]);
    state.counters["us_200"] = us_per_100[200];
    state.counters["us_last"] = us_per_100[rounds];
  }
}

void BM_PublishSoak(benchmark::State& state) { PublishSoak(state, Options()); }

#ifdef QV_PLUGIN_TESTHOOKS
// The same soak with the document bounded: the test build of the plugin prunes every 100 ms,
// so the document holds about the maximum count of keys, and what still grows with the
// publishes does not come from the document.
void BM_PublishSoakPruned(benchmark::State& state) {
  qv::standin::StartOptions o = Options();
  const char* p = std::getenv("QV_PLUGIN_TESTHOOKS");
  o.plugin_path = p ? p : QV_PLUGIN_TESTHOOKS;
  o.env["QV_TEST_PRUNE_PERIOD_MS"] = "100";
  PublishSoak(state, o);
}
#endif

BENCHMARK(BM_ExecToHandshake)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ResidentAfterConfigure)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MintRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_MintDirectToGateway)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_PublishRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_PublishSoak)->Arg(2000)->Unit(benchmark::kSecond)->Iterations(1);
#ifdef QV_PLUGIN_TESTHOOKS
BENCHMARK(BM_PublishSoakPruned)->Arg(2000)->Unit(benchmark::kSecond)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
