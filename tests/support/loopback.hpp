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
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() before the accept loop runs would be lost, and the thread would never end.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~Loopback() {
    Release();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  int port() const { return port_; }
  std::string Origin(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }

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
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  Handler handler_;
  std::vector<SeenRequest> seen_;
  std::atomic<int> in_flight_{0}, max_in_flight_{0};
  std::mutex hold_mu_;
  std::condition_variable hold_cv_;
  bool released_ = false;
};

// A server that answers every connection with the same raw bytes and closes it, keeping the
// raw bytes of each request: for what the HTTP server above cannot show or send (the order of
// header fields on the wire, an answer without Content-Type).
class RawServer {
 public:
  explicit RawServer(std::string answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lk(mu_);
    return requests_;
  }

 private:
  void Serve() {
    for (;;) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string in;
      char buf[4096];
      size_t need = std::string::npos;
      while (need == std::string::npos || in.size() < need) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
        size_t end = in.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
          size_t length = 0;
          std::string head = in.substr(0, end);
          for (auto& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          size_t at = head.find("\r\ncontent-length:");
          if (at != std::string::npos) length = std::stoul(head.substr(at + 17));
          need = end + 4 + length;
        }
      }
      {
        std::lock_guard<std::mutex> lk(mu_);
        requests_.push_back(in);
      }
      ::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }

  std::string answer_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> requests_;
};

}  // namespace quorvane::testing
