// Access-method detection and token renewal of the running plugin.
#include <algorithm>
#include <functional>

#include "tests/plugin_e2e/fixture.hpp"
#include "tests/support/wait.hpp"

namespace e2e {
namespace {

using quorvane::testing::WaitUntil;

constexpr char kK8sID[] = "p-k8s-0002";
constexpr char kSAToken[] = "sa-token-e2e-77aa";

// The access key wins over a configured access_type, with exactly one login.
TEST_F(PluginE2E, AccessKeyWinsOverConfiguredAccessType) {
  Launch();
  for (const char* type : {"gcp", "k8s", "aws_iam"}) {
    SCOPED_TRACE(type);
    world->gw.ClearRequests();
    ConfigureOK(Conf::For(world->gw.URL()).Set("access_type", type));
    EXPECT_EQ(LoginTypes(world->gw), std::vector<std::string>{"access_key"});
  }
  EXPECT_TRUE(Logged("successfully connected using access_key access type"));
  EXPECT_EQ(cloud.azure_requests.load(), 0);
  EXPECT_EQ(cloud.gcp_requests.load(), 0);
}

// With only Kubernetes working: the access-key login goes first, the cloud identities are
// asked for (none is obtained, so no cloud login is sent), then the Kubernetes login.
TEST_F(PluginE2E, OnlyKubernetesWorks) {
  world->gw.AddK8s({kK8sID, kSAToken, "k8s-conf", ""});
  extra_secrets.push_back(kSAToken);
  Launch();
  Conf c = Conf::For(world->gw.URL())
               .Set("access_id", kK8sID)
               .Set("access_key", "")
               .Set("k8s_service_account_token", kSAToken)
               .Set("k8s_auth_config_name", "k8s-conf");
  ConfigureOK(c);
  EXPECT_EQ(LoginTypes(world->gw), (std::vector<std::string>{"access_key", "k8s"}));
  auto k8s = world->gw.Requests("/auth").back().json;
  EXPECT_EQ(k8s["gateway-url"], world->gw.URL());
  EXPECT_EQ(k8s["k8s-auth-config-name"], "k8s-conf");
  EXPECT_GE(cloud.azure_requests.load(), 1);
  EXPECT_GE(cloud.gcp_requests.load(), 1);
  EXPECT_TRUE(Logged("successfully connected using k8s access type"));
  // The plugin works with the Kubernetes token.
  auto r = Mint(x509::MakeCSR("spire-ca"));
  EXPECT_TRUE(r.status.ok()) << r.status.error_message();
}

// AWS IAM: a signed STS request (from the environment's credentials, never sent) as cloud-id.
TEST_F(PluginE2E, DetectsAWSIAM) {
  world->gw.SetCloudChecker("aws_iam", [](const Gateway::AuthAttempt& a) {
    std::string outer, headers;
    if (!x509::DecodeBase64(a.body.value("cloud-id", ""), outer)) return false;
    auto doc = nlohmann::json::parse(outer, nullptr, false);
    if (!doc.is_object() || doc.value("sts_request_method", "") != "POST") return false;
    if (!x509::DecodeBase64(doc.value("sts_request_headers", ""), headers)) return false;
    auto h = nlohmann::json::parse(headers, nullptr, false);
    return h.is_object() && h.contains("Authorization") &&
           h["Authorization"][0].get<std::string>().find("Credential=AKIDE2ETEST/") != std::string::npos;
  });
  extra_secrets.push_back("e2e-aws-secret-key-0000");
  Launch(Build::kTestHooks,
         {{"AWS_ACCESS_KEY_ID", "AKIDE2ETEST"}, {"AWS_SECRET_ACCESS_KEY", "e2e-aws-secret-key-0000"}});
  ConfigureOK(Conf::For(world->gw.URL()).Set("access_key", "wrong-key-1111"));
  EXPECT_EQ(LoginTypes(world->gw), (std::vector<std::string>{"access_key", "aws_iam"}));
  EXPECT_TRUE(Logged("successfully connected using aws_iam access type"));
}

// Azure AD: the managed-identity token from the (loopback) metadata endpoint.
TEST_F(PluginE2E, DetectsAzureAD) {
  cloud.SetAzureToken("azure-mi-token-e2e");
  extra_secrets.push_back("azure-mi-token-e2e");
  world->gw.SetCloudChecker("azure_ad", [](const Gateway::AuthAttempt& a) {
    std::string token;
    return x509::DecodeBase64(a.body.value("cloud-id", ""), token) && token == "azure-mi-token-e2e";
  });
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()).Set("access_key", "wrong-key-2222").Set("azure_object_id", "obj-1"));
  EXPECT_EQ(LoginTypes(world->gw), (std::vector<std::string>{"access_key", "azure_ad"}));
  EXPECT_TRUE(Logged("successfully connected using azure_ad access type"));
}

// GCP: an ID token for the configured audience from the (loopback) metadata server.
TEST_F(PluginE2E, DetectsGCP) {
  cloud.EnableGcp();
  world->gw.SetCloudChecker("gcp", [this](const Gateway::AuthAttempt& a) {
    std::string token;
    return x509::DecodeBase64(a.body.value("cloud-id", ""), token) && token.find('.') != std::string::npos &&
           token.substr(0, token.find('.')) == cloud.GcpToken().substr(0, cloud.GcpToken().find('.'));
  });
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()).Set("access_key", "wrong-key-3333").Set("gcp_audience", "aud-e2e"));
  EXPECT_EQ(LoginTypes(world->gw), (std::vector<std::string>{"access_key", "gcp"}));
  EXPECT_EQ(cloud.GcpAudience(), "aud-e2e");
  EXPECT_TRUE(Logged("successfully connected using gcp access type"));
}

// The renewal routine logs in again every interval (shortened through the test build's
// QV_TEST_AUTH_INTERVAL_MS) and later requests carry the renewed token; a second Configure
// replaces the routine instead of adding one.
TEST_F(PluginE2E, TokenIsRenewedAndOneRoutineRuns) {
  constexpr milliseconds kInterval{400};
  Launch(Build::kTestHooks, {{"QV_TEST_AUTH_INTERVAL_MS", std::to_string(kInterval.count())}});
  ConfigureOK(Conf::For(world->gw.URL()));
  ASSERT_TRUE(world->gw.WaitForCount("/auth", 3, milliseconds(10000)));
  EXPECT_TRUE(Logged("retrieving new token"));
  EXPECT_TRUE(Logged("successfully retrieved new token"));

  // Old tokens expire; the next renewal's token serves the next call. The routine logs in
  // again only once it has stored the token of its last login: by the second login from now,
  // it holds one issued after the expiry. (The pruning cycle is done first: it would log in
  // of its own on a 401.)
  WaitForFirstPruneCycle();
  world->gw.ExpireTokens();
  const int logins = world->gw.Count("/auth");
  ASSERT_TRUE(world->gw.WaitForCount("/auth", logins + 2, milliseconds(5000)));
  auto r = Mint(x509::MakeCSR("spire-ca"));
  EXPECT_TRUE(r.status.ok()) << r.status.error_message();

  // Reconfigure twice; then time the renewals on the gateway's clock. One routine renews at a
  // fixed rate: each renewal is due an interval after the one before and is sent no earlier, so
  // eight intervals separate the first and the last of nine, less how late the first came; the
  // test asks for five. Two routines would renew twice as often, nine renewals in four. (The
  // first two logins after the reconfiguration are left out: a replaced routine may have had its
  // last one on its way.)
  ConfigureOK(Conf::For(world->gw.URL()));
  ConfigureOK(Conf::For(world->gw.URL()));
  const int start = world->gw.Count("/auth") + 2;
  constexpr int kGaps = 8;
  ASSERT_TRUE(world->gw.WaitForCount("/auth", start + kGaps + 1, milliseconds(20000))) << "the routine stopped renewing";
  const auto renewals = world->gw.Requests("/auth");
  const auto span = renewals[start + kGaps].at - renewals[start].at;
  EXPECT_GE(span, 5 * kInterval) << kGaps + 1 << " renewals within "
                                 << std::chrono::duration_cast<milliseconds>(span).count() << " ms";
}

// A failed renewal is logged on both loggers and the routine goes on.
TEST_F(PluginE2E, FailedRenewalIsLoggedAndRetried) {
  Launch(Build::kTestHooks, {{"QV_TEST_AUTH_INTERVAL_MS", "300"}});
  ConfigureOK(Conf::For(world->gw.URL()));
  world->gw.InjectFault("/auth", Gateway::Fault::Status(503, "maintenance"), 1);
  ASSERT_TRUE(host->WaitForLog([](const qv::standin::LogEntry& e) { return e.message == "Failed to run authenticator"; },
                               milliseconds(5000)));
  // The routine's own line (plain text, on the default logger).
  ASSERT_TRUE(host->WaitForLog(
      [](const qv::standin::LogEntry& e) { return e.message.find("daemon ") != std::string::npos &&
                                                  e.message.find("ended with an error.") != std::string::npos; },
      milliseconds(2000)));
  const int after = world->gw.Count("/auth");
  ASSERT_TRUE(world->gw.WaitForCount("/auth", after + 1, milliseconds(5000)));
}

// The gateway is away when the renewal comes: the renewal is tried again within seconds, with
// growing waits, not one interval later, so it succeeds soon after the gateway is back, long
// before the token expires. The outage is logged once, when it begins (the routine's two
// lines and the access method's), and once when the renewal succeeds again; the attempts in
// between only at debug level.
TEST_F(PluginE2E, ARenewalThatFailsWhileTheGatewayIsAwaySucceedsWithinSecondsOfItsReturn) {
  using Clock = std::chrono::steady_clock;
  constexpr milliseconds kInterval{2500};
  Launch(Build::kTestHooks, {{"QV_TEST_AUTH_INTERVAL_MS", std::to_string(kInterval.count())},
                             {"QV_TEST_AUTH_RETRY_MS", "50"}});  // retries 0.05, 0.1, 0.2, 0.4, then every 0.5 s
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  world->gw.InjectFault("/auth", Gateway::Fault::Status(503, "gateway restarting"));
  auto is = [](const std::string& message, const std::string& level) {
    return [=](const qv::standin::LogEntry& e) { return e.message == message && e.level == level; };
  };
  ASSERT_TRUE(host->WaitForLog(is("Failed to run authenticator", "error"), kInterval + milliseconds(3000)));
  // Every login from here on is refused. Three more attempts follow the last one counted now
  // within an interval, on the gateway's clock: the growing waits come to at most 1.5 s.
  const int failed_at = world->gw.Count("/auth");
  ASSERT_TRUE(world->gw.WaitForCount("/auth", failed_at + 3, milliseconds(10000))) << "the failed renewal was not tried again";
  {
    const auto attempts = world->gw.Requests("/auth");
    EXPECT_LT(attempts[failed_at + 2].at - attempts[failed_at - 1].at, kInterval)
        << "the failed renewal was not tried again soon";
  }
  const size_t tokens = world->gw.IssuedTokens().size();
  const auto back = Clock::now();
  world->gw.ClearFaults();
  ASSERT_TRUE(WaitUntil([&] { return world->gw.IssuedTokens().size() > tokens; }, milliseconds(8000)));
  // The first login to arrive after the gateway's return (at most 0.5 s after the attempt before).
  {
    const auto attempts = world->gw.Requests("/auth");
    const auto renewal = std::find_if(attempts.begin(), attempts.end(), [&](const Gateway::Seen& a) { return a.at >= back; });
    ASSERT_NE(renewal, attempts.end());
    EXPECT_LT(renewal->at - back, milliseconds(1200)) << "the renewal waited for its next interval";
  }
  EXPECT_TRUE(host->WaitForLog(
      [](const qv::standin::LogEntry& e) {
        return e.message == "successfully retrieved new token" && e.fields.contains("failed_attempts");
      },
      milliseconds(3000)));

  // One line of each kind for the outage, however many attempts failed.
  const auto logs = host->Logs();
  auto count = [&](const std::function<bool(const qv::standin::LogEntry&)>& match) {
    return std::count_if(logs.begin(), logs.end(), match);
  };
  EXPECT_EQ(count(is("Failed to run authenticator", "error")), 1);
  EXPECT_EQ(count([](const qv::standin::LogEntry& e) { return e.message.find("ended with an error.") != std::string::npos; }), 1);
  EXPECT_EQ(count([](const qv::standin::LogEntry& e) {
              return e.level == "error" && e.message.rfind("authWithAccessKey ERR: ", 0) == 0;
            }),
            1);
  const auto recovered = std::find_if(logs.begin(), logs.end(), [](const qv::standin::LogEntry& e) {
    return e.fields.contains("failed_attempts");
  });
  ASSERT_NE(recovered, logs.end());
  EXPECT_EQ(recovered->level, "info");
  EXPECT_GE(recovered->fields.value("failed_attempts", 0), 4) << recovered->raw;
  auto m = Mint(x509::MakeCSR("spire-ca"));
  EXPECT_TRUE(m.status.ok()) << m.status.error_message();
}

// A token the gateway no longer accepts (it restarted, or revoked it), met by a publish: the
// refresh logs in again with the access method that was committed, within the host's 5 s for
// the call, and does not run the whole detection first (here the Azure identity alone retries
// for longer than the host waits: its metadata service answers its path with 404).
class RefreshWithinTheDeadline : public PluginE2E, public ::testing::WithParamInterface<std::string> {};

TEST_P(RefreshWithinTheDeadline, APublishMeetingAnExpiredTokenLogsInOnceWithTheCommittedMethod) {
  const std::string method = GetParam();
  cloud.SetAzureRefusal(404);
  Conf c = Conf::For(world->gw.URL()).Set("access_key", "wrong-key-4444");
  if (method == "gcp") {
    cloud.EnableGcp();
    world->gw.SetCloudChecker("gcp", [](const Gateway::AuthAttempt& a) { return !a.body.value("cloud-id", "").empty(); });
  } else {
    world->gw.AddK8s({kK8sID, kSAToken, "k8s-conf", ""});
    extra_secrets.push_back(kSAToken);
    c = c.Set("access_id", kK8sID).Set("access_key", "").Set("k8s_service_account_token", kSAToken)
            .Set("k8s_auth_config_name", "k8s-conf");
  }
  // Five attempts at Azure sleep 1+2+3+4+5 units: 6 s, longer than the host waits for a publish.
  // No rechecks of the first publish: one that read with the expired token would refresh it in
  // place of the publish under test.
  Launch(Build::kTestHooks, {{"QV_TEST_AZURE_RETRY_UNIT_MS", "400"}, {"QV_TEST_RECHECK_UNIT_MS", "1000000"}});
  ConfigureOK(c);
  ASSERT_TRUE(Logged("successfully connected using " + method + " access type"));
  WaitForFirstPruneCycle();
  ASSERT_TRUE(Publish("k0", "pub-0", 0).status.ok());

  world->gw.ExpireTokens();
  world->gw.ClearRequests();
  const int azure_before = cloud.azure_requests.load();
  spire::plugin::types::JWTKey k;
  k.set_key_id("k1");
  k.set_public_key("pub-1");
  const auto start = std::chrono::steady_clock::now();
  auto r = host->PublishJWTKeyAndSubscribe(k, milliseconds(5000));
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(LoginTypes(world->gw), std::vector<std::string>{method == "gcp" ? "gcp" : "k8s"});
  EXPECT_EQ(cloud.azure_requests.load(), azure_before) << "the refresh ran the detection";
  // A mint with the refreshed token goes through too.
  auto m = Mint(x509::MakeCSR("spire-ca"));
  EXPECT_TRUE(m.status.ok()) << m.status.error_message();
}

INSTANTIATE_TEST_SUITE_P(Methods, RefreshWithinTheDeadline, ::testing::Values("gcp", "k8s"));

}  // namespace
}  // namespace e2e
