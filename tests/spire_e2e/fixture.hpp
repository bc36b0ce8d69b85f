#pragma once
// The plugin under real SPIRE servers (and an agent), against the stand-in gateway, all on
// loopback: what an operator sees from the CLI, the files it writes, the gateway's secret read
// through the service, and the server's log. When a test ends, every server is checked as an
// operator would look at it: no sanitizer report from its plugin processes, no error-level line
// from the plugin in its log but those the test names (ExpectPluginError), and no exit of its
// own (a server that ends unasked fails the test, with its log's last lines; waiting for a
// server to become healthy ends at once when it exits). SPIRE's kill of a plugin process that
// had stopped already is no error of the plugin's: the test's output says that the leak check
// at that process's exit was cut short (Server::ExitsCutShort).
//
// SPIRE comes from scripts/spire.sh. Without it the tests skip, saying how to build it, unless
// QV_REQUIRE_SPIRE is set (as scripts/test.sh does), when they fail.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qv/spire/harness.hpp"

namespace spire_e2e {

using namespace qv::spire;
using std::chrono::milliseconds;
using std::chrono::seconds;

inline bool SpireRequired() {
  const char* v = std::getenv("QV_REQUIRE_SPIRE");
  return v && *v && std::string(v) != "0";
}

// The text of a certificate as openssl prints it (subject, issuer, extensions).
inline std::string CertText(const std::string& pem_file) {
  return Run({"openssl", "x509", "-in", pem_file, "-noout", "-text"}).out;
}

// Skips (or fails, where SPIRE is required) the test with why.
#define QV_NEED(cond, why)                                    \
  do {                                                        \
    if (!(cond)) {                                            \
      if (::spire_e2e::SpireRequired()) FAIL() << (why);      \
      GTEST_SKIP() << (why);                                  \
    }                                                         \
  } while (0)

class SpireE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = FindSpireBinaries(QV_SPIRE_DEFAULT_BIN_DIR);
    QV_NEED(!bin.empty(), "SPIRE is not built: run scripts/spire.sh (needs Go 1.25.3 or newer), or set QV_SPIRE_BIN_DIR");
    gateway = std::make_unique<Gateway>(intermediate);
  }

  void TearDown() override {
    for (auto& a : agents) a->Stop();
    for (auto& s : servers) s->Stop();
    for (auto& s : servers) {
      EXPECT_EQ(s->Ended(), "") << s->Dir();
      std::string unexpected;
      const auto& cut_short = s->ExitsCutShort();
      for (const auto& line : PluginErrorLines(s->Log())) {
        // SPIRE's kill of a plugin that had stopped: no fault of the plugin's, but its leak
        // check did not run to its end, which the output says.
        const auto cut = std::find_if(cut_short.begin(), cut_short.end(), [&](const auto& c) { return c.line == line; });
        if (cut != cut_short.end()) {
          std::cout << cut->note << "\n";
          continue;
        }
        const bool named = std::any_of(expected_plugin_errors.begin(), expected_plugin_errors.end(),
                                       [&](const std::string& part) { return line.find(part) != std::string::npos; });
        if (!named) unexpected += line + "\n";
      }
      EXPECT_EQ(unexpected, "") << "error-level lines from the plugin in " << s->LogPath();
      EXPECT_EQ(s->SanitizerReports(), "") << "sanitizer report from a plugin process of " << s->Dir();
      const std::string log = s->Log();
      EXPECT_EQ(log.find(Gateway::kAccessKey), std::string::npos) << "access key in " << s->LogPath();
      for (const auto& t : gateway->gw.IssuedTokens())
        EXPECT_EQ(log.find(t), std::string::npos) << "a token in " << s->LogPath();
    }
    if (HasFailure()) {
      for (auto& s : servers) std::cerr << "---- " << s->LogPath() << " (last 6000 bytes)\n" << Tail(s->Log(), 6000);
      for (auto& a : agents) std::cerr << "---- agent log (last 3000 bytes)\n" << Tail(a->Log(), 3000);
    }
  }

  static std::string Tail(const std::string& s, size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

  ServerOptions Options() const {
    ServerOptions o;
    o.plugin_data = PluginData(gateway->URL());
    return o;
  }

  // A new server (not started) in a folder of its own.
  Server& AddServer(ServerOptions o, const std::string& plugin = QV_UA_PLUGIN_RELEASED) {
    servers.push_back(std::make_unique<Server>(bin, plugin, dir.Path("server" + std::to_string(servers.size())), o));
    return *servers.back();
  }
  // A new server, started and healthy.
  Server& StartServer(ServerOptions o) {
    Server& s = AddServer(std::move(o));
    s.Start();
    EXPECT_TRUE(BecomesHealthy(s));
    return s;
  }

  // Whether s becomes healthy; why not, when it does not.
  static ::testing::AssertionResult BecomesHealthy(Server& s) {
    if (s.WaitHealthy()) return ::testing::AssertionSuccess();
    if (!s.Ended().empty()) return ::testing::AssertionFailure() << s.Ended();
    return ::testing::AssertionFailure() << s.Dir() << " was not healthy in time; the last lines of " << s.LogPath()
                                         << ":\n" << s.LogTail(30);
  }

  // An error-level line of the plugin that this test brings about: lines holding `part` pass.
  void ExpectPluginError(std::string part) { expected_plugin_errors.push_back(std::move(part)); }

  // Runs a server command that must succeed; its output.
  std::string Must(const Server& s, std::vector<std::string> args) {
    Result r = s.Cli(args);
    EXPECT_EQ(r.code, 0) << "spire-server " << args[0] << " ... failed: " << r.Both();
    return r.out;
  }

  // Mints an X.509-SVID with the CLI into a folder of its own; the folder.
  std::string MintSVID(const Server& s, const std::string& name) {
    const std::string out = dir.Path("mint-" + name);
    std::filesystem::create_directories(out);
    Must(s, {"x509", "mint", "-spiffeID", "spiffe://" + s.Options().trust_domain + "/" + name, "-write", out});
    return out;
  }

  // The bundle's X.509 authorities, as PEM.
  std::string BundlePEM(const Server& s) { return Must(s, {"bundle", "show", "-format", "pem"}); }

  std::string bin;
  bool intermediate = false;
  TempDir dir;
  std::unique_ptr<Gateway> gateway;
  std::vector<std::unique_ptr<Server>> servers;
  std::vector<std::unique_ptr<Agent>> agents;
  std::vector<std::string> expected_plugin_errors;
};

}  // namespace spire_e2e
