#pragma once
// A transport that answers in process, for tests that must script the order of exchanges of
// several clients step by step. Each client (a "party": one server of a test, say) has a
// ScriptedTransport of its own behind qv::http::HttpClient; every request is handed to one
// in-memory service that all parties share. With a Scheduler, the service sees one request at
// a time, and the test's chooser decides whose, once every running party waits with one:
//
//   auto sched = std::make_shared<Scheduler>();
//   sched->SetChooser([](const std::vector<int>& waiting) { return waiting.size() - 1; });
//   auto a = std::make_shared<ScriptedTransport>(service, sched, 0);   // party 0
//   sched->Begin(0); std::thread t([&] { ...calls through a...; sched->End(0); });
//   ...
//   sched->WaitForAll();
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvane/qv/http.hpp"
#include "qv/standin/pki_secrets.hpp"

namespace quorvane::testing {

// What the service answers: a status and a JSON body.
struct Answer {
  int status = 200;
  std::string body;
};
// The service: an answer for a route ("/describe-item") and a request body.
using Service = std::function<Answer(const std::string& route, const nlohmann::json& body)>;

// The stand-in gateway's static secrets (DescribeItem, GetSecretValue, CreateSecret,
// UpdateSecretVal) as a service; no token is checked.
inline Service SecretsService(std::shared_ptr<qv::standin::SecretStore> store) {
  return [store](const std::string& route, const nlohmann::json& body) -> Answer {
    qv::standin::Gateway::Reply r;
    if (route == "/describe-item") {
      r = store->Describe(body);
    } else if (route == "/get-secret-value") {
      r = store->GetValue(body);
    } else if (route == "/create-secret") {
      r = store->Create(body);
    } else if (route == "/update-secret-val") {
      r = store->Update(body);
    } else {
      r = qv::standin::Gateway::Reply::Error(404, "no route " + route);
    }
    return {r.status, r.body};
  };
}

class Scheduler {
 public:
  // Picks which of `waiting` parties (in order) goes next: an index into it.
  using Chooser = std::function<std::size_t(const std::vector<int>& waiting)>;

  // The choice at every step; by default the first party waiting.
  void SetChooser(Chooser choose) {
    std::lock_guard<std::mutex> lk(mu_);
    choose_ = std::move(choose);
  }
  // While free, every request goes through at once, whoever sends it.
  void SetFree(bool free) {
    std::lock_guard<std::mutex> lk(mu_);
    free_ = free;
  }

  // Test side: party is about to run (call before starting its thread).
  void Begin(int party) {
    std::lock_guard<std::mutex> lk(mu_);
    parties_[party] = Party{};
    parties_[party].running = true;
  }
  // Party side: it has ended.
  void End(int party) {
    std::lock_guard<std::mutex> lk(mu_);
    parties_[party].running = false;
    DecideLocked();
    cv_.notify_all();
  }
  // Test side: waits until every party has ended.
  void WaitForAll() {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [&] {
      for (const auto& [id, p] : parties_)
        if (p.running) return false;
      return true;
    });
  }

  // Party side: waits for its turn, then has `serve` answer. The turn is decided once every
  // running party waits with a request (or has ended), by whichever comes last: the order
  // is the chooser's alone, whatever the threads' timing.
  Answer Exchange(int party, const std::string& route, const std::function<Answer()>& serve) {
    std::unique_lock<std::mutex> lk(mu_);
    if (free_) {
      lk.unlock();
      return serve();
    }
    Party& p = parties_[party];
    p.waiting = true;
    p.route = route;
    DecideLocked();
    cv_.wait(lk, [&] { return p.go; });
    p.waiting = false;
    lk.unlock();
    Answer a = serve();
    lk.lock();
    p.go = false;
    DecideLocked();
    return a;
  }

  // The route of the request party waits with (for a chooser).
  std::string WaitingRoute(int party) const {
    auto it = parties_.find(party);
    return it == parties_.end() ? std::string() : it->second.route;
  }

 private:
  struct Party {
    bool running = false;
    bool waiting = false;
    bool go = false;  // let through, until answered
    std::string route;
  };

  void DecideLocked() {
    std::vector<int> waiting;
    for (const auto& [id, p] : parties_) {
      if (p.go) return;                         // one is being answered
      if (p.running && !p.waiting) return;      // one is between requests
      if (p.running && p.waiting) waiting.push_back(id);
    }
    if (waiting.empty()) return;
    const std::size_t pick = choose_ ? choose_(waiting) : 0;
    parties_[waiting[pick < waiting.size() ? pick : 0]].go = true;
    cv_.notify_all();
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<int, Party> parties_;
  Chooser choose_;
  bool free_ = false;
};

class ScriptedTransport : public qv::http::HttpClient {
 public:
  // Without a scheduler, requests go through at once.
  ScriptedTransport(Service service, std::shared_ptr<Scheduler> scheduler = nullptr, int party = 0)
      : service_(std::move(service)), scheduler_(std::move(scheduler)), party_(party) {}

  qv::http::Outcome Do(const qv::http::Request& req) override {
    // The route is the last path segment of the URL ("http://gw/v2/describe-item").
    const auto slash = req.url.rfind('/');
    const std::string route = slash == std::string::npos ? req.url : req.url.substr(slash);
    const nlohmann::json body = nlohmann::json::parse(req.body.value_or(""), nullptr, false);
    auto serve = [&] { return service_(route, body); };
    const Answer a = scheduler_ ? scheduler_->Exchange(party_, route, serve) : serve();
    auto resp = std::make_shared<qv::http::Response>();
    resp->status_code = a.status;
    resp->status = std::to_string(a.status) + " " + Reason(a.status);
    resp->header.Add("Content-Type", "application/json");
    resp->body = a.body;
    return {std::move(resp), nullptr};
  }

 private:
  static std::string Reason(int status) {
    switch (status) {
      case 200: return "OK";
      case 400: return "Bad Request";
      case 401: return "Unauthorized";
      case 404: return "Not Found";
      case 409: return "Conflict";
      default: return "Internal Server Error";
    }
  }

  Service service_;
  std::shared_ptr<Scheduler> scheduler_;
  int party_;
};

}  // namespace quorvane::testing
