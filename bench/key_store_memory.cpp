// key_store_memory: the JWT key store in this process, publishing one new key after another
// to the stand-in gateway over loopback HTTP, from several threads in turn (as the plugin's
// gRPC threads call it). Every `--every` publishes it prints the process's resident memory,
// the heap in use and held (mallinfo2), the size of the stored document and the mean time of
// a publish. With `--prune-every K` a pruning cycle runs after every K publishes, so the
// document stays at about the maximum count: what then still grows with the number of
// publishes does not come from the document. A benchmark: it prints figures and checks nothing.
//
//   key_store_memory [--publishes 2000] [--every 100] [--threads 4] [--prune-every 0]
//
// The gateway runs in this process too; it forgets the requests it saw after every publish.
#include <malloc.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/config/client.hpp"
#include "common/config/config.hpp"
#include "common/utils/key_store.hpp"
#include "qv/log/log.hpp"
#include "qv/standin/gateway.hpp"
#include "qv/standin/pki_secrets.hpp"
#include "qv/standin/x509.hpp"
#include "quorvane/storage.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace x509 = qv::standin::x509;

long RssKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

std::string NewPublicKey() {
  auto key = x509::NewKey();
  unsigned char* der = nullptr;
  const int n = i2d_PUBKEY(key.get(), &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(n));
  OPENSSL_free(der);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int publishes = 2000, every = 100, threads = 4, prune_every = 0, codec_cache = -1, trim = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (a == "--publishes")
      publishes = v;
    else if (a == "--every")
      every = v;
    else if (a == "--threads")
      threads = v;
    else if (a == "--prune-every")
      prune_every = v;
    else if (a == "--codec-cache")
      codec_cache = v;
    else if (a == "--trim")
      trim = v;
    else {
      std::fprintf(stderr, "usage: key_store_memory [--publishes N] [--every N] [--threads N] [--prune-every N]\n");
      return 2;
    }
  }
  if (every <= 0) every = 100;
  if (codec_cache >= 0) quorvane::SetCodecCache(static_cast<std::size_t>(codec_cache));
  if (threads <= 0) threads = 1;

  qv::standin::Gateway gw(qv::standin::Gateway::Options{false, "/v2", std::chrono::minutes(30), "t-"});
  auto secrets = std::make_shared<qv::standin::SecretStore>();
  for (const char* route : {"/describe-item", "/get-secret-value", "/create-secret", "/update-secret-val"}) {
    const std::string r = route;
    gw.Route(
        r,
        [secrets, r](const qv::standin::Gateway::Call& c) {
          if (r == "/describe-item") return secrets->Describe(c.body);
          if (r == "/get-secret-value") return secrets->GetValue(c.body);
          if (r == "/create-secret") return secrets->Create(c.body);
          return secrets->Update(c.body);
        },
        /*require_token=*/false);
  }

  const std::string name = "bench-jwt-keys";
  auto cfg = std::make_shared<qv::config::Config>();
  cfg->QuorvaneGatewayURL = gw.URL();
  cfg->QuorvaneAccessID = "p-bench001";
  cfg->PKICertIssuerName = "bench-issuer";
  cfg->JWTKeysSecretName = name;
  if (auto err = cfg->Validate([](const std::string&) { return std::string(); })) {
    std::fprintf(stderr, "configuration: %s\n", qv::ErrorText(err).c_str());
    return 1;
  }
  auto client = qv::config::BuildClient(*cfg);
  if (client.err) {
    std::fprintf(stderr, "client: %s\n", qv::ErrorText(client.err).c_str());
    return 1;
  }
  qv::utils::ServiceAccess access;
  access.client = client.value;
  access.token = [] { return qv::Result<std::string>{"t-bench", nullptr}; };
  access.refresh_token = [](const qv::Context&, const std::string&) {};
  qv::utils::JWTKeyStore store(cfg, access);
  auto log = qv::log::Default();

  std::printf("%d publishes from %d threads, pruning %s\n", publishes, threads,
              prune_every > 0 ? ("every " + std::to_string(prune_every) + " publishes").c_str() : "never");
  std::printf("%8s %9s %12s %12s %10s %6s %12s\n", "publish", "RSS MB", "in use MB", "held MB", "doc KB", "own",
              "ms/publish");

  // One publish at a time, each on the next thread in turn.
  std::mutex mu;
  std::condition_variable cv;
  int next = 1;
  bool failed = false;
  double window_ms = 0;
  auto worker = [&](int t) {
    for (;;) {
      std::unique_lock<std::mutex> lk(mu);
      cv.wait(lk, [&] { return failed || next > publishes || (next - 1) % threads == t; });
      if (failed || next > publishes) return;
      const int i = next;
      lk.unlock();
      qv::utils::JWTKey key{"bench-" + std::to_string(i), NewPublicKey(),
                            static_cast<std::int64_t>(std::time(nullptr)) + 86400};
      const auto t0 = Clock::now();
      auto r = store.Publish(qv::Context::Background(), &key);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (r.err) {
        std::fprintf(stderr, "publish %d: %s\n", i, qv::ErrorText(r.err).c_str());
      } else if (prune_every > 0 && i % prune_every == 0) {
        store.Prune(qv::Context::Background(), *log);
      }
      gw.ClearRequests();
      if (trim) malloc_trim(0);
      lk.lock();
      failed = failed || r.err != nullptr;
      window_ms += ms;
      if (i % every == 0) {
        const struct mallinfo2 mi = mallinfo2();
        const auto doc = secrets->Get(name);
        std::printf("%8d %9.1f %12.1f %12.1f %10.1f %6zu %12.2f\n", i, RssKiB() / 1024.0, mi.uordblks / 1048576.0,
                    (mi.arena + mi.hblkhd) / 1048576.0, doc ? doc->size() / 1024.0 : 0.0, store.OwnKeys().size(),
                    window_ms / every);
        std::fflush(stdout);
        window_ms = 0;
      }
      ++next;
      cv.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker, t);
  for (auto& th : pool) th.join();
  store.Stop();
  return failed ? 1 : 0;
}
