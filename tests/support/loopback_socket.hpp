#pragma once
// Plain sockets on loopback for the servers of the tests that decide every byte: a listening
// socket at a port the kernel picks, and the reading of one HTTP/1.1 request from a connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "qv/core/ascii.hpp"
#include "qv/core/unique_fd.hpp"

namespace quorvane::testing {

struct LoopbackSocket {
  qv::UniqueFd fd;
  int port = 0;
};

// A TCP socket bound to 127.0.0.1 (or another loopback `address`) at a free port (or at
// `port`), listening with this backlog, or only bound when backlog is 0. Throws when the
// kernel refuses. It and the connections the servers here accept on it are closed on exec: a
// program a test starts (the curl command) holds none of them open.
inline LoopbackSocket BindLoopback(int backlog, const char* address = "127.0.0.1", int port = 0) {
  LoopbackSocket s;
  s.fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.fd) throw std::runtime_error("cannot open a socket");
  int one = 1;
  ::setsockopt(s.fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t len = sizeof a;
  if (::inet_pton(AF_INET, address, &a.sin_addr) != 1 ||
      ::bind(s.fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      (backlog > 0 && ::listen(s.fd.get(), backlog) != 0) ||
      ::getsockname(s.fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("cannot bind a loopback port");
  s.port = ntohs(a.sin_port);
  return s;
}

struct RawRequest {
  std::string head;  // up to the blank line, which is not included
  std::string body;  // Content-Length bytes after it
};

// Whether a request's head has a field of that name (in lower case; the head's in any letter
// case), and where its value begins.
inline bool HeadField(std::string_view head, std::string_view name, size_t* value = nullptr) {
  for (size_t at = 0; (at = head.find('\n', at)) != std::string_view::npos;) {
    ++at;
    if (head.size() - at > name.size() && head[at + name.size()] == ':' &&
        qv::EqualFoldASCII(head.substr(at, name.size()), name)) {
      if (value) *value = at + name.size() + 1;
      return true;
    }
  }
  return false;
}

// Reads the next request from connection c: the head, then a body of Content-Length bytes (the
// field's name in any letter case), unless `reads_body` says of the head that the body is not to
// be read (a client that waits for "100 Continue" holds it back). `buf` holds what was read past
// the request, for the next one on the connection. False when the connection ends first; `buf`
// then holds what came.
inline bool ReadRequest(int c, std::string& buf, RawRequest& out, bool (*reads_body)(std::string_view head) = nullptr) {
  char chunk[4096];
  auto more = [&] {
    ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<size_t>(n));
    return true;
  };
  size_t end;
  while ((end = buf.find("\r\n\r\n")) == std::string::npos)
    if (!more()) return false;
  const std::string_view head = std::string_view(buf).substr(0, end);
  size_t length = 0, value = 0;
  if ((!reads_body || reads_body(head)) && HeadField(head, "content-length", &value))
    length = std::strtoul(buf.c_str() + value, nullptr, 10);
  while (buf.size() < end + 4 + length)
    if (!more()) return false;
  out.head = buf.substr(0, end);
  out.body = buf.substr(end + 4, length);
  buf.erase(0, end + 4 + length);
  return true;
}

}  // namespace quorvane::testing
