#pragma once
// Shared pieces of the minting and key-store tests: a token store with a refresh that hands
// out the next token, a configuration, a logger that keeps its lines, the client's side of the
// wire (what a store sent, and requests held before they are sent).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/config/config.hpp"
#include "common/utils/key_store.hpp"
#include "common/utils/service_access.hpp"
#include "quorvane/api_client.hpp"
#include "quorvane/qv/http.hpp"
#include "qv/log/log.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/support/kept_log.hpp"

namespace qv::uatest {

// A token store: `token` now, and on refresh the next of `refreshed` (the last one stays).
class Tokens {
 public:
  explicit Tokens(std::string first, std::vector<std::string> refreshed = {})
      : current_(std::move(first)), refreshed_(std::move(refreshed)) {}
  std::string Get() const {
    std::lock_guard<std::mutex> l(mu_);
    return current_;
  }
  void Refresh() {
    std::lock_guard<std::mutex> l(mu_);
    ++refreshes_;
    if (next_ < refreshed_.size()) current_ = refreshed_[next_++];
  }
  int Refreshes() const {
    std::lock_guard<std::mutex> l(mu_);
    return refreshes_;
  }

 private:
  mutable std::mutex mu_;
  std::string current_;
  std::vector<std::string> refreshed_;
  size_t next_ = 0;
  int refreshes_ = 0;
};

inline utils::ServiceAccess Access(std::shared_ptr<quorvane::APIClient> client, std::shared_ptr<Tokens> tokens) {
  utils::ServiceAccess a;
  a.client = std::move(client);
  a.token = [tokens] { return qv::Result<std::string>{tokens->Get(), nullptr}; };
  a.refresh_token = [tokens](const qv::Context&, const std::string&) { tokens->Refresh(); };
  return a;
}

// A validated configuration for the JWT key store.
inline config::Config KeyStoreConfig(const std::string& secret = "ca1-jwt-keys", const std::string& retention = "",
                                     std::int64_t max_count = 0) {
  config::Config cfg;
  cfg.QuorvaneAccessID = "p-test";
  cfg.PKICertIssuerName = "ca1";
  cfg.JWTKeysSecretName = secret;
  cfg.JWTKeysRetentionPeriod = retention;
  cfg.JWTKeysRetentionMaxCount = max_count;
  auto err = cfg.Validate([](const std::string&) { return std::string(); });
  EXPECT_EQ(err, nullptr) << qv::ErrorText(err);
  return cfg;
}

// Key store options without rechecks: a test sees every request its call made, and no later one.
inline utils::JWTKeyStoreOptions NoRechecks() {
  utils::JWTKeyStoreOptions o;
  o.recheck_after.clear();
  return o;
}

// A JSON logger at trace level that keeps its lines.
struct CapturedLog : quorvane::testing::KeptLog {
  CapturedLog() : KeptLog(qv::log::Format::kJSON) {}
  // The lines as JSON objects.
  std::vector<nlohmann::json> Lines() const {
    std::vector<nlohmann::json> out;
    for (const auto& l : sink->Lines()) out.push_back(nlohmann::json::parse(l));
    return out;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& l : Lines()) out.push_back(l.value("@message", ""));
    return out;
  }
};

// The client's side of the wire: a transport that notes every request as the client hands it
// over, before it is sent, with the thread that sends it, and then sends it with the default
// transport. What a store's own thread sent is known at once this way, a request that a stop
// cut short included (the gateway may read that one later, or never). A test can hold the
// requests it picks there, before they are sent, until it lets them go or the request's context
// ends (a store that stops cancels its cycle): so it knows that the store's thread waits at that
// request, and what it did before, whatever the machine's load.
class Wire : public qv::http::HttpClient {
 public:
  struct Sent {
    std::string route;       // the last segment of the URL's path ("/get-secret-value")
    nlohmann::json body;     // null when the body is not JSON
    std::thread::id thread;  // the thread that sent it
    std::chrono::steady_clock::time_point at;  // when it was handed over
    int held_as = 0;  // which request held it was (1 for the first, as HeldCount counts); 0: not held
  };
  // Picks the requests to hold: `sent` as noted, `n` its route's count with it. Called with the
  // wire's lock held: it must not call the wire.
  using Picker = std::function<bool(const Sent& sent, int n)>;

  explicit Wire(qv::http::HttpClientPtr inner = qv::http::DefaultClient()) : inner_(std::move(inner)) {}

  qv::http::Outcome Do(const qv::http::Request& req) override {
    const auto slash = req.url.rfind('/');
    Sent sent{slash == std::string::npos ? req.url : req.url.substr(slash),
              nlohmann::json::parse(req.body.value_or(""), nullptr, false), std::this_thread::get_id(),
              std::chrono::steady_clock::now()};
    if (sent.body.is_discarded()) sent.body = nullptr;
    // Registered before the lock is taken: a context cancelled already runs it at once.
    auto wake = req.ctx.OnCancel([this] {
      std::lock_guard<std::mutex> lk(mu_);
      cv_.notify_all();
    });
    const auto deadline = req.ctx.Deadline();
    {
      std::unique_lock<std::mutex> lk(mu_);
      sent_.push_back(sent);
      const int n = ++counts_[sent.route];
      if (pick_ && pick_(sent, n)) {
        const int held_as = sent_.back().held_as = ++held_;
        let_go_.emplace_back();
        cv_.notify_all();
        const unsigned generation = generation_;
        while (generation_ == generation && !req.ctx.Done()) {
          if (deadline) {
            cv_.wait_until(lk, *deadline);
          } else {
            cv_.wait(lk);
          }
        }
        // Let go: from here on the request goes on, on the thread that sends it.
        let_go_[static_cast<size_t>(held_as - 1)] = std::chrono::steady_clock::now();
        cv_.notify_all();
      }
    }
    // A request whose context ended while it was held is not sent: the transport says so.
    return inner_->Do(req);
  }

  // From now on, every request that `pick` picks waits before it is sent, until
  // ReleaseHeldSoFar() or ReleaseHeld(), or until its context ends. A null picker holds none
  // from now on. (The stand-in gateway's Hold speaks the same way, on the server's side.)
  void Hold(Picker pick) {
    std::lock_guard<std::mutex> lk(mu_);
    pick_ = std::move(pick);
  }
  // Lets every request held so far go on; the picker goes on picking those that come after.
  void ReleaseHeldSoFar() {
    std::lock_guard<std::mutex> lk(mu_);
    ++generation_;
    cv_.notify_all();
  }
  // Lets every request held so far go on, and holds none afterwards until Hold() again.
  void ReleaseHeld() {
    std::lock_guard<std::mutex> lk(mu_);
    pick_ = nullptr;
    ++generation_;
    cv_.notify_all();
  }
  // How many requests have been held so far (those let go included).
  int HeldCount() const {
    std::lock_guard<std::mutex> lk(mu_);
    return held_;
  }
  // Waits until at least n requests have been held so far; false on time-out.
  bool WaitForHeld(int n, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, timeout, [&] { return held_ >= n; });
  }
  // Waits until the nth request held (1 for the first) has gone on, let go or its context
  // ended; the moment it went on, or none on time-out. That moment is where the release took
  // effect, on the thread that sends the request, however late after the release it came: a
  // test times what follows a release from there.
  std::optional<std::chrono::steady_clock::time_point> WaitForLetGo(
      int nth, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    std::unique_lock<std::mutex> lk(mu_);
    const auto index = static_cast<size_t>(nth - 1);
    if (nth < 1 || !cv_.wait_for(lk, timeout, [&] { return index < let_go_.size() && let_go_[index]; }))
      return std::nullopt;
    return let_go_[index];
  }
  // Every request handed over so far, in that order.
  std::vector<Sent> Requests() const {
    std::lock_guard<std::mutex> lk(mu_);
    return sent_;
  }

 private:
  const qv::http::HttpClientPtr inner_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  Picker pick_;
  unsigned generation_ = 0;  // ReleaseHeldSoFar and ReleaseHeld calls so far
  int held_ = 0;
  std::vector<std::optional<std::chrono::steady_clock::time_point>> let_go_;  // per request held: when it went on
  std::vector<Sent> sent_;
  std::map<std::string, int> counts_;
};

// Picks the requests of every thread but the calling one: those of a store's own thread, when
// the test's thread makes the picker.
inline Wire::Picker NotFromThisThread() {
  return [test = std::this_thread::get_id()](const Wire::Sent& sent, int) { return sent.thread != test; };
}

// A REST client whose only server is url, through wire.
inline std::shared_ptr<quorvane::APIClient> ClientOver(const std::string& url, std::shared_ptr<Wire> wire) {
  auto cfg = std::make_shared<quorvane::Configuration>();
  cfg->Servers.push_back(quorvane::ServerConfiguration{url, "", {}});
  cfg->HTTPClient = std::move(wire);
  return quorvane::NewAPIClient(cfg);
}

}  // namespace qv::uatest
