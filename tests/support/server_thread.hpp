#pragma once
// An httplib server run on 127.0.0.1 at a free port, in a thread of its own, until Stop() or
// destruction. Register the routes first: Start() returns once the server accepts connections.
// The stand-in gateway serves through it too.
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <httplib.h>

namespace quorvane::testing {

class ServerThread {
 public:
  ServerThread() = default;
  explicit ServerThread(httplib::Server& server) { Start(server); }
  ~ServerThread() { Stop(); }
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

  void Start(httplib::Server& server) {
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("cannot bind a loopback port");
    Listen(server, port);
  }
  // Serves a server already bound to port (of 127.0.0.1); returns once it accepts connections.
  void Listen(httplib::Server& server, int port) {
    server_ = &server;
    port_ = port;
    auto listening = std::make_shared<std::atomic<bool>>(true);
    thread_ = std::thread([&server, listening] {
      server.listen_after_bind();
      *listening = false;
    });
    // stop() before the accept loop runs would be lost, and the thread would never end: wait
    // for the loop, or for the thread's end where it cannot run.
    while (!server.is_running()) {
      if (!*listening) {
        thread_.join();
        throw std::runtime_error("cannot serve on a loopback port");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Stops the server and waits for its thread; nothing happens when it is not running.
  void Stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Origin(const std::string& scheme = "http") const { return scheme + "://" + HostPort(); }

 private:
  httplib::Server* server_ = nullptr;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace quorvane::testing
