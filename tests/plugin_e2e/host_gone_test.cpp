// The plugin ends with its host: the stand-in host as a process of its own (the standin-host
// program, kept running after Configure) starts the plugin through a wrapper script that does
// not exec it, as operators hand a plugin its credentials, and is killed. The plugin, left
// behind as an orphan with its renewal and pruning running, must end by itself as after a
// Shutdown. So it must however operators start it: behind chains of wrappers that fork and
// wait, in a PID namespace of its own, behind a double fork, with the host gone at once, and
// when a service manager stops the whole group.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <sstream>

#include "qv/core/unique_fd.hpp"
#include "tests/plugin_e2e/fixture.hpp"
#include "tests/support/orphans.hpp"
#include "tests/support/plugin_end.hpp"
#include "tests/support/wait.hpp"

extern char** environ;

namespace e2e {
namespace {

using quorvane::testing::ChildrenOf;
using quorvane::testing::Ended;
using quorvane::testing::ParentOf;
using quorvane::testing::PluginEndBounds;
using quorvane::testing::WaitChild;
using quorvane::testing::WaitUntil;

// The standin-host program run with env applied to this process's environment, in a process
// group of its own; its standard output is read line by line (each within a time limit: a host
// that hangs fails the test instead of holding it), its standard error goes to a file.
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
    qv::Pipe out = qv::MakePipe(O_CLOEXEC);
    qv::UniqueFd err(::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    qv::UniqueFd in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!out.read || !err || !in) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::dup2(in.get(), 0);
      ::dup2(out.write.get(), 1);
      ::dup2(err.get(), 2);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    if (pid_ < 0) return;
    out.write.reset();
    out_ = std::move(out.read);
  }
  ~HostProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The next line of its standard output (without the line break); nullopt at its end, or when
  // no whole line has come within `limit`.
  std::optional<std::string> Line(milliseconds limit = milliseconds(60000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const size_t nl = pending_.find('\n'); nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      if (!out_) return std::nullopt;
      const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
      if (left <= milliseconds(0)) return std::nullopt;
      pollfd p{out_.get(), POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char buf[4096];
      const ssize_t n = ::read(out_.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Its end: a last line without a line break is a line all the same.
        out_.reset();
        if (pending_.empty()) return std::nullopt;
        std::string line;
        line.swap(pending_);
        return line;
      }
      pending_.append(buf, static_cast<size_t>(n));
    }
  }
  // Sends sig to the host, or to its whole process group, and does not wait for its end: a
  // test that times what follows reaps the host after (its own end, a sanitizer build's leak
  // check included, is no part of the plugin's).
  void Send(int sig, bool group = false) { ::kill(group ? -pid_ : pid_, sig); }
  // Waits for the host to end (by itself or by a signal sent to it).
  void Reap() {
    if (reaped_) return;
    ::waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  qv::UniqueFd out_;
  std::string pending_;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The processes running `program` whose environment holds `marker` (a NAME=VALUE entry).
std::vector<pid_t> ProcessesWith(const std::string& program, const std::string& marker) {
  std::vector<pid_t> out;
  const std::string want = std::filesystem::canonical(program).string();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::error_code link_ec;
    if (std::filesystem::read_symlink(e.path() / "exe", link_ec).string() != want) continue;
    const std::string environ_block = Contents(e.path().string() + "/environ");
    if (environ_block.find(std::string(1, '\0') + marker + '\0') != std::string::npos ||
        environ_block.rfind(marker + '\0', 0) == 0)
      out.push_back(std::stoi(name));
  }
  return out;
}

// The children of this process that have ended, unreaped, and whose name is program's (the
// kernel keeps the first 15 characters of it): a plugin whose host was gone before it started
// may end before anybody saw it run, and then waits as such a child of this process (its
// launcher died with the host), its environment no longer to be read.
std::vector<pid_t> EndedChildrenNamed(const std::string& program) {
  const std::string name = std::filesystem::path(program).filename().string().substr(0, 15);
  std::vector<pid_t> out;
  for (pid_t c : ChildrenOf(::getpid())) {
    const std::string stat = Contents("/proc/" + std::to_string(c) + "/stat");
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (stat.substr(open + 1, close - open - 1) == name && Ended(c)) out.push_back(c);
  }
  return out;
}

// Reaps each process of the chain that comes to this process, until every one is reaped here
// or gone (reaped by its own parent): their wait statuses.
std::map<pid_t, int> ReapChain(const std::vector<pid_t>& chain, milliseconds limit) {
  std::map<pid_t, int> reaped;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool waiting = false;
    for (pid_t p : chain) {
      if (reaped.count(p)) continue;
      int status = 0;
      const pid_t r = ::waitpid(p, &status, WNOHANG);
      if (r == p) {
        reaped[p] = status;
        continue;
      }
      if (r < 0 && !std::filesystem::exists("/proc/" + std::to_string(p))) continue;
      waiting = true;
    }
    if (!waiting || std::chrono::steady_clock::now() >= until) return reaped;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

// How long a test waits for a plugin's stop that does not come: only a fault outlasts it. The
// plugin sees its host gone at once (the kernel's parent-death signal, or POLLERR on its
// standard output, wake its watch) or at the watch's next look, 200 ms on, and stops within
// 1.5 s, as after a Shutdown: what its design allows for that, and the machine's own delays
// over the same span, bound it more closely (PluginEndBounds).
constexpr milliseconds kStopsAfterItsHost{10000};
// After it stopped, the plugin exits: in the sanitizer builds after the leak check, which
// reads every thread and the whole heap and can take many seconds on a loaded machine. No
// promise of the plugin's bounds this; the limit only keeps a plugin that hangs there from
// holding up the test.
constexpr milliseconds kExitsAfterItsStop{60000};
// The plugin's process started behind its launcher: a shell's fork and exec, the dynamic
// loader, in the sanitizer builds the sanitizer runtime's set-up. A loaded machine can make a
// process's start last seconds, and nothing of the plugin's bounds it: the limit is as long as
// the host waits for a plugin to start (the stand-in host's wait for its handshake), so that a
// start that never comes fails the test instead of holding it.
const milliseconds kStartsBehindItsLauncher = qv::standin::StartOptions{}.handshake_timeout;

bool CanMakePIDNamespaces() {
  return std::system("/usr/bin/unshare --pid --fork --mount-proc /bin/true >/dev/null 2>&1") == 0;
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
  // It renews its token (the login of Configure, then renewals every 200 ms; the limit is what
  // a loaded machine may add to the 0.4 s that takes).
  ASSERT_TRUE(world->gw.WaitForCount("/auth", 3, milliseconds(20000)));

  // The plugin sees its host gone at once (or at its watch's next look, 200 ms on): its stop
  // begins, its socket removed, and is over within 1.5 s. Then it exits, after the sanitizer
  // build's leak check, which a loaded machine can make last many seconds, and which is no part
  // of the end the plugin promises: its wait is only the test's own limit. From the moment the
  // kill returned.
  host_process.Send(SIGKILL);
  PluginEndBounds bounds;
  const bool stopped =
      bounds.Watch(plugin, [&] { return !std::filesystem::exists(socket_path); }, kStopsAfterItsHost);
  host_process.Reap();
  auto status = WaitChild(plugin, stopped ? kExitsAfterItsStop : milliseconds(0));
  if (!status) {
    ::kill(plugin, SIGKILL);
    WaitChild(plugin, kExitsAfterItsStop);
  }
  WaitChild(wrapper, kExitsAfterItsStop);
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(status.has_value()) << "the plugin had not exited " << kExitsAfterItsStop.count() << " ms after it stopped";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  EXPECT_FALSE(std::filesystem::exists(socket_path)) << "socket left behind";
  // The plugin's leak check ran at its exit; its reports went to the host's folder.
  for (const auto& e : std::filesystem::directory_iterator(home.path())) {
    if (e.path().filename().string().rfind("qv-sanitizer-", 0) != 0) continue;
    EXPECT_EQ(qv::sanitizer::ReadReports(e.path().string()), "") << "sanitizer report from the plugin";
  }
}

// How the host ends.
enum class End { kKilled, kKilledByTheWrapper, kGroupTerminated, kGroupHungUp };
// How the plugin may end: status 0; also by SIGKILL (its launcher's); also by the group's signal.
enum class Status { kZero, kZeroOrKilled, kZeroOrTheGroupsSignal };
struct Shape {
  const char* name;
  // What the host starts; PLUGIN stands for the plugin's path, OUTER for a script that runs a
  // script that runs what it is given, LOCK for a file to lock.
  std::array<const char*, 10> command;
  End end = End::kKilled;
  Status status = Status::kZero;
  bool needs_root = false;
  bool needs_pid_namespace = false;
};
constexpr Shape kShapes[] = {
    {"a script that runs another script", {"OUTER", "PLUGIN"}},
    {"sh, then timeout", {"/bin/sh", "-c", "timeout 600 \"$0\"; exit $?", "PLUGIN"}},
    {"sh, then flock", {"/bin/sh", "-c", "flock \"$1\" \"$0\"; exit $?", "PLUGIN", "LOCK"}},
    {"sh, then su -c", {"/bin/sh", "-c", "su --preserve-environment root -s /bin/sh -c \"\\\"$0\\\"\"; exit $?", "PLUGIN"},
     End::kKilled, Status::kZero, true},
    // Each PID namespace with a /proc of its own, as a container has (the sanitizer build's leak
    // check at the plugin's exit reads its threads there).
    {"unshare --pid --fork", {"/usr/bin/unshare", "--pid", "--fork", "--mount-proc", "PLUGIN"}, End::kKilled, Status::kZero,
     false, true},
    {"sh, then unshare --pid --fork", {"/bin/sh", "-c", "/usr/bin/unshare --pid --fork --mount-proc \"$0\"; exit $?", "PLUGIN"},
     End::kKilled, Status::kZero, false, true},
    {"unshare --pid --fork --kill-child", {"/usr/bin/unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "PLUGIN"},
     End::kKilled, Status::kZeroOrKilled, false, true},
    {"setpriv --pdeathsig KILL in a PID namespace",
     {"/usr/bin/unshare", "--pid", "--fork", "--mount-proc", "/usr/bin/setpriv", "--pdeathsig", "KILL", "--", "PLUGIN"},
     End::kKilled, Status::kZeroOrKilled, false, true},
    {"a double fork: started in the background by a wrapper that exits", {"/bin/sh", "-c", "\"$0\" & exit 0", "PLUGIN"}},
    {"the host killed at once after the fork", {"/bin/sh", "-c", "\"$0\" & kill -9 $PPID; wait $!", "PLUGIN"},
     End::kKilledByTheWrapper},
    {"the host killed 10 ms after the fork", {"/bin/sh", "-c", "\"$0\" & sleep 0.01; kill -9 $PPID; wait $!", "PLUGIN"},
     End::kKilledByTheWrapper},
    {"the whole group sent SIGTERM", {"/bin/sh", "-c", "\"$0\"; exit $?", "PLUGIN"}, End::kGroupTerminated,
     Status::kZeroOrTheGroupsSignal},
    {"the whole group sent SIGHUP", {"/bin/sh", "-c", "\"$0\"; exit $?", "PLUGIN"}, End::kGroupHungUp,
     Status::kZeroOrTheGroupsSignal},
};

// How operators start a plugin, each shape under a host that is then killed (SIGKILL), or
// stopped as a service manager stops a unit (its whole group sent SIGTERM or SIGHUP). Whatever
// stands between the host and the plugin, the plugin must be gone within a few seconds, as
// after a Shutdown: exit status 0 (or, where its launcher asked the kernel for SIGKILL with its
// parent, killed so; where the group was signalled, ended by that signal), its socket removed.
// No shape leaves it running, logging in and pruning with the dead host's configuration.
TEST_F(PluginE2E, ThePluginEndsWithItsHostHoweverItWasStarted) {
  quorvane::testing::Subreaper subreaper;
  ASSERT_TRUE(subreaper.ok());
  const std::string plugin = QV_UA_PLUGIN_TESTHOOKS;
  const std::string config = home.Write("plugin.hcl", Conf::For(world->gw.URL()).HCL());
  // plugin_cmd a script that runs another script, each waiting for what it runs.
  const std::string outer = home.Write("outer.sh", "#!/bin/sh\n\"$(dirname \"$0\")/inner.sh\" \"$@\"\nexit $?\n");
  const std::string inner = home.Write("inner.sh", "#!/bin/sh\n\"$@\"\nexit $?\n");
  ASSERT_EQ(::chmod(outer.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(inner.c_str(), 0755), 0);
  const bool root = ::geteuid() == 0;
  const bool pid_namespaces = CanMakePIDNamespaces();

  int row = 0;
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    ++row;
    if (shape.needs_root && !root) {
      std::cout << "skipped \"" << shape.name << "\": needs root\n";
      continue;
    }
    if (shape.needs_pid_namespace && !pid_namespaces) {
      std::cout << "skipped \"" << shape.name << "\": this process cannot make PID namespaces\n";
      continue;
    }
    const std::string sockets = home.Path("sockets-" + std::to_string(row));
    std::filesystem::create_directories(sockets);
    auto env = SafeEnv(cloud, home);
    env["TMPDIR"] = home.path();  // the host's sanitizer-report folder
    env["PLUGIN_UNIX_SOCKET_DIR"] = sockets;
    const std::string marker = "QV_TEST_LAUNCH_SHAPE=" + std::to_string(::getpid()) + "-" + std::to_string(row);
    env["QV_TEST_LAUNCH_SHAPE"] = marker.substr(marker.find('=') + 1);
    std::vector<std::string> argv{QV_STANDIN_HOST, "--config", config, "--hold"};
    for (const char* word : shape.command) {
      if (!word) break;
      const std::string w = word;
      argv.push_back(w == "PLUGIN" ? plugin : w == "OUTER" ? outer : w == "LOCK" ? home.Path("lock") : w);
    }
    HostProcess host_process(argv, env, home.Path("standin-host.err"));
    ASSERT_GT(host_process.pid(), 0);

    // The host is there until the plugin holds its configuration, unless the wrapper kills it.
    std::vector<pid_t> found;
    if (shape.end == End::kKilledByTheWrapper) {
      host_process.Reap();
    } else {
      bool holding = false;
      while (auto line = host_process.Line())
        if (*line == "holding") {
          holding = true;
          break;
        }
      ASSERT_TRUE(holding) << "the host did not configure the plugin: " << Contents(home.Path("standin-host.err"));
    }
    // Where the wrapper kills the host, the plugin may yet have to start (see
    // kStartsBehindItsLauncher).
    WaitUntil(
        [&] {
          found = ProcessesWith(plugin, marker);
          // Where the wrapper kills the host, the plugin may have come and gone already. (What
          // earlier rows left to this process was reaped at their end.)
          if (found.empty() && shape.end == End::kKilledByTheWrapper) found = EndedChildrenNamed(plugin);
          return !found.empty();
        },
        kStartsBehindItsLauncher);
    ASSERT_EQ(found.size(), 1u) << "one plugin process";
    const pid_t plugin_pid = found[0];
    // The plugin and the links above it, the plugin first: whichever of them this process
    // reaps nearest to the plugin tells how the plugin ended (each link exits with the status
    // of what it ran).
    std::vector<pid_t> chain{plugin_pid};
    for (pid_t p = ParentOf(plugin_pid); p > 1 && p != ::getpid() && p != host_process.pid(); p = ParentOf(p))
      chain.push_back(p);

    // The plugin's end is bounded from the host's (PluginEndBounds): its stop begins as soon as
    // it sees it (its socket removed, or ended by a signal) and is over within the stop's wait;
    // then it ends, its leak check made (see kExitsAfterItsStop). Where the wrapper killed the
    // host at once, the plugin may not have made its socket yet, and nothing of the plugin's
    // bounds how long its start behind the launcher takes: its end is bounded from the first
    // sight of its socket (its watch runs from before the socket is made), and where the socket
    // came and went unseen only its end is waited for.
    const auto socket_gone = [&] { return std::filesystem::is_empty(sockets); };
    std::optional<PluginEndBounds> bounds;
    if (shape.end == End::kKilled) host_process.Send(SIGKILL);
    if (shape.end == End::kGroupTerminated) host_process.Send(SIGTERM, true);
    if (shape.end == End::kGroupHungUp) host_process.Send(SIGHUP, true);
    // From the moment the signal was sent.
    if (shape.end != End::kKilledByTheWrapper) bounds.emplace();
    if (shape.end == End::kKilledByTheWrapper &&
        WaitUntil([&] { return !socket_gone() || Ended(plugin_pid); }, kStartsBehindItsLauncher) && !socket_gone())
      bounds.emplace();

    const bool stopped = bounds ? bounds->Watch(plugin_pid, socket_gone, kStopsAfterItsHost)
                                : WaitUntil([&] { return socket_gone() || Ended(plugin_pid); }, kStopsAfterItsHost);
    host_process.Reap();
    const bool gone = stopped && WaitUntil([&] { return Ended(plugin_pid); }, kExitsAfterItsStop);
    if (!gone) ::kill(plugin_pid, SIGKILL);
    EXPECT_TRUE(stopped) << "the plugin had not stopped " << kStopsAfterItsHost.count() << " ms after its host ended";
    EXPECT_TRUE(!stopped || gone) << "the plugin had not exited " << kExitsAfterItsStop.count() << " ms after it stopped";
    // Each link above the plugin exits once what it runs has ended (a PID namespace's first
    // process after the namespace is torn down): process ends a loaded machine slows, no
    // promise of the plugin's.
    const std::map<pid_t, int> reaped = ReapChain(chain, kExitsAfterItsStop);
    std::optional<int> status;
    for (pid_t p : chain)
      if (!status && reaped.count(p)) status = reaped.at(p);
    // What else of the shape came to this process (a wrapper the host's end killed).
    for (pid_t c : ChildrenOf(::getpid()))
      if (Ended(c)) ::waitpid(c, nullptr, 0);
    if (!gone) continue;
    if (!status) {
      ADD_FAILURE() << "no status of the plugin";
      continue;
    }
    const bool zero = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    const int group_signal = shape.end == End::kGroupHungUp ? SIGHUP : SIGTERM;
    const bool by_signal = WIFSIGNALED(*status) || (WIFEXITED(*status) && WEXITSTATUS(*status) > 128);
    const int signal = WIFSIGNALED(*status) ? WTERMSIG(*status) : (WIFEXITED(*status) ? WEXITSTATUS(*status) - 128 : 0);
    const bool allowed = zero || (shape.status == Status::kZeroOrKilled && by_signal && signal == SIGKILL) ||
                         (shape.status == Status::kZeroOrTheGroupsSignal && by_signal && signal == group_signal);
    EXPECT_TRUE(allowed) << "wait status " << *status;
    // The plugin removed its socket, unless the kernel killed it.
    if (!(by_signal && signal == SIGKILL)) {
      for (const auto& e : std::filesystem::directory_iterator(sockets)) ADD_FAILURE() << "left behind: " << e.path();
    }
  }
  for (const auto& e : std::filesystem::directory_iterator(home.path())) {
    if (e.path().filename().string().rfind("qv-sanitizer-", 0) != 0) continue;
    EXPECT_EQ(qv::sanitizer::ReadReports(e.path().string()), "") << "sanitizer report from the plugin";
  }
}

}  // namespace
}  // namespace e2e
