#pragma once
// Loopback origins that never answer: one on which nothing listens (a connection to it is
// refused), one that accepts connections and says nothing, and one whose connections never
// complete.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/loopback_socket.hpp"

namespace quorvane::testing {

inline std::string ClosedPortBase() {
  const int port = BindLoopback(0).port;  // the socket closed again at once
  return "http://127.0.0.1:" + std::to_string(port);
}

// A loopback port that accepts connections (the kernel completes them from the backlog and
// keeps what arrives) and never answers.
class SilentPort {
 public:
  SilentPort() : socket_(BindLoopback(16)) {}
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(socket_.port); }

 private:
  LoopbackSocket socket_;
};

// A loopback port whose connections never complete, as to a host that is down or behind a
// filter that drops: it listens with its queue of connections not yet accepted full (of its own,
// never accepted), so the kernel drops every new connection's SYN (tcp_abort_on_overflow is 0,
// the kernel's default; with 1 it would reset them, and a test of a bound then fails at once),
// and a connect goes on until a bound of the client's ends it, or the system's retries (minutes
// on). It never accepts.
class UnansweredConnectPort {
 public:
  UnansweredConnectPort() : socket_(BindLoopback(1)) {
    if (!FillQueue(socket_.port, fillers_)) throw std::runtime_error("cannot fill the loopback port's queue");
  }
  UnansweredConnectPort(const UnansweredConnectPort&) = delete;
  UnansweredConnectPort& operator=(const UnansweredConnectPort&) = delete;

  std::string HostPort() const { return "127.0.0.1:" + std::to_string(socket_.port); }
  std::string Base(const std::string& scheme = "http") const { return scheme + "://" + HostPort(); }

  // Fills the queue of the socket listening at `port` with a backlog of 1 with connections of its
  // own, each complete (the kernel took it into the queue); false where one could not be made.
  static bool FillQueue(int port, std::vector<qv::UniqueFd>& fillers) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A backlog of 1 holds two; the third's SYN is dropped already.
    for (int i = 0; i < 2; ++i) {
      qv::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
      fillers.push_back(std::move(fd));
    }
    return true;
  }

 private:
  LoopbackSocket socket_;
  std::vector<qv::UniqueFd> fillers_;
};

}  // namespace quorvane::testing
