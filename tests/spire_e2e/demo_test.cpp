// The demo (scripts/demo.sh runs qv-demo so) as SPIRE's quickstart with the plugin: what it
// prints is checked against the files the workload got from the Workload API, read with
// OpenSSL, and the demo leaves nothing running however it ends.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "tests/spire_e2e/fixture.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/plugin_end.hpp"

namespace spire_e2e {
namespace {

namespace fs = std::filesystem;

// The processes other than this one whose command line or environment names `dir` (the demo's
// server, agent and plugin all do: the plugin inherits the server's environment, which points
// its sanitizer reports into the server's folder). Zombies are no longer running.
std::vector<std::string> StillRunning(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename();
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0])) || std::stoi(pid) == getpid()) continue;
    const std::string stat = ReadFile(e.path().string() + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || stat.compare(close, 3, ") Z") == 0) continue;
    std::string cmdline = ReadFile(e.path().string() + "/cmdline");
    if (cmdline.find(dir) != std::string::npos || ReadFile(e.path().string() + "/environ").find(dir) != std::string::npos) {
      std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
      out.push_back(pid + ": " + cmdline);
    }
  }
  return out;
}

// The live children of a process (started by any of its threads).
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> out;
  for (pid_t p : quorvane::testing::AllProcesses())
    if (quorvane::testing::ParentOf(p) == parent && !quorvane::testing::Ended(p)) out.push_back(p);
  return out;
}

// The processes that run the plugin's binary with `dir` in their environment (the demo's server
// points its plugin's sanitizer reports into its folder).
std::vector<pid_t> PluginProcesses(const std::string& dir) {
  std::vector<pid_t> out;
  for (pid_t p : quorvane::testing::AllProcesses()) {
    const std::string proc = "/proc/" + std::to_string(p);
    if (ReadFile(proc + "/cmdline").rfind(std::string(QV_UA_PLUGIN_RELEASED) + '\0', 0) == 0 &&
        ReadFile(proc + "/environ").find(dir) != std::string::npos && !quorvane::testing::Ended(p))
      out.push_back(p);
  }
  return out;
}

// The first submatch of re in text ("" when none).
std::string Find(const std::string& text, const std::string& re) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(re)) ? m[1].str() : "";
}

class Demo : public SpireE2E {
 protected:
  std::vector<std::string> Command() const {
    return {QV_DEMO, "--plugin", QV_UA_PLUGIN_RELEASED, "--spire", bin, "--dir", demo};
  }
  std::string demo = dir.Path("demo");
};

TEST_F(Demo, EndsInTheWorkloadsSVIDsWhoseChainAndKeyAreTheGateways) {
  const Result r = qv::spire::Run(Command(), milliseconds(180000));
  const std::string out = r.out;
  ASSERT_EQ(r.code, 0) << r.Both();
  const std::string workload = demo + "/workload";

  // The SPIFFE ID it prints is the one in the SVID the workload got, that of its entry.
  const std::string id = Find(out, "X\\.509-SVID: (\\S+)");
  EXPECT_EQ(id, "spiffe://example.org/demo-workload") << out;
  EXPECT_NE(qv::spire::Run({"openssl", "x509", "-in", workload + "/svid.0.pem", "-noout", "-ext", "subjectAltName"}).out.find("URI:" + id),
            std::string::npos);
  // The chain it prints: each certificate of the SVID's file, then the gateway's root.
  const auto svid = PEMBlocks(ReadFile(workload + "/svid.0.pem"));
  ASSERT_GE(svid.size(), 2u);
  std::vector<std::string> subjects, issuers;
  const std::regex certificate("subject: (.*)\\n +issuer: +(.*)\\n");
  for (std::sregex_iterator it(out.begin(), out.end(), certificate), end; it != end; ++it) {
    subjects.push_back((*it)[1]);
    issuers.push_back((*it)[2]);
  }
  ASSERT_EQ(subjects.size(), svid.size() + 1) << out;
  for (size_t i = 0; i + 1 < subjects.size(); ++i) EXPECT_EQ(issuers[i], subjects[i + 1]) << "certificate " << i;
  const std::string root = ReadFile(demo + "/gateway-root.pem");
  EXPECT_NE(qv::spire::Run({"openssl", "x509", "-in", demo + "/gateway-root.pem", "-noout", "-subject", "-nameopt", "compat"})
                .out.find(subjects.back()),
            std::string::npos)
      << subjects.back();
  EXPECT_NE(out.find("the chain verifies to the gateway's root (openssl verify): yes"), std::string::npos) << out;
  EXPECT_EQ(OpenSSLVerify(workload, root, ReadFile(workload + "/svid.0.pem")), "");
  EXPECT_EQ(PEMBlocks(ReadFile(workload + "/bundle.0.pem")), std::vector<std::string>{root});

  // The kid it prints is the JWT-SVID's, and one of the keys it read from the gateway's secret.
  const std::string jwt = ReadFile(workload + "/jwt-svid.txt");
  const std::string kid = Find(out, "JWT-SVID: \\S+, kid (\\S+)");
  EXPECT_EQ(kid, JWTKeyID(jwt));
  EXPECT_EQ(JWTPart(jwt, 1).value("sub", ""), "spiffe://example.org/demo-workload");
  EXPECT_NE(Find(out, "read through the service, holds:([^\\n]*)").find(" " + kid), std::string::npos) << out;
  EXPECT_NE(out.find("the JWT-SVID's key is in the gateway's secret: yes"), std::string::npos) << out;
  for (const char* log : {"/server/server.log", "/agent/agent.log"}) EXPECT_NE(out.find(demo + log), std::string::npos);

  EXPECT_EQ(PluginErrorLines(ReadFile(demo + "/server/server.log")), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_empty(demo + "/server/sanitizer")) << "sanitizer reports in " << demo << "/server/sanitizer";
  EXPECT_EQ(StillRunning(demo), std::vector<std::string>{});
}

// However the demo ends (interrupted, or killed outright), what it started ends with it, and
// soon. Interrupted, the demo stops the SPIRE agent and server and looks every 100 ms whether
// they have ended; once they have, it ends at its next look: its exit begins then (the kernel's
// teardown of its memory follows, which the sanitizer build's large mappings and a loaded
// machine can make last long, and which is no wait of the demo's). Killed, the server and the agent die with it (their parent-death signal),
// and the server's plugin stops at once from the server's end, as with any host that is gone,
// within the stop's 1.5 s (its leak check at exit follows: PluginEndBounds).
constexpr milliseconds kDemoEnds{100 + 50};

class DemoEnding : public Demo, public ::testing::WithParamInterface<int> {};

TEST_P(DemoEnding, LeavesNothingRunning) {
  const std::string log = dir.Path("demo.out");
  Process p(Command(), log);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("Agent is healthy.") != std::string::npos || !p.Running(); },
                      milliseconds(120000)))
      << ReadFile(log);
  ASSERT_TRUE(p.Running()) << ReadFile(log);
  ASSERT_FALSE(StillRunning(demo).empty());
  const std::vector<pid_t> started = ChildrenOf(p.pid());
  const std::vector<pid_t> plugins = PluginProcesses(demo);
  ASSERT_EQ(plugins.size(), 1u) << "the demo's server runs one plugin";
  ASSERT_FALSE(started.empty());
  const pid_t server = quorvane::testing::ParentOf(plugins[0]);
  ASSERT_NE(std::find(started.begin(), started.end(), server), started.end()) << "the plugin's parent is the demo's server";
  kill(p.pid(), GetParam());
  if (GetParam() == SIGKILL) {
    // The plugin's end is measured from its server's, seen by a look every millisecond: the
    // kernel's teardown of the demo and then of the server (their parent-death signals come once
    // the memory of the one that died is gone) lies before, and is no work of the plugin's. (The
    // bound ends a test whose server outlives the demo.)
    ASSERT_TRUE(WaitFor([&] { return quorvane::testing::Ended(server); }, milliseconds(30000), milliseconds(1)))
        << "the demo's server outlived the demo";
    quorvane::testing::PluginEndBounds plugin_stops;
    // The plugin's stop is over once its leak check at exit began, or it is gone (its socket is
    // the server's to name, so only the stop's end is bounded).
    plugin_stops.Watch(plugins[0], nullptr, milliseconds(60000),
                       "the plugin after the demo and its server were killed");
    EXPECT_TRUE(WaitFor([&] { return !p.Running(); }, milliseconds(30000)));
  } else {
    // From the moment what it started has ended (the server after its plugin), the demo ends
    // at its next look.
    EXPECT_TRUE(WaitFor([&] { return std::all_of(started.begin(), started.end(), quorvane::testing::Ended); }, milliseconds(60000),
                        milliseconds(5)));
    quorvane::testing::TimeBound demo_ends(kDemoEnds);
    EXPECT_TRUE(WaitFor([&] { return quorvane::testing::Exiting(p.pid()); }, milliseconds(30000), milliseconds(5)));
    EXPECT_TRUE(demo_ends.EndedNow()) << "the demo's end after what it started had ended";
    EXPECT_TRUE(WaitFor([&] { return !p.Running(); }, milliseconds(30000)));
  }
  std::vector<std::string> left;
  EXPECT_TRUE(WaitFor([&] { return (left = StillRunning(demo)).empty(); }, milliseconds(15000)))
      << ::testing::PrintToString(left);
  if (GetParam() != SIGKILL) {
    EXPECT_NE(ReadFile(log).find("interrupted: stopping the SPIRE agent and server"), std::string::npos) << ReadFile(log);
    // The server was stopped, not killed: it logged its own stop.
    EXPECT_NE(ReadFile(demo + "/server/server.log").find("Server stopped gracefully"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, DemoEnding, ::testing::Values(SIGINT, SIGKILL), [](const auto& info) {
  return std::string(info.param == SIGINT ? "Interrupted" : "Killed");
});

}  // namespace
}  // namespace spire_e2e
