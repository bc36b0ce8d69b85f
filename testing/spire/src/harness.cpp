#include "qv/spire/harness.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

#include <httplib.h>
#include <openssl/evp.h>

#include "qv/core/base64.hpp"
#include "qv/sanitizer/reports.hpp"
#include "tests/support/process_state.hpp"

extern char** environ;

namespace qv::spire {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string FindSpireBinaries(const std::string& default_dir) {
  const char* env = std::getenv("QV_SPIRE_BIN_DIR");
  const std::string dir = env && *env ? env : default_dir;
  for (const char* name : {"spire-server", "spire-agent"})
    if (access((dir + "/" + name).c_str(), X_OK) != 0) return "";
  return dir;
}

TempDir::TempDir(const std::string& prefix) {
  std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
}
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}
std::string TempDir::Write(const std::string& name, const std::string& content) const {
  std::ofstream(Path(name), std::ios::binary) << content;
  return Path(name);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FileSHA256(const std::string& path) {
  const std::string data = ReadFile(path);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A socket listening on the port of 127.0.0.1, with SO_REUSEADDR (so that the connections of an
// earlier socket of the port, waiting out TIME_WAIT, do not keep it from the port); none when it
// cannot be had.
UniqueFd Listen(int port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int one = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Loopback(port);
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd.get(), 64) != 0) return UniqueFd();
  return fd;
}

// The environment of a child: this process's, with env applied.
std::vector<std::string> ChildEnv(const Env& env) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const auto eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v)
      all[k] = *v;
    else
      all.erase(k);
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : all) out.push_back(k + "=" + v);
  return out;
}

// Starts argv with its standard output and error in the given files (opened for appending),
// in a process group of its own. It is killed when this process ends, however it ends (the
// parent-death signal; a SPIRE server passes it on to its plugins the same way).
pid_t Spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err, const Env& env) {
  std::vector<std::string> envs = ChildEnv(env);
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : envs) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);
  const UniqueFd fd_out(open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  const UniqueFd own_err(out == err ? -1 : open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  const int fd_err = out == err ? fd_out.get() : own_err.get();
  const UniqueFd fd_in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  // Written by the child when exec fails (a program not installed), so that the failure is not
  // an exit code alone.
  const std::string cannot = "cannot run " + argv[0] + " (not found, or not executable)\n";
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(fd_in.get(), 0);
    dup2(fd_out.get(), 1);
    dup2(fd_err, 2);
    execvpe(cargv[0], cargv.data(), cenv.data());
    if (write(2, cannot.data(), cannot.size()) < 0) _exit(127);
    _exit(127);
  }
  return pid;
}

// Waits for pid until the deadline; true (and its status) when it ended.
bool WaitPid(pid_t pid, Clock::time_point deadline, int& status) {
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

long ResidentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  return 0;
}

// The port is chosen below the range from which the kernel hands out ports of its own accord
// (ip_local_port_range: to bind(0) and as the source port of every outgoing connection). A port
// the kernel chose and we closed again can go to any other socket of the machine before the
// server started here binds it, which then fails with "address already in use"; a port below
// the range goes only to a program that asks for that number.
int FreePort() {
  int low = 32768, high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  constexpr int kFirst = 10000;
  if (low - kFirst >= 1000) {
    static std::mutex mu;
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    std::uniform_int_distribution<int> pick(kFirst, low - 1);
    for (int i = 0; i < 100; ++i) {
      int port;
      {
        std::lock_guard lock(mu);
        port = pick(random);
      }
      if (Listen(port)) return port;
    }
  }
  const UniqueFd fd = Listen(0);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

bool WaitFor(const std::function<bool()>& cond, milliseconds deadline, milliseconds every) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    if (cond()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(every);
  }
}

Result Run(const std::vector<std::string>& argv, milliseconds timeout, const Env& env) {
  TempDir tmp("qv-run");
  const std::string out = tmp.Path("out"), err = tmp.Path("err");
  Result r;
  const pid_t pid = Spawn(argv, out, err, env);
  if (pid < 0) {
    r.err = "cannot start " + argv[0];
    return r;
  }
  int status = 0;
  if (!WaitPid(pid, Clock::now() + timeout, status)) {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    r.code = -1;
    r.err = "timed out: ";
  } else {
    r.code = ExitCode(status);
  }
  r.out = ReadFile(out);
  r.err += ReadFile(err);
  return r;
}

Process::Process(const std::vector<std::string>& argv, const std::string& log, const Env& env) {
  pid_ = Spawn(argv, log, log, env);
}
Process::~Process() { Stop(); }

bool Process::Running() {
  if (pid_ < 0 || reaped_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

int Process::Stop(milliseconds grace) {
  if (pid_ < 0) return -1;
  if (!reaped_) {
    // The process alone: a SPIRE server stops its plugins itself, in order.
    kill(pid_, SIGTERM);
    if (!WaitPid(pid_, Clock::now() + grace, status_)) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
    reaped_ = true;
  }
  // Whatever of the group is left (a plugin the server did not stop) goes too.
  if (!group_left_) kill(-pid_, SIGKILL);
  return ExitCode(status_);
}

void Process::Kill() {
  if (pid_ < 0 || reaped_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  reaped_ = true;
  group_left_ = true;
}

// ---- relay ----

// The relay has one socket for its whole life, bound to its port from here to its end: a stop
// does not give the port up (see Stop).
Relay::Relay(int target_port, milliseconds delay) : target_(target_port), delay_(delay) {
  port_ = FreePort();
  listener_ = Listen(port_);
  if (!listener_)
    throw std::runtime_error("relay: cannot listen on 127.0.0.1:" + std::to_string(port_) + ": " + std::strerror(errno));
  Start();
}
Relay::~Relay() { Stop(); }

void Relay::Start() {
  if (running_) return;
  // The same socket listens again. SO_REUSEADDR again first: the connections Stop closed wait
  // out TIME_WAIT on the port, and without it they would keep the socket from listening.
  const int one = 1;
  setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (listen(listener_.get(), 64) != 0)
    throw std::runtime_error("relay: cannot listen on 127.0.0.1:" + std::to_string(port_) + ": " + std::strerror(errno));
  running_ = true;
  acceptor_ = std::thread([this] { Accept(); });
}

void Relay::Hold() {
  std::lock_guard<std::mutex> l(mu_);
  held_ = true;
}

void Relay::Release() {
  {
    std::lock_guard<std::mutex> l(mu_);
    held_ = false;
  }
  released_.notify_all();
}

void Relay::Stop() {
  if (!running_) return;
  {
    std::lock_guard<std::mutex> l(mu_);
    running_ = false;
    // A Stop ends the hold too: after Start() the answers go on as they come.
    held_ = false;
  }
  released_.notify_all();
  // The port stays this relay's while it is stopped: the socket stops listening but stays bound,
  // so connections to it are refused, and no other socket of the machine can bind it, with
  // SO_REUSEADDR or without, before Start() listens on it again. Closing it and binding the port
  // anew would not do: a bound socket that never listened, with SO_REUSEADDR, lets another
  // socket with SO_REUSEADDR bind the port and listen on it (as FreePort does), and then Start()
  // could not have it. SO_REUSEADDR goes off while the socket still listens, and the shutdown
  // ends the listening (the connections not yet accepted are reset) and wakes the acceptor.
  const int zero = 0;
  setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &zero, sizeof zero);
  shutdown(listener_.get(), SHUT_RDWR);
  acceptor_.join();
  std::vector<std::thread> pumps;
  {
    std::lock_guard<std::mutex> l(mu_);
    for (const auto& c : connections_) {
      shutdown(c->client.get(), SHUT_RDWR);
      shutdown(c->upstream.get(), SHUT_RDWR);
    }
    pumps.swap(pumps_);
  }
  for (auto& t : pumps) t.join();
  std::lock_guard<std::mutex> l(mu_);
  connections_.clear();
}

void Relay::Accept() {
  while (running_) {
    pollfd p{listener_.get(), POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    // Shut down by Stop(), which cleared running_ first: accept() would only fail from now on.
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
    UniqueFd client(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) continue;
    UniqueFd upstream(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = Loopback(target_);
    if (connect(upstream.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) continue;
    const int one = 1;
    setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(upstream.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>();
    c->client = std::move(client);
    c->upstream = std::move(upstream);
    std::lock_guard<std::mutex> l(mu_);
    Connection* conn = c.get();
    connections_.push_back(std::move(c));
    pumps_.emplace_back([this, conn] { Pump(*conn, false); });
    pumps_.emplace_back([this, conn] { Pump(*conn, true); });
  }
}

void Relay::Pump(Connection& c, bool answers) {
  const int from = answers ? c.upstream.get() : c.client.get();
  const int to = answers ? c.client.get() : c.upstream.get();
  char buf[16384];
  while (running_) {
    pollfd p{from, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(from, buf, sizeof buf);
    if (n <= 0) break;
    if (answers) {
      std::unique_lock<std::mutex> l(mu_);
      // The first bytes of an answer wait the delay, once: the rest of it follows as it comes.
      if (c.answer_due) {
        c.answer_due = false;
        if (delay_.count() > 0) released_.wait_for(l, delay_, [&] { return !running_; });
      }
      released_.wait(l, [&] { return !held_ || !running_; });
      if (!running_) break;
    } else {
      // Noted before the request goes on: the target may answer before send() returns here.
      std::lock_guard<std::mutex> l(mu_);
      c.answer_due = true;
    }
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = send(to, buf + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
      if (w <= 0) break;
      done += w;
    }
    if (done < n) break;
  }
  shutdown(to, SHUT_WR);
}

// ---- PostgreSQL ----

Postgres::Postgres() {
  bin_ = "/usr/lib/postgresql/15/bin";
  if (access((bin_ + "/initdb").c_str(), X_OK) != 0) {
    error_ = "PostgreSQL is not installed (" + bin_ + "/initdb; Debian package postgresql)";
    return;
  }
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    if (!pw || chown(dir_.path().c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      error_ = "no user postgres to run PostgreSQL as";
      return;
    }
  }
  Result init = Run(As({bin_ + "/initdb", "-D", dir_.Path("data"), "-U", "spire", "--auth=trust", "-E", "UTF8",
                        "--no-sync"}),
                    milliseconds(120000), {{"LC_ALL", "C"}});
  if (init.code != 0) {
    error_ = "initdb failed: " + init.Both();
    return;
  }
  port_ = FreePort();
  // The server itself, in the foreground, so that it ends with this process whatever happens.
  server_ = std::make_unique<Process>(
      As({bin_ + "/postgres", "-D", dir_.Path("data"), "-h", "127.0.0.1", "-p", std::to_string(port_), "-k",
          dir_.path(), "-c", "fsync=off", "-c", "max_connections=200"}),
      dir_.Path("log"), Env{{"LC_ALL", "C"}});
  Result db;
  const bool created = WaitFor(
      [&] {
        db = Run(As({bin_ + "/createdb", "-h", "127.0.0.1", "-p", std::to_string(port_), "-U", "spire", "spire"}));
        return db.code == 0 || !server_->Running();
      },
      milliseconds(60000), milliseconds(100));
  if (!created || db.code != 0) {
    error_ = "PostgreSQL did not start: " + db.Both() + ReadFile(dir_.Path("log"));
    return;
  }
  ok_ = true;
}

Postgres::~Postgres() {
  // SIGTERM: a smart shutdown, at once since the servers have gone.
  if (server_) server_->Stop();
}

std::vector<std::string> Postgres::As(std::vector<std::string> argv) const {
  if (geteuid() != 0) return argv;
  // setpriv execs the command itself (no process in between) and sets the parent-death signal
  // again after changing the user, which clears it.
  argv.insert(argv.begin(), {"setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups", "--pdeathsig=KILL", "--"});
  return argv;
}

std::string Postgres::ConnectionString() const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=spire dbname=spire sslmode=disable";
}

// ---- gateway ----

Gateway::Gateway(bool intermediate)
    : gw(qv::standin::Gateway::Options{false, "/v2", std::chrono::minutes(30), "t-"}),
      pki(std::make_shared<qv::standin::PKIService>(intermediate)),
      secrets(std::make_shared<qv::standin::SecretStore>()) {
  gw.AddAccessKey(kAccessID, kAccessKey);
  pki->SetIssuerName(kIssuer);
  qv::standin::AddPKIAndSecretRoutes(gw, pki, secrets);
}

std::optional<std::string> Gateway::ReadSecret(const std::string& name) const {
  httplib::Client c("127.0.0.1", gw.Port());
  c.set_read_timeout(10);
  auto login = c.Post("/v2/auth",
                      nlohmann::json{{"access-type", "access_key"}, {"access-id", kAccessID}, {"access-key", kAccessKey}}
                          .dump(),
                      "application/json");
  if (!login || login->status != 200) return std::nullopt;
  const std::string token = nlohmann::json::parse(login->body, nullptr, false).value("token", "");
  auto got = c.Post("/v2/get-secret-value", nlohmann::json{{"names", {name}}, {"token", token}}.dump(),
                    "application/json");
  if (!got || got->status != 200) return std::nullopt;
  const auto body = nlohmann::json::parse(got->body, nullptr, false);
  if (!body.is_object() || !body.contains(name) || !body[name].is_string()) return std::nullopt;
  return body[name].get<std::string>();
}

std::vector<std::string> Gateway::SecretKeyIDs(const std::string& name) const {
  std::vector<std::string> out;
  const auto value = ReadSecret(name);
  if (!value) return out;
  const auto doc = nlohmann::json::parse(*value, nullptr, false);
  if (!doc.is_object() || !doc.contains("keys") || !doc["keys"].is_array()) return out;
  for (const auto& k : doc["keys"]) out.push_back(k.value("key_id", ""));
  return out;
}

nlohmann::ordered_json PluginData(const std::string& gateway_url) {
  nlohmann::ordered_json d;
  d["quorvane_gateway_url"] = gateway_url;
  d["access_id"] = Gateway::kAccessID;
  d["access_key"] = Gateway::kAccessKey;
  d["pki_cert_issuer_name"] = Gateway::kIssuer;
  return d;
}

// ---- server ----

namespace {

// A file's content from the given offset on.
std::string ReadFrom(const std::string& path, std::uintmax_t offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// SPIRE's lines about its plugin's process: its start (with its pid), the one right before it
// kills a plugin that has not exited 2 s after its Shutdown, and the one once the killed process
// is gone (with its pid as "id").
bool PluginLine(const std::string& line, const char* msg) {
  return line.find(std::string(" msg=\"") + msg + "\"") != std::string::npos &&
         line.find(" plugin_type=UpstreamAuthority") != std::string::npos;
}
bool Killed(const std::string& line) {
  return PluginLine(line, "plugin process exited") && line.find(" error=\"signal: killed\"") != std::string::npos;
}
// The value of a field of a log line ("" when it has none).
std::string Field(const std::string& line, const std::string& key) {
  const auto at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const auto from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

}  // namespace

// Watches the server's plugin process from the server's start on (the pid SPIRE logs as it
// starts it): whether it was seen in the leak check at its exit, which comes only once it has
// stopped, while SPIRE had yet to log that it gave up waiting for it. The process is seen in
// its leak check first and the log is read after, so a log without that line means that SPIRE
// killed it, if it did, during the leak check.
struct Server::ExitWatch {
  ExitWatch(std::string log, std::uintmax_t from) : log(std::move(log)), from(from) {
    thread = std::thread([this] { Run(); });
  }
  ~ExitWatch() { Finish(); }
  // Ends the watch, once the server's process has ended.
  void Finish() {
    done = true;
    if (thread.joinable()) thread.join();
  }
  // The first of the run's log lines for which `pick` holds.
  std::string FirstLine(const std::function<bool(const std::string&)>& pick) const {
    std::istringstream in(ReadFrom(log, from));
    for (std::string line; std::getline(in, line);)
      if (pick(line)) return line;
    return "";
  }
  void Run() {
    pid_t plugin = -1;
    std::uintmax_t scanned = from;  // the log's whole lines read so far for the start
    for (; !done; std::this_thread::sleep_for(milliseconds(10))) {
      if (plugin < 0) {
        // Only what the log gained since the last look, up to its last whole line.
        const std::string gained = ReadFrom(log, scanned);
        const size_t end = gained.rfind('\n');
        if (end == std::string::npos) continue;
        scanned += end + 1;
        std::istringstream in(gained.substr(0, end + 1));
        for (std::string line; plugin < 0 && std::getline(in, line);)
          if (PluginLine(line, "plugin started")) plugin = std::atoi(Field(line, "pid").c_str());
        if (plugin == 0) return;
      } else if (quorvane::testing::OwnTracer(plugin) != 0) {
        if (FirstLine([](const std::string& l) { return PluginLine(l, "plugin failed to exit gracefully"); }).empty())
          in_leak_check = plugin;
        return;
      } else if (kill(plugin, 0) != 0 && errno == ESRCH) {
        return;
      }
    }
  }

  const std::string log;
  const std::uintmax_t from;  // the size of the log at the server's start
  std::atomic<bool> done{false};
  pid_t in_leak_check = -1;  // read once the thread has ended
  std::thread thread;
};

Server::Server(std::string bin_dir, std::string plugin, std::string dir, ServerOptions options)
    : bin_dir_(std::move(bin_dir)), plugin_(std::move(plugin)), dir_(std::move(dir)), options_(std::move(options)) {
  fs::create_directories(dir_ + "/data");
  fs::create_directories(dir_ + "/sanitizer");
  socket_ = dir_ + "/api.sock";
  log_ = dir_ + "/server.log";
  port_ = FreePort();
}
Server::~Server() { Stop(); }

namespace {
// How often part occurs in text.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}
}  // namespace

std::string Server::PluginDataFile() const { return dir_ + "/plugin_data.json"; }

void Server::WritePluginDataFile() const {
  // Written whole and then moved into place, as an operator's editor or tool does: SPIRE never
  // reads half a file.
  const std::string file = PluginDataFile();
  std::ofstream(file + ".new") << options_.plugin_data.dump(2) << "\n";
  fs::rename(file + ".new", file);
}

namespace {
const char kReconfigured[] = "Plugin reconfigured", kNotReconfigured[] = "Failed to reconfigure plugin";
}  // namespace

std::string Server::Reconfigure(nlohmann::ordered_json plugin_data, milliseconds deadline) {
  const Reconfiguration begun = BeginReconfigure(std::move(plugin_data));
  if (!begun.signalled) return "";
  return AwaitReconfigured(begun, deadline);
}

Server::Reconfiguration Server::BeginReconfigure(nlohmann::ordered_json plugin_data) {
  Reconfiguration r;
  const std::string before = Log();
  r.done = Count(before, kReconfigured);
  r.failed = Count(before, kNotReconfigured);
  options_.plugin_data = std::move(plugin_data);
  WritePluginDataFile();
  r.signalled = Pid() >= 0 && ::kill(Pid(), SIGUSR1) == 0;
  return r;
}

std::string Server::AwaitReconfigured(const Reconfiguration& begun, milliseconds deadline) const {
  std::string outcome;
  WaitFor(
      [&] {
        const std::string log = Log();
        if (Count(log, kReconfigured) > begun.done) outcome = kReconfigured;
        else if (Count(log, kNotReconfigured) > begun.failed) outcome = kNotReconfigured;
        return !outcome.empty();
      },
      deadline);
  return outcome;
}

std::string Server::Config() const {
  auto q = [](const std::string& s) { return nlohmann::json(s).dump(); };
  std::string plugin_data;
  if (options_.plugin_data_in_file) {
    WritePluginDataFile();
    plugin_data = "    plugin_data_file = " + q(PluginDataFile()) + "\n";
  } else {
    plugin_data = "    plugin_data {\n";
    for (const auto& [k, v] : options_.plugin_data.items()) plugin_data += "      " + k + " = " + v.dump() + "\n";
    plugin_data += "    }\n";
  }
  const std::string datastore =
      options_.datastore.empty()
          ? "database_type = \"sqlite3\"\n      connection_string = " + q(dir_ + "/data/datastore.sqlite3")
          : "database_type = \"postgres\"\n      connection_string = " + q(options_.datastore);
  const std::string key_manager = options_.key_manager == "disk"
                                      ? "KeyManager \"disk\" {\n    plugin_data {\n      keys_path = " +
                                            q(dir_ + "/data/keys.json") + "\n    }\n  }"
                                      : "KeyManager \"memory\" {\n    plugin_data {}\n  }";
  return "server {\n"
         "  bind_address = \"127.0.0.1\"\n"
         "  bind_port = \"" + std::to_string(port_) + "\"\n"
         "  socket_path = " + q(socket_) + "\n"
         "  trust_domain = " + q(options_.trust_domain) + "\n"
         "  data_dir = " + q(dir_ + "/data") + "\n"
         "  log_level = \"DEBUG\"\n"
         "  ca_key_type = " + q(options_.ca_key_type) + "\n"
         "  jwt_key_type = " + q(options_.jwt_key_type) + "\n"
         "  ca_ttl = " + q(options_.ca_ttl) + "\n"
         "  default_x509_svid_ttl = \"1h\"\n"
         "}\n"
         "plugins {\n"
         "  DataStore \"sql\" {\n    plugin_data {\n      " + datastore + "\n    }\n  }\n"
         "  " + key_manager + "\n"
         "  NodeAttestor \"join_token\" {\n    plugin_data {}\n  }\n"
         "  UpstreamAuthority \"quorvane\" {\n"
         "    plugin_cmd = " + q(plugin_) + "\n"
         "    plugin_checksum = " + q(FileSHA256(plugin_)) + "\n"
         + plugin_data +
         "  }\n"
         "}\n";
}

void Server::Start() {
  Stop();
  exit_expected_ = false;
  const std::string conf = dir_ + "/server.conf";
  std::ofstream(conf) << Config();
  Env env = options_.env;
  // The plugin inherits the server's environment: its sanitizer reports go to files here.
  for (auto& [var, v] : qv::sanitizer::ReportFileOptions(dir_ + "/sanitizer/report")) env[var] = v;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(log_, ec);
  watch_ = std::make_unique<ExitWatch>(log_, ec ? 0 : size);
  process_ = std::make_unique<Process>(std::vector<std::string>{bin_dir_ + "/spire-server", "run", "-config", conf},
                                       log_, env);
}

void Server::EndRun() {
  if (!watch_) return;
  const std::unique_ptr<ExitWatch> watch = std::move(watch_);
  watch->Finish();
  if (watch->in_leak_check < 0) return;
  const std::string pid = std::to_string(watch->in_leak_check);
  const std::string line = watch->FirstLine([&](const std::string& l) { return Killed(l) && Field(l, "id") == pid; });
  if (line.empty()) return;
  cut_short_.push_back({line, "the leak check at the exit of plugin process " + pid + " of " + dir_ +
                                  " was cut short: SPIRE killed the process during it, after the process had stopped"});
}

bool Server::Healthy() const {
  return Run({bin_dir_ + "/spire-server", "healthcheck", "-socketPath", socket_}, milliseconds(10000)).code == 0;
}

bool Server::WaitHealthy(milliseconds deadline) {
  bool healthy = false;
  WaitFor([&] { return !Running() || (healthy = Healthy()); }, deadline, milliseconds(200));
  return healthy;
}

bool Server::Running() {
  if (process_ && !process_->Running()) NoteEnded();
  return process_ != nullptr;
}

void Server::NoteEnded() {
  const int code = process_->Stop();
  if (!exit_expected_ && ended_.empty())
    ended_ = std::string("the server ") + (code >= 0 ? "exited with status " + std::to_string(code) : "was killed by a signal") +
             " without being stopped; the last lines of " + log_ + ":\n" + LogTail(30);
  process_.reset();
  EndRun();
}

std::string Server::Ended() const { return ended_; }

std::optional<int> Server::WaitExit(milliseconds deadline) {
  if (!process_) return std::nullopt;
  exit_expected_ = true;
  if (!WaitFor([&] { return !process_->Running(); }, deadline)) return std::nullopt;
  const int code = process_->Stop();
  process_.reset();
  EndRun();
  return code;
}

void Server::Stop() {
  if (process_ && !process_->Running()) NoteEnded();
  if (process_) process_->Stop();
  process_.reset();
  EndRun();
}

pid_t Server::Kill() {
  if (!process_) return -1;
  const pid_t group = process_->pid();
  exit_expected_ = true;
  process_->Kill();
  process_.reset();
  EndRun();
  return group;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  if (part.empty()) return 0;
  size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

std::map<pid_t, std::string> GroupProcesses(pid_t group) {
  std::map<pid_t, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])) || std::stoi(name) == group) continue;
    const std::string stat = ReadFile(e.path().string() + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // After the command's closing parenthesis: state, parent, process group.
    char state = 0;
    int parent = 0, pgrp = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &pgrp) != 3 || pgrp != group || state == 'Z')
      continue;
    std::string comm = ReadFile(e.path().string() + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    out[std::stoi(name)] = comm;
  }
  return out;
}

std::string Server::LogTail(size_t lines) const { return LastLines(Log(), lines); }

pid_t Server::Pid() const { return process_ ? process_->pid() : -1; }

pid_t Server::PluginPid() const {
  const pid_t server = Pid();
  if (server < 0) return -1;
  for (pid_t p : quorvane::testing::AllProcesses())
    if (quorvane::testing::ParentOf(p) == server &&
        ReadFile("/proc/" + std::to_string(p) + "/comm").rfind("quorvane", 0) == 0)
      return p;
  return -1;
}

Result Server::Cli(std::vector<std::string> args, milliseconds timeout) const {
  args.insert(args.begin(), bin_dir_ + "/spire-server");
  args.push_back("-socketPath");
  args.push_back(socket_);
  return Run(args, timeout);
}

std::string Server::SanitizerReports() const {
  std::string out = qv::sanitizer::ReadReports(dir_ + "/sanitizer");
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
    const std::string log = Log();
    const auto at = log.find(mark);
    if (at != std::string::npos) out += "in the server's log: " + log.substr(at, 400) + "\n";
  }
  return out;
}

// ---- agent ----

Agent::Agent(std::string bin_dir, std::string dir, const Server& server, const std::string& bundle_pem,
             const std::string& join_token)
    : bin_dir_(std::move(bin_dir)), dir_(std::move(dir)) {
  fs::create_directories(dir_ + "/data");
  socket_ = dir_ + "/workload.sock";
  admin_socket_ = dir_ + "/admin.sock";
  log_ = dir_ + "/agent.log";
  config_ = dir_ + "/agent.conf";
  std::ofstream(dir_ + "/bundle.pem") << bundle_pem;
  auto q = [](const std::string& s) { return nlohmann::json(s).dump(); };
  std::ofstream(config_) << "agent {\n"
                            "  data_dir = " << q(dir_ + "/data") << "\n"
                            "  log_level = \"DEBUG\"\n"
                            "  server_address = \"127.0.0.1\"\n"
                            "  server_port = \"" << server.Port() << "\"\n"
                            "  socket_path = " << q(socket_) << "\n"
                            "  trust_bundle_path = " << q(dir_ + "/bundle.pem") << "\n"
                            "  trust_domain = " << q(server.Options().trust_domain) << "\n"
                            "  join_token = " << q(join_token) << "\n"
                            "}\n"
                            "plugins {\n"
                            "  NodeAttestor \"join_token\" {\n    plugin_data {}\n  }\n"
                            "  KeyManager \"memory\" {\n    plugin_data {}\n  }\n"
                            "  WorkloadAttestor \"unix\" {\n    plugin_data {}\n  }\n"
                            "}\n";
}
Agent::~Agent() { Stop(); }

void Agent::Start() {
  process_ = std::make_unique<Process>(std::vector<std::string>{bin_dir_ + "/spire-agent", "run", "-config", config_}, log_);
}

bool Agent::WaitHealthy(milliseconds deadline) {
  bool healthy = false;
  WaitFor(
      [&] {
        if (!process_ || !process_->Running()) return true;
        healthy = Run({bin_dir_ + "/spire-agent", "healthcheck", "-socketPath", socket_}, milliseconds(10000)).code == 0;
        return healthy;
      },
      deadline, milliseconds(200));
  return healthy;
}

void Agent::Stop() {
  if (process_) process_->Stop();
  process_.reset();
}

Result Agent::Cli(std::vector<std::string> args, milliseconds timeout) const {
  args.insert(args.begin(), bin_dir_ + "/spire-agent");
  args.push_back("-socketPath");
  args.push_back(socket_);
  return Run(args, timeout);
}

// ---- reading ----

std::vector<std::string> PEMBlocks(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t b = text.find("-----BEGIN ", at);
    if (b == std::string::npos) break;
    const size_t e = text.find("-----END ", b);
    if (e == std::string::npos) break;
    const size_t end = text.find("-----", e + 9);
    if (end == std::string::npos) break;
    out.push_back(text.substr(b, end + 5 - b) + "\n");
    at = end + 5;
  }
  return out;
}

std::string JoinToken(const std::string& generated) {
  const auto at = generated.find("Token: ");
  if (at == std::string::npos) return "";
  std::string t = generated.substr(at + 7);
  return t.substr(0, t.find_first_of("\r\n "));
}

std::optional<nlohmann::json> BundleJWKS(const Server& server) {
  Result r = server.Cli({"bundle", "show", "-format", "spiffe"});
  if (r.code != 0) return std::nullopt;
  auto j = nlohmann::json::parse(r.out, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::vector<std::string> BundleJWTKeyIDs(const Server& server) {
  std::vector<std::string> out;
  const auto jwks = BundleJWKS(server);
  if (!jwks || !jwks->contains("keys")) return out;
  for (const auto& k : (*jwks)["keys"])
    if (k.value("use", "") == "jwt-svid") out.push_back(k.value("kid", ""));
  std::sort(out.begin(), out.end());
  return out;
}

std::map<std::string, std::string> LocalAuthorities(const Server& server, const std::string& kind) {
  std::map<std::string, std::string> out;
  Result r = server.Cli({"localauthority", kind, "show", "-output", "json"});
  const auto j = nlohmann::json::parse(r.out, nullptr, false);
  if (!j.is_object()) return out;
  for (const char* state : {"active", "prepared", "old"}) {
    if (!j.contains(state) || !j[state].is_object()) continue;
    for (const char* name : {"authority_id", "authorityId"}) {
      const auto& a = j[state];
      if (a.contains(name) && a[name].is_string() && !a[name].get<std::string>().empty())
        out[state] = a[name].get<std::string>();
    }
  }
  return out;
}

nlohmann::json JWTPart(const std::string& jwt, int part) {
  size_t from = 0;
  for (int i = 0; i < part; ++i) {
    from = jwt.find('.', from);
    if (from == std::string::npos) return nullptr;
    ++from;
  }
  const auto raw = DecodeBase64URL(std::string_view(jwt).substr(from, jwt.find('.', from) - from));
  if (!raw) return nullptr;
  auto j = nlohmann::json::parse(*raw, nullptr, false);
  return j.is_object() ? j : nlohmann::json(nullptr);
}

std::string JWTKeyID(const std::string& jwt) {
  const auto j = JWTPart(jwt, 0);
  return j.is_object() && j.contains("kid") && j["kid"].is_string() ? j["kid"].get<std::string>() : "";
}

std::vector<std::string> PluginErrorLines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  // SPIRE's text lines: level=error ... plugin_type=UpstreamAuthority for the plugin's own lines
  // (JSON ones at their level, plain ones by their "[ERROR]" tag) and the catalog's about it.
  while (std::getline(in, line))
    if (line.find(" level=error ") != std::string::npos && line.find(" plugin_type=UpstreamAuthority") != std::string::npos)
      out.push_back(line);
  return out;
}

std::string LastLines(const std::string& text, size_t lines) {
  size_t at = text.size();
  if (at > 0 && text[at - 1] == '\n') --at;
  for (size_t n = 0; n < lines && at > 0; ++n) {
    const size_t nl = text.rfind('\n', at - 1);
    if (nl == std::string::npos) return text;
    at = nl;
  }
  return at == 0 ? text : text.substr(at + 1);
}

std::string OpenSSLVerify(const std::string& dir, const std::string& anchors_pem, const std::string& chain_pem,
                          bool partial_chain) {
  const auto blocks = PEMBlocks(chain_pem);
  if (blocks.empty()) return "no certificate";
  std::ofstream(dir + "/verify-anchors.pem") << anchors_pem;
  std::ofstream(dir + "/verify-leaf.pem") << blocks[0];
  std::string rest;
  for (size_t i = 1; i < blocks.size(); ++i) rest += blocks[i];
  std::ofstream(dir + "/verify-untrusted.pem") << rest;
  std::vector<std::string> argv{"openssl", "verify", "-CAfile", dir + "/verify-anchors.pem"};
  if (partial_chain) argv.push_back("-partial_chain");
  if (!rest.empty()) {
    argv.push_back("-untrusted");
    argv.push_back(dir + "/verify-untrusted.pem");
  }
  argv.push_back(dir + "/verify-leaf.pem");
  Result r = Run(argv);
  if (r.code == 0) return "";
  // Never "": a missing openssl (or one killed) is no verification.
  return r.Both().empty() ? "openssl verify ended with status " + std::to_string(r.code) + " and said nothing" : r.Both();
}

}  // namespace qv::spire
