// The REST client built for a configuration: its settings, and what it does on the wire
// against real HTTP servers on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "quorvane/operations/auth.hpp"
#include "common/config/client.hpp"
#include "tests/support/server_thread.hpp"

namespace qv::config {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ClientTransportSettings, AreThePluginsSettings) {
  const qv::http::TransportSettings s = ClientTransportSettings();
  EXPECT_EQ(s.dial_timeout, seconds(55));
  EXPECT_EQ(s.request_timeout, seconds(55));
  EXPECT_EQ(s.tcp_keepalive, seconds(55));
  EXPECT_EQ(s.tls_handshake_timeout, seconds(30));
  EXPECT_EQ(s.expect_continue_timeout, seconds(30));
  EXPECT_EQ(s.max_idle_conns_per_host, 100);
  EXPECT_EQ(s.max_conns_per_host, 200);
  EXPECT_EQ(s.idle_conn_timeout, milliseconds(500));
  EXPECT_EQ(s.proxy, qv::http::ProxyMode::kNone);
  EXPECT_EQ(s.proxy_url, "");
  EXPECT_TRUE(s.accept_gzip);
  EXPECT_EQ(s.redirects, qv::http::RedirectPolicy::kSameOrigin);
  EXPECT_EQ(s.ca_file, "") << "system roots";
  EXPECT_EQ(s.max_response_body, std::size_t{16} << 20);
}

// The key document's answer may hold 4 KiB for each key that pruning keeps and for 256 more,
// but never more than the largest limit.
TEST(AnswerLimits, KeyDocumentFitsItsLargestKeyCount) {
  EXPECT_EQ(KeyDocumentAnswerLimit(0), (std::size_t{64} << 10) + 266 * (std::size_t{4} << 10));
  EXPECT_EQ(KeyDocumentAnswerLimit(10), KeyDocumentAnswerLimit(0));
  EXPECT_EQ(KeyDocumentAnswerLimit(100), (std::size_t{64} << 10) + 356 * (std::size_t{4} << 10));
  EXPECT_EQ(KeyDocumentAnswerLimit(5000), kLargestAnswerLimit);
  EXPECT_EQ(KeyDocumentAnswerLimit(std::numeric_limits<std::int64_t>::max()), kLargestAnswerLimit);
  EXPECT_LE(kAnswerLimit, kLargestAnswerLimit);
  EXPECT_LE(kLargestAnswerLimit, ClientTransportSettings().max_response_body);
}

TEST(BuildClient, OnlyServerIsTheGatewayAndNothingElseIsSet) {
  Config c;
  c.QuorvaneGatewayURL = "https://gw.example:8000/v2";
  auto r = BuildClient(c);
  ASSERT_FALSE(r.err) << r.err->Error();
  ASSERT_TRUE(r.value);
  const quorvane::Configuration& cfg = *r.value->GetConfig();
  ASSERT_EQ(cfg.Servers.size(), 1u);
  EXPECT_EQ(cfg.Servers[0].URL, "https://gw.example:8000/v2");
  EXPECT_EQ(cfg.Servers[0].Description, "");
  EXPECT_TRUE(cfg.Servers[0].Variables.empty());
  EXPECT_TRUE(cfg.OperationServers.empty());
  EXPECT_EQ(cfg.Host, "");
  EXPECT_EQ(cfg.Scheme, "");
  EXPECT_TRUE(cfg.DefaultHeader.empty());
  EXPECT_EQ(cfg.UserAgent, "");
  EXPECT_FALSE(cfg.Debug);
  EXPECT_TRUE(cfg.HTTPClient);
  EXPECT_NE(cfg.HTTPClient, qv::http::DefaultClient()) << "a client of its own, with its own pool";
  auto base = cfg.ServerURLWithContext(qv::Context::Background(), "V2ApiService.GetPKICertificate");
  ASSERT_FALSE(base.err);
  EXPECT_EQ(base.value, "https://gw.example:8000/v2");

  // Each build has its own HTTP client.
  auto second = BuildClient(c);
  ASSERT_FALSE(second.err);
  EXPECT_NE(second.value->GetConfig()->HTTPClient, cfg.HTTPClient);
}

// Two servers on loopback: the gateway, and another origin (another port) that must never
// see a request.
class ClientOnTheWire : public ::testing::Test {
 protected:
  void SetUp() override {
    for (httplib::Server* s : {&gateway_, &elsewhere_}) s->set_keep_alive_max_count(1);
    elsewhere_.Post(".*", [this](const httplib::Request&, httplib::Response& res) {
      ++elsewhere_calls_;
      res.set_content(R"({"token":"stolen"})", "application/json");
    });
    elsewhere_running_.Start(elsewhere_);

    gateway_.Post("/v2/auth", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> l(mu_);
      ++auth_calls_;
      had_user_agent_ = req.has_header("User-Agent");
      accept_encoding_ = req.get_header_value("Accept-Encoding");
      body_ = req.body;
      res.set_content(R"({"token":"tok-1"})", "application/json");
    });
    gateway_.Post("/huge/auth", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"token":")" + std::string(std::size_t{17} << 20, 'x') + "\"}", "application/json");
    });
    gateway_.Post("/moved/auth", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/v2/auth", 307); });
    gateway_.Post("/away/auth", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(elsewhere_running_.Origin() + "/v2/auth", 307);
    });
    gateway_running_.Start(gateway_);
  }
  void TearDown() override {
    gateway_running_.Stop();
    elsewhere_running_.Stop();
  }
  std::string Gateway(const std::string& path) { return gateway_running_.Origin() + path; }

  quorvane::ApiAuthRequest::Return CallAuth(const std::string& gateway_url) {
    Config c;
    c.QuorvaneGatewayURL = gateway_url;
    auto client = BuildClient(c);
    EXPECT_FALSE(client.err);
    quorvane::Auth rec = quorvane::NewAuthWithDefaults();
    rec.SetAccessId("p-1");
    rec.SetAccessKey("the-access-key");
    return client.value->V2Api->Auth(qv::Context::Background()).Body(rec).Execute();
  }

  httplib::Server gateway_, elsewhere_;
  quorvane::testing::ServerThread gateway_running_, elsewhere_running_;
  std::mutex mu_;
  int auth_calls_ = 0;
  std::atomic<int> elsewhere_calls_{0};
  bool had_user_agent_ = true;
  std::string accept_encoding_;
  std::string body_;
};

TEST_F(ClientOnTheWire, RequestsGoToTheGatewayPathWithoutUserAgentAndAcceptGzip) {
  auto out = CallAuth(Gateway("/v2"));
  ASSERT_FALSE(out.err) << out.err->Error();
  ASSERT_TRUE(out.result);
  EXPECT_EQ(out.result->GetToken(), "tok-1");
  std::lock_guard<std::mutex> l(mu_);
  EXPECT_EQ(auth_calls_, 1);
  EXPECT_FALSE(had_user_agent_);
  EXPECT_NE(accept_encoding_.find("gzip"), std::string::npos) << accept_encoding_;
  EXPECT_NE(body_.find("\"access-key\":\"the-access-key\""), std::string::npos);
}

TEST_F(ClientOnTheWire, AnAnswerLargerThanTheLimitIsAnErrorNotAResult) {
  auto out = CallAuth(Gateway("/huge"));
  ASSERT_TRUE(out.err);
  EXPECT_NE(out.err->Error().find("response body larger than 16777216 bytes"), std::string::npos) << out.err->Error();
  EXPECT_FALSE(out.result);
  // The client goes on working.
  auto next = CallAuth(Gateway("/v2"));
  ASSERT_FALSE(next.err) << next.err->Error();
}

TEST_F(ClientOnTheWire, ProxySettingsOfTheEnvironmentAreIgnored) {
  // A proxy that does not exist: a client that used it would fail to connect.
  ::setenv("http_proxy", "http://127.0.0.1:1", 1);
  ::setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
  ::setenv("ALL_PROXY", "http://127.0.0.1:1", 1);
  auto out = CallAuth(Gateway("/v2"));
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("ALL_PROXY");
  ASSERT_FALSE(out.err) << out.err->Error();
  EXPECT_EQ(out.result->GetToken(), "tok-1");
}

TEST_F(ClientOnTheWire, SameOriginRedirectIsFollowed) {
  auto out = CallAuth(Gateway("/moved"));
  ASSERT_FALSE(out.err) << out.err->Error();
  EXPECT_EQ(out.result->GetToken(), "tok-1");
  std::lock_guard<std::mutex> l(mu_);
  EXPECT_EQ(auth_calls_, 1);
  EXPECT_NE(body_.find("the-access-key"), std::string::npos);
}

TEST_F(ClientOnTheWire, RedirectToAnotherOriginIsNotFollowed) {
  auto out = CallAuth(Gateway("/away"));
  EXPECT_TRUE(out.err);
  EXPECT_FALSE(out.result && out.result->GetToken() == "stolen");
  EXPECT_EQ(elsewhere_calls_.load(), 0) << "the access key went to another origin";
}

}  // namespace
}  // namespace qv::config
