// The plugin process's side of the SPIRE plugin protocol: handshake, socket, framework
// services, stdio forwarding, signals and shutdown.
#include "qv/pluginsdk/serve.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <grpcpp/ext/proto_server_reflection_plugin.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/security/server_credentials.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "grpc/health/v1/health.grpc.pb.h"
#include "plugin/grpc_broker.grpc.pb.h"
#include "plugin/grpc_controller.grpc.pb.h"
#include "plugin/grpc_stdio.grpc.pb.h"
#include "spire/service/private/init/v1/init.grpc.pb.h"
#include "qv/core/unique_fd.hpp"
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
// How often the watch of the host looks at the plugin's parent without being woken.
constexpr auto kWatchPoll = std::chrono::milliseconds(200);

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
  // A stop asked for by a signal (SIGTERM, SIGHUP): the process then ends by that signal.
  void StopOnSignal(int sig, const char* name) {
    if (shutting_down()) return;
    logger()->Info("stopping the plugin on a signal", {{"signal", name}});
    {
      std::lock_guard lock(mu_);
      stop_signal_ = sig;
    }
    RequestShutdown();
  }
  // The signal that asked for the stop; 0 for none.
  int stop_signal() {
    std::lock_guard lock(mu_);
    return stop_signal_;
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
  int stop_signal_ = 0;

  std::mutex stdio_mu_;
  std::condition_variable stdio_cv_;
  std::deque<Chunk> stdio_;
  size_t stdio_bytes_ = 0;
};

Runtime& RT() {
  static Runtime* rt = new Runtime();  // never destroyed: the process ends with _Exit
  return *rt;
}

// ---- signals and the host's presence ----
//
// The plugin ends when its host says Shutdown (the controller service), when it is asked to
// by SIGTERM or SIGHUP (as a service manager stops a group of processes), or when the host
// process is gone; at no other time: a connection or a stream that ends while the host lives
// is no sign of its going (the host dials the socket again for its next call, and never starts
// again a plugin that ended). The host is gone
//   - when nothing reads the plugin's standard output any more. The host reads it until the
//     plugin has ended and holds its end for as long as it lives; once the last reader is gone
//     the plugin's end reports POLLERR, whatever stands between the two: wrappers that fork
//     and wait, a PID namespace, a wrapper that started the plugin in the background and
//     left. The plugin keeps that end (a duplicate of its standard output at the start) for
//     the watch.
//   - or when the process that started the plugin ends: getppid() is no longer that process
//     (where the parent is outside the plugin's PID namespace, getppid() is 0 throughout, and
//     the parent-death signal alone says it). A wrapper between the two dies with the host
//     (the host has its child killed when it dies), so a chain ends link by link; where
//     standard output is no pipe, this is the only sign.
// The kernel signals the parent's end (PR_SET_PDEATHSIG), which wakes the watch at once; the
// watch also looks every kWatchPoll. The kernel sends that signal also when only the thread
// that started the plugin ends, so the signal alone ends nothing where the parent can be seen.
// A parent-death signal the launcher asked for (setpriv --pdeathsig, unshare --kill-child, the
// host's own for its child) is read first and kept: where the plugin sees its parent, it takes
// the kernel's place and sends the signal to itself once its parent has ended (by the rules
// above, so not when only one of its threads ends), and then ends as below unless the signal
// ended it; where the parent is outside the plugin's PID namespace, the kernel sends it.
// Interrupt signals wake the watch too, and are only logged.

// What the signal handlers write to the watch.
constexpr char kInterrupted = 'i';
constexpr char kParentSignal = 'p';
constexpr char kTerminated = 't';
constexpr char kHungUp = 'h';
// Written once the parent-death signal is asked for: the parent may have ended before.
constexpr char kLook = 'l';

// The pipe from the signal handlers to the watch. Never destroyed: a handler may run until the
// process ends.
qv::Pipe* g_signals = nullptr;
// The plugin's end of the pipe its host reads standard output from, kept from the start; null
// when standard output is no pipe. Never destroyed: the watch polls it until the process ends.
qv::UniqueFd* g_host_out = nullptr;

// Writes one byte to the watch, as a signal handler may (errno is kept).
void Notify(char what) {
  int saved = errno;
  [[maybe_unused]] ssize_t n = ::write(g_signals->write.get(), &what, 1);
  errno = saved;
}

extern "C" void OnInterrupt(int) { Notify(kInterrupted); }
extern "C" void OnParentEnded(int) { Notify(kParentSignal); }
extern "C" void OnTerminate(int) { Notify(kTerminated); }
extern "C" void OnHangUp(int) { Notify(kHungUp); }

bool HandleSignal(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return ::sigaction(sig, &sa, nullptr) == 0;
}

// Handles sig unless the process started with it ignored: what its launcher chose (nohup)
// stays.
bool HandleSignalUnlessIgnored(int sig, void (*handler)(int)) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0) return false;
  return old.sa_handler == SIG_IGN || HandleSignal(sig, handler);
}

// The signal the kernel sends the plugin when the process that started it ends.
int ParentDeathSignal() { return SIGRTMIN + 2; }

// Logs each interrupt; ends the plugin on SIGTERM or SIGHUP, and once its host is gone.
void WatchHost(pid_t parent, int host_out, int launcher_signal) {
  int64_t interrupts = 0;
  bool parent_signalled = false;
  bool launcher_signal_sent = false;
  for (;;) {
    pollfd p[2] = {{g_signals->read.get(), POLLIN, 0}, {host_out, 0, 0}};
    const int ready = ::poll(p, host_out >= 0 ? 2 : 1, static_cast<int>(kWatchPoll.count()));
    if (ready > 0 && (p[0].revents & POLLIN)) {
      char buf[64];
      for (ssize_t n; (n = ::read(p[0].fd, buf, sizeof buf)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
          if (buf[i] == kInterrupted)
            RT().logger()->Trace("plugin received interrupt signal, ignoring", {{"count", ++interrupts}});
          else if (buf[i] == kParentSignal)
            parent_signalled = true;
          else if (buf[i] == kTerminated)
            return RT().StopOnSignal(SIGTERM, "SIGTERM");
          else if (buf[i] == kHungUp)
            return RT().StopOnSignal(SIGHUP, "SIGHUP");
        }
      }
    }
    if (ready > 0 && (p[1].revents & POLLERR)) return RT().HostGone("nothing reads the plugin's standard output any more");
    const bool parent_ended = parent == 0 ? parent_signalled : ::getppid() != parent;
    if (!parent_ended) continue;
    if (launcher_signal != 0 && !launcher_signal_sent) {
      // As the kernel would have sent it. A handled one (SIGTERM, SIGHUP) comes back through the
      // pipe at once; one the process ignores changes nothing, and the plugin ends as below.
      launcher_signal_sent = true;
      ::raise(launcher_signal);
      continue;
    }
    return RT().HostGone("the process that started the plugin ended");
  }
}

// Starts the watch, taking the present parent as the process that started the plugin. An
// error when the parent's end cannot be signalled (the watch then sees it within kWatchPoll).
qv::Err StartWatch() {
  int launcher_signal = 0;
  if (::prctl(PR_GET_PDEATHSIG, &launcher_signal) != 0) launcher_signal = 0;
  const pid_t parent = ::getppid();
  const int host_out = g_host_out ? g_host_out->get() : -1;
  // The parent outside the PID namespace: the launcher's signal stays the kernel's to send.
  if (parent == 0 && launcher_signal != 0) {
    std::thread(WatchHost, parent, host_out, 0).detach();
    return nullptr;
  }
  std::thread(WatchHost, parent, host_out, launcher_signal).detach();
  if (!HandleSignal(ParentDeathSignal(), OnParentEnded)) return MakeError(std::string("sigaction: ") + std::strerror(errno));
  if (::prctl(PR_SET_PDEATHSIG, ParentDeathSignal()) != 0) return MakeError(std::string("prctl: ") + std::strerror(errno));
  // The parent may have ended before the signal was asked for.
  Notify(kLook);
  return nullptr;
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
  grpc::Status StartStream(grpc::ServerContext*, grpc::ServerReaderWriter<plugin::ConnInfo, plugin::ConnInfo>* stream) override {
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

void PumpPipe(qv::UniqueFd fd, plugin::StdioData::Channel channel) {
  char buf[kStdioChunk];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    RT().PushStdio(channel, std::string(buf, static_cast<size_t>(n)));
  }
}

// Points fd at a new pipe whose data goes to the stdio service; returns false on failure.
bool RedirectToStdio(int fd, plugin::StdioData::Channel channel) {
  qv::Pipe p = qv::MakePipe(O_CLOEXEC);
  if (!p.read || ::dup2(p.write.get(), fd) < 0) return false;
  std::thread(PumpPipe, std::move(p.read), channel).detach();
  return true;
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
  qv::UniqueFd reserved(::mkstemp(buf.data()));
  if (!reserved) return {"", MakeError("creating a temporary file in " + dir + ": " + std::strerror(errno))};
  reserved.reset();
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

// Ends the process after the host's Shutdown, on SIGTERM or SIGHUP, or once the host is gone:
// stops the server at once and the plugin's own work (ServeOptions::stop), removes the socket.
// The process then exits with status 0, or ends by the signal that asked for the stop.
[[noreturn]] void StopAndExit(grpc::Server* server, const std::string& socket_path, std::function<void()> stop,
                              int stop_signal) {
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
  if (stop_signal != 0) {
    // Ended by the signal, as its sender expects of a process that does not stay for it.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(stop_signal, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, stop_signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(stop_signal);
    // The first process of a PID namespace cannot end by a signal of its own: the status a
    // shell gives a process that a signal ended.
    std::_Exit(128 + stop_signal);
  }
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
  // The host's end of standard output, watched for as long as the process lives. The
  // handshake goes out through it as through fd 1 (the same pipe); after the handshake fd 1
  // goes to the stdio service.
  qv::UniqueFd host_out(::fcntl(1, F_DUPFD_CLOEXEC, 3));
  struct stat out_stat {};
  if (host_out && ::fstat(host_out.get(), &out_stat) == 0 && S_ISFIFO(out_stat.st_mode))
    g_host_out = new qv::UniqueFd(std::move(host_out));
  // From here on interrupts are only logged (Ctrl-C on the host's terminal reaches the plugin
  // too; the host stops the plugin itself), SIGTERM and SIGHUP stop the plugin, and the plugin
  // ends with its host (WatchHost).
  g_signals = new qv::Pipe(qv::MakePipe(O_CLOEXEC | O_NONBLOCK));
  if (!g_signals->read || !HandleSignal(SIGINT, OnInterrupt))
    rt.logger()->Warn("could not install the interrupt signal handler", {{"error", std::strerror(errno)}});
  if (!g_signals->read || !HandleSignalUnlessIgnored(SIGTERM, OnTerminate) || !HandleSignalUnlessIgnored(SIGHUP, OnHangUp))
    rt.logger()->Warn("could not install the termination signal handlers", {{"error", std::strerror(errno)}});
  if (auto err = StartWatch()) rt.logger()->Warn("could not watch the process that started the plugin", {{"error", err}});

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
  builder.AddListeningPort("unix:" + sock.path, creds);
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

  // The socket is created owner-only from the start, so nobody else can connect before it
  // has its final mode.
  mode_t old_umask = ::umask(0177);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  ::umask(old_umask);
  if (!server) {
    rt.logger()->Error("plugin init error", {{"error", "failed to listen on " + sock.path}});
    ::unlink(sock.path.c_str());
    return 1;
  }
  if (auto err = RestrictSocket(sock.path)) {
    rt.logger()->Error("plugin init error", {{"error", err}});
    server->Shutdown(std::chrono::system_clock::now());
    ::unlink(sock.path.c_str());
    return 1;
  }

  // The announcement goes straight to fd 1, ahead of anything buffered in stdio.
  WriteFd(1, HandshakeLine(app_version, sock.path, cert_field) + "\n");

  // From here on, standard output and standard error go to the host through the stdio
  // service; the log keeps the original standard error, held until the process ends (Serve
  // does not return from here on). The original standard output stays open (unused) beside
  // it: the watch's, or, when it is no pipe, held here.
  qv::UniqueFd log_fd(::fcntl(2, F_DUPFD_CLOEXEC, 3));
  if (log_fd) {
    qv::log::SetStderrFd(log_fd.get());
    // Output the process buffered before now is flushed into the stdio service too, never
    // ahead of the handshake.
    if (!RedirectToStdio(1, plugin::StdioData::STDOUT) || !RedirectToStdio(2, plugin::StdioData::STDERR))
      rt.logger()->Warn("could not redirect standard output to the host", {{"error", std::strerror(errno)}});
  }

  rt.WaitForShutdown();
  StopAndExit(server.get(), sock.path, std::move(options.stop), rt.stop_signal());
}

}  // namespace qv::pluginsdk
