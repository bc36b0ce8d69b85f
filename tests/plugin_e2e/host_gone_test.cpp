// The plugin ends with its host: the stand-in host as a process of its own (the standin-host
// program, kept running after Configure) starts the plugin through a wrapper script that does
// not exec it, as operators hand a plugin its credentials, and is killed. The plugin, left
// behind as an orphan with its renewal and pruning running, must end by itself as after a
// Shutdown.
#include <fcntl.h>
#include <signal.h>

#include <sstream>

#include "tests/plugin_e2e/fixture.hpp"
#include "tests/support/orphans.hpp"

extern char** environ;

namespace e2e {
namespace {

using quorvane::testing::ChildrenOf;
using quorvane::testing::WaitChild;

// The standin-host program run with env applied to this process's environment; its standard
// output is read line by line, its standard error goes to a file.
class HostProcess {
 public:
  HostProcess(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env,
              const std::string& err_file) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string kv(*e);
      const size_t eq = kv.find('=');
      if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
      if (v) vars[k] = *v;
      else vars.erase(k);
    }
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto& a : argv_copy) args.push_back(a.data());
    args.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in, 0);
      ::dup2(out[1], 1);
      ::dup2(err, 2);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err);
    ::close(in);
    out_ = ::fdopen(out[0], "r");
  }
  ~HostProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  pid_t pid() const { return pid_; }
  // The next line of its standard output (without the line break); nullopt at its end.
  std::optional<std::string> Line() {
    if (!out_) return std::nullopt;
    char buf[4096];
    if (!std::fgets(buf, sizeof buf, out_)) return std::nullopt;
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  FILE* out_ = nullptr;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(PluginE2E, APluginWhoseHostIsKilledEndsAsAfterAShutdown) {
  quorvane::testing::Subreaper subreaper;
  ASSERT_TRUE(subreaper.ok());
  auto env = SafeEnv(cloud, home);
  // Renewal and pruning run often: an orphan would keep logging in and pruning the secret.
  env["QV_TEST_AUTH_INTERVAL_MS"] = "200";
  env["QV_TEST_PRUNE_PERIOD_MS"] = "200";
  // The host's sanitizer-report folder, and the plugin's socket, go here.
  env["TMPDIR"] = home.path();
  const std::string config = home.Write("plugin.hcl", Conf::For(world->gw.URL()).Set("jwt_keys_max_count", 2).HCL());
  HostProcess host_process({QV_STANDIN_HOST, "--config", config, "--hold", "/bin/sh", "-c", "\"$0\"; exit $?",
                            QV_UA_PLUGIN_TESTHOOKS},
                           env, home.Path("standin-host.err"));
  ASSERT_GT(host_process.pid(), 0);
  std::string socket_path;
  pid_t wrapper = -1;
  bool holding = false;
  while (auto line = host_process.Line()) {
    if (line->rfind("handshake: ", 0) == 0) {
      auto hs = qv::standin::ParseHandshake(line->substr(11));
      socket_path = hs.value.address;
    }
    if (line->rfind("process: ", 0) == 0) wrapper = std::stoi(line->substr(9));
    if (*line == "holding") {
      holding = true;
      break;
    }
  }
  ASSERT_TRUE(holding) << "the host did not configure the plugin: " << Contents(home.Path("standin-host.err"));
  const std::vector<pid_t> children = ChildrenOf(wrapper);
  ASSERT_EQ(children.size(), 1u) << "the wrapper runs the plugin as its child";
  const pid_t plugin = children[0];
  // It renews its token (the login of Configure, then renewals).
  for (int i = 0; i < 500 && world->gw.Requests("/auth").size() < 3; ++i) std::this_thread::sleep_for(milliseconds(20));
  ASSERT_GE(world->gw.Requests("/auth").size(), 3u);

  host_process.Kill();
  auto status = WaitChild(plugin, milliseconds(10000));
  if (!status) {
    ::kill(plugin, SIGKILL);
    WaitChild(plugin, milliseconds(5000));
  }
  WaitChild(wrapper, milliseconds(5000));
  ASSERT_TRUE(status.has_value()) << "the plugin outlived its host by 10 s";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  EXPECT_FALSE(std::filesystem::exists(socket_path)) << "socket left behind";
  // The plugin's leak check ran at its exit; its reports went to the host's folder.
  for (const auto& e : std::filesystem::directory_iterator(home.path())) {
    if (e.path().filename().string().rfind("qv-sanitizer-", 0) != 0) continue;
    EXPECT_EQ(qv::sanitizer::ReadReports(e.path().string()), "") << "sanitizer report from the plugin";
  }
}

}  // namespace
}  // namespace e2e
