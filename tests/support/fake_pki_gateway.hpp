#pragma once
// A gateway on loopback for tests of the plugin's service calls: the PKI route that signs a
// CSR with a CA held in memory (OpenSSL), and the static-secret routes over an in-memory
// store. Every route checks the request's "token": a token marked expired, or one never
// accepted, is answered 401 with the service's error body.
//
//   FakeGateway gw;                       // listens on 127.0.0.1, a free port
//   gw.AcceptToken("t1");
//   auto client = gw.Client();            // a REST client for it
//   gw.SetPKIAnswer(FakeGateway::PKIAnswer::kParentCert);
//
// Routes: /get-pki-certificate, /describe-item (404 for a missing item), /get-secret-value,
// /create-secret (409 when the secret exists), /update-secret-val (404 when it does not).
// The issuer and the store are the stand-in gateway's (qv/standin/pki_secrets.hpp); this
// server adds a token check against a set of accepted token texts, canned failures, delays and
// requests held unanswered.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "quorvane/api_client.hpp"
#include "qv/standin/pki_secrets.hpp"
#include "qv/standin/x509.hpp"
#include "tests/support/server_thread.hpp"

namespace quorvane::testing {

// ---- OpenSSL helpers (shared with the stand-in gateway) ----

using qv::standin::x509::CertDER;
using qv::standin::x509::CertPEM;
using qv::standin::x509::CertPtr;
using qv::standin::x509::KeyPtr;
using qv::standin::x509::MakeCACert;
using qv::standin::x509::MakeCSR;
using qv::standin::x509::Name;
using qv::standin::x509::NewKey;
using qv::standin::x509::ParseCertDER;
using qv::standin::x509::TestCA;
using qv::standin::x509::VerifyChain;

// ---- the gateway ----

class FakeGateway {
 public:
  // The answer forms and the value keys are those of the stand-in gateway's services.
  using PKIAnswer = qv::standin::PKIService::Answer;
  using ValueKey = qv::standin::SecretStore::ValueKey;

  struct Seen {
    std::string path;
    nlohmann::json body;  // null when the body was not JSON
  };

  explicit FakeGateway(bool with_intermediate = false)
      : pki_(std::make_shared<qv::standin::PKIService>(with_intermediate)),
        store_(std::make_shared<qv::standin::SecretStore>()) {
    // One exchange per connection, so that stopping the server does not wait out an idle
    // keep-alive connection of a client's pool.
    server_.set_keep_alive_max_count(1);
    pki_->SetIssuerName("spire-issuer");
    Serve("/get-pki-certificate", [this](const nlohmann::json& b) { return pki_->Issue(b); });
    Serve("/describe-item", [this](const nlohmann::json& b) { return store_->Describe(b); });
    Serve("/get-secret-value", [this](const nlohmann::json& b) { return store_->GetValue(b); });
    Serve("/create-secret", [this](const nlohmann::json& b) { return store_->Create(b); });
    Serve("/update-secret-val", [this](const nlohmann::json& b) { return store_->Update(b); });
    running_.Start(server_);
  }
  ~FakeGateway() { Stop(); }
  FakeGateway(const FakeGateway&) = delete;
  FakeGateway& operator=(const FakeGateway&) = delete;

  void Stop() {
    Release();
    running_.Stop();
  }

  std::string URL() const { return running_.Origin(); }
  // A REST client whose only server is this gateway.
  std::shared_ptr<quorvane::APIClient> Client() const {
    auto cfg = std::make_shared<quorvane::Configuration>();
    cfg->Servers.push_back(quorvane::ServerConfiguration{URL(), "", {}});
    return quorvane::NewAPIClient(cfg);
  }

  // ---- settings ----
  void AcceptToken(const std::string& t) {
    std::lock_guard<std::mutex> l(mu_);
    valid_.insert(t);
  }
  void ExpireToken(const std::string& t) {
    std::lock_guard<std::mutex> l(mu_);
    valid_.erase(t);
    expired_.insert(t);
  }
  void SetIssuerName(const std::string& n) { pki_->SetIssuerName(n); }
  void SetPKIAnswer(PKIAnswer a) { pki_->SetAnswer(a); }
  void SetValueKey(ValueKey k) { store_->SetValueKey(k); }
  // Answer /get-secret-value with the stored value parsed as JSON (an object) instead of text.
  void SetValueAsJSON(bool on) { store_->SetValueAsJSON(on); }
  // Answer /get-secret-value with exactly this body (a JSON object), whatever is stored.
  void SetRawValueAnswer(std::optional<std::string> body) { store_->SetRawValueAnswer(std::move(body)); }
  // The next `times` requests to path are answered with status and body, before any check. A
  // request takes its canned failure as it is recorded: once Requests() shows it, what it takes
  // is decided, whatever its thread does afterwards.
  void FailNext(const std::string& path, int status, std::string body, int times = 1) {
    std::lock_guard<std::mutex> l(mu_);
    for (int i = 0; i < times; ++i) fail_[path].push_back({status, body});
  }
  // Every request to path waits this long before it is handled (widens race windows).
  void SetDelay(const std::string& path, std::chrono::milliseconds d) {
    std::lock_guard<std::mutex> l(mu_);
    delay_[path] = d;
  }

  // Requests to path are answered no more (a gateway that black-holes them) until Release, or
  // until the gateway stops: each waits, having been recorded. Whether a request is held is
  // decided as it is recorded: one recorded before a Release goes on, also where a Hold follows.
  void Hold(const std::string& path) {
    std::lock_guard<std::mutex> l(mu_);
    held_.insert(path);
  }
  void Release() {
    {
      std::lock_guard<std::mutex> l(mu_);
      held_.clear();
      ++releases_;
    }
    released_.notify_all();
  }

  // ---- the store ----
  void SetSecret(const std::string& name, const std::string& value) { store_->Set(name, value); }
  std::optional<std::string> Secret(const std::string& name) const { return store_->Get(name); }
  std::optional<std::string> SecretFormat(const std::string& name) const { return store_->Format(name); }
  // The secret deleted whole, as an operator deletes an item.
  void DeleteSecret(const std::string& name) { store_->Delete(nlohmann::json{{"name", name}}); }

  // ---- what was asked ----
  std::vector<Seen> Requests() const {
    std::lock_guard<std::mutex> l(mu_);
    return seen_;
  }
  std::vector<std::string> Paths() const {
    std::lock_guard<std::mutex> l(mu_);
    std::vector<std::string> out;
    for (const auto& s : seen_) out.push_back(s.path);
    return out;
  }
  void ClearRequests() {
    std::lock_guard<std::mutex> l(mu_);
    seen_.clear();
  }

  const TestCA& Root() const { return pki_->Root(); }
  // The CA that signs: the intermediate when there is one, else the root.
  const TestCA& Signer() const { return pki_->Signer(); }
  bool HasIntermediate() const { return pki_->HasIntermediate(); }

 private:
  struct Canned {
    int status;
    std::string body;
  };

  static void Error(httplib::Response& s, int status, const std::string& message) {
    s.status = status;
    s.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
  }

  template <class Handler>
  void Serve(const std::string& path, Handler handler) {
    server_.Post(path, [this, path, handler](const httplib::Request& q, httplib::Response& s) {
      nlohmann::json body;
      if (!Admit(path, q, s, body)) return;
      const qv::standin::Gateway::Reply reply = handler(body);
      s.status = reply.status;
      if (!reply.body.empty()) s.set_content(reply.body, reply.content_type.c_str());
    });
  }

  // Records the request and applies delays, canned failures and the token check; false when
  // the request has been answered already. The request is recorded and given its delay, its
  // canned failure and its hold in one step, under the lock.
  bool Admit(const std::string& path, const httplib::Request& q, httplib::Response& s, nlohmann::json& body) {
    body = nlohmann::json::parse(q.body, nullptr, false);
    if (body.is_discarded()) body = nullptr;
    std::chrono::milliseconds delay{0};
    std::optional<Canned> canned;
    bool held = false;
    unsigned releases = 0;
    {
      std::lock_guard<std::mutex> l(mu_);
      seen_.push_back({path, body});
      auto d = delay_.find(path);
      if (d != delay_.end()) delay = d->second;
      auto f = fail_.find(path);
      if (f != fail_.end() && !f->second.empty()) {
        canned = f->second.front();
        f->second.erase(f->second.begin());
      }
      held = held_.count(path) > 0;
      releases = releases_;
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    std::unique_lock<std::mutex> l(mu_);
    if (held) released_.wait(l, [&] { return releases_ != releases; });
    if (canned) {
      s.status = canned->status;
      s.set_content(canned->body, "application/json");
      return false;
    }
    if (!body.is_object()) {
      Error(s, 400, "malformed request body");
      return false;
    }
    std::string token = body.contains("token") && body["token"].is_string() ? body["token"].get<std::string>() : "";
    if (expired_.count(token)) {
      Error(s, 401, "access token expired");
      return false;
    }
    if (!valid_.count(token)) {
      Error(s, 401, "invalid access token");
      return false;
    }
    return true;
  }

  std::shared_ptr<qv::standin::PKIService> pki_;
  std::shared_ptr<qv::standin::SecretStore> store_;
  httplib::Server server_;

  mutable std::mutex mu_;
  std::set<std::string> valid_;
  std::set<std::string> expired_;
  std::map<std::string, std::vector<Canned>> fail_;
  std::map<std::string, std::chrono::milliseconds> delay_;
  std::set<std::string> held_;
  unsigned releases_ = 0;  // Release calls so far
  std::condition_variable released_;
  std::vector<Seen> seen_;
  ServerThread running_;
};

}  // namespace quorvane::testing
