#pragma once
// What the authentication tests share: a REST client for a stand-in gateway, a configuration
// for it, loggers that keep their lines, and cloud identity
// sources that never leave the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/authentication/authentication.hpp"
#include "common/config/client.hpp"
#include "qv/log/log.hpp"
#include "qv/standin/gateway.hpp"
#include "tests/support/kept_log.hpp"
#include "tests/support/wait.hpp"

namespace authtest {

using namespace std::chrono_literals;
using qv::standin::Gateway;
using quorvane::testing::WaitUntil;
namespace auth = qv::authentication;

inline constexpr const char* kAccessID = "p-7hq2ld";
inline constexpr const char* kAccessKey = "AK-Zr8Vq0wLxE4mYt6u";
inline constexpr const char* kSAToken = "SA-eyJhbGciOiJSUzI1NiJ9.k8s-proof";
inline constexpr const char* kK8sConfig = "k8s-conf-1";

// A client for gw as the plugin builds it, with the given time-outs. By default a minute: a
// loaded machine never makes a login that is merely slow a failed one; a test in which the
// time-out is to end a login gives a short one.
inline std::shared_ptr<quorvane::APIClient> ClientFor(const qv::config::Config& cfg, const Gateway& gw,
                                                      std::chrono::milliseconds timeout = 60000ms) {
  qv::http::TransportSettings s = qv::config::ClientTransportSettings();
  s.dial_timeout = timeout;
  s.request_timeout = timeout;
  s.ca_file = gw.CAFile();
  return quorvane::NewAPIClient(qv::config::NewClientConfiguration(cfg, qv::http::NewCurlClient(s)));
}

inline qv::config::Config ConfigFor(const Gateway& gw) {
  qv::config::Config c;
  c.QuorvaneGatewayURL = gw.URL();
  c.QuorvaneAccessID = kAccessID;
  c.QuorvaneAccessKey = kAccessKey;
  c.QuorvaneK8SServiceAccountToken = kSAToken;
  c.QuorvaneK8SAuthConfigName = kK8sConfig;
  return c;
}

// The token the requests of a's current configuration carry; "" before the first commit.
inline std::string CurrentToken(auth::Authentication& a) {
  auto token = a.CurrentCredentials().Token();
  return token.err ? "" : token.value;
}

// A logger that keeps its lines (plain text form, every level).
struct Captured : quorvane::testing::KeptLog {
  Captured() : KeptLog(qv::log::Format::kText) {}
  std::vector<std::string> Lines() const { return sink->Lines(); }
  // Lines that contain text.
  std::vector<std::string> With(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& l : Lines())
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
  bool WaitFor(const std::string& text, size_t n, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (With(text).size() >= n) return true;
      std::this_thread::sleep_for(5ms);
    }
    return With(text).size() >= n;
  }
};

// The process's default logger replaced by a captured one for the test's life.
struct CapturedDefault : Captured {
  CapturedDefault() { qv::log::SetDefault(logger); }
  ~CapturedDefault() { qv::log::SetDefault(nullptr); }
};

// Cloud identity sources for the tests. By default every cloud identity is unavailable, so no
// test ever reaches a cloud endpoint; a test that wants one sets the payloads below.
struct CloudStubs {
  std::mutex mu;
  bool available = false;
  std::string aws = "aws-proof-Qm9vYmFy";
  std::string azure = "azure-proof-YXp1cmU";
  std::string gcp = "gcp-proof-Z2NwZ2Nw";
  std::vector<std::string> azure_object_ids;
  std::vector<std::string> gcp_audiences;

  static CloudStubs& Get() {
    static CloudStubs s;
    return s;
  }
  static qv::Result<std::string> Aws() {
    auto& s = Get();
    std::lock_guard<std::mutex> lk(s.mu);
    if (!s.available) return {"", qv::MakeError("no AWS credentials in this test")};
    return {s.aws, nullptr};
  }
  static qv::Result<std::string> Azure(const std::string& object_id) {
    auto& s = Get();
    std::lock_guard<std::mutex> lk(s.mu);
    s.azure_object_ids.push_back(object_id);
    if (!s.available) return {"", qv::MakeError("no Azure metadata service in this test")};
    return {s.azure, nullptr};
  }
  static qv::Result<std::string> Gcp(const std::string& audience) {
    auto& s = Get();
    std::lock_guard<std::mutex> lk(s.mu);
    s.gcp_audiences.push_back(audience);
    if (!s.available) return {"", qv::MakeError("no Google credentials in this test")};
    return {s.gcp, nullptr};
  }
  void Reset(bool avail) {
    std::lock_guard<std::mutex> lk(mu);
    available = avail;
    azure_object_ids.clear();
    gcp_audiences.clear();
  }
};

class AuthTest : public ::testing::Test {
 protected:
  void SetUp() override { CloudStubs::Get().Reset(false); }
  void TearDown() override { CloudStubs::Get().Reset(false); }

  // The stub cloud identities: none reaches a cloud endpoint.
  static auth::CloudIdentitySources StubCloud() {
    auth::CloudIdentitySources s;
    s.aws = [](const qv::Context&) { return CloudStubs::Aws(); };
    s.azure = [](const qv::Context&, const std::string& object_id) { return CloudStubs::Azure(object_id); };
    s.gcp = [](const qv::Context&, const std::string& audience) { return CloudStubs::Gcp(audience); };
    return s;
  }
  // What an Authentication of these tests is built with: the stub cloud identities and the
  // given renewal interval and tick.
  static auth::AuthenticationOptions Options(std::chrono::milliseconds interval = auth::authenticationInterval,
                                             std::chrono::milliseconds tick = auth::kRoutineTick) {
    auth::AuthenticationOptions o;
    o.interval = interval;
    o.tick = tick;
    o.cloud = StubCloud();
    return o;
  }

  // Every test runs with the stub cloud identities.
  auth::CloudIdentitySources cloud = StubCloud();
};

// An AWS identity source whose next `throws` calls throw std::bad_alloc (after `before_throw`),
// as a cloud source whose allocation fails does; the other calls give a proof. Copies share
// the count.
struct ThrowingAws {
  std::shared_ptr<std::atomic<int>> throws = std::make_shared<std::atomic<int>>(0);
  std::chrono::milliseconds before_throw{0};
  std::function<qv::Result<std::string>(const qv::Context&)> Source() const {
    return [throws = throws, wait = before_throw](const qv::Context&) -> qv::Result<std::string> {
      int n = throws->load();
      while (n > 0 && !throws->compare_exchange_weak(n, n - 1)) {
      }
      if (n > 0) {
        std::this_thread::sleep_for(wait);
        throw std::bad_alloc();
      }
      return {"aws-proof-Qm9vYmFy", nullptr};
    };
  }
};

// Commits cfg at a with the AWS access method, after a first login with a proof of its own (not
// through a's cloud sources); gw takes every AWS proof. The token of that login.
inline std::string CommitAWS(auth::Authentication& a, Gateway& gw, const qv::config::Config& cfg,
                             const std::shared_ptr<quorvane::APIClient>& client, const qv::log::LoggerPtr& log) {
  gw.SetCloudChecker("aws_iam", [](const Gateway::AuthAttempt&) { return true; });
  auth::CloudIdentitySources proof;
  proof.aws = [](const qv::Context&) { return qv::Result<std::string>{"aws-proof-Zmlyc3Q", nullptr}; };
  auto first = auth::authWithAWS(qv::Context::Background(), *client->V2Api, cfg, proof, *log);
  EXPECT_EQ(first.err, nullptr) << qv::ErrorText(first.err);
  qv::config::Config committed = cfg;
  committed.QuorvaneAccessType = std::string(auth::kAWSIAM);
  EXPECT_EQ(a.StartAuthentication(client, committed, first.value, log), nullptr);
  return first.value;
}

// The keys of a JSON object, sorted.
inline std::set<std::string> Keys(const nlohmann::json& j) {
  std::set<std::string> out;
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) out.insert(it.key());
  return out;
}

// The "access-type" of each login the gateway received, in order.
inline std::vector<std::string> LoginTypes(const Gateway& gw) {
  std::vector<std::string> out;
  for (const auto& s : gw.Requests("/auth")) out.push_back(s.json.value("access-type", std::string("?")));
  return out;
}

}  // namespace authtest
