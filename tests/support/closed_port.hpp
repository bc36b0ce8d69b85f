#pragma once
// Loopback origins that never answer: one on which nothing listens (a connection to it is
// refused), and one that accepts connections and says nothing.
#include <string>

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

}  // namespace quorvane::testing
