// The plugin process's side of the SPIRE plugin protocol: handshake, socket, framework
// services, stdio forwarding, signals and shutdown.
#include "qv/pluginsdk/serve.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <grpcpp/ext/proto_server_reflection_plugin.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "grpc/health/v1/health.grpc.pb.h"
#include "plugin/grpc_broker.grpc.pb.h"
#include "plugin/grpc_controller.grpc.pb.h"
#include "plugin/grpc_stdio.grpc.pb.h"
#include "spire/service/private/init/v1/init.grpc.pb.h"
#include "qv/pluginsdk/tls.hpp"

// Built with LeakSanitizer (part of AddressSanitizer): its check at exit does not run when the
// process ends with _Exit, so the plugin makes it itself.
#if defined(__SANITIZE_ADDRESS__)
#define QV_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QV_LEAK_CHECK_AT_EXIT 1
#endif
#endif
#ifdef QV_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

namespace qv::pluginsdk {

const char kCookieNotice[] =
    "This binary is a plugin. These are not meant to be executed directly.\n"
    "Please execute the program that consumes these plugins, which will\n"
    "load any plugins automatically\n";

namespace {

constexpr int kCoreProtocolVersion = 1;
// How often blocked stream handlers look whether their call was cancelled.
constexpr auto kCancelPoll = std::chrono::milliseconds(200);
// What the stdio service keeps while no host stream takes it; older data is dropped.
constexpr size_t kStdioBacklogBytes = 256 * 1024;
// Go's plugin servers send stdio data in chunks of at most 1 KiB.
constexpr size_t kStdioChunk = 1024;
// How often the watch of the host looks at the host's connections and at the plugin's parent.
constexpr auto kWatchPoll = std::chrono::milliseconds(200);
// How long the host may be without a connection, or without a broker stream once it opened
// one, before the plugin takes it as gone: a host that reconnects or reopens its stream does
// so at once.
constexpr auto kHostGrace = std::chrono::seconds(1);

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

void WriteFd(int fd, std::string_view data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    off += static_cast<size_t>(n);
  }
}

// ---- process-wide state of the framework ----

class Runtime {
 public:
  qv::log::LoggerPtr logger() {
    std::lock_guard lock(mu_);
    return logger_;
  }
  void set_logger(qv::log::LoggerPtr l) {
    std::lock_guard lock(mu_);
    logger_ = std::move(l);
  }

  void RequestShutdown() {
    {
      std::lock_guard lock(mu_);
      shutdown_ = true;
    }
    cv_.notify_all();
    stdio_cv_.notify_all();
  }
  // The end the host did not ask for: it is gone (why says how it went).
  void HostGone(const std::string& why) {
    if (shutting_down()) return;
    logger()->Info("the host is gone, stopping the plugin", {{"reason", why}});
    RequestShutdown();
  }
  bool shutting_down() {
    std::lock_guard lock(mu_);
    return shutdown_;
  }
  void WaitForShutdown() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return shutdown_; });
  }

  // Stdio data waiting for the host.
  struct Chunk {
    plugin::StdioData::Channel channel;
    std::string data;
  };
  void PushStdio(plugin::StdioData::Channel channel, std::string data) {
    {
      std::lock_guard lock(stdio_mu_);
      stdio_bytes_ += data.size();
      stdio_.push_back({channel, std::move(data)});
      while (stdio_bytes_ > kStdioBacklogBytes && !stdio_.empty()) {
        stdio_bytes_ -= stdio_.front().data.size();
        stdio_.pop_front();
      }
    }
    stdio_cv_.notify_one();
  }
  // The next chunk, waiting at most kCancelPoll; false when there is none yet.
  bool PopStdio(Chunk* out) {
    std::unique_lock lock(stdio_mu_);
    if (!stdio_cv_.wait_for(lock, kCancelPoll, [this] { return !stdio_.empty() || shutting_down_relaxed(); })) return false;
    if (stdio_.empty()) return false;
    *out = std::move(stdio_.front());
    stdio_.pop_front();
    stdio_bytes_ -= out->data.size();
    return true;
  }

 private:
  bool shutting_down_relaxed() {
    std::lock_guard lock(mu_);
    return shutdown_;
  }

  std::mutex mu_;
  std::condition_variable cv_;
  qv::log::LoggerPtr logger_;
  bool shutdown_ = false;

  std::mutex stdio_mu_;
  std::condition_variable stdio_cv_;
  std::deque<Chunk> stdio_;
  size_t stdio_bytes_ = 0;
};

Runtime& RT() {
  static Runtime* rt = new Runtime();  // never destroyed: the process ends with _Exit
  return *rt;
}

// ---- signals ----

// Writes one byte to fd, as a signal handler may (errno is kept).
void Notify(int fd) {
  int saved = errno;
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(fd, &c, 1);
  errno = saved;
}

bool HandleSignal(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return ::sigaction(sig, &sa, nullptr) == 0;
}

// Each handler's pipe: the handler writes, a thread of the framework reads.
int g_signal_pipe[2] = {-1, -1};
int g_watch_pipe[2] = {-1, -1};

extern "C" void OnInterrupt(int) { Notify(g_signal_pipe[1]); }
extern "C" void OnParentDeath(int) { Notify(g_watch_pipe[1]); }

// ---- the host's presence ----

// The signal the kernel sends the plugin when the process that started it ends (it wakes the
// watch, which looks at the parent itself).
int ParentDeathSignal() { return SIGRTMIN + 2; }

// Ends the plugin once its host is gone, the same way as the host's Shutdown does: when the
// process that started it ends (a wrapper script between the host and the plugin included:
// each link of such a chain ends with the one above it), when the host has had no connection
// for kHostGrace after its first, and when the host has had no broker stream open for
// kHostGrace after its first. Nothing before the host's first connection or broker stream
// counts: a host may connect late, or never open the broker.
class HostWatch {
 public:
  // Starts the watch, taking the present parent as the one that started the plugin. An error
  // when the parent's end cannot be signalled (the watch then sees it within kWatchPoll).
  qv::Err Start() {
    parent_ = ::getppid();
    if (::pipe2(g_watch_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return MakeError(std::string("pipe: ") + std::strerror(errno));
    std::thread([this] { Run(); }).detach();
    if (!HandleSignal(ParentDeathSignal(), OnParentDeath)) return MakeError(std::string("sigaction: ") + std::strerror(errno));
    if (::prctl(PR_SET_PDEATHSIG, ParentDeathSignal()) != 0) return MakeError(std::string("prctl: ") + std::strerror(errno));
    // The parent may have ended before the signal was asked for.
    Wake();
    return nullptr;
  }

  // A connection of the host, just accepted and not yet handed to the gRPC server. It counts
  // as open while its descriptor still names the same socket and the host has not closed it.
  void Connected(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    std::lock_guard lock(mu_);
    connections_.push_back({fd, st.st_dev, st.st_ino});
    ever_connected_ = true;
  }

  void BrokerOpened() {
    std::lock_guard lock(mu_);
    ++brokers_;
    ever_brokered_ = true;
  }
  void BrokerClosed() {
    {
      std::lock_guard lock(mu_);
      --brokers_;
    }
    Wake();
  }

 private:
  struct Connection {
    int fd;
    dev_t dev;
    ino_t ino;
  };

  static void Wake() { Notify(g_watch_pipe[1]); }

  static bool SameSocket(const Connection& c) {
    struct stat st {};
    return ::fstat(c.fd, &st) == 0 && st.st_dev == c.dev && st.st_ino == c.ino;
  }
  // The descriptor is the gRPC server's: it may close it at any time, and the number may name
  // another file next. It is looked at without reading from it, and the answer counts only
  // when it named the same socket before and after.
  static bool StillOpen(const Connection& c) {
    if (!SameSocket(c)) return false;
    pollfd p{c.fd, POLLRDHUP, 0};
    const bool hung_up = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    return SameSocket(c) && !hung_up;
  }

  // Since when a condition has held, or nullopt while it does not.
  using Since = std::optional<std::chrono::steady_clock::time_point>;
  static bool HeldFor(Since& since, bool holds, std::chrono::steady_clock::time_point now) {
    if (!holds) {
      since.reset();
      return false;
    }
    if (!since) since = now;
    return now - *since >= kHostGrace;
  }

  void Run() {
    Since no_connection, no_broker;
    for (;;) {
      pollfd p{g_watch_pipe[0], POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(kWatchPoll.count())) > 0) {
        char buf[64];
        while (::read(g_watch_pipe[0], buf, sizeof buf) > 0) {
        }
      }
      if (RT().shutting_down()) return;
      if (::getppid() != parent_) return RT().HostGone("the process that started the plugin ended");
      const auto now = std::chrono::steady_clock::now();
      bool connection_gone, broker_gone;
      {
        std::lock_guard lock(mu_);
        std::erase_if(connections_, [](const Connection& c) { return !StillOpen(c); });
        connection_gone = HeldFor(no_connection, ever_connected_ && connections_.empty(), now);
        broker_gone = HeldFor(no_broker, ever_brokered_ && brokers_ == 0, now);
      }
      if (connection_gone) return RT().HostGone("the host closed its connection");
      if (broker_gone) return RT().HostGone("the host closed the broker stream");
    }
  }

  pid_t parent_ = 0;
  std::mutex mu_;
  std::vector<Connection> connections_;
  bool ever_connected_ = false;
  int brokers_ = 0;
  bool ever_brokered_ = false;
};

HostWatch& Watch() {
  static HostWatch* w = new HostWatch();  // never destroyed: its thread runs until the process ends
  return *w;
}

// ---- framework services ----

namespace initv1 = spire::service::private_::init::v1;
namespace health = grpc::health::v1;

class InitService final : public initv1::Init::Service {
 public:
  InitService(std::vector<std::string> names, std::function<void(qv::log::LoggerPtr)> set_logger,
              std::function<void()> deinit)
      : names_(std::move(names)), set_logger_(std::move(set_logger)), deinit_(std::move(deinit)) {}

  grpc::Status Init(grpc::ServerContext*, const initv1::InitRequest* req, initv1::InitResponse* resp) override {
    std::call_once(logger_once_, [this] {
      auto host_logger = qv::log::NewHostLogger();
      RT().set_logger(host_logger);
      if (set_logger_) set_logger_(host_logger);
    });
    RT().logger()->Trace("plugin initialized by host",
                         {{"host_service_names", std::vector<std::string>(req->host_service_names().begin(),
                                                                          req->host_service_names().end())}});
    for (const auto& n : names_) resp->add_plugin_service_names(n);
    return grpc::Status::OK;
  }

  grpc::Status Deinit(grpc::ServerContext*, const initv1::DeinitRequest*, initv1::DeinitResponse*) override {
    std::call_once(deinit_once_, [this] {
      if (deinit_) deinit_();
    });
    return grpc::Status::OK;
  }

 private:
  std::vector<std::string> names_;
  std::function<void(qv::log::LoggerPtr)> set_logger_;
  std::function<void()> deinit_;
  std::once_flag logger_once_;
  std::once_flag deinit_once_;
};

// The service name the host checks, plus "" for the server as a whole.
constexpr const char* kHealthServiceName = "plugin";

class HealthService final : public health::Health::Service {
 public:
  grpc::Status Check(grpc::ServerContext*, const health::HealthCheckRequest* req,
                     health::HealthCheckResponse* resp) override {
    if (!Known(req->service())) return grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown service");
    resp->set_status(health::HealthCheckResponse::SERVING);
    return grpc::Status::OK;
  }

  grpc::Status Watch(grpc::ServerContext* ctx, const health::HealthCheckRequest* req,
                     grpc::ServerWriter<health::HealthCheckResponse>* writer) override {
    health::HealthCheckResponse resp;
    resp.set_status(Known(req->service()) ? health::HealthCheckResponse::SERVING
                                          : health::HealthCheckResponse::SERVICE_UNKNOWN);
    if (!writer->Write(resp)) return grpc::Status::OK;
    // The status never changes while we serve; hold the stream until the caller leaves.
    while (!ctx->IsCancelled() && !RT().shutting_down()) std::this_thread::sleep_for(kCancelPoll);
    return grpc::Status::OK;
  }

  grpc::Status List(grpc::ServerContext*, const health::HealthListRequest*, health::HealthListResponse* resp) override {
    health::HealthCheckResponse serving;
    serving.set_status(health::HealthCheckResponse::SERVING);
    (*resp->mutable_statuses())[""] = serving;
    (*resp->mutable_statuses())[kHealthServiceName] = serving;
    return grpc::Status::OK;
  }

 private:
  static bool Known(const std::string& name) { return name.empty() || name == kHealthServiceName; }
};

class BrokerService final : public plugin::GRPCBroker::Service {
 public:
  // The host offers its host-service socket here. This plugin dials none of the host's
  // services, but the stream must stay open: the host treats a closed broker as a failed load.
  // The end of the stream is the host's going, unless it opens another at once (HostWatch).
  grpc::Status StartStream(grpc::ServerContext*, grpc::ServerReaderWriter<plugin::ConnInfo, plugin::ConnInfo>* stream) override {
    Watch().BrokerOpened();
    struct Closed {
      ~Closed() { Watch().BrokerClosed(); }
    } closed;
    plugin::ConnInfo info;
    while (stream->Read(&info)) {
      RT().logger()->Trace("broker connection offered by host", {{"service_id", info.service_id()},
                                                                 {"network", info.network()},
                                                                 {"address", info.address()}});
    }
    return grpc::Status::OK;
  }
};

class ControllerService final : public plugin::GRPCController::Service {
 public:
  grpc::Status Shutdown(grpc::ServerContext*, const plugin::Empty*, plugin::Empty*) override {
    RT().RequestShutdown();
    return grpc::Status::OK;
  }
};

class StdioService final : public plugin::GRPCStdio::Service {
 public:
  grpc::Status StreamStdio(grpc::ServerContext* ctx, const google::protobuf::Empty*,
                           grpc::ServerWriter<plugin::StdioData>* writer) override {
    Runtime::Chunk chunk;
    while (!ctx->IsCancelled() && !RT().shutting_down()) {
      if (!RT().PopStdio(&chunk)) continue;
      plugin::StdioData msg;
      msg.set_channel(chunk.channel);
      msg.set_data(std::move(chunk.data));
      if (!writer->Write(msg)) break;
    }
    return grpc::Status::OK;
  }
};

// ---- standard output and standard error after the handshake ----

void PumpPipe(int fd, plugin::StdioData::Channel channel) {
  char buf[kStdioChunk];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    RT().PushStdio(channel, std::string(buf, static_cast<size_t>(n)));
  }
}

// Points fd at a new pipe whose data goes to the stdio service; returns false on failure.
bool RedirectToStdio(int fd, plugin::StdioData::Channel channel) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return false;
  if (::dup2(p[1], fd) < 0) {
    ::close(p[0]);
    ::close(p[1]);
    return false;
  }
  ::close(p[1]);
  std::thread(PumpPipe, p[0], channel).detach();
  return true;
}

// ---- interrupt signals ----

// Ctrl-C on the host's terminal reaches the plugin too; the host stops the plugin itself.
bool IgnoreInterrupts() {
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // The reading end blocks; only the handler's end must never block.
  int flags = ::fcntl(g_signal_pipe[0], F_GETFL);
  ::fcntl(g_signal_pipe[0], F_SETFL, flags & ~O_NONBLOCK);
  std::thread([] {
    int64_t count = 0;
    char buf[64];
    for (;;) {
      ssize_t n = ::read(g_signal_pipe[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t i = 0; i < n; ++i) {
        ++count;
        RT().logger()->Trace("plugin received interrupt signal, ignoring", {{"count", count}});
      }
    }
  }).detach();
  return HandleSignal(SIGINT, OnInterrupt);
}

// ---- the socket ----

struct SocketPath {
  std::string path;
  qv::Err err;
};

// A fresh path "<dir>/plugin<random>": a temporary file is made to reserve the name, then
// removed so that the socket can take its place.
SocketPath NewSocketPath() {
  std::string dir = SocketDirectory();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string tmpl = dir + "/pluginXXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) return {"", MakeError("creating a temporary file in " + dir + ": " + std::strerror(errno))};
  ::close(fd);
  std::string path(buf.data());
  ::unlink(path.c_str());
  if (path.size() >= sizeof(sockaddr_un{}.sun_path))
    return {"", MakeError("socket path " + path + " is longer than a Unix socket address allows")};
  if (path.find('|') != std::string::npos) return {"", MakeError("socket path " + path + " contains '|'")};
  return {path, nullptr};
}

// The group named (or numbered) by PLUGIN_UNIX_SOCKET_GROUP.
qv::Result<gid_t> LookupGroup(const std::string& group) {
  std::vector<char> buf(16384);
  struct group grp {};
  struct group* found = nullptr;
  int rc;
  while ((rc = ::getgrnam_r(group.c_str(), &grp, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 24))
    buf.resize(buf.size() * 4);  // a group with many members
  if (rc == 0 && found) return {found->gr_gid, nullptr};
  char* end = nullptr;
  errno = 0;
  unsigned long id = std::strtoul(group.c_str(), &end, 10);
  if (!group.empty() && end && *end == '\0' && errno == 0 && group[0] != '-') return {static_cast<gid_t>(id), nullptr};
  return {0, MakeError("unknown group " + group)};
}

// Only the plugin's own user may connect, or its user and the given group: whoever connects
// can have certificates signed.
qv::Err RestrictSocket(const std::string& path) {
  const char* group = Env("PLUGIN_UNIX_SOCKET_GROUP");
  if (!group) {
    if (::chmod(path.c_str(), 0600) != 0) return MakeError("chmod " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  auto gid = LookupGroup(group);
  if (gid.err) return WrapError("PLUGIN_UNIX_SOCKET_GROUP: " + gid.err->Error(), gid.err);
  if (::chown(path.c_str(), static_cast<uid_t>(-1), gid.value) != 0)
    return MakeError("chgrp " + std::string(group) + " " + path + ": " + std::strerror(errno));
  if (::chmod(path.c_str(), 0660) != 0) return MakeError("chmod " + path + ": " + std::strerror(errno));
  return nullptr;
}

// The listening socket at path. It is created owner-only from the start, so nobody else can
// connect before it has its final mode.
qv::Result<int> Listen(const std::string& path) {
  auto failed = [&path](int fd, int err) -> qv::Result<int> {
    if (fd >= 0) ::close(fd);
    return {-1, MakeError("failed to listen on " + path + ": " + std::strerror(err))};
  };
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return failed(-1, errno);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);  // NewSocketPath checked the length
  mode_t old_umask = ::umask(0177);
  int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  int err = errno;
  ::umask(old_umask);
  if (rc != 0) return failed(fd, err);
  if (::listen(fd, SOMAXCONN) != 0) {
    err = errno;
    ::unlink(path.c_str());
    return failed(fd, err);
  }
  return {fd, nullptr};
}

// Hands each connection of the socket to the gRPC server, after noting it for the watch of
// the host, until the plugin stops.
void AcceptConnections(int listener, grpc::experimental::ExternalConnectionAcceptor* acceptor) {
  for (;;) {
    pollfd p{listener, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(kCancelPoll.count()));
    if (RT().shutting_down()) return;
    if (ready <= 0) continue;
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);  // as the server's own sockets
    if (fd < 0) {
      // Out of descriptors or memory: the connection waits in the backlog meanwhile.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) std::this_thread::sleep_for(kCancelPoll);
      continue;
    }
    Watch().Connected(fd);
    grpc::experimental::ExternalConnectionAcceptor::NewConnectionParameters params;
    params.listener_fd = listener;
    params.fd = fd;
    acceptor->HandleNewConnection(&params);
  }
}

// Ends the process after the host's Shutdown, or once the host is gone: stops the server at
// once and the plugin's own work (ServeOptions::stop), removes the socket.
[[noreturn]] void StopAndExit(grpc::Server* server, const std::string& socket_path, std::function<void()> stop) {
  auto server_stopped = std::make_shared<std::atomic<bool>>(false);
  auto plugin_stopped = std::make_shared<std::atomic<bool>>(!stop);
  std::thread([server, server_stopped] {
    // Calls still running are cancelled at once; the Shutdown answer itself is already out.
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(100));
    *server_stopped = true;
  }).detach();
  if (stop) {
    std::thread([stop = std::move(stop), plugin_stopped] {
      stop();
      *plugin_stopped = true;
    }).detach();
  }
  // The host kills the process 2 s after Shutdown; a handler that does not notice its
  // cancellation, or work of the plugin that does not end at once, must not hold the exit up.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (!(*server_stopped && *plugin_stopped) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::unlink(socket_path.c_str());
  std::fflush(nullptr);
#ifdef QV_LEAK_CHECK_AT_EXIT
  // On a leak it writes its report and ends the process with a failure (unless detect_leaks=0).
  __lsan_do_leak_check();
#endif
  std::_Exit(0);
}

}  // namespace

int NegotiateProtocolVersion(const char* host_versions, const std::vector<int>& supported) {
  int lowest = supported.empty() ? 1 : supported.front();
  for (int v : supported) lowest = std::min(lowest, v);
  if (!host_versions || !*host_versions) return lowest;
  int best = -1;
  std::string_view rest(host_versions);
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string item(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // Trim spaces.
    size_t b = item.find_first_not_of(" \t");
    size_t e = item.find_last_not_of(" \t");
    if (b == std::string::npos) continue;
    item = item.substr(b, e - b + 1);
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(item.c_str(), &end, 10);
    if (*end != '\0' || errno != 0) continue;
    for (int s : supported)
      if (s == v && s > best) best = s;
  }
  return best >= 0 ? best : lowest;
}

std::string SocketDirectory() {
  if (const char* d = Env("PLUGIN_UNIX_SOCKET_DIR")) return d;
  if (const char* d = Env("TMPDIR")) return d;
  return "/tmp";
}

std::string HandshakeLine(int app_version, const std::string& socket_path, const std::string& server_cert) {
  return std::to_string(kCoreProtocolVersion) + "|" + std::to_string(app_version) + "|unix|" + socket_path + "|grpc|" +
         server_cert;
}

int Serve(ServeOptions options) {
  Runtime& rt = RT();
  rt.set_logger(options.logger ? options.logger : qv::log::Default());

  const char* cookie = std::getenv(options.plugin_type.c_str());
  if (!cookie || options.plugin_type != cookie) {
    WriteFd(2, kCookieNotice);
    return 1;
  }

  // A host that went away must not kill us through a write to its pipes.
  ::signal(SIGPIPE, SIG_IGN);
  if (!IgnoreInterrupts()) rt.logger()->Warn("could not install the interrupt signal handler", {{"error", std::strerror(errno)}});
  // From here on the plugin ends with its host (HostWatch).
  if (auto err = Watch().Start()) rt.logger()->Warn("could not watch the process that started the plugin", {{"error", err}});

  int app_version = NegotiateProtocolVersion(std::getenv("PLUGIN_PROTOCOL_VERSIONS"), {1});

  SocketPath sock = NewSocketPath();
  if (sock.err) {
    rt.logger()->Error("plugin init error", {{"error", sock.err}});
    return 1;
  }

  std::shared_ptr<grpc::ServerCredentials> creds;
  std::string cert_field;
  if (const char* client_cert = Env("PLUGIN_CLIENT_CERT")) {
    if (auto err = detail::CheckCertificatePem(client_cert)) {
      rt.logger()->Error("plugin init error", {{"error", err}});
      return 1;
    }
    auto server_cert = detail::GenerateServerCert();
    if (server_cert.err) {
      rt.logger()->Error("plugin init error", {{"error", server_cert.err}});
      return 1;
    }
    grpc::SslServerCredentialsOptions ssl(GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
    ssl.pem_root_certs = client_cert;
    ssl.pem_key_cert_pairs.push_back({server_cert.value.key_pem, server_cert.value.cert_pem});
    creds = grpc::SslServerCredentials(ssl);
    cert_field = server_cert.value.cert_der_base64;
  } else {
    creds = grpc::InsecureServerCredentials();
  }

  std::vector<std::string> names;
  for (const auto& s : options.services) names.push_back(s.name);
  static InitService* init_service = nullptr;
  init_service = new InitService(names, options.set_logger, options.deinit);
  static HealthService health_service;
  static BrokerService broker_service;
  static ControllerService controller_service;
  static StdioService stdio_service;

  grpc::reflection::InitProtoReflectionServerBuilderPlugin();
  grpc::ServerBuilder builder;
  // The plugin accepts the host's connections itself, so that it sees each one end.
  std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor = builder.experimental().AddExternalConnectionAcceptor(
      grpc::ServerBuilder::experimental_type::ExternalConnectionType::FROM_FD, creds);
  builder.RegisterService(&health_service);
  builder.RegisterService(&broker_service);
  builder.RegisterService(&controller_service);
  builder.RegisterService(&stdio_service);
  builder.RegisterService(init_service);
  for (const auto& s : options.services) {
    if (s.service) builder.RegisterService(s.service);
  }
  // The host keeps its streams open for days: no idle or age limit on connections (none is
  // set by default, and none is set here).

  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  if (!server) {
    rt.logger()->Error("plugin init error", {{"error", "failed to start the gRPC server"}});
    return 1;
  }
  auto listener = Listen(sock.path);
  if (listener.err) {
    rt.logger()->Error("plugin init error", {{"error", listener.err}});
    server->Shutdown(std::chrono::system_clock::now());
    return 1;
  }
  if (auto err = RestrictSocket(sock.path)) {
    rt.logger()->Error("plugin init error", {{"error", err}});
    server->Shutdown(std::chrono::system_clock::now());
    ::unlink(sock.path.c_str());
    return 1;
  }
  std::thread(AcceptConnections, listener.value, acceptor.release()).detach();  // both live until the process ends

  // The announcement goes straight to fd 1, ahead of anything buffered in stdio.
  WriteFd(1, HandshakeLine(app_version, sock.path, cert_field) + "\n");

  // From here on, standard output and standard error go to the host through the stdio
  // service; the log keeps the original standard error. The original standard output stays
  // open (unused), as the host may watch it.
  int log_fd = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  int keep_stdout = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  (void)keep_stdout;
  if (log_fd >= 0) {
    qv::log::SetStderrFd(log_fd);
    // Output the process buffered before now is flushed into the stdio service too, never
    // ahead of the handshake.
    if (!RedirectToStdio(1, plugin::StdioData::STDOUT) || !RedirectToStdio(2, plugin::StdioData::STDERR))
      rt.logger()->Warn("could not redirect standard output to the host", {{"error", std::strerror(errno)}});
  }

  rt.WaitForShutdown();
  StopAndExit(server.get(), sock.path, std::move(options.stop));
}

}  // namespace qv::pluginsdk
