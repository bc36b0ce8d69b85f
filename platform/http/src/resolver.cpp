#include "resolver.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "qv/core/ascii.hpp"

namespace qv::http::detail {

namespace {

// Whether this host makes IPv6 sockets: as libcurl, ask for both families only then.
bool Ipv6Works() {
  static const bool works = [] {
    const int s = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ::close(s);
    return true;
  }();
  return works;
}

class Resolver {
 public:
  static Resolver& Get() {
    // Never destroyed: a resolution may still be running when the process ends.
    static Resolver* r = [] {
      auto* created = new Resolver;
      ::pthread_atfork([] { Get().mu_.lock(); }, [] { Get().mu_.unlock(); }, [] { Get().AfterFork(); });
      return created;
    }();
    return *r;
  }

  Lookup Resolve(const std::string& host, bool ipv4_only, const Context& ctx, Clock::time_point until) {
    // (Registered before the lock is taken: it runs at once on a context already done.)
    auto wake = ctx.OnCancel([this] {
      std::lock_guard<std::mutex> lk(mu_);
      cv_.notify_all();
    });
    const std::optional<Clock::time_point> deadline = ctx.Deadline();
    std::unique_lock<std::mutex> lk(mu_);
    Name& n = names_[ipv4_only][host];
    ++n.waiting;
    struct Leave {
      Name& n;
      ~Leave() { --n.waiting; }
    } leave{n};
    // Only an answer that comes from now on serves: a connection made later looks the name up
    // again, as libcurl does for each new connection.
    const std::uint64_t since = n.ended;
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (n.answered > since) return {Lookup::How::kResolved, n.addresses, ""};
      // A failure is the answer once no other resolution of the name can still bring one.
      if (n.failed_at > since && n.in_flight == 0) return {n.failed, {}, n.why};
      if (n.in_flight == 0 || (n.in_flight < kMostInFlight && now - n.newest >= kAgain)) {
        std::string why;
        if (!Start(host, ipv4_only, n, why) && n.in_flight == 0) return {Lookup::How::kNotStarted, {}, why};
      }
      if (ctx.Error()) return {Lookup::How::kContextDone, {}, ""};
      if (now >= until) return {Lookup::How::kTimedOut, {}, ""};
      Clock::time_point wake_at = std::min(until, now + std::chrono::seconds(1));
      if (deadline) wake_at = std::min(wake_at, *deadline);
      if (n.in_flight < kMostInFlight) wake_at = std::min(wake_at, n.newest + kAgain);
      cv_.wait_until(lk, wake_at);
    }
  }

 private:
  struct Name {
    int in_flight = 0;
    int waiting = 0;
    Clock::time_point newest{};  // when the newest resolution in flight began, or failed to
    std::uint64_t ended = 0;     // resolutions of the name that ended
    // The last answer, and the count of those ended with it.
    std::vector<std::string> addresses;
    std::uint64_t answered = 0;
    // How the last resolution that failed ended, and the count of those ended with it.
    Lookup::How failed = Lookup::How::kNotResolved;
    std::string why;
    std::uint64_t failed_at = 0;
  };

  // Starts a resolution of the name (the lock held); false, with why, when no thread can be had
  // (the next try then comes a while later too, not at once).
  bool Start(const std::string& host, bool ipv4_only, Name& n, std::string& why) {
    n.newest = Clock::now();
    try {
      std::thread([this, host, ipv4_only] { Run(host, ipv4_only); }).detach();
    } catch (const std::system_error& e) {
      why = e.code().message();
      return false;
    } catch (const std::exception& e) {
      why = e.what();
      return false;
    }
    ++n.in_flight;
    return true;
  }

  void Run(const std::string& host, bool ipv4_only) {
    addrinfo hints{};
    hints.ai_family = !ipv4_only && Ipv6Works() ? AF_UNSPEC : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    const int sys = errno;
    std::vector<std::string> addresses;
    std::string why;
    Lookup::How failed = Lookup::How::kNotResolved;
    try {
      if (rc == 0) {
        for (const addrinfo* a = found; a; a = a->ai_next) {
          char text[INET6_ADDRSTRLEN] = {0};
          const void* at = a->ai_family == AF_INET6 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr)
                           : a->ai_family == AF_INET ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr)
                                                     : nullptr;
          if (at && ::inet_ntop(a->ai_family, at, text, sizeof text) &&
              std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.emplace_back(text);
        }
      } else {
        why = rc == EAI_SYSTEM ? std::strerror(sys) : ::gai_strerror(rc);
        // The resolver could not run (no socket, no memory): the name was not looked up.
        if (rc == EAI_SYSTEM || rc == EAI_MEMORY) failed = Lookup::How::kNotStarted;
      }
    } catch (const std::exception& e) {
      addresses.clear();
      why = e.what();
      failed = Lookup::How::kNotStarted;
    }
    if (found) ::freeaddrinfo(found);
    {
      std::lock_guard<std::mutex> lk(mu_);
      Name& n = names_[ipv4_only][host];
      --n.in_flight;
      ++n.ended;
      if (!addresses.empty()) {
        n.addresses = std::move(addresses);
        n.answered = n.ended;
      } else {
        n.failed = failed;
        n.why = why;
        n.failed_at = n.ended;
      }
      Sweep();
    }
    cv_.notify_all();
  }

  // Forgets the names nobody resolves or waits for, once there are many.
  void Sweep() {
    for (auto& names : names_) {
      if (names.size() < 256) continue;
      for (auto it = names.begin(); it != names.end();)
        it = it->second.in_flight == 0 && it->second.waiting == 0 ? names.erase(it) : std::next(it);
    }
  }

  // In a child made by fork, no resolution runs: only the thread that forked goes on.
  void AfterFork() {
    for (auto& names : names_)
      for (auto& [host, n] : names) n.in_flight = 0;
    mu_.unlock();
  }

  std::mutex mu_;
  std::condition_variable cv_;
  // The names looked up for addresses of both families, and for IPv4 ones only.
  std::unordered_map<std::string, Name> names_[2];
};

}  // namespace

Lookup Resolve(const std::string& host, bool ipv4_only, const Context& ctx, Clock::time_point until) {
  std::string key = host;
  std::transform(key.begin(), key.end(), key.begin(), LowerASCII);
  // As libcurl answers them, without the system's resolver (a hosts file that maps them
  // elsewhere included): IPv4 loopback first, then IPv6's.
  if (key == "localhost" || key.ends_with(".localhost")) return {Lookup::How::kResolved, {"127.0.0.1", "::1"}, ""};
  return Resolver::Get().Resolve(key, ipv4_only, ctx, until);
}

bool IsAddress(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') return true;  // IPv6, as a URL writes it (a zone included)
  const std::string text(host);
  in_addr v4{};
  in6_addr v6{};
  return ::inet_pton(AF_INET, text.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

}  // namespace qv::http::detail
