#pragma once
// Bare HTTP/1.1 servers on loopback, written on plain sockets so that a test decides what
// happens on the wire and sees every byte that came.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/loopback_socket.hpp"

namespace quorvane::testing {

// Answers requests on kept-alive connections, or reads one and closes the connection without a
// word, as the test's policy says. It counts every request it reads, on every connection.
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
      : RawHttpServer(std::move(policy), std::move(answer), BindLoopback(16)) {}
  // On a listening socket of the test's choice.
  RawHttpServer(ArrivalPolicy policy, std::string answer, LoopbackSocket s)
      : policy_(std::move(policy)), answer_(std::move(answer)) {
    fd_ = std::move(s.fd);
    port_ = s.port;
    accept_ = std::thread([this] { AcceptLoop(); });
  }
  ~RawHttpServer() {
    stop_ = true;
    ::shutdown(fd_.get(), SHUT_RDWR);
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
      qv::UniqueFd c(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!c) return;
      const int number = ++connections_;
      std::lock_guard<std::mutex> lk(mu_);
      open_.push_back(c.get());
      conns_.emplace_back([this, c = std::move(c), number]() mutable { Serve(std::move(c), number); });
    }
  }

  void Serve(qv::UniqueFd owned, int connection) {
    const int c = owned.get();
    std::string buf;
    RawRequest request;
    int on_connection = 0;
    auto answered = std::chrono::steady_clock::now();
    while (ReadRequest(c, buf, request)) {
      const int number = ++requests_;
      {
        std::lock_guard<std::mutex> lk(mu_);
        seen_.push_back({connection, request.head, request.body});
      }
      ++on_connection;
      const auto idle = on_connection == 1 ? std::chrono::milliseconds(0)
                                           : std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - answered);
      if (policy_(Arrival{number, connection, on_connection, idle}) == Action::kCloseWithoutAnswer) break;
      std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(answer_.size()) + "\r\n\r\n" + answer_;
      if (::send(c, out.data(), out.size(), MSG_NOSIGNAL) < 0) break;
      answered = std::chrono::steady_clock::now();
    }
    Close(owned);
  }

  // Closed under the lock, so that the destructor never shuts down a number reused since.
  void Close(qv::UniqueFd& c) {
    std::lock_guard<std::mutex> lk(mu_);
    for (auto& o : open_)
      if (o == c.get()) o = -1;
    c.reset();
  }

  ArrivalPolicy policy_;
  std::string answer_;
  qv::UniqueFd fd_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> connections_{0};
  std::thread accept_;
  std::mutex mu_;
  std::vector<int> open_;  // the connections' sockets, for the destructor to shut down
  std::vector<std::thread> conns_;
  std::vector<Seen> seen_;
};

// Accepts the connections of a loopback port of its own on a thread of its own, one at a time,
// and hands each to `serve`, closing it afterwards (unless `serve` closed it), until it is
// destroyed.
class OneConnectionAtATime {
 public:
  explicit OneConnectionAtATime(std::function<void(int)> serve)
      : OneConnectionAtATime(std::function<void(qv::UniqueFd&)>([serve = std::move(serve)](qv::UniqueFd& c) { serve(c.get()); })) {}
  explicit OneConnectionAtATime(std::function<void(qv::UniqueFd&)> serve) : serve_(std::move(serve)) {
    LoopbackSocket s = BindLoopback(8);
    fd_ = std::move(s.fd);
    port_ = s.port;
    thread_ = std::thread([this] {
      for (;;) {
        qv::UniqueFd c(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!c) return;
        serve_(c);
      }
    });
  }
  ~OneConnectionAtATime() {
    ::shutdown(fd_.get(), SHUT_RDWR);
    thread_.join();
  }
  OneConnectionAtATime(const OneConnectionAtATime&) = delete;
  OneConnectionAtATime& operator=(const OneConnectionAtATime&) = delete;

  int port() const { return port_; }

 private:
  std::function<void(qv::UniqueFd&)> serve_;
  qv::UniqueFd fd_;
  int port_ = 0;
  std::thread thread_;
};

// A server that answers every connection with the same raw bytes and closes it, keeping the
// raw bytes of each request: for what an HTTP server library cannot show or send (the order of
// header fields on the wire, an answer without Content-Type).
class RawServer {
 public:
  explicit RawServer(std::string answer) : answer_(std::move(answer)) {}

  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(conns_.port()); }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lk(mu_);
    return requests_;
  }

 private:
  void Serve(int c) {
    std::string in;
    RawRequest request;
    // A request cut short is kept as it came.
    if (ReadRequest(c, in, request)) in = request.head + "\r\n\r\n" + request.body + in;
    {
      std::lock_guard<std::mutex> lk(mu_);
      requests_.push_back(in);
    }
    ::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    ::shutdown(c, SHUT_WR);
  }

  std::string answer_;
  std::mutex mu_;
  std::vector<std::string> requests_;
  OneConnectionAtATime conns_{[this](int c) { Serve(c); }};  // last: it serves until it ends
};

// Takes turns with each connection, one at a time: reads a number of bytes, then sends its own,
// turn after turn, then closes it. For what speaks before HTTP on a connection (a SOCKS proxy's
// handshake). Origin() is the proxy URL of that scheme.
class TurnServer {
 public:
  struct Turn {
    size_t read;  // the bytes to read before answering
    std::string send;
  };
  explicit TurnServer(std::vector<Turn> turns) : turns_(std::move(turns)) {}

  std::string Origin(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(conns_.port());
  }

 private:
  void Serve(int c) {
    for (const Turn& t : turns_) {
      char chunk[512];
      size_t got = 0;
      ssize_t n = 1;
      while (got < t.read && (n = ::recv(c, chunk, std::min(sizeof chunk, t.read - got), 0)) > 0)
        got += static_cast<size_t>(n);
      if (n <= 0) break;
      ::send(c, t.send.data(), t.send.size(), MSG_NOSIGNAL);
    }
    // Closed once the client has: what it sent past the turns does not reset the connection.
    ::shutdown(c, SHUT_WR);
    const timeval bound{5, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    char rest[512];
    while (::recv(c, rest, sizeof rest, 0) > 0) {
    }
  }

  std::vector<Turn> turns_;
  OneConnectionAtATime conns_{[this](int c) { Serve(c); }};  // last: it serves until it ends
};

// Relays each connection, one at a time, to the port it asks for: as an HTTP proxy's tunnel
// (CONNECT, to that port of 127.0.0.1) or a SOCKS4 proxy's connection (to that IPv4 address and
// port). It counts the tunnels it made. DropTunnels drops the tunnel open as a proxy drops an
// idle one: it closes the side to the origin, passes on what the origin sends as it closes (TLS's
// close_notify), and resets the client's side. After DropNextRequest, the next bytes a client
// sends on a tunnel are taken and not passed on, and the client's side is reset: a request
// written that never arrives. Origin() is the proxy URL of that scheme.
class RelayProxy {
 public:
  enum class Kind { kConnect, kSocks4 };
  explicit RelayProxy(Kind kind) : kind_(kind) {}
  ~RelayProxy() {
    std::lock_guard<std::mutex> lk(mu_);
    stop_ = true;
    for (int fd : {client_, origin_})
      if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  RelayProxy(const RelayProxy&) = delete;
  RelayProxy& operator=(const RelayProxy&) = delete;

  std::string Origin(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(conns_.port());
  }
  int Tunnels() const { return tunnels_.load(); }
  // Returns once the tunnel open, if any, was dropped (at once where the origin closed its side
  // already).
  void DropTunnels() {
    std::unique_lock<std::mutex> lk(mu_);
    if (origin_ < 0) return;
    dropping_ = true;
    ::shutdown(origin_ended_ ? client_ : origin_, origin_ended_ ? SHUT_RD : SHUT_WR);
    cv_.wait(lk, [this] { return origin_ < 0; });
    dropping_ = false;
  }
  void DropNextRequest() {
    std::lock_guard<std::mutex> lk(mu_);
    take_next_ = true;
  }

 private:
  void Serve(qv::UniqueFd& c) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::string reply;
    if (kind_ == Kind::kConnect) {
      std::string buf;
      RawRequest request;
      if (!ReadRequest(c.get(), buf, request)) return;
      // "CONNECT host:port HTTP/1.1"
      const std::string target = request.head.substr(0, request.head.find(' ', 8));
      to.sin_port = htons(static_cast<std::uint16_t>(std::atoi(target.c_str() + target.rfind(':') + 1)));
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      reply = "HTTP/1.1 200 Connection established\r\n\r\n";
    } else {
      // Version, command, port, address, then a user name ending in a zero byte.
      std::string request;
      for (char byte = 1; request.size() < 9 || request.back() != 0; request.push_back(byte))
        if (::recv(c.get(), &byte, 1, 0) != 1) return;
      std::memcpy(&to.sin_port, request.data() + 2, 2);
      std::memcpy(&to.sin_addr, request.data() + 4, 4);
      reply = std::string{0, 90} + request.substr(2, 6);
    }
    qv::UniqueFd o(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!o || ::connect(o.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
        ::send(c.get(), reply.data(), reply.size(), MSG_NOSIGNAL) < 0)
      return;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (stop_) return;
      client_ = c.get();
      origin_ = o.get();
      origin_ended_ = false;
    }
    ++tunnels_;
    const bool reset = Relay(c.get(), o.get());
    std::lock_guard<std::mutex> lk(mu_);
    if (reset) {
      const linger now{1, 0};
      ::setsockopt(c.get(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    c.reset();
    o.reset();
    client_ = origin_ = -1;
    cv_.notify_all();
  }

  // Passes the bytes of each side on to the other, and an end of one on as the end of what goes
  // to the other, until both ended; true when the client's side is to be reset instead.
  bool Relay(int c, int o) {
    pollfd sides[2] = {{c, POLLIN, 0}, {o, POLLIN, 0}};
    char buf[16384];
    while (sides[0].fd >= 0 || sides[1].fd >= 0) {
      if (::poll(sides, 2, -1) < 0) return false;
      for (int i = 0; i < 2; ++i) {
        if (sides[i].fd < 0 || sides[i].revents == 0) continue;
        const int to = i == 0 ? o : c;
        const ssize_t n = ::recv(sides[i].fd, buf, sizeof buf, 0);
        bool take = false, dropping = false;
        {
          std::lock_guard<std::mutex> lk(mu_);
          if (n > 0 && i == 0) take = std::exchange(take_next_, false);
          dropping = dropping_;
        }
        if (take) return true;
        if (n > 0) {
          for (ssize_t sent = 0, m = 0; sent < n; sent += m)
            if ((m = ::send(to, buf + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL)) <= 0) return false;
          continue;
        }
        if (dropping) return true;
        ::shutdown(to, SHUT_WR);
        sides[i].fd = -1;
        if (i == 1) {
          std::lock_guard<std::mutex> lk(mu_);
          origin_ended_ = true;
        }
      }
    }
    return false;
  }

  const Kind kind_;
  std::atomic<int> tunnels_{0};
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool dropping_ = false;
  bool take_next_ = false;
  int client_ = -1, origin_ = -1;  // the sockets of the tunnel open
  bool origin_ended_ = false;      // its origin closed its side
  OneConnectionAtATime conns_{std::function<void(qv::UniqueFd&)>([this](qv::UniqueFd& c) { Serve(c); })};  // last
};

// Answers 417 Expectation Failed to each request that has an Expect field, once its head came
// (the body, which the client holds back until it is told to go on, is not read), and any other
// with 200, on a kept-alive connection; or, with `close_first`, the first of those others by
// closing the connection without an answer. Each answer goes `late` after its request came. It
// counts the heads that came, and keeps the bodies read. A client holds a body back only for a
// while (libcurl's expect_continue_timeout, 1 s by default), then sends it unasked: a test whose
// 417 must come first gives its client kBodyHeldBack, longer than any wait for the answer here.
// `before_answer`, when given, is called before each answer, after its pause, with the number of
// the head it answers (from 1, across connections): a test holds an answer there.
class RefusesExpectations {
 public:
  static constexpr std::chrono::milliseconds kBodyHeldBack{std::chrono::minutes(5)};
  explicit RefusesExpectations(bool close_first = false, std::chrono::milliseconds late = {},
                               std::function<void(int head)> before_answer = {})
      : close_first_(close_first), late_(late), before_answer_(std::move(before_answer)) {}
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(conns_.port()); }
  int Requests() const { return requests_.load(); }
  std::vector<std::string> Bodies() {
    std::lock_guard<std::mutex> lk(mu_);
    return bodies_;
  }

 private:
  static bool HasNoExpectation(std::string_view head) { return !HeadField(head, "expect"); }

  void Serve(int c) {
    std::string buf;
    RawRequest request;
    while (ReadRequest(c, buf, request, HasNoExpectation)) {
      const int head = ++requests_;
      const bool refused = !HasNoExpectation(request.head);
      if (!refused) {
        std::lock_guard<std::mutex> lk(mu_);
        bodies_.push_back(request.body);
        if (std::exchange(close_first_, false)) return;
      }
      std::this_thread::sleep_for(late_);
      if (before_answer_) before_answer_(head);
      const std::string body = refused ? R"({"error":"expectation failed"})" : "{}";
      const std::string out = std::string(refused ? "HTTP/1.1 417 Expectation Failed" : "HTTP/1.1 200 OK") +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
      if (::send(c, out.data(), out.size(), MSG_NOSIGNAL) < 0) return;
    }
  }

  std::atomic<int> requests_{0};
  std::mutex mu_;
  bool close_first_;
  const std::chrono::milliseconds late_;
  const std::function<void(int)> before_answer_;
  std::vector<std::string> bodies_;
  OneConnectionAtATime conns_{[this](int c) { Serve(c); }};  // last: it serves until it ends
};

// Answers each connection, one at a time, with its pieces of bytes, each sent after a pause of its
// own, then closes it: an answer that trickles in (its head included, a byte at a time), or, with
// `endless`, whose last piece is sent again and again until the client goes. With `reset`, the
// connection is reset at the end rather than closed (a TCP RST, whatever the client has not read).
class PacedServer {
 public:
  struct Piece {
    std::chrono::milliseconds after;
    std::string bytes;
  };
  explicit PacedServer(std::vector<Piece> pieces, bool endless = false, bool reset = false)
      : pieces_(std::move(pieces)), endless_(endless), reset_(reset) {
    LoopbackSocket s = BindLoopback(8);
    fd_ = std::move(s.fd);
    port_ = s.port;
    thread_ = std::thread([this] { Serve(); });
  }
  ~PacedServer() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      stop_ = true;
      if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
    }
    cv_.notify_all();
    ::shutdown(fd_.get(), SHUT_RDWR);
    thread_.join();
  }
  PacedServer(const PacedServer&) = delete;
  PacedServer& operator=(const PacedServer&) = delete;

  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // When each piece went to the kernel, in the order sent (on every connection): handed over
  // after `from`, and by `to` (over loopback, it has then arrived); a piece whose send has not
  // returned yet has `to` at time_point::max().
  struct Sent {
    std::chrono::steady_clock::time_point from, to;
  };
  std::vector<Sent> SentPieces() {
    std::lock_guard<std::mutex> lk(mu_);
    return sent_;
  }
  // When each request had arrived whole (on every connection, in their order): the answer's
  // pacing starts there.
  std::vector<std::chrono::steady_clock::time_point> Arrivals() {
    std::lock_guard<std::mutex> lk(mu_);
    return arrived_;
  }

 private:
  void Serve() {
    for (;;) {
      qv::UniqueFd c(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!c) return;
      {
        std::lock_guard<std::mutex> lk(mu_);
        conn_ = c.get();
      }
      std::string buf;
      RawRequest request;
      if (ReadRequest(c.get(), buf, request)) {
        {
          std::lock_guard<std::mutex> lk(mu_);
          arrived_.push_back(std::chrono::steady_clock::now());
        }
        Answer(c.get());
      }
      if (reset_) {
        const linger now{1, 0};
        ::setsockopt(c.get(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
      }
      // Closed under the lock, so that the destructor never shuts down a number reused since.
      std::lock_guard<std::mutex> lk(mu_);
      conn_ = -1;
      c.reset();
    }
  }

  void Answer(int c) {
    for (size_t i = 0; i < pieces_.size(); ++i) {
      {
        std::unique_lock<std::mutex> lk(mu_);
        if (cv_.wait_for(lk, pieces_[i].after, [this] { return stop_; })) return;
      }
      const std::string& bytes = pieces_[i].bytes;
      size_t at = 0;
      {
        std::lock_guard<std::mutex> lk(mu_);
        at = sent_.size();
        sent_.push_back({std::chrono::steady_clock::now(), std::chrono::steady_clock::time_point::max()});
      }
      bool first = true;
      do {
        const bool ok = ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL) >= 0;
        if (first) {
          first = false;
          std::lock_guard<std::mutex> lk(mu_);
          sent_[at].to = std::chrono::steady_clock::now();
        }
        if (!ok) return;
      } while (endless_ && i + 1 == pieces_.size() && !Stopped());
    }
  }

  bool Stopped() {
    std::lock_guard<std::mutex> lk(mu_);
    return stop_;
  }

  std::vector<Piece> pieces_;
  bool endless_;
  bool reset_;
  qv::UniqueFd fd_;
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  int conn_ = -1;
  std::vector<Sent> sent_;
  std::vector<std::chrono::steady_clock::time_point> arrived_;
  std::thread thread_;
};

}  // namespace quorvane::testing
