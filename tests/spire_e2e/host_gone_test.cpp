// The plugin lives as long as its SPIRE server, no shorter and no longer.
//
// A server killed under its plugin, which a wrapper script runs without exec (a common way to
// hand a plugin its credentials): only the server's direct child, the wrapper, dies with it.
// The plugin must end by itself, as after a Shutdown; an orphan would go on renewing its token
// and pruning the shared secret with the dead server's configuration.
//
// Servers whose plugin a chain of two scripts runs (each waiting for what it runs), or a script
// that runs it in a PID namespace of its own, killed: the server's parent-death signal reaches
// its direct child alone, and the plugin's parent stays (the second script) or cannot be seen
// (getppid() is 0 in the namespace). The plugin must end by itself all the same.
//
// A server whose connection to the plugin ends while it lives: it dials the plugin's socket
// again for its next call, and never starts again a plugin that ended, so the plugin must stay.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "tests/spire_e2e/fixture.hpp"
#include "tests/support/orphans.hpp"
#include "tests/support/plugin_end.hpp"

namespace spire_e2e {
namespace {

using Clock = std::chrono::steady_clock;
using quorvane::testing::PluginEndBounds;

// A killed server's plugin begins its stop at once: the server's end of the plugin's standard
// output closes as the server dies, which wakes the plugin's watch (so does the parent-death
// signal where the parent is the server); the stop then ends within the plugin's wait for its
// own work (PluginEndBounds: each bounded by the design plus what the machine added since its
// server was seen ended). How long a killed server's plugin may take to be gone is only a hang
// guard for a plugin that never ends (the exit follows the leak check, which a loaded machine
// slows most).
constexpr seconds kEnds{60};

// A killed server's plugin: its name, its server's process, its own, its socket.
struct KilledServersPlugin {
  std::string name;
  pid_t server;
  pid_t pid;
  std::string socket;
};

// Watches the plugins of servers about to be killed, on a thread of its own from before the
// kills until each plugin's stop is over, or for kEnds at most. Each plugin's bounds start where
// its server is first seen ended (a look every millisecond: the kernel's teardown of the killed
// server comes before), and each of its moments is seen as it comes, by a look every
// millisecond: what the test does meanwhile (the kills one after the other, the harness's work
// after each) lies in no span.
class EndsOfPlugins {
 public:
  explicit EndsOfPlugins(std::vector<KilledServersPlugin> plugins)
      : plugins_(std::move(plugins)), bounds_(plugins_.size()), over_(plugins_.size(), false), thread_([this] { Run(); }) {}
  ~EndsOfPlugins() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the watch to end, and says how each plugin kept to its bounds.
  void Judge() {
    thread_.join();
    for (size_t i = 0; i < plugins_.size(); ++i) {
      const auto& p = plugins_[i];
      if (!bounds_[i])
        ADD_FAILURE() << "the server of " << p.name << " was never seen ended";
      else
        bounds_[i]->Judge(p.name + " (its socket " + p.socket + ")");
    }
  }

 private:
  void Run() {
    for (const auto until = Clock::now() + kEnds; !stop_ && Clock::now() < until;
         std::this_thread::sleep_for(milliseconds(1))) {
      bool all = true;
      for (size_t i = 0; i < plugins_.size(); ++i) {
        const auto& p = plugins_[i];
        if (!bounds_[i]) {
          if (!quorvane::testing::Ended(p.server)) {
            all = false;
            continue;
          }
          bounds_[i] = std::make_unique<PluginEndBounds>(Clock::now());
        }
        if (!over_[i]) over_[i] = bounds_[i]->Look(p.pid, [&p] { return !std::filesystem::exists(p.socket); });
        all = all && over_[i];
      }
      if (all) return;
    }
  }

  const std::vector<KilledServersPlugin> plugins_;
  std::vector<std::unique_ptr<PluginEndBounds>> bounds_;  // from its server's end on
  std::vector<bool> over_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The plugin's socket in a folder that holds it alone.
std::string OnlySocketIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder)) found.push_back(e.path());
  EXPECT_EQ(found.size(), 1u) << "in " << folder;
  return found.empty() ? folder + "/none" : found.front();
}

TEST_F(SpireE2E, APluginUnderAWrapperEndsWithAKilledServerAndLeavesTheRestartedServersKeys) {
  // This process takes in the server's orphans, to see how the plugin ends.
  quorvane::testing::Subreaper subreaper;
  ASSERT_TRUE(subreaper.ok());
  const std::string wrapper = dir.Write("plugin-wrapper.sh", std::string("#!/bin/sh\n") +
                                                                 "QUORVANE_ACCESS_KEY='" + Gateway::kAccessKey +
                                                                 "'\nexport QUORVANE_ACCESS_KEY\n\"" +
                                                                 QV_UA_PLUGIN_TESTHOOKS + "\"\nexit $?\n");
  ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
  ServerOptions o = Options();
  o.plugin_data.erase("access_key");  // the wrapper's
  o.plugin_data["jwt_keys_max_count"] = 2;
  // Pruning every 0.3 s, as the restarted server's plugin prunes too.
  o.env["QV_TEST_PRUNE_PERIOD_MS"] = "300";
  o.env["PLUGIN_UNIX_SOCKET_DIR"] = dir.Path("sockets");
  std::filesystem::create_directories(*o.env["PLUGIN_UNIX_SOCKET_DIR"]);
  Server& s = AddServer(o, wrapper);
  s.Start();
  ASSERT_TRUE(BecomesHealthy(s));
  const pid_t group = s.Pid();
  const auto started = GroupProcesses(group);
  std::vector<pid_t> plugins;
  for (const auto& [pid, name] : started)
    if (name.rfind("quorvane", 0) == 0) plugins.push_back(pid);
  ASSERT_EQ(plugins.size(), 1u) << "one plugin process, under its wrapper";
  const std::string socket = OnlySocketIn(dir.Path("sockets"));

  EndsOfPlugins ends({{"the plugin under its wrapper", group, plugins[0], socket}});
  s.Kill();
  // Whatever is left of the killed server goes at the end (this process reaps it).
  struct EndGroup {
    pid_t group;
    std::map<pid_t, std::string> members;
    ~EndGroup() {
      kill(-group, SIGKILL);
      for (const auto& m : members) waitpid(m.first, nullptr, 0);
    }
  } end_group{group, started};
  // The plugin stops at once (1.5 s at most) and then runs the sanitizer's leak check, which a
  // loaded machine slows most: kEnds ends a test whose plugin never ends.
  ends.Judge();
  const bool ended = WaitFor([&] { return GroupProcesses(group).empty(); }, kEnds);
  EXPECT_TRUE(ended) << "processes left " << kEnds.count() << " s after the server was killed: " << GroupProcesses(group).size();
  if (ended) {
    // The plugin ended as after a Shutdown, not by a signal.
    int status = 0;
    ASSERT_EQ(waitpid(plugins[0], &status, 0), plugins[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  }

  // Restarted with room for every key; its keys are published, and then pruned twice.
  s.MutableOptions().plugin_data["jwt_keys_max_count"] = 10;
  s.Start();
  ASSERT_TRUE(BecomesHealthy(s));
  for (int i = 0; i < 3; ++i) Must(s, {"localauthority", "jwt", "prepare"});
  const size_t cycles = Occurrences(s.Log(), "[pruneExpiredJWTKeys]");
  // Due 0.3 s apart: the bound is two cycles' requests on a loaded machine.
  ASSERT_TRUE(WaitFor([&] { return Occurrences(s.Log(), "[pruneExpiredJWTKeys]") >= cycles + 2; }, seconds(60)));
  const auto bundle = BundleJWTKeyIDs(s);
  EXPECT_GE(bundle.size(), 5u);
  auto secret = gateway->SecretKeyIDs();
  std::sort(secret.begin(), secret.end());
  for (const auto& k : bundle) EXPECT_TRUE(std::binary_search(secret.begin(), secret.end(), k)) << k << " pruned from the secret";
}

TEST_F(SpireE2E, APluginBehindTwoScriptsOrInAPIDNamespaceEndsWithAKilledServer) {
  // This process takes in the servers' orphans, to see how each plugin ends.
  quorvane::testing::Subreaper subreaper;
  ASSERT_TRUE(subreaper.ok());
  const std::string plugin = QV_UA_PLUGIN_TESTHOOKS;
  const std::string inner = dir.Write("inner.sh", "#!/bin/sh\n\"" + plugin + "\"\nexit $?\n");
  const std::string outer = dir.Write("outer.sh", "#!/bin/sh\n\"" + inner + "\"\nexit $?\n");
  // With a /proc of its own, as a container has (the sanitizer build's leak check at the
  // plugin's exit reads its threads there).
  const std::string in_namespace =
      dir.Write("in-namespace.sh", "#!/bin/sh\n/usr/bin/unshare --pid --fork --mount-proc \"" + plugin + "\"\nexit $?\n");
  for (const auto& script : {inner, outer, in_namespace}) ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  struct Shape {
    std::string name;
    std::string plugin_cmd;
    std::string last_link;  // the link that runs the plugin and outlives the server, by name
  };
  std::vector<Shape> shapes{{"two scripts", outer, "inner.sh"}};
  if (qv::spire::Run({"/usr/bin/unshare", "--pid", "--fork", "--mount-proc", "/bin/true"}).code == 0)
    shapes.push_back({"a PID namespace", in_namespace, "unshare"});
  else
    std::cout << "skipped \"a PID namespace\": this process cannot make PID namespaces\n";
  std::vector<Server*> started;
  for (size_t i = 0; i < shapes.size(); ++i) {
    ServerOptions o = Options();
    o.env["PLUGIN_UNIX_SOCKET_DIR"] = dir.Path("sockets-" + std::to_string(i));
    std::filesystem::create_directories(*o.env["PLUGIN_UNIX_SOCKET_DIR"]);
    // A secret of its own for each server.
    o.plugin_data["jwt_keys_secret_name"] = "shape-" + std::to_string(i) + "-jwt-keys";
    Server& s = AddServer(o, shapes[i].plugin_cmd);
    s.Start();
    started.push_back(&s);
  }
  std::vector<pid_t> groups;
  std::vector<std::map<pid_t, std::string>> members;
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(shapes[i].name);
    ASSERT_TRUE(BecomesHealthy(*started[i]));
    groups.push_back(started[i]->Pid());
    members.push_back(GroupProcesses(groups.back()));
    size_t plugins = 0;
    for (const auto& [pid, name] : members.back()) plugins += name.rfind("quorvane", 0) == 0;
    ASSERT_EQ(plugins, 1u) << "one plugin process";
  }
  std::vector<std::string> sockets;
  for (size_t i = 0; i < shapes.size(); ++i) sockets.push_back(OnlySocketIn(dir.Path("sockets-" + std::to_string(i))));
  // Each plugin's end from its own server's: the kills come one after the other.
  std::vector<KilledServersPlugin> plugins;
  for (size_t i = 0; i < shapes.size(); ++i)
    for (const auto& [pid, name] : members[i])
      if (name.rfind("quorvane", 0) == 0) plugins.push_back({"the plugin behind " + shapes[i].name, groups[i], pid, sockets[i]});
  EndsOfPlugins ends(std::move(plugins));
  for (Server* s : started) s->Kill();
  // Whatever is left of the killed servers goes at the end (this process reaps it).
  struct EndGroups {
    std::vector<pid_t>& groups;
    std::vector<std::map<pid_t, std::string>>& members;
    ~EndGroups() {
      for (pid_t g : groups) kill(-g, SIGKILL);
      // Each member is reaped here once it comes to this process, or by its own parent.
      WaitFor(
          [&] {
            bool left = false;
            for (const auto& m : members)
              for (const auto& [pid, name] : m)
                if (waitpid(pid, nullptr, WNOHANG) != pid && std::filesystem::exists("/proc/" + std::to_string(pid)))
                  left = true;
            return !left;
          },
          seconds(5), milliseconds(20));
    }
  } end_groups{groups, members};
  ends.Judge();
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(shapes[i].name);
    const bool ended = WaitFor([&] { return GroupProcesses(groups[i]).empty(); }, kEnds);
    EXPECT_TRUE(ended) << "processes left " << kEnds.count() << " s after the server was killed: "
                       << GroupProcesses(groups[i]).size();
    if (!ended) continue;
    // The plugin ended as after a Shutdown, not by a signal: the link that ran it exits with
    // its status.
    for (const auto& [pid, name] : members[i]) {
      if (name != shapes[i].last_link) continue;
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("sockets-" + std::to_string(i))))
      ADD_FAILURE() << "left behind: " << e.path();
  }
}

TEST_F(SpireE2E, AConnectionEndedUnderALiveServerKeepsThePluginAndItsPreparesSucceed) {
  ServerOptions o = Options();
  // Where the test build's plugin is told to shut down the connections it accepted, as a
  // keepalive time-out or a transport error ends one.
  const std::string drop = dir.Path("drop-connections");
  o.env["QV_TEST_DROP_CONNECTIONS"] = drop;
  Server& s = AddServer(o, QV_UA_PLUGIN_TESTHOOKS);
  s.Start();
  ASSERT_TRUE(BecomesHealthy(s));
  const pid_t plugin = s.PluginPid();
  ASSERT_GT(plugin, 0);
  ASSERT_TRUE(WaitFor([&] { return gateway->SecretKeyIDs().size() == 1; }, seconds(90)));

  dir.Write("drop-connections", "");
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(drop + ".done"); }, seconds(60)));
  EXPECT_NE(ReadFile(drop + ".done"), "0\n") << "the server had no connection to shut down";
  // Longer than a plugin that ended on it would take to be gone.
  std::this_thread::sleep_for(seconds(2));
  EXPECT_EQ(s.PluginPid(), plugin) << "the plugin ended while its server lives";

  // The server's next calls reach the plugin: a JWT key goes to the secret, a CA is signed.
  Must(s, {"localauthority", "jwt", "prepare"});
  EXPECT_EQ(gateway->SecretKeyIDs().size(), 2u);
  const int issued = gateway->pki->Issued();
  Must(s, {"localauthority", "x509", "prepare"});
  EXPECT_EQ(gateway->pki->Issued(), issued + 1);
  EXPECT_EQ(s.PluginPid(), plugin) << "the plugin ended while its server lives";
}

}  // namespace
}  // namespace spire_e2e
