#pragma once
// Name resolution that a test decides, away from the machine's own: a name server on loopback
// that reads every query and answers none, and the resolver's files (resolv.conf, hosts,
// nsswitch.conf) put in place of the system's in a private mount namespace, for a child process
// only. A resolv.conf names no port, so the name server takes port 53: of 127.0.0.1 in a network
// namespace of the child's own, or of a free address of 127.0.0.0/8 beside the machine's. Both
// need root; a test skips where they cannot be had. A name server may also answer as the test
// scripts it: late, or not one resolution of a name but the next.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qv/core/unique_fd.hpp"

namespace quorvane::testing {

// A UDP socket on port 53 that takes every query in and never answers.
class SilentNameServer {
 public:
  // On `address`; when empty, on a free address of 127.0.0.0/8 other than 127.0.0.1.
  explicit SilentNameServer(const std::string& address = "") {
    std::mt19937 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 20 && !fd_; ++attempt) {
      const std::string at = !address.empty() ? address
                                              : "127." + std::to_string(1 + rng() % 254) + "." +
                                                    std::to_string(rng() % 256) + "." + std::to_string(1 + rng() % 254);
      qv::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(53);
      if (!fd || ::inet_pton(AF_INET, at.c_str(), &a.sin_addr) != 1 ||
          ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error_ = "cannot take port 53 of " + at + ": " + std::strerror(errno);
        if (!address.empty()) return;
        continue;
      }
      fd_ = std::move(fd);
      address_ = at;
    }
  }
  SilentNameServer(const SilentNameServer&) = delete;
  SilentNameServer& operator=(const SilentNameServer&) = delete;

  bool ok() const { return static_cast<bool>(fd_); }
  const std::string& error() const { return error_; }
  const std::string& address() const { return address_; }
  // Whether a query has come (it stays unanswered).
  bool Asked(std::chrono::milliseconds wait) const {
    pollfd p{fd_.get(), POLLIN, 0};
    return fd_ && ::poll(&p, 1, static_cast<int>(wait.count())) == 1;
  }

 private:
  qv::UniqueFd fd_;
  std::string address_;
  std::string error_;
};

// A UDP name server on port 53 of `address` that answers as the test scripts it. The resolver
// asks for a name from a socket of each resolution's own (its queries for both families come
// from it), so the resolutions of a name are numbered by the socket of their first query, from
// 0. `hold` says how long after its arrival each query of the nth resolution of a name is
// answered, or that none is; a query for IPv4 addresses is answered with `ipv4`, any other with
// no record (the name has none of that kind).
class ScriptedNameServer {
 public:
  using Clock = std::chrono::steady_clock;
  using Hold = std::function<std::optional<std::chrono::milliseconds>(const std::string& name, int nth)>;
  // Called on the server's thread just before the first answer of a resolution is sent.
  using BeforeAnswer = std::function<void(const std::string& name, int nth)>;
  struct Query {
    std::string name;
    int nth;
    Clock::time_point arrived;
  };

  ScriptedNameServer(const std::string& address, const std::string& ipv4, Hold hold, BeforeAnswer before = nullptr)
      : hold_(std::move(hold)), before_(std::move(before)) {
    qv::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    if (!fd || ::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 || ::inet_pton(AF_INET, ipv4.c_str(), ipv4_) != 1 ||
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      error_ = "cannot take port 53 of " + address + ": " + std::strerror(errno);
      return;
    }
    fd_ = std::move(fd);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedNameServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  ScriptedNameServer(const ScriptedNameServer&) = delete;
  ScriptedNameServer& operator=(const ScriptedNameServer&) = delete;

  bool ok() const { return static_cast<bool>(fd_); }
  const std::string& error() const { return error_; }
  // The queries that came, in their order.
  std::vector<Query> Queries() const {
    std::lock_guard<std::mutex> lk(mu_);
    return queries_;
  }

 private:
  struct Due {
    Clock::time_point at;
    sockaddr_in to;
    std::string answer;
    std::string name;
    int nth;
  };

  void Run() {
    std::vector<Due> due;
    while (!stop_) {
      // Sends what is due, then waits for a query until the next is (a short step, to see the stop).
      const auto now = Clock::now();
      for (auto it = due.begin(); it != due.end();) {
        if (it->at > now) {
          ++it;
          continue;
        }
        const std::string key = it->name + "#" + std::to_string(it->nth);
        if (before_ && answered_.insert(key).second) before_(it->name, it->nth);
        ::sendto(fd_.get(), it->answer.data(), it->answer.size(), 0, reinterpret_cast<const sockaddr*>(&it->to), sizeof it->to);
        it = due.erase(it);
      }
      auto wait = std::chrono::milliseconds(20);
      for (const Due& d : due)
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(d.at - Clock::now(), Clock::duration::zero())));
      pollfd p{fd_.get(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(wait.count())) != 1) continue;
      char buf[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_.get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      const auto arrived = Clock::now();
      if (n < 12) continue;
      // The question: its name's labels from byte 12 on, then its type and class.
      std::string name;
      size_t at = 12;
      while (at < static_cast<size_t>(n) && buf[at] != 0) {
        const size_t label = static_cast<unsigned char>(buf[at]);
        if (at + 1 + label > static_cast<size_t>(n)) break;
        name += (name.empty() ? "" : ".") + std::string(buf + at + 1, label);
        at += 1 + label;
      }
      if (at + 5 > static_cast<size_t>(n)) continue;
      const bool ipv4 = buf[at + 1] == 0 && buf[at + 2] == 1;
      at += 5;
      const std::string socket = std::to_string(from.sin_addr.s_addr) + ":" + std::to_string(from.sin_port);
      int nth = 0;
      {
        std::lock_guard<std::mutex> lk(mu_);
        auto [it, added] = resolutions_.insert({socket, {name, 0}});
        if (added) it->second.second = seen_[name]++;
        nth = it->second.second;
        queries_.push_back({name, nth, arrived});
      }
      const std::optional<std::chrono::milliseconds> hold = hold_(name, nth);
      if (!hold) continue;
      // The query's header and question, as an answer: authoritative, recursion as asked and
      // available, no error; one address record or none, nothing else.
      std::string answer(buf, at);
      answer[2] = static_cast<char>(0x84 | (buf[2] & 0x01));
      answer[3] = static_cast<char>(0x80);
      answer[6] = 0;
      answer[7] = ipv4 ? 1 : 0;
      for (int i = 8; i < 12; ++i) answer[static_cast<size_t>(i)] = 0;
      if (ipv4) {
        const char record[] = {'\xc0', 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
        answer.append(record, sizeof record);
        answer.append(reinterpret_cast<const char*>(ipv4_), 4);
      }
      due.push_back({arrived + *hold, from, std::move(answer), name, nth});
    }
  }

  Hold hold_;
  BeforeAnswer before_;
  unsigned char ipv4_[4] = {0};
  qv::UniqueFd fd_;
  std::string error_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::map<std::string, std::pair<std::string, int>> resolutions_;  // by the socket asking: the name, its number
  std::map<std::string, int> seen_;                                 // resolutions of each name
  std::set<std::string> answered_;                                  // the resolutions answered
  std::vector<Query> queries_;
  std::thread thread_;
};

// How long the resolver of ResolverFiles waits for its name server's answer (the most it allows):
// a resolution that asks a name server that never answers ends this long after it began.
inline constexpr std::chrono::seconds kNameServerWait{30};

// The resolver's files, written into `dir`: names are looked up in `hosts`, then (with `dns`) by
// asking `nameserver`, once, waiting kNameServerWait for its answer.
struct ResolverFiles {
  ResolverFiles(const std::string& dir, const std::string& nameserver, const std::string& hosts_text = "",
                bool dns = true)
      : resolv_conf(dir + "/resolv.conf"), hosts(dir + "/hosts"), nsswitch(dir + "/nsswitch.conf") {
    std::ofstream(resolv_conf) << "nameserver " << nameserver << "\noptions timeout:" << kNameServerWait.count()
                               << " attempts:1\n";
    std::ofstream(nsswitch) << (dns ? "hosts: files dns\n" : "hosts: files\n");
    SetHosts(hosts_text);
  }
  // Rewrites the hosts file where it is (a bind mount holds the file, not its name); the
  // resolver reads it at each lookup.
  void SetHosts(const std::string& text) const { std::ofstream(hosts, std::ios::trunc) << "127.0.0.1 localhost\n" << text; }

  std::string resolv_conf, hosts, nsswitch;
};

// Puts the files in place of the system's for the calling process, in a mount namespace of its
// own, and, with own_network, in a network namespace of its own whose loopback is up (and which
// has nothing else). The process must not have started a thread yet: a namespace is the calling
// thread's. "" once done, else what failed.
inline std::string UsePrivateResolver(const ResolverFiles& files, bool own_network) {
  if (::unshare(CLONE_NEWNS | (own_network ? CLONE_NEWNET : 0)) != 0)
    return std::string("cannot make private namespaces: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  for (const auto& [file, system] : {std::pair{files.resolv_conf, "/etc/resolv.conf"}, std::pair{files.hosts, "/etc/hosts"},
                                     std::pair{files.nsswitch, "/etc/nsswitch.conf"}})
    if (::mount(file.c_str(), system, nullptr, MS_BIND, nullptr) != 0)
      return std::string("cannot mount over ") + system + ": " + std::strerror(errno);
  if (own_network) {
    const qv::UniqueFd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    const bool up = s && ::ioctl(s.get(), SIOCGIFFLAGS, &ifr) == 0 &&
                    (ifr.ifr_flags |= IFF_UP, ::ioctl(s.get(), SIOCSIFFLAGS, &ifr) == 0);
    if (!up) return std::string("cannot bring loopback up: ") + std::strerror(errno);
  }
  return "";
}

// The command (program and arguments) that runs `program` with its arguments under the files,
// for a process that another program starts: unshare(1) and mount(8) in the mount namespace,
// then the program in place of the shell.
inline std::vector<std::string> UnderPrivateResolver(const ResolverFiles& files, const std::string& program) {
  return {"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
          "mount --bind \"$0\" /etc/resolv.conf && mount --bind \"$1\" /etc/hosts && "
          "mount --bind \"$2\" /etc/nsswitch.conf && exec \"$3\"",
          files.resolv_conf, files.hosts, files.nsswitch, program};
}

// What a child process wrote before it ended, and how it ended.
struct ChildResult {
  bool finished = false;  // it exited with status 0 within the limit
  std::string output;
  std::string how;  // how it ended otherwise
};

// Where a child writes what it hands back to the test, as it goes.
class ChildOutput {
 public:
  explicit ChildOutput(int fd) : fd_(fd) {}
  void Write(const std::string& text) const {
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fd_, text.data() + at, text.size() - at);
      if (n <= 0) ::_exit(2);
      at += static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
};

// Runs `body` in a child process of this one and hands back what it wrote. Call it before this
// process starts any thread: the child has only the calling one. A child that takes longer than
// `limit` is killed.
inline ChildResult RunInChild(const std::function<void(const ChildOutput&)>& body, std::chrono::milliseconds limit) {
  ChildResult r;
  qv::Pipe pipe = qv::MakePipe(O_CLOEXEC);
  if (!pipe.read) {
    r.how = "no pipe";
    return r;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    pipe.read.reset();
    const ChildOutput out(pipe.write.get());
    try {
      body(out);
    } catch (const std::exception& e) {
      // Not handed on to the test's own code, which would go on in the child.
      out.Write(std::string("an exception: ") + e.what() + "\n");
      ::_exit(3);
    }
    ::_exit(0);  // nothing of the test's own runs at the child's exit
  }
  pipe.write.reset();
  const auto until = std::chrono::steady_clock::now() + limit;
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{pipe.read.get(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) {
      ::kill(pid, SIGKILL);
      r.how = "still running after " + std::to_string(limit.count()) + " ms; killed";
      break;
    }
    const ssize_t n = ::read(pipe.read.get(), buf, sizeof buf);
    if (n <= 0) break;
    r.output.append(buf, static_cast<size_t>(n));
  }
  pipe.read.reset();
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.finished = r.how.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (r.how.empty() && !r.finished)
    r.how = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "exited with status " + std::to_string(WEXITSTATUS(status));
  return r;
}

}  // namespace quorvane::testing
