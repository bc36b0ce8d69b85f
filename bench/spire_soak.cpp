// spire_soak: the plugin under a real SPIRE server, rotated many times: N X.509 rotations
// (localauthority x509 prepare + activate: a CA minted through the plugin) and N JWT rotations
// (localauthority jwt prepare + activate: a key published through it). Every `--every` rounds
// it prints the plugin's resident memory and the mean time of a rotation's prepare over those
// rounds. A benchmark: it prints figures and checks nothing.
//
//   spire_soak [--rounds 2000] [--every 100] [--plugin PATH] [--kind x509|jwt|both]
//
// SPIRE comes from scripts/spire.sh (or QV_SPIRE_BIN_DIR).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qv/spire/harness.hpp"

using namespace qv::spire;
using Clock = std::chrono::steady_clock;

namespace {

int Soak(const std::string& bin, const std::string& plugin, const std::string& kind, int rounds, int every) {
  TempDir dir;
  Gateway gateway;
  ServerOptions o;
  o.plugin_data = PluginData(gateway.URL());
  Server server(bin, plugin, dir.Path("server"), o);
  server.Start();
  if (!server.WaitHealthy()) {
    std::fprintf(stderr, "the server did not become healthy; its log: %s\n", server.LogPath().c_str());
    return 1;
  }
  const pid_t plugin_pid = server.PluginPid();
  std::printf("%s rotations, plugin pid %d, start RSS %.1f MB\n", kind.c_str(), plugin_pid,
              ResidentBytes(plugin_pid) / 1e6);
  std::printf("%8s %10s %14s\n", "round", "RSS MB", "ms/rotation");
  double window_ms = 0;
  for (int round = 1; round <= rounds; ++round) {
    const auto t0 = Clock::now();
    Result r = server.Cli({"localauthority", kind, "prepare"});
    window_ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (r.code != 0) {
      std::fprintf(stderr, "round %d: prepare failed: %s\n", round, r.Both().c_str());
      return 1;
    }
    const auto held = LocalAuthorities(server, kind);
    if (held.count("prepared")) server.Cli({"localauthority", kind, "activate", "-authorityID", held.at("prepared")});
    if (round % every == 0) {
      std::printf("%8d %10.1f %14.1f\n", round, ResidentBytes(plugin_pid) / 1e6, window_ms / every);
      std::fflush(stdout);
      window_ms = 0;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 2000, every = 100;
  std::string plugin = QV_PLUGIN_DEFAULT, kind = "both";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rounds")
      rounds = std::atoi(argv[i + 1]);
    else if (a == "--every")
      every = std::atoi(argv[i + 1]);
    else if (a == "--plugin")
      plugin = argv[i + 1];
    else if (a == "--kind")
      kind = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: spire_soak [--rounds N] [--every N] [--plugin PATH] [--kind x509|jwt|both]\n");
      return 2;
    }
  }
  const std::string bin = FindSpireBinaries(QV_SPIRE_DEFAULT_BIN_DIR);
  if (bin.empty()) {
    std::fprintf(stderr, "SPIRE is not built: run scripts/spire.sh\n");
    return 2;
  }
  if (every <= 0) every = 100;
  int rc = 0;
  if (kind == "x509" || kind == "both") rc |= Soak(bin, plugin, "x509", rounds, every);
  if (kind == "jwt" || kind == "both") rc |= Soak(bin, plugin, "jwt", rounds, every);
  return rc;
}
