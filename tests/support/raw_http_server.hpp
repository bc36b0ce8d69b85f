#pragma once
// A bare HTTP/1.1 server on loopback, written on plain sockets so that a test decides what
// happens on the wire: answer a request, or read it and close the connection without a word.
// It counts every request it reads, on every connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::testing {

class RawHttpServer {
 public:
  enum class Action { kAnswer, kCloseWithoutAnswer };
  struct Seen {
    int connection;  // 1 for the first connection accepted
    std::string head;
    std::string body;
  };
  // Called for each request read (numbered from 1 across connections); kAnswer sends
  // `answer` (a JSON body) with status 200 on a kept-alive connection.
  using Policy = std::function<Action(int request)>;
  // A request as it arrived, for a policy that looks at its connection too.
  struct Arrival {
    int request;                     // from 1, across connections
    int connection;                  // 1 for the first connection accepted
    int on_connection;               // from 1, on its connection
    std::chrono::milliseconds idle;  // since the answer before it on its connection (0 for the first)
  };
  using ArrivalPolicy = std::function<Action(const Arrival&)>;

  explicit RawHttpServer(Policy policy, std::string answer = "{}")
      : RawHttpServer(ArrivalPolicy([policy = std::move(policy)](const Arrival& a) { return policy(a.request); }),
                      std::move(answer)) {}
  explicit RawHttpServer(ArrivalPolicy policy, std::string answer = "{}")
      : policy_(std::move(policy)), answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) std::abort();
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    accept_ = std::thread([this] { AcceptLoop(); });
  }
  ~RawHttpServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    accept_.join();
    std::vector<std::thread> conns;
    {
      // (Not held while joining: a connection that ends takes the lock to close.)
      std::lock_guard<std::mutex> lk(mu_);
      for (int c : open_)
        if (c >= 0) ::shutdown(c, SHUT_RDWR);
      conns.swap(conns_);
    }
    for (auto& t : conns) t.join();
  }
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Requests() const { return requests_.load(); }
  int Connections() const { return connections_.load(); }
  std::vector<Seen> SeenRequests() {
    std::lock_guard<std::mutex> lk(mu_);
    return seen_;
  }

 private:
  void AcceptLoop() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      const int number = ++connections_;
      std::lock_guard<std::mutex> lk(mu_);
      open_.push_back(c);
      conns_.emplace_back([this, c, number] { Serve(c, number); });
    }
  }

  void Serve(int c, int connection) {
    std::string buf;
    char chunk[4096];
    int on_connection = 0;
    auto answered = std::chrono::steady_clock::now();
    for (;;) {
      // The head, then a body of Content-Length bytes.
      size_t end;
      while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) return Close(c);
        buf.append(chunk, static_cast<size_t>(n));
      }
      std::string head = buf.substr(0, end);
      size_t length = 0;
      for (size_t at = 0; (at = head.find('\n', at)) != std::string::npos;) {
        ++at;
        if (head.compare(at, 15, "Content-Length:") == 0 || head.compare(at, 15, "content-length:") == 0)
          length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
      }
      while (buf.size() < end + 4 + length) {
        ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) return Close(c);
        buf.append(chunk, static_cast<size_t>(n));
      }
      std::string body = buf.substr(end + 4, length);
      buf.erase(0, end + 4 + length);
      const int number = ++requests_;
      {
        std::lock_guard<std::mutex> lk(mu_);
        seen_.push_back({connection, head, body});
      }
      ++on_connection;
      const auto idle = on_connection == 1 ? std::chrono::milliseconds(0)
                                           : std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - answered);
      if (policy_(Arrival{number, connection, on_connection, idle}) == Action::kCloseWithoutAnswer) return Close(c);
      std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(answer_.size()) + "\r\n\r\n" + answer_;
      if (::send(c, out.data(), out.size(), MSG_NOSIGNAL) < 0) return Close(c);
      answered = std::chrono::steady_clock::now();
    }
  }

  void Close(int c) {
    std::lock_guard<std::mutex> lk(mu_);
    for (auto& o : open_)
      if (o == c) o = -1;
    ::close(c);
  }

  ArrivalPolicy policy_;
  std::string answer_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> connections_{0};
  std::thread accept_;
  std::mutex mu_;
  std::vector<int> open_;
  std::vector<std::thread> conns_;
  std::vector<Seen> seen_;
};

}  // namespace quorvane::testing
