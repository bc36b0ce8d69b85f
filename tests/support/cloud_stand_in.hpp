#pragma once
// Loopback stand-ins for cloud endpoints, a guard that sets environment variables for one test
// and puts them back afterwards, and the kinds of file a credential variable may name.
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "qv/core/base64.hpp"
#include "tests/support/closed_port.hpp"
#include "tests/support/fifo.hpp"
#include "tests/support/loopback_socket.hpp"
#include "tests/support/server_thread.hpp"

namespace quorvane::testing {

// An HTTP server on 127.0.0.1 at a free port. Register routes on server(), then Start().
// Every request is recorded before it is routed.
class StandIn {
 public:
  struct Seen {
    std::string method;
    std::string path;
    std::string target;  // path and query as sent
    std::multimap<std::string, std::string> params;
    httplib::Headers headers;
    std::string body;

    std::string Header(const std::string& name) const {
      auto it = headers.find(name);
      return it == headers.end() ? std::string() : it->second;
    }
    bool HasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
  };

  StandIn() {
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard<std::mutex> lock(mu_);
      seen_.push_back(Seen{req.method, req.path, req.target, req.params, req.headers, req.body});
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  ~StandIn() { Stop(); }

  httplib::Server& server() { return server_; }

  void Start() { running_.Start(server_); }
  void Stop() { running_.Stop(); }

  int port() const { return running_.port(); }
  std::string HostPort() const { return running_.HostPort(); }
  std::string Base() const { return running_.Origin(); }

  std::vector<Seen> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_.size();
  }

 private:
  httplib::Server server_;
  std::mutex mu_;
  std::vector<Seen> seen_;
  ServerThread running_;
};

// SilentPort and ClosedPortBase: closed_port.hpp.

// A route of a stand-in that takes its requests in and answers none until released: a peer
// that stalls after the request, for a client's own time-out. Each request is noted with the
// moment it arrived (read whole, as the handler is called): the client's bound for the exchange
// began before that moment. Released, each answers 503. Its end releases them, so that it must go
// before the stand-in, whose stop waits for its handlers; a request that comes after it is
// answered at once (the handlers share its state).
class Stall {
 public:
  using Clock = std::chrono::steady_clock;

  Stall() = default;
  Stall(const Stall&) = delete;
  Stall& operator=(const Stall&) = delete;
  ~Stall() { Release(); }

  // The handler to register for the route.
  httplib::Server::Handler Handler() {
    return [state = state_](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lk(state->mu);
      state->arrivals.push_back(Clock::now());
      state->cv.notify_all();
      state->cv.wait(lk, [&] { return state->released; });
      res.status = 503;
    };
  }
  // Lets every request held go, and answers those that come later at once.
  void Release() {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->released = true;
    state_->cv.notify_all();
  }
  // The moment the n-th request (from 1) arrived, once it has; nullopt after `timeout`.
  std::optional<Clock::time_point> WaitForArrival(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lk(state_->mu);
    if (!state_->cv.wait_for(lk, timeout, [&] { return state_->arrivals.size() >= n; })) return std::nullopt;
    return state_->arrivals[n - 1];
  }
  size_t Count() {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->arrivals.size();
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Clock::time_point> arrivals;
    bool released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Sets and unsets environment variables; restores every one it touched when destroyed.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }
  void Set(const std::string& name, const std::string& value) {
    Save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Save(name);
    ::unsetenv(name.c_str());
  }

 private:
  void Save(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh directory under the system's temporary directory, removed when destroyed.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qv-cloud-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& content) const {
    std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

// Standard Base64 decoding (the payloads are standard Base64).
inline std::optional<std::string> DecodeStdBase64(const std::string& in) {
  auto r = qv::DecodeBase64(in);
  if (r.err) return std::nullopt;
  return std::move(r.value);
}

// Every variable that steers a cloud credential source, and the proxy variables.
inline const std::vector<std::string>& CloudVariables() {
  static const std::vector<std::string> v = {
      "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_PROFILE", "AWS_DEFAULT_PROFILE",
      "AWS_SHARED_CREDENTIALS_FILE", "AWS_CONFIG_FILE", "AWS_REGION", "AWS_DEFAULT_REGION",
      "AWS_WEB_IDENTITY_TOKEN_FILE", "AWS_ROLE_ARN", "AWS_ROLE_SESSION_NAME",
      "AWS_CONTAINER_CREDENTIALS_RELATIVE_URI", "AWS_CONTAINER_CREDENTIALS_FULL_URI",
      "AWS_CONTAINER_AUTHORIZATION_TOKEN", "AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE", "AWS_EC2_METADATA_DISABLED",
      "AWS_EC2_METADATA_SERVICE_ENDPOINT", "AWS_EC2_METADATA_SERVICE_ENDPOINT_MODE", "GOOGLE_APPLICATION_CREDENTIALS",
      "GCE_METADATA_HOST", "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
      "no_proxy", "NO_PROXY"};
  return v;
}

// What a variable that names a credential file may point at.
enum class FileKind {
  kFIFO,       // read whole, it held the reader until something wrote to it
  kDevice,     // /dev/zero, endless
  kOversized,  // a regular file larger than any credential file
  kMissing,
  kSymlink,    // a symbolic link to a good file: read
};

inline std::string KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kFIFO: return "FIFO";
    case FileKind::kDevice: return "/dev/zero";
    case FileKind::kOversized: return "oversized file";
    case FileKind::kMissing: return "missing file";
    case FileKind::kSymlink: return "symbolic link to a good file";
  }
  return "?";
}

// A path of that kind in dir (under `name`); kSymlink links to a file with `good` in it.
inline std::string MakeFile(const TempDir& dir, FileKind kind, const std::string& name, const std::string& good) {
  const std::filesystem::path p = dir.path() / name;
  std::error_code ec;
  std::filesystem::remove(p, ec);
  switch (kind) {
    case FileKind::kFIFO:
      ::mkfifo(p.c_str(), 0600);
      break;
    case FileKind::kDevice:
      return "/dev/zero";
    case FileKind::kOversized:
      dir.Write(name, good);
      std::filesystem::resize_file(p, 600 * 1024);
      break;
    case FileKind::kMissing:
      break;
    case FileKind::kSymlink:
      std::filesystem::create_symlink(dir.Write(name + ".target", good), p);
      break;
  }
  return p.string();
}

// fn's result, run on a thread of its own and waited for at most 5 s (GetUnlessHeldByFIFO).
template <class Fn>
auto WithoutBlocking(const std::string& fifo, Fn fn) {
  auto run = std::async(std::launch::async, std::move(fn));
  return quorvane::testing::GetUnlessHeldByFIFO(run, fifo, "the reader");
}

}  // namespace quorvane::testing
