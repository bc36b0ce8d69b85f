#pragma once
// A loopback port whose connections never complete: it listens with a backlog of none, and one
// connection of its own, never accepted, fills that, so the kernel drops every further
// connection's SYN (as a host that is down, or a filter that drops, leaves a connect waiting),
// and the client's connect waits until a bound of its own ends it.
#include <sys/socket.h>

#include <stdexcept>
#include <string>

#include "tests/support/loopback_socket.hpp"

namespace quorvane::testing {

class UnansweredConnectPort {
 public:
  UnansweredConnectPort() : listener_(BindLoopback(0)) {
    if (::listen(listener_.fd.get(), 0) != 0) throw std::runtime_error("cannot listen on a loopback port");
    filler_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(listener_.port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (!filler_ || ::connect(filler_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      throw std::runtime_error("cannot fill the loopback port's backlog");
  }
  UnansweredConnectPort(const UnansweredConnectPort&) = delete;
  UnansweredConnectPort& operator=(const UnansweredConnectPort&) = delete;

  int port() const { return listener_.port; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(listener_.port); }
  std::string Base() const { return "http://" + HostPort(); }

 private:
  LoopbackSocket listener_;
  qv::UniqueFd filler_;
};

}  // namespace quorvane::testing
