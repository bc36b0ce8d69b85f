// The plugin process as the host runs it.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grpcpp/security/credentials.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "grpc/health/v1/health.grpc.pb.h"
#include "plugin/grpc_broker.grpc.pb.h"
#include "plugin/grpc_controller.grpc.pb.h"
#include "plugin/grpc_stdio.grpc.pb.h"
#include "qv/core/unique_fd.hpp"
#include "qv/sanitizer/reports.hpp"
#include "qv/standin/host.hpp"
#include "spire/plugin/server/upstreamauthority/v1/upstreamauthority.grpc.pb.h"
#include "spire/service/common/config/v1/config.grpc.pb.h"
#include "spire/service/private/init/v1/init.grpc.pb.h"

extern char** environ;

namespace qv::standin {

namespace ua = spire::plugin::server::upstreamauthority::v1;
namespace cfg = spire::service::common::config::v1;
namespace initv1 = spire::service::private_::init::v1;

namespace {

// The host reads standard error with a 64 KiB buffer; longer lines arrive in pieces.
constexpr size_t kHostLineBuffer = 64 * 1024;

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Cancels a call when its time is up, unless disarmed first.
class CallTimer {
 public:
  CallTimer(grpc::ClientContext* ctx, milliseconds after) : ctx_(ctx), deadline_(std::chrono::steady_clock::now() + after) {
    thread_ = std::thread([this] {
      std::unique_lock lock(mu_);
      if (!cv_.wait_until(lock, deadline_, [this] { return disarmed_; })) {
        fired_ = true;
        ctx_->TryCancel();
      }
    });
  }
  ~CallTimer() { Disarm(); }
  void Disarm() {
    {
      std::lock_guard lock(mu_);
      disarmed_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool fired() {
    std::lock_guard lock(mu_);
    return fired_;
  }

 private:
  grpc::ClientContext* ctx_;
  std::chrono::steady_clock::time_point deadline_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool disarmed_ = false;
  bool fired_ = false;
  std::thread thread_;
};

template <class Response, class Reader>
StreamResult<Response> ReadStream(grpc::ClientContext& ctx, Reader& reader, milliseconds first_timeout,
                                  milliseconds wait_after_first) {
  StreamResult<Response> out;
  Response resp;
  {
    CallTimer timer(&ctx, first_timeout);
    if (reader->Read(&resp)) {
      out.first = resp;
      out.responses = 1;
    }
    timer.Disarm();
    if (timer.fired() && !out.first) {
      out.status = reader->Finish();
      out.left_open = true;
      return out;
    }
  }
  if (out.first) {
    CallTimer timer(&ctx, wait_after_first);
    while (reader->Read(&resp)) ++out.responses;
    timer.Disarm();
    out.left_open = timer.fired();
  }
  out.status = reader->Finish();
  return out;
}

}  // namespace

std::vector<std::string> ServerHostServiceNames() {
  return {"spire.hostservice.server.identityprovider.v1.IdentityProvider",
          "spire.hostservice.server.agentstore.v1.AgentStore", "spire.hostservice.common.metrics.v1.Metrics"};
}

qv::Result<std::unique_ptr<PluginHost>> PluginHost::Launch(StartOptions options) {
  std::unique_ptr<PluginHost> h(new PluginHost());
  h->options_ = std::move(options);
  const StartOptions& o = h->options_;

  // The environment: ours, then the host's variables, then the caller's changes.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env.erase("UpstreamAuthority");
  env.erase("PLUGIN_CLIENT_CERT");
  if (o.cookie) env["UpstreamAuthority"] = "UpstreamAuthority";
  env["PLUGIN_MIN_PORT"] = "10000";
  env["PLUGIN_MAX_PORT"] = "25000";
  env["PLUGIN_PROTOCOL_VERSIONS"] = "1";
  if (o.auto_mtls) {
    if (o.host_cert) {
      h->host_cert_ = *o.host_cert;
    } else {
      auto cert = GenerateHostCert();
      if (cert.err) return {nullptr, cert.err};
      h->host_cert_ = cert.value;
    }
    env["PLUGIN_CLIENT_CERT"] = h->host_cert_.cert_pem;
  }
  for (const auto& [k, v] : o.env) {
    if (v) env[k] = *v;
    else env.erase(k);
  }
  // The plugin's sanitizer reports go to files of their own: after the handshake its standard
  // error is the stdio stream, which a process that dies of its report never flushes.
  if (const std::string& reports = qv::sanitizer::ProcessReportDir(); !reports.empty()) {
    auto current = [&env](const std::string& name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
    for (auto& [k, v] : qv::sanitizer::ReportFileOptions(reports + "/plugin", current)) env[k] = v;
  }

  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings{o.plugin_path};
  argv_strings.insert(argv_strings.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  qv::Pipe out = qv::MakePipe(O_CLOEXEC);
  if (!out.read) return {nullptr, MakeError(Errno("pipe"))};
  qv::Pipe err = qv::MakePipe(O_CLOEXEC);
  if (!err.read) return {nullptr, MakeError(Errno("pipe"))};
  qv::UniqueFd devnull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!devnull) return {nullptr, MakeError(Errno("open /dev/null"))};
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return {nullptr, MakeError(Errno("fork"))};
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // dies with its host, as under the real server
    if (::getppid() != parent) ::_exit(127);
    ::dup2(devnull.get(), 0);
    ::dup2(out.write.get(), 1);
    ::dup2(err.write.get(), 2);
    // The host's own SIGINT disposition must not leak into the plugin's start.
    ::signal(SIGINT, SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The child's ends are its own now: each reader sees the end of its pipe once the process
  // and its children have closed theirs.
  devnull.reset();
  out.write.reset();
  err.write.reset();
  h->pid_ = pid;
  h->stdout_thread_ = std::thread(&PluginHost::ReadStdout, h.get(), std::move(out.read));
  h->stderr_thread_ = std::thread(&PluginHost::ReadStderr, h.get(), std::move(err.read));
  return {std::move(h), nullptr};
}

qv::Result<std::unique_ptr<PluginHost>> PluginHost::Start(StartOptions options) {
  auto h = Launch(std::move(options));
  if (h.err) return h;
  if (auto err = h.value->ReadHandshake()) return {nullptr, err};
  if (auto err = h.value->Connect()) return {nullptr, err};
  return h;
}

PluginHost::~PluginHost() {
  CloseBroker();
  CloseStdio();
  channel_.reset();
  if (!exit_) {
    Kill();
    WaitExit(milliseconds(5000));
  }
  // A plugin killed before its Shutdown had no chance to remove its socket: the host that
  // killed it removes what it left, so that test runs do not pile sockets up in /tmp.
  struct stat st {};
  if (exit_ && exit_->signal != 0 && handshake_.network == "unix" && !handshake_.address.empty() &&
      ::lstat(handshake_.address.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
    ::unlink(handshake_.address.c_str());
  if (stdout_thread_.joinable()) stdout_thread_.join();
  if (stderr_thread_.joinable()) stderr_thread_.join();
}

void PluginHost::ReadStdout(qv::UniqueFd fd) {
  char buf[4096];
  std::string pending;
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(mu_);
    if (first_line_) {
      stdout_rest_.append(buf, static_cast<size_t>(n));
      continue;
    }
    pending.append(buf, static_cast<size_t>(n));
    size_t nl = pending.find('\n');
    if (nl != std::string::npos) {
      first_line_ = pending.substr(0, nl);
      stdout_rest_ = pending.substr(nl + 1);
      cv_.notify_all();
    }
  }
  fd.reset();
  std::lock_guard lock(mu_);
  stdout_eof_ = true;
  cv_.notify_all();
}

void PluginHost::ReadStderr(qv::UniqueFd fd) {
  char buf[4096];
  std::string pending;
  auto take = [this](const std::string& line) {
    std::vector<std::string> problems;
    LogEntry e = ParseLogLine(line, &problems);
    logs_.push_back(std::move(e));
    problems_.insert(problems_.end(), problems.begin(), problems.end());
  };
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(mu_);
    stderr_raw_.append(buf, static_cast<size_t>(n));
    pending.append(buf, static_cast<size_t>(n));
    for (;;) {
      size_t nl = pending.find('\n');
      if (nl == std::string::npos) {
        // A line longer than the host's buffer reaches it in pieces, each logged raw.
        while (pending.size() >= kHostLineBuffer) {
          problems_.push_back("line longer than the host's 64 KiB buffer");
          LogEntry e;
          e.raw = pending.substr(0, kHostLineBuffer);
          e.message = e.raw;
          e.level = "debug";
          logs_.push_back(std::move(e));
          pending.erase(0, kHostLineBuffer);
        }
        break;
      }
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line.size() >= kHostLineBuffer) problems_.push_back("line longer than the host's 64 KiB buffer");
      take(line);
    }
    cv_.notify_all();
  }
  fd.reset();
  std::lock_guard lock(mu_);
  if (!pending.empty()) take(pending);
  stderr_eof_ = true;
  cv_.notify_all();
}

qv::Err PluginHost::ReadHandshake() {
  std::unique_lock lock(mu_);
  if (!cv_.wait_for(lock, options_.handshake_timeout, [this] { return first_line_ || stdout_eof_; })) {
    lock.unlock();
    Kill();
    return MakeError("timeout while waiting for plugin to start");
  }
  if (!first_line_) return MakeError("plugin exited before we could connect");
  auto hs = ParseHandshake(*first_line_);
  handshake_ = hs.value;
  return hs.err;
}

qv::Err PluginHost::Connect() {
  if (handshake_.network != "unix") return MakeError("stand-in host dials unix sockets only, got " + handshake_.network);
  grpc::ChannelArguments args;
  args.SetMaxReceiveMessageSize(INT_MAX);
  args.SetMaxSendMessageSize(INT_MAX);
  std::shared_ptr<grpc::ChannelCredentials> creds;
  if (options_.auto_mtls) {
    // The host reads the certificate only from a field longer than 50 characters.
    if (handshake_.server_cert.size() <= 50) return MakeError("plugin announced no server certificate");
    auto pem = ServerCertPem(handshake_.server_cert);
    if (pem.err) return pem.err;
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = pem.value;
    ssl.pem_private_key = host_cert_.key_pem;
    ssl.pem_cert_chain = host_cert_.cert_pem;
    creds = grpc::SslCredentials(ssl);
    args.SetSslTargetNameOverride("localhost");
  } else {
    creds = grpc::InsecureChannelCredentials();
    args.SetString(GRPC_ARG_DEFAULT_AUTHORITY, "unused");
  }
  channel_ = grpc::CreateCustomChannel("unix:" + handshake_.address, creds, args);
  if (!channel_->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10)))
    return MakeError("could not connect to the plugin at " + handshake_.address);

  OpenBroker();

  // Stdio: what the plugin writes to its standard output and error after the handshake.
  stdio_ctx_ = std::make_unique<grpc::ClientContext>();
  stdio_thread_ = std::thread([this, stub = plugin::GRPCStdio::NewStub(channel_)] {
    google::protobuf::Empty empty;
    auto reader = stub->StreamStdio(stdio_ctx_.get(), empty);
    plugin::StdioData data;
    while (reader->Read(&data)) {
      std::lock_guard lock(mu_);
      stdio_[static_cast<int>(data.channel())] += data.data();
      cv_.notify_all();
    }
    reader->Finish();
  });
  return nullptr;
}

void PluginHost::OpenBroker() {
  if (broker_thread_.joinable()) CloseBroker();
  // The host offers its host-service socket as service 1 and keeps the stream.
  {
    std::lock_guard lock(mu_);
    broker_status_.reset();
  }
  broker_ctx_ = std::make_unique<grpc::ClientContext>();
  auto broker = plugin::GRPCBroker::NewStub(channel_);
  std::shared_ptr<grpc::ClientReaderWriter<plugin::ConnInfo, plugin::ConnInfo>> stream(
      broker->StartStream(broker_ctx_.get()).release());
  plugin::ConnInfo offer;
  offer.set_service_id(1);
  offer.set_network("unix");
  offer.set_address("/tmp/plugin-host-services-standin");
  stream->Write(offer);
  {
    std::lock_guard lock(broker_mu_);
    broker_writes_done_ = [stream] { stream->WritesDone(); };
  }
  broker_thread_ = std::thread([this, stream, stub = std::shared_ptr<plugin::GRPCBroker::Stub>(std::move(broker))] {
    plugin::ConnInfo info;
    while (stream->Read(&info)) {
    }
    grpc::Status st = stream->Finish();
    std::lock_guard lock(mu_);
    broker_status_ = st;
    cv_.notify_all();
  });
}

qv::Result<std::vector<std::string>> PluginHost::Init(const std::vector<std::string>& host_service_names) {
  auto stub = initv1::Init::NewStub(channel_);
  grpc::ClientContext ctx;
  initv1::InitRequest req;
  for (const auto& n : host_service_names) req.add_host_service_names(n);
  initv1::InitResponse resp;
  grpc::Status st = stub->Init(&ctx, req, &resp);
  if (!st.ok()) return {{}, MakeError("failed to initialize plugin: " + st.error_message())};
  return {std::vector<std::string>(resp.plugin_service_names().begin(), resp.plugin_service_names().end()), nullptr};
}

grpc::Status PluginHost::Configure(const std::string& hcl, const std::string& trust_domain, milliseconds deadline) {
  auto stub = cfg::Config::NewStub(channel_);
  grpc::ClientContext ctx;
  if (deadline > milliseconds(0)) ctx.set_deadline(std::chrono::system_clock::now() + deadline);
  cfg::ConfigureRequest req;
  req.mutable_core_configuration()->set_trust_domain(trust_domain);
  req.set_hcl_configuration(hcl);
  cfg::ConfigureResponse resp;
  return stub->Configure(&ctx, req, &resp);
}

StreamResult<ua::MintX509CAResponse> PluginHost::MintX509CAAndSubscribe(const std::string& csr_der, int32_t preferred_ttl,
                                                                         milliseconds first_timeout,
                                                                         milliseconds wait_after_first) {
  auto stub = ua::UpstreamAuthority::NewStub(channel_);
  grpc::ClientContext ctx;
  ua::MintX509CARequest req;
  req.set_csr(csr_der);
  req.set_preferred_ttl(preferred_ttl);
  auto reader = stub->MintX509CAAndSubscribe(&ctx, req);
  return ReadStream<ua::MintX509CAResponse>(ctx, reader, first_timeout, wait_after_first);
}

StreamResult<ua::PublishJWTKeyResponse> PluginHost::PublishJWTKeyAndSubscribe(const spire::plugin::types::JWTKey& key,
                                                                              milliseconds first_timeout,
                                                                              milliseconds wait_after_first) {
  auto stub = ua::UpstreamAuthority::NewStub(channel_);
  grpc::ClientContext ctx;
  ua::PublishJWTKeyRequest req;
  *req.mutable_jwt_key() = key;
  auto reader = stub->PublishJWTKeyAndSubscribe(&ctx, req);
  return ReadStream<ua::PublishJWTKeyResponse>(ctx, reader, first_timeout, wait_after_first);
}

grpc::Status PluginHost::Deinit() {
  auto stub = initv1::Init::NewStub(channel_);
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
  initv1::DeinitRequest req;
  initv1::DeinitResponse resp;
  return stub->Deinit(&ctx, req, &resp);
}

grpc::Status PluginHost::Shutdown(const std::function<void()>& sending) {
  auto stub = plugin::GRPCController::NewStub(channel_);
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
  plugin::Empty req, resp;
  if (sending) sending();
  return stub->Shutdown(&ctx, req, &resp);
}

void PluginHost::CloseBroker() {
  std::function<void()> done;
  {
    std::lock_guard lock(broker_mu_);
    done = std::move(broker_writes_done_);
    broker_writes_done_ = nullptr;
  }
  if (done) done();
  if (broker_ctx_) broker_ctx_->TryCancel();
  if (broker_thread_.joinable()) broker_thread_.join();
}

void PluginHost::Disconnect() {
  CloseBroker();
  CloseStdio();
  channel_.reset();
}

void PluginHost::CloseStdio() {
  if (stdio_ctx_) stdio_ctx_->TryCancel();
  if (stdio_thread_.joinable()) stdio_thread_.join();
}

PluginHost::StopResult PluginHost::Stop(milliseconds grace) {
  StopResult r;
  r.deinit = Deinit();
  CloseBroker();
  r.shutdown = Shutdown();
  channel_.reset();
  auto ex = WaitExit(grace);
  if (!ex) {
    r.killed = true;  // "plugin failed to exit gracefully"
    Kill();
    ex = WaitExit(milliseconds(5000));
  }
  if (ex) r.exit = *ex;
  CloseStdio();
  return r;
}

std::optional<ExitStatus> PluginHost::WaitExit(milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!exit_) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      ExitStatus e;
      if (WIFEXITED(status)) {
        e.exited = true;
        e.code = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        e.signal = WTERMSIG(status);
      }
      exit_ = e;
      break;
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(10));
  }
  // What the process wrote may still be in its pipes: read them to their end (within the same
  // time), so that the output is whole once the process has ended.
  std::unique_lock lock(mu_);
  cv_.wait_until(lock, until, [this] { return stdout_eof_ && stderr_eof_; });
  return exit_;
}

void PluginHost::Kill() {
  if (pid_ > 0 && !exit_) ::kill(pid_, SIGKILL);
}

std::vector<LogEntry> PluginHost::Logs() const {
  std::lock_guard lock(mu_);
  return logs_;
}

std::vector<std::string> PluginHost::LogProblems() const {
  std::lock_guard lock(mu_);
  return problems_;
}

std::string PluginHost::RawStderr() const {
  std::lock_guard lock(mu_);
  return stderr_raw_;
}

bool PluginHost::WaitForLog(const std::function<bool(const LogEntry&)>& match, milliseconds timeout) const {
  std::unique_lock lock(mu_);
  size_t seen = 0;
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (; seen < logs_.size(); ++seen)
      if (match(logs_[seen])) return true;
    if (cv_.wait_until(lock, until) == std::cv_status::timeout) {
      for (; seen < logs_.size(); ++seen)
        if (match(logs_[seen])) return true;
      return false;
    }
  }
}

std::string PluginHost::StdoutAfterHandshake() const {
  std::lock_guard lock(mu_);
  return stdout_rest_;
}

std::string PluginHost::StdioData(int channel) const {
  std::lock_guard lock(mu_);
  auto it = stdio_.find(channel);
  return it == stdio_.end() ? std::string() : it->second;
}

bool PluginHost::WaitForStdio(int channel, const std::string& needle, milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] {
    auto it = stdio_.find(channel);
    return it != stdio_.end() && it->second.find(needle) != std::string::npos;
  });
}

std::optional<grpc::Status> PluginHost::BrokerStatus() const {
  std::lock_guard lock(mu_);
  return broker_status_;
}

}  // namespace qv::standin
