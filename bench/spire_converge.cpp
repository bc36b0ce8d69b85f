// spire_converge: SPIRE servers of one trust domain on one PostgreSQL datastore, all sharing the
// gateway's JWT key secret, each running "localauthority jwt prepare" at the same moment as the
// others, round after round; the gateway answers through a loopback relay that holds each answer
// back (20 ms by default, as a gateway across a network would). After each run's last publish it
// waits and counts the keys a server holds that the secret lacks, and those missing from the
// bundle (-1: the secret could not be read). A benchmark: it prints figures and checks nothing.
//
//   spire_converge [--servers 8] [--runs 20] [--rounds 20] [--delay-ms 20] [--wait-s 30]
//                  [--max-count 100] [--plugin PATH]
//
// --max-count is the plugin's jwt_keys_max_count: every server holds an active and a prepared
// key, so the secret must be allowed at least twice as many keys as there are servers.
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qv/spire/harness.hpp"

using namespace qv::spire;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  int servers_n = 8, runs = 20, rounds = 20, delay_ms = 20, wait_s = 30, max_count = 100;
  std::string plugin = QV_PLUGIN_DEFAULT;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (a == "--servers") servers_n = v;
    else if (a == "--runs") runs = v;
    else if (a == "--rounds") rounds = v;
    else if (a == "--delay-ms") delay_ms = v;
    else if (a == "--wait-s") wait_s = v;
    else if (a == "--max-count") max_count = v;
    else if (a == "--plugin") plugin = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: spire_converge [--servers N] [--runs N] [--rounds N] [--delay-ms MS] [--wait-s S]"
                           " [--max-count N] [--plugin PATH]\n");
      return 2;
    }
  }
  const std::string bin = FindSpireBinaries(QV_SPIRE_DEFAULT_BIN_DIR);
  if (bin.empty()) {
    std::fprintf(stderr, "SPIRE is not built: run scripts/spire.sh\n");
    return 2;
  }
  Postgres pg;
  if (!pg.ok()) {
    std::fprintf(stderr, "%s\n", pg.error().c_str());
    return 2;
  }
  TempDir dir;
  Gateway gateway;
  Relay relay(gateway.Port(), std::chrono::milliseconds(delay_ms));
  std::vector<std::unique_ptr<Server>> servers;
  for (int i = 0; i < servers_n; ++i) {
    ServerOptions o;
    o.plugin_data = PluginData("http://127.0.0.1:" + std::to_string(relay.Port()) + "/v2");
    o.plugin_data["jwt_keys_max_count"] = max_count;
    o.datastore = pg.ConnectionString();
    servers.push_back(std::make_unique<Server>(bin, plugin, dir.Path("s" + std::to_string(i)), o));
  }
  servers[0]->Start();
  if (!servers[0]->WaitHealthy()) return std::fprintf(stderr, "server 0 did not start: %s\n", servers[0]->LogPath().c_str()), 1;
  for (int i = 1; i < servers_n; ++i) servers[i]->Start();
  for (int i = 1; i < servers_n; ++i)
    if (!servers[i]->WaitHealthy()) return std::fprintf(stderr, "server %d did not start\n", i), 1;

  std::printf("%d servers, answers held back %d ms, %d rounds a run, jwt_keys_max_count %d\n", servers_n, delay_ms,
              rounds, max_count);
  std::printf("%4s %10s %18s %18s %18s\n", "run", "s/round", "missing at once", "missing secret", "missing bundle");
  int bad_runs = 0;
  for (int run = 1; run <= runs; ++run) {
    const auto t0 = Clock::now();
    for (int round = 0; round < rounds; ++round) {
      std::barrier start(servers_n);
      std::vector<std::thread> threads;
      for (auto& s : servers)
        threads.emplace_back([&] {
          start.arrive_and_wait();
          Result r = s->Cli({"localauthority", "jwt", "prepare"});
          if (r.code != 0) std::fprintf(stderr, "prepare failed: %s\n", r.Both().c_str());
        });
      for (auto& t : threads) t.join();
    }
    const double per_round = std::chrono::duration<double>(Clock::now() - t0).count() / rounds;
    // Every key some server holds (active and prepared), against the secret and every bundle.
    // -1: the secret could not be read (the gateway busy past the reader's time-out, five times).
    auto count_missing = [&](bool bundles) {
      std::vector<std::string> ids;
      bool read = false;
      for (int attempt = 0; attempt < 5 && !read; ++attempt) {
        read = gateway.ReadSecret().has_value();
        if (read) ids = gateway.SecretKeyIDs();
      }
      if (!read) return -1;
      const std::set<std::string> secret(ids.begin(), ids.end());
      std::set<std::string> held;
      for (auto& s : servers)
        for (const auto& [state, id] : LocalAuthorities(*s, "jwt")) held.insert(id);
      int missing = 0;
      for (const auto& k : held) missing += secret.count(k) ? 0 : 1;
      if (!bundles) return missing;
      int from_bundle = 0;
      for (auto& s : servers) {
        const auto b = BundleJWTKeyIDs(*s);
        for (const auto& k : held) from_bundle += std::binary_search(b.begin(), b.end(), k) ? 0 : 1;
      }
      return from_bundle;
    };
    const int at_once = count_missing(false);
    std::this_thread::sleep_for(std::chrono::seconds(wait_s));
    const int later = count_missing(false);
    const int bundle = count_missing(true);
    if (later != 0 || bundle != 0) ++bad_runs;
    std::printf("%4d %10.2f %18d %18d %18d", run, per_round, at_once, later, bundle);
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("runs with a key missing %d s after the last publish: %d of %d\n", wait_s, bad_runs, runs);
  return 0;
}
