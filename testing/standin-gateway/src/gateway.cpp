#include "qv/standin/gateway.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "tests/support/server_thread.hpp"
#include "tls.hpp"

namespace qv::standin {
namespace {

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("no random bytes");
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : buf) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::string Text(const nlohmann::json& body, const char* key) {
  if (!body.is_object()) return "";
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The port of an IPv4 or IPv6 socket address.
int PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// The server's workers: a thread for each connection being served, started when none is idle.
// httplib's own pool has a fixed number of threads (CPPHTTPLIB_THREAD_POOL_COUNT, 8 at least),
// and a connection beyond them waits unread: a request held at the gateway keeps its worker, so
// a hold of a whole route would leave every request past the pool's size uncounted, never held,
// and a test waiting for it to be counted would wait out its bound.
class GrowingPool : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    std::lock_guard<std::mutex> lk(mu_);
    jobs_.push_back(std::move(fn));
    // An idle worker takes it, unless as many jobs wait as there are idle workers.
    if (idle_ < jobs_.size()) threads_.emplace_back([this] { Work(); });
    else cv_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard<std::mutex> lk(mu_);
      shutdown_ = true;
    }
    cv_.notify_all();
    // Only the server's own thread enqueues, and it has stopped doing so: no thread is added.
    for (auto& t : threads_) t.join();
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lk(mu_);
    for (;;) {
      ++idle_;
      cv_.wait(lk, [this] { return shutdown_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // shutting down, nothing left to serve
      std::function<void()> fn = std::move(jobs_.front());
      jobs_.pop_front();
      lk.unlock();
      fn();
      lk.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool shutdown_ = false;
};

}  // namespace

// ---- small values ----

Gateway::Reply Gateway::Reply::Json(const nlohmann::json& body, int status) {
  Reply r;
  r.status = status;
  r.body = body.dump();
  return r;
}

Gateway::Reply Gateway::Reply::Error(int status, const std::string& message) {
  return Json(nlohmann::json{{"error", message}}, status);
}

Gateway::Fault Gateway::Fault::Status(int status, std::string message) {
  Fault f;
  f.kind = Kind::kStatus;
  f.status = status;
  f.message = std::move(message);
  return f;
}
Gateway::Fault Gateway::Fault::Slow(std::chrono::milliseconds delay) {
  Fault f;
  f.kind = Kind::kSlow;
  f.delay = delay;
  return f;
}
Gateway::Fault Gateway::Fault::Drop() {
  Fault f;
  f.kind = Kind::kDrop;
  return f;
}
Gateway::Fault Gateway::Fault::MalformedJSON() {
  Fault f;
  f.kind = Kind::kMalformedJSON;
  return f;
}
Gateway::Fault Gateway::Fault::NoToken() {
  Fault f;
  f.kind = Kind::kNoToken;
  return f;
}

// ---- life ----

Gateway::Gateway() : Gateway(Options()) {}

Gateway::Gateway(Options options) : options_(std::move(options)) {
  // A dropped connection makes the server's late write fail; that must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (options_.https) {
    auto cert = MakeSelfSignedCert();
    if (!cert.ok()) throw std::runtime_error("stand-in gateway certificate: " + cert.error);
    ca_file_ = cert.pem_path;
    server_ = std::make_unique<httplib::SSLServer>(cert.cert.get(), cert.key.get());
    if (!server_->is_valid()) throw std::runtime_error("stand-in gateway: TLS server not valid");
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Short keep-alive: stopping waits for idle connections at most this long.
  server_->set_keep_alive_timeout(1);
  // Answers go out at once rather than waiting on the client's delayed acknowledgement.
  server_->set_tcp_nodelay(true);
  // As many workers as connections: held requests never keep others from being counted.
  server_->new_task_queue = [] { return new GrowingPool(); };
  server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); });
  auto refuse = [](const httplib::Request&, httplib::Response& res) {
    res.status = 405;
    res.set_content(nlohmann::json{{"error", "method not allowed"}}.dump(), "application/json");
  };
  server_->Get(".*", refuse);
  server_->Put(".*", refuse);
  server_->Delete(".*", refuse);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("stand-in gateway: cannot bind 127.0.0.1");
  serving_ = std::make_unique<quorvane::testing::ServerThread>();
  serving_->Listen(*server_, port_);
}

Gateway::~Gateway() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  serving_->Stop();
  if (!ca_file_.empty()) {
    std::error_code ec;
    std::filesystem::remove(ca_file_, ec);
  }
}

std::string Gateway::URL() const {
  return std::string(options_.https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + options_.base_path;
}

// ---- configuration ----

void Gateway::AddAccessKey(const std::string& access_id, const std::string& access_key) {
  std::lock_guard<std::mutex> lk(mu_);
  access_keys_[access_id] = {access_key};
}

void Gateway::AlsoAcceptAccessKey(const std::string& access_id, const std::string& access_key) {
  std::lock_guard<std::mutex> lk(mu_);
  access_keys_[access_id].insert(access_key);
}

void Gateway::RefuseAccessKey(const std::string& access_id, const std::string& access_key) {
  std::lock_guard<std::mutex> lk(mu_);
  auto it = access_keys_.find(access_id);
  if (it != access_keys_.end()) it->second.erase(access_key);
}

void Gateway::AddK8s(const K8sIdentity& identity) {
  std::lock_guard<std::mutex> lk(mu_);
  k8s_.push_back(identity);
}

void Gateway::SetCloudChecker(const std::string& access_type, CloudChecker checker) {
  std::lock_guard<std::mutex> lk(mu_);
  if (checker) cloud_[access_type] = std::move(checker);
  else cloud_.erase(access_type);
}

void Gateway::SetTokenLifetime(std::chrono::milliseconds lifetime) {
  std::lock_guard<std::mutex> lk(mu_);
  options_.token_lifetime = lifetime;
}

void Gateway::ExpireTokens() {
  std::lock_guard<std::mutex> lk(mu_);
  const Clock::time_point now = Clock::now();
  for (auto& [token, t] : tokens_) t.expires = std::min(t.expires, now);
}

void Gateway::ForgetTokens() {
  std::lock_guard<std::mutex> lk(mu_);
  tokens_.clear();
}

void Gateway::Route(const std::string& route, Handler handler, bool require_token) {
  std::lock_guard<std::mutex> lk(mu_);
  routes_[route] = RouteEntry{std::move(handler), require_token};
}

void Gateway::InjectFault(const std::string& route, Fault fault, int times) {
  if (times == 0) return;
  std::lock_guard<std::mutex> lk(mu_);
  faults_[route].push_back(PendingFault{std::move(fault), times});
}

void Gateway::ClearFaults() {
  std::lock_guard<std::mutex> lk(mu_);
  faults_.clear();
}

// ---- tokens ----

std::string Gateway::IssueLocked(const std::string& access_id) {
  std::string token = options_.token_prefix + RandomHex(16);
  tokens_[token] = IssuedToken{access_id, Clock::now() + options_.token_lifetime};
  issued_order_.push_back(token);
  return token;
}

Gateway::TokenCheck Gateway::CheckTokenLocked(const nlohmann::json& body) const {
  TokenCheck c;
  const std::string token = Text(body, "token");
  if (token.empty()) {
    c.reason = "missing token";
    return c;
  }
  auto it = tokens_.find(token);
  if (it == tokens_.end()) {
    c.reason = "unknown token";
    return c;
  }
  if (Clock::now() >= it->second.expires) {
    c.reason = "token expired";
    return c;
  }
  c.ok = true;
  c.access_id = it->second.access_id;
  return c;
}

Gateway::TokenCheck Gateway::CheckToken(const nlohmann::json& body) const {
  std::lock_guard<std::mutex> lk(mu_);
  return CheckTokenLocked(body);
}

bool Gateway::IsValidToken(const std::string& token) const { return CheckToken(nlohmann::json{{"token", token}}).ok; }

std::vector<std::string> Gateway::IssuedTokens() const {
  std::lock_guard<std::mutex> lk(mu_);
  return issued_order_;
}

// ---- what arrived ----

int Gateway::Count(const std::string& route) const {
  std::lock_guard<std::mutex> lk(mu_);
  auto it = counts_.find(route);
  return it == counts_.end() ? 0 : it->second;
}

std::vector<Gateway::Seen> Gateway::Requests(const std::string& route) const {
  std::lock_guard<std::mutex> lk(mu_);
  std::vector<Seen> out;
  for (const Seen& s : seen_)
    if (s.route == route) out.push_back(s);
  return out;
}

std::vector<Gateway::Seen> Gateway::AllRequests() const {
  std::lock_guard<std::mutex> lk(mu_);
  return seen_;
}

void Gateway::ClearRequests() {
  std::lock_guard<std::mutex> lk(mu_);
  cleared_ += seen_.size();
  seen_.clear();
  counts_.clear();
}

bool Gateway::WaitForCount(const std::string& route, int n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, timeout, [&] {
    auto it = counts_.find(route);
    return (it == counts_.end() ? 0 : it->second) >= n;
  });
}

// ---- serving ----

bool Gateway::TakeFaultLocked(const std::string& route, Fault& out) {
  auto it = faults_.find(route);
  if (it == faults_.end() || it->second.empty()) return false;
  PendingFault& p = it->second.front();
  out = p.fault;
  if (p.remaining > 0 && --p.remaining == 0) it->second.erase(it->second.begin());
  return true;
}

void Gateway::Sleep(std::chrono::milliseconds d, unsigned releases) {
  std::unique_lock<std::mutex> lk(mu_);
  cv_.wait_for(lk, d, [this, releases] { return stopping_ || releases_ != releases; });
}

void Gateway::WaitWhileHeld(unsigned holds, const std::string& route, unsigned route_holds) {
  std::unique_lock<std::mutex> lk(mu_);
  cv_.wait(lk, [&] { return stopping_ || hold_generation_ != holds || route_releases_[route] != route_holds; });
}

void Gateway::Hold(HoldPicker pick) {
  std::lock_guard<std::mutex> lk(mu_);
  hold_ = std::move(pick);
}

void Gateway::ReleaseHeld() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    hold_ = nullptr;
    ++hold_generation_;
  }
  cv_.notify_all();
}

void Gateway::ReleaseHeldSoFar() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    ++hold_generation_;
  }
  cv_.notify_all();
}

void Gateway::ReleaseHeldOf(const std::string& route) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    ++route_releases_[route];
  }
  cv_.notify_all();
}

int Gateway::HeldCount() const {
  std::lock_guard<std::mutex> lk(mu_);
  return held_;
}

bool Gateway::WaitForHeld(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return held_ >= n; });
}

std::optional<Gateway::Clock::time_point> Gateway::WaitForLetGo(int nth, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lk(mu_);
  const auto index = static_cast<size_t>(nth - 1);
  if (nth < 1 || !cv_.wait_for(lk, timeout, [&] { return index < let_go_.size() && let_go_[index]; })) return std::nullopt;
  return let_go_[index];
}

void Gateway::ReleaseSlowAnswers() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    ++releases_;
  }
  cv_.notify_all();
}

void Gateway::DropConnection(const httplib::Request& req, httplib::Response& res) {
  // Find the server's end of this connection (local port = ours, peer port = the client's)
  // and shut it down, so that the client sees the connection end without any answer.
  bool dropped = false;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir)) {
      const int fd = std::atoi(e->d_name);
      if (fd <= 2) continue;
      sockaddr_storage local{}, peer{};
      socklen_t ll = sizeof(local), pl = sizeof(peer);
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0) continue;
      if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
      if (PortOf(local) == port_ && PortOf(peer) == req.remote_port) {
        ::shutdown(fd, SHUT_RDWR);
        dropped = true;
        break;
      }
    }
    closedir(dir);
  }
  if (!dropped) {
    // Could not find the socket: end the answer after its headers instead.
    res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink&) { return false; });
  }
}

Gateway::Reply Gateway::Login(const Seen& seen) {
  if (!seen.json.is_object()) return Reply::Error(400, "malformed request body");
  const std::string type = Text(seen.json, "access-type");
  const std::string id = Text(seen.json, "access-id");
  CloudChecker checker;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (type == "access_key") {
      auto it = access_keys_.find(id);
      if (!id.empty() && it != access_keys_.end() && it->second.count(Text(seen.json, "access-key")) != 0)
        return Reply::Json({{"token", IssueLocked(id)}});
      return Reply::Error(401, "access denied: wrong access id or access key");
    }
    if (type == "k8s") {
      for (const K8sIdentity& k : k8s_) {
        if (k.access_id == id && !id.empty() &&
            k.service_account_token == Text(seen.json, "k8s-service-account-token") &&
            k.auth_config_name == Text(seen.json, "k8s-auth-config-name") &&
            (k.gateway_url.empty() || k.gateway_url == Text(seen.json, "gateway-url")))
          return Reply::Json({{"token", IssueLocked(id)}});
      }
      return Reply::Error(401, "access denied: kubernetes identity not accepted");
    }
    if (type != "aws_iam" && type != "azure_ad" && type != "gcp")
      return Reply::Error(400, "unsupported access type");
    auto it = cloud_.find(type);
    if (it != cloud_.end()) checker = it->second;
  }
  // The checker runs without the lock: it may take its time or call back into the gateway.
  if (checker && checker(AuthAttempt{type, id, seen.json})) {
    std::lock_guard<std::mutex> lk(mu_);
    return Reply::Json({{"token", IssueLocked(id)}});
  }
  return Reply::Error(401, "access denied: cloud identity not accepted");
}

void Gateway::Dispatch(const httplib::Request& req, httplib::Response& res) {
  Seen seen;
  seen.route = req.path;
  if (!options_.base_path.empty()) {
    if (seen.route.compare(0, options_.base_path.size(), options_.base_path) == 0)
      seen.route = seen.route.substr(options_.base_path.size());
    else
      seen.route = "";  // outside the base path: no route
  }
  seen.body = req.body;
  seen.json = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  if (seen.json.is_discarded()) seen.json = nullptr;
  seen.headers = req.headers;
  seen.at = Clock::now();
  // Recorded, counted and given its fault in one step: a test that waits for the Nth request
  // of a route knows that this request has the Nth fault, and that ReleaseSlowAnswers() from
  // now on ends its slow answer, even while this thread has yet to get that far.
  Fault fault;
  bool faulted = false;
  unsigned releases = 0;
  std::optional<unsigned> held;
  unsigned route_holds = 0;
  size_t number = 0;  // of this request among all recorded
  {
    std::lock_guard<std::mutex> lk(mu_);
    number = cleared_ + seen_.size();
    seen_.push_back(seen);
    const int n = ++counts_[seen.route];
    faulted = TakeFaultLocked(seen.route, fault);
    releases = releases_;
    if (hold_ && hold_(seen, n)) {
      seen.held_as = seen_.back().held_as = ++held_;
      let_go_.emplace_back();
      held = hold_generation_;
      route_holds = route_releases_[seen.route];
    }
  }
  cv_.notify_all();
  // However this request ends, the moment its answer was made is recorded (unless the record
  // was cleared meanwhile).
  struct Answered {
    Gateway& gw;
    size_t number;
    ~Answered() {
      std::lock_guard<std::mutex> lk(gw.mu_);
      if (number >= gw.cleared_ && number - gw.cleared_ < gw.seen_.size()) gw.seen_[number - gw.cleared_].answered = Clock::now();
    }
  } answered{*this, number};
  if (held) {
    WaitWhileHeld(*held, seen.route, route_holds);
    // Let go: from here on the request goes on as any other.
    {
      std::lock_guard<std::mutex> lk(mu_);
      let_go_[static_cast<size_t>(seen.held_as - 1)] = Clock::now();
    }
    cv_.notify_all();
  }

  auto send = [&res](const Reply& r) {
    res.status = r.status;
    res.set_content(r.body, r.content_type.c_str());
  };

  if (faulted) {
    switch (fault.kind) {
      case Fault::Kind::kStatus:
        send(Reply::Error(fault.status, fault.message));
        return;
      case Fault::Kind::kSlow:
        Sleep(fault.delay, releases);
        break;  // then answer as usual
      case Fault::Kind::kDrop:
        DropConnection(req, res);
        return;
      case Fault::Kind::kMalformedJSON: {
        Reply r;
        r.body = "{\"token\": \"unterminated";
        send(r);
        return;
      }
      case Fault::Kind::kNoToken:
        send(Reply::Json(nlohmann::json::object()));
        return;
    }
  }

  if (seen.route == "/auth") {
    send(Login(seen));
    return;
  }

  // Every other route needs a valid token, whether or not anybody serves it.
  RouteEntry entry;
  bool found = false;
  TokenCheck check;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = routes_.find(seen.route);
    if (it != routes_.end()) {
      entry = it->second;
      found = true;
    }
    check = CheckTokenLocked(seen.json);
  }
  if ((!found || entry.require_token) && !check.ok) {
    send(Reply::Error(401, "unauthorized: " + check.reason));
    return;
  }
  if (!found) {
    send(Reply::Error(404, "no such route: " + seen.route));
    return;
  }
  send(entry.handler(Call{req, seen.json, check.access_id}));
}

}  // namespace qv::standin
