#pragma once
// A loopback origin on which nothing listens: a connection to it is refused.
#include <string>

#include "tests/support/loopback_socket.hpp"

namespace quorvane::testing {

inline std::string ClosedPortBase() {
  const LoopbackSocket s = BindLoopback(0);
  ::close(s.fd);
  return "http://127.0.0.1:" + std::to_string(s.port);
}

}  // namespace quorvane::testing
