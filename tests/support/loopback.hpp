#pragma once
// A real HTTP server on loopback for the client tests: every request it receives is recorded
// and answered by a handler the test sets. Slow handlers wait on Hold(), which Release() (and
// the destructor) ends, so that no test waits for a sleeping handler on teardown.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "tests/support/server_thread.hpp"

namespace quorvane::testing {

struct SeenRequest {
  std::string method;
  std::string path;    // the decoded path
  std::string target;  // the request target as it came, query included
  std::string body;
  httplib::Headers headers;
  httplib::Params params;
  httplib::MultipartFormDataMap files;
  int remote_port = 0;

  // Number of fields with this name (letter case aside).
  size_t Count(const std::string& name) const { return headers.count(name); }
  std::string Get(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  // Whether a field is named exactly so, letter for letter.
  bool HasExactName(const std::string& name) const {
    for (const auto& [k, v] : headers)
      if (k == name) return true;
    return false;
  }
};

class Loopback {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Starts an HTTP server, or the given one (an httplib::SSLServer, say).
  explicit Loopback(std::unique_ptr<httplib::Server> server = nullptr)
      : server_(server ? std::move(server) : std::make_unique<httplib::Server>()) {
    server_->set_keep_alive_timeout(1);
    auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
      Handler h;
      {
        std::lock_guard<std::mutex> lk(mu_);
        seen_.push_back(
            SeenRequest{req.method, req.path, req.target, req.body, req.headers, req.params, req.files, req.remote_port});
        h = handler_;
      }
      ++in_flight_;
      int now = in_flight_.load();
      int prev = max_in_flight_.load();
      while (now > prev && !max_in_flight_.compare_exchange_weak(prev, now)) {
      }
      if (h) h(req, res);
      else res.set_content("{}", "application/json");
      --in_flight_;
    };
    server_->Get(".*", dispatch);
    server_->Post(".*", dispatch);
    server_->Put(".*", dispatch);
    server_->Delete(".*", dispatch);
    running_.Start(*server_);
  }

  ~Loopback() {
    Release();
    running_.Stop();
  }

  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  int port() const { return running_.port(); }
  std::string Origin(const std::string& scheme = "http") const { return running_.Origin(scheme); }

  void SetHandler(Handler h) {
    std::lock_guard<std::mutex> lk(mu_);
    handler_ = std::move(h);
  }
  // Answers every request with this status, body and Content-Type ("" sends none).
  void Answer(int status, std::string body, std::string content_type = "application/json") {
    SetHandler([status, body, content_type](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      if (content_type.empty()) res.body = body;
      else res.set_content(body, content_type);
    });
  }

  std::vector<SeenRequest> Seen() {
    std::lock_guard<std::mutex> lk(mu_);
    return seen_;
  }
  size_t SeenCount() {
    std::lock_guard<std::mutex> lk(mu_);
    return seen_.size();
  }
  int MaxInFlight() const { return max_in_flight_.load(); }

  // For handlers: waits until Release() or d has passed.
  void Hold(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lk(hold_mu_);
    hold_cv_.wait_for(lk, d, [this] { return released_; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lk(hold_mu_);
      released_ = true;
    }
    hold_cv_.notify_all();
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::mutex mu_;
  Handler handler_;
  std::vector<SeenRequest> seen_;
  std::atomic<int> in_flight_{0}, max_in_flight_{0};
  std::mutex hold_mu_;
  std::condition_variable hold_cv_;
  bool released_ = false;
  ServerThread running_;  // last: stopped before the state its handlers use is destroyed
};

}  // namespace quorvane::testing
