// The harness's TCP relay, which the tests under SPIRE put between a server and the gateway to
// slow it: each answer is held back its delay once, however the target writes it, and each
// request's answer again. Its target here is a server of the test's own that writes an answer in
// two pieces, the second only once the client has the first, so that the relay certainly reads
// them apart. A hold keeps every answer back until Release or Stop; a relay started again holds
// nothing. A stopped relay keeps its port from every other socket of the machine until it
// starts again.
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qv/spire/harness.hpp"
#include "tests/support/loopback_socket.hpp"
#include "tests/support/test_thread.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Long enough that a second wait of it shows whatever the load, short enough for a test.
constexpr milliseconds kDelay{3000};

// Reads from fd until `want` bytes came (false when the connection ends first, or nothing comes
// for a minute).
bool ReadExactly(int fd, std::string& out, size_t want) {
  while (out.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) return false;
    char buf[256];
    const ssize_t n = read(fd, buf, std::min(sizeof buf, want - out.size()));
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

bool WriteAll(int fd, const std::string& s) {
  return send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
}

qv::UniqueFd Connect(int port) {
  qv::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return qv::UniqueFd();
  return fd;
}

// A target that answers each request ("ask", 3 bytes) on one connection with "head" and then,
// once the test says the client has it, "body", noting when it sent the body.
class TwoPieceTarget {
 public:
  TwoPieceTarget() : socket_(quorvane::testing::BindLoopback(1)) {}
  int Port() const { return socket_.port; }

  // Serves `requests` requests of one connection on a thread of its own.
  void Serve(int requests) {
    thread_ = quorvane::testing::TestThread(
        [this, requests] {
          qv::UniqueFd conn(accept4(socket_.fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
          for (int i = 0; i < requests; ++i) {
            std::string ask;
            if (!ReadExactly(conn.get(), ask, 3) || !WriteAll(conn.get(), "head")) return;
            if (head_read_[i].get_future().wait_for(std::chrono::minutes(1)) != std::future_status::ready) return;
            body_sent_promise_[i].set_value(Clock::now());
            if (!WriteAll(conn.get(), "body")) return;
          }
        },
        // A test that failed before it said so: the pieces still due go out at once.
        [this] {
          for (auto& p : head_read_) try {
              p.set_value();
            } catch (const std::future_error&) {
            }
          shutdown(socket_.fd.get(), SHUT_RDWR);
        });
  }
  // The client has the head of answer i: the target sends its body.
  void HeadRead(int i) { head_read_[i].set_value(); }
  // When the target began to send the body of answer i (nullopt when it did not within a minute).
  std::optional<Clock::time_point> BodySent(int i) {
    if (body_sent_[i].wait_for(std::chrono::minutes(1)) != std::future_status::ready) return std::nullopt;
    return body_sent_[i].get();
  }

 private:
  quorvane::testing::LoopbackSocket socket_;
  std::promise<void> head_read_[2];
  std::promise<Clock::time_point> body_sent_promise_[2];
  std::future<Clock::time_point> body_sent_[2]{body_sent_promise_[0].get_future(), body_sent_promise_[1].get_future()};
  quorvane::testing::TestThread thread_;
};

// One answer in two pieces is held back once: its first piece waits the delay, and the second,
// read apart, follows as it comes. A second request on the connection is held back again.
TEST(Relay, HoldsBackEachAnswerOnceHoweverTheTargetWritesIt) {
  TwoPieceTarget target;
  target.Serve(2);
  qv::spire::Relay relay(target.Port(), kDelay);
  const qv::UniqueFd client = Connect(relay.Port());
  ASSERT_TRUE(client);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("answer " + std::to_string(i + 1));
    const auto asked = Clock::now();
    ASSERT_TRUE(WriteAll(client.get(), "ask"));
    std::string head;
    ASSERT_TRUE(ReadExactly(client.get(), head, 4));
    EXPECT_EQ(head, "head");
    // The relay's own wait: at least the delay, however quick the rest.
    EXPECT_GE(Clock::now() - asked, kDelay);
    target.HeadRead(i);
    std::string body;
    ASSERT_TRUE(ReadExactly(client.get(), body, 4));
    const auto got = Clock::now();
    EXPECT_EQ(body, "body");
    const auto sent = target.BodySent(i);
    ASSERT_TRUE(sent.has_value());
    // A relay that held this piece back too would have taken the delay again from the moment
    // the target sent it.
    EXPECT_LT(got - *sent, kDelay) << "the second piece of one answer was held back again";
  }
}

// A target that answers the one request ("ask") of each of `connections` connections, one after
// another, with "answer", and notes that it sent it; it then waits for the connection's end.
class AnsweringTarget {
 public:
  explicit AnsweringTarget(int connections) : socket_(quorvane::testing::BindLoopback(4)) {
    for (int i = 0; i < connections; ++i) answered_.push_back(std::make_unique<std::promise<void>>());
    thread_ = quorvane::testing::TestThread(
        [this] {
          for (auto& answered : answered_) {
            qv::UniqueFd conn(accept4(socket_.fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
            std::string ask;
            if (!conn || !ReadExactly(conn.get(), ask, 3) || !WriteAll(conn.get(), "answer")) return;
            answered->set_value();
            char b;
            while (read(conn.get(), &b, 1) > 0) {
            }
          }
        },
        [this] { shutdown(socket_.fd.get(), SHUT_RDWR); });
  }
  int Port() const { return socket_.port; }
  // Whether the target sent the answer on connection i (within a minute).
  bool Answered(size_t i) {
    return answered_[i]->get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  }

 private:
  quorvane::testing::LoopbackSocket socket_;
  std::vector<std::unique_ptr<std::promise<void>>> answered_;
  quorvane::testing::TestThread thread_;
};

// Whether anything comes on fd within `within` (or the connection ends).
bool Readable(int fd, milliseconds within) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(within.count())) > 0;
}

// A hold keeps the answer back until the relay stops, which closes the connection without it;
// after Start the relay holds nothing, with no Release in between. A hold made then still holds,
// and Release lets its answer go.
TEST(Relay, AStopEndsTheHold) {
  AnsweringTarget target(3);
  qv::spire::Relay relay(target.Port());
  relay.Hold();
  {
    const qv::UniqueFd client = Connect(relay.Port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(WriteAll(client.get(), "ask"));
    ASSERT_TRUE(target.Answered(0));
    // Held: the answer is in the relay and stays there (were it let through, it would come at
    // once; a slow machine can only make this check miss it, never fail it).
    EXPECT_FALSE(Readable(client.get(), milliseconds(300))) << "the held answer came";
    relay.Stop();
    std::string got;
    EXPECT_FALSE(ReadExactly(client.get(), got, 6));
    EXPECT_EQ(got, "") << "the held answer came through the stop";
  }
  relay.Start();
  {
    const qv::UniqueFd client = Connect(relay.Port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(WriteAll(client.get(), "ask"));
    std::string got;
    EXPECT_TRUE(ReadExactly(client.get(), got, 6)) << "the relay still holds after Stop and Start";
    EXPECT_EQ(got, "answer");
  }
  relay.Hold();
  {
    const qv::UniqueFd client = Connect(relay.Port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(WriteAll(client.get(), "ask"));
    ASSERT_TRUE(target.Answered(2));
    EXPECT_FALSE(Readable(client.get(), milliseconds(300))) << "the held answer came";
    relay.Release();
    std::string got;
    EXPECT_TRUE(ReadExactly(client.get(), got, 6));
    EXPECT_EQ(got, "answer");
  }
}

// What another process gets when it binds the port of 127.0.0.1, with SO_REUSEADDR or
// without, and then listens on it (with `and_listen`): 0 when it could, else the errno of the step
// that failed (-1 when the process could not be run).
int BindInAnotherProcess(int port, bool reuse_address, bool and_listen) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Only system calls in the child: the test's threads are not there.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = reuse_address ? 1 : 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (and_listen && listen(fd, 8) != 0))
      _exit(errno & 0xff);
    _exit(0);
  }
  if (pid < 0) return -1;
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (r != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// How many connections of the port of 127.0.0.1 wait out TIME_WAIT (its end of them).
int TimeWaitsOn(int port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // the heading
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    if (local.substr(0, colon) == "0100007F" && std::stoi(local.substr(colon + 1), nullptr, 16) == port &&
        state == "06")
      ++n;
  }
  return n;
}

// A stopped relay keeps its port: connections to it are refused, and no other process can bind
// it, with SO_REUSEADDR or without, nor bind and listen on it as FreePort's check does (which
// would hand the port to another server, and make the relay's Start fail). Start listens on it
// again, although the connections the stop closed wait out TIME_WAIT on the port; and so again
// after a second stop.
TEST(Relay, AStoppedRelayKeepsItsPort) {
  AnsweringTarget target(3);
  qv::spire::Relay relay(target.Port());
  const int port = relay.Port();
  for (size_t round = 0; round < 3; ++round) {
    SCOPED_TRACE("connection " + std::to_string(round + 1));
    {
      const qv::UniqueFd client = Connect(port);
      ASSERT_TRUE(client) << "the relay refused a connection after Start";
      ASSERT_TRUE(WriteAll(client.get(), "ask"));
      std::string got;
      ASSERT_TRUE(ReadExactly(client.get(), got, 6));
      EXPECT_EQ(got, "answer");
      ASSERT_TRUE(target.Answered(round));
      if (round == 2) break;
      relay.Stop();
      // The relay closed its side first (the client reads the end of the connection before it
      // closes its own): the relay's end waits out TIME_WAIT on the port.
      std::string rest;
      ASSERT_FALSE(ReadExactly(client.get(), rest, 1)) << "the connection went on through the stop";
    }
    ASSERT_TRUE(qv::spire::WaitFor([&] { return TimeWaitsOn(port) > 0; }, std::chrono::seconds(30)))
        << "no connection of the relay's port in TIME_WAIT after the stop";
    for (const bool reuse : {true, false}) {
      for (const bool and_listen : {true, false}) {
        const int got = BindInAnotherProcess(port, reuse, and_listen);
        EXPECT_EQ(got, EADDRINUSE) << "another process's bind" << (and_listen ? " and listen" : "")
                                   << (reuse ? " with" : " without") << " SO_REUSEADDR on the stopped relay's port: "
                                   << (got == 0 ? "it had the port" : got < 0 ? "it did not run" : std::strerror(got));
      }
    }
    EXPECT_FALSE(Connect(port)) << "the stopped relay accepted a connection";
    ASSERT_NO_THROW(relay.Start());
  }
}

}  // namespace
