// Access-method detection and token renewal of the running plugin.
#include <algorithm>
#include <functional>

#include "tests/plugin_e2e/fixture.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/wait.hpp"

namespace e2e {
namespace {

using quorvane::testing::TimeBound;
using quorvane::testing::WaitUntil;

constexpr char kK8sID[] = "p-k8s-0002";
constexpr char kSAToken[] = "sa-token-e2e-77aa";
// What the design allows a renewal's login, besides the waits the routine sets: from its due
// time (or the answer to the attempt before) to its arrival at the loopback gateway, and the
// lines the plugin logs about it. Bounds made of it add what the machine added over the same
// span, the time the plugin's threads waited to run included: the logins are its computation.
constexpr milliseconds kRenewalLogin{100};
// The routine's outer tick in the test build (QV_TEST_AUTH_INTERVAL_MS sets it).
constexpr milliseconds kTestTick{50};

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
  using Clock = std::chrono::steady_clock;
  constexpr milliseconds kInterval{400};
  Launch(Build::kTestHooks, {{"QV_TEST_AUTH_INTERVAL_MS", std::to_string(kInterval.count())}});
  ConfigureOK(Conf::For(world->gw.URL()));
  ASSERT_TRUE(world->gw.WaitForCount("/auth", 3, milliseconds(30000)));
  EXPECT_TRUE(Logged("retrieving new token"));
  EXPECT_TRUE(Logged("successfully retrieved new token"));

  // Old tokens expire; the next renewal's token serves the next call. The routine logs in
  // again only once it has stored the token of its last login: by the second login from now,
  // it holds one issued after the expiry. (The pruning cycle is done first: it would log in
  // of its own on a 401.)
  WaitForFirstPruneCycle();
  world->gw.ExpireTokens();
  const int logins = world->gw.Count("/auth");
  ASSERT_TRUE(world->gw.WaitForCount("/auth", logins + 2, milliseconds(30000)));
  auto r = Mint(x509::MakeCSR("spire-ca"));
  EXPECT_TRUE(r.status.ok()) << r.status.error_message();

  // Reconfigure twice; then count the logins on the gateway's clock. A routine renews on its own
  // clock: its first renewal is due a tick and an interval after it started, each next one at
  // least an interval after the one before was due, and none is sent before it is due. The last
  // routine starts after `configuring`, so by any time t it has sent at most
  // (t - configuring) / interval renewals, however late the machine runs it (lateness only
  // makes fewer). Arriving after `configured`, besides those, are at most one login of each
  // replaced routine: the one it had on its way when it was told to stop (the Configure's own
  // login came before). Two routines would renew twice as often: a dozen logins in about six
  // intervals, well over the bound.
  ConfigureOK(Conf::For(world->gw.URL()));
  const auto configuring = Clock::now();
  ConfigureOK(Conf::For(world->gw.URL()));
  const int configured = world->gw.Count("/auth");
  // And from below: the last routine started before this Configure returned, so by any time it
  // has sent at least the renewals that a schedule starting now (the first a tick and an
  // interval in, then one each interval) has due by then, each at the gateway within a login of
  // its due time and later only by what the machine added over the span. A schedule stretched
  // by half falls behind by a renewal every three intervals.
  const auto started = Clock::now();
  quorvane::testing::MachineDelay delay;
  delay.CountRunDelayOf(host->pid());  // the renewals' logins are the plugin's computation
  constexpr int kReplaced = 2;
  constexpr int kLogins = 12;
  ASSERT_TRUE(world->gw.WaitForCount("/auth", configured + kLogins, milliseconds(60000))) << "the routine stopped renewing";
  const auto all = world->gw.Requests("/auth");
  const std::vector<Gateway::Seen> after(all.begin() + configured, all.end());
  const auto last = after.back().at;
  const long allowed = kReplaced + (last - configuring) / kInterval;
  EXPECT_LE(static_cast<long>(after.size()), allowed)
      << after.size() << " logins within " << std::chrono::duration_cast<milliseconds>(last - configuring).count()
      << " ms of the last Configure";
  delay.Stop();
  const auto span = last - started;
  const auto due = quorvane::testing::DueBy(span - delay.Added() - kRenewalLogin, kTestTick + kInterval, kInterval);
  std::cout << "[renewals] " << after.size() << " logins in " << quorvane::testing::Ms(span) << " ms; due by then "
            << due << " (the machine added " << quorvane::testing::Ms(delay.Added()) << " ms)" << std::endl;
  EXPECT_GE(static_cast<long>(after.size()), due)
      << after.size() << " logins within " << quorvane::testing::Ms(span) << " ms of the last Configure's return ("
      << quorvane::testing::Ms(delay.Added()) << " ms the machine added): the renewals fell behind their schedule";
}

// A failed renewal is logged on both loggers and the routine goes on: the retry comes after its
// wait (the plugin's first, a second, which the test build keeps unless told otherwise), and no
// later. The failed renewal is the first after the Configure's login.
TEST_F(PluginE2E, FailedRenewalIsLoggedAndRetried) {
  constexpr milliseconds kFirstRetry{1000};
  Launch(Build::kTestHooks, {{"QV_TEST_AUTH_INTERVAL_MS", "300"}});
  world->gw.InjectFault("/auth", Gateway::Fault::Slow(milliseconds(0)), 1);
  world->gw.InjectFault("/auth", Gateway::Fault::Status(503, "maintenance"), 1);
  // (Its measure runs from here, across the gateway's answer it starts at.)
  TimeBound retried(kFirstRetry + kRenewalLogin);
  retried.CountingRunDelayOf(host->pid());
  ConfigureOK(Conf::For(world->gw.URL()));
  ASSERT_TRUE(host->WaitForLog([](const qv::standin::LogEntry& e) { return e.message == "Failed to run authenticator"; },
                               milliseconds(60000)));
  // From the gateway's answer to the failed renewal (the gateway's own work on it comes
  // before): the refusal's way back, the wait, and the retry's way to the gateway.
  const auto failed_renewal = world->gw.Requests("/auth").at(1);
  ASSERT_TRUE(failed_renewal.answered.has_value()) << "the failed renewal was not answered";
  const auto failed = failed_renewal.at;
  retried.StartsAt(*failed_renewal.answered);
  // The routine's own line (plain text, on the default logger).
  ASSERT_TRUE(host->WaitForLog(
      [](const qv::standin::LogEntry& e) { return e.message.find("daemon ") != std::string::npos &&
                                                  e.message.find("ended with an error.") != std::string::npos; },
      milliseconds(30000)));
  const int after = world->gw.Count("/auth");
  ASSERT_TRUE(world->gw.WaitForCount("/auth", after + 1, milliseconds(60000)));
  ASSERT_TRUE(world->gw.WaitForCount("/auth", 3, milliseconds(60000)));
  const auto retry = world->gw.Requests("/auth")[2].at;
  EXPECT_GE(retry - failed, kFirstRetry) << "the retry came before its wait was over";
  EXPECT_TRUE(retried.EndedAt(retry)) << "the retry of the failed renewal";
}

// The gateway is away when the renewal comes: the renewal is tried again within seconds, with
// growing waits, not one interval later, so it succeeds soon after the gateway is back, long
// before the token expires. The outage is logged once, when it begins (the routine's two
// lines and the access method's), and once when the renewal succeeds again; the attempts in
// between only at debug level.
TEST_F(PluginE2E, ARenewalThatFailsWhileTheGatewayIsAwaySucceedsWithinSecondsOfItsReturn) {
  // Long beside the retries' waits: a try that waited for the interval, an interval after the
  // failure or at the schedule's next tick, comes at least half an interval later than the
  // bounds below allow.
  constexpr milliseconds kInterval{2000};
  constexpr milliseconds kRetryFirst{50};
  constexpr milliseconds kRetryMax{10 * kRetryFirst};  // what the test build makes of QV_TEST_AUTH_RETRY_MS
  Launch(Build::kTestHooks, {{"QV_TEST_AUTH_INTERVAL_MS", std::to_string(kInterval.count())},
                             {"QV_TEST_AUTH_RETRY_MS", std::to_string(kRetryFirst.count())}});
  // The Configure's one login goes through; every login after it, from the first renewal on,
  // is refused until the gateway is back. The logins are then: the Configure's (0), the failed
  // renewal (1), its retries (2, 3, ...).
  world->gw.InjectFault("/auth", Gateway::Fault::Slow(milliseconds(0)), 1);
  world->gw.InjectFault("/auth", Gateway::Fault::Status(503, "gateway restarting"));
  constexpr int kFailedRenewal = 1;
  constexpr int kRetries = 6;  // waits of 0.05, 0.1, 0.2, 0.4, 0.5 and 0.5 s
  constexpr milliseconds kRetryWaits{1750};
  // From the failed renewal's arrival: the six waits, and each refused login before them, as
  // the design allows them, with what the machine added; waits stretched by half or a try at
  // the schedule's next tick come later. Never more than half of six intervals. (Made now, so
  // that its measure runs across the arrival it starts at.)
  TimeBound retried(kRetryWaits + kRetries * kRenewalLogin, kRetries * kInterval / 2);
  retried.CountingRunDelayOf(host->pid());
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  auto is = [](const std::string& message, const std::string& level) {
    return [=](const qv::standin::LogEntry& e) { return e.message == message && e.level == level; };
  };
  ASSERT_TRUE(host->WaitForLog(is("Failed to run authenticator", "error"), kInterval + milliseconds(60000)));
  retried.StartsAt(world->gw.Requests("/auth").at(kFailedRenewal).at);
  ASSERT_TRUE(world->gw.WaitForCount("/auth", kFailedRenewal + kRetries + 1, milliseconds(60000)))
      << "the failed renewal was not tried again";
  {
    // On the gateway's clock. Each retry waits its turn after the attempt before has been
    // answered: never sooner than its wait, whatever the machine does. A routine that waited for
    // its next interval instead would come close to an interval after each (on the schedule's
    // next tick, an interval after the one before, less how late that one was); the schedule
    // takes 1.75 s for the six, and six refused logins and their log lines add what the design
    // allows them and what the machine added over the same span (never more than six half
    // intervals).
    const auto attempts = world->gw.Requests("/auth");
    milliseconds wait = kRetryFirst;
    for (int i = kFailedRenewal + 1; i <= kFailedRenewal + kRetries; ++i) {
      EXPECT_GE(attempts[i].at - attempts[i - 1].at, wait) << "attempt " << i << " came before its wait was over";
      wait = std::min(2 * wait, kRetryMax);
    }
    EXPECT_LT(attempts[kFailedRenewal + kRetries].at - attempts[kFailedRenewal].at, kRetries * kInterval / 2)
        << "the failed renewal was not tried again soon";
    EXPECT_TRUE(retried.EndedAt(attempts[kFailedRenewal + kRetries].at)) << "the six retries";
  }

  // The gateway comes back while the last refused attempt is held at it (it has taken its
  // refusal already): the next attempt is the first to find it back, and it succeeds. It comes
  // one wait (at most 0.5 s) after that refusal is answered; a routine that waited for its
  // interval would come an interval after (on the schedule's next tick: an interval after the
  // refused one was due, less the little it was late and the hold). What lies between is one
  // answer, two log lines and one request, as the design allows them, with what the machine
  // added over the same span (never more than half an interval).
  const int so_far = world->gw.Count("/auth");
  world->gw.Hold([so_far](const Gateway::Seen& seen, int n) { return seen.route == "/auth" && n > so_far; });
  ASSERT_TRUE(world->gw.WaitForHeld(1, milliseconds(60000))) << "the retries stopped";
  // One attempt at a time: none comes while this one is held.
  const int refused = world->gw.Count("/auth") - 1;
  const size_t tokens = world->gw.IssuedTokens().size();
  world->gw.ClearFaults();
  // One wait (the longest, 0.5 s) and one login, with what the machine added; never more than
  // half an interval. From the moment the held refusal went on at the gateway: the test's
  // release, and the gateway's wake of it, come before.
  TimeBound found_back(kRetryMax + kRenewalLogin, kInterval / 2);
  found_back.CountingRunDelayOf(host->pid());
  world->gw.ReleaseHeld();
  const auto let_go = world->gw.WaitForLetGo(1, milliseconds(60000));
  ASSERT_TRUE(let_go) << "the held refusal did not go on after its release";
  const auto back = *let_go;
  found_back.StartsAt(back);
  ASSERT_TRUE(world->gw.WaitForCount("/auth", refused + 2, milliseconds(60000))) << "the retries stopped";
  {
    const auto attempts = world->gw.Requests("/auth");
    EXPECT_LT(attempts[refused + 1].at - back, kInterval / 2) << "the renewal waited for its next interval";
    EXPECT_TRUE(found_back.EndedAt(attempts[refused + 1].at)) << "the try after the gateway's return";
  }
  ASSERT_TRUE(WaitUntil([&] { return world->gw.IssuedTokens().size() > tokens; }, milliseconds(60000)));
  EXPECT_TRUE(host->WaitForLog(
      [](const qv::standin::LogEntry& e) {
        return e.message == "successfully retrieved new token" && e.fields.contains("failed_attempts");
      },
      milliseconds(30000)));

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
// refresh logs in again at once with the access method that was committed, and does not run the
// whole detection first (here the Azure identity alone sleeps 6 s between its retries, longer
// than SPIRE's 5 s for a publish: its metadata service answers its path with 404), so that the
// publish comes within SPIRE's deadline. The test gives the call longer than that, so that a
// loaded machine does not cut it short, and judges the refresh by the logins and the Azure
// requests it made, and by its time against those sleeps.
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
  // Five attempts at Azure sleep 1+2+3+4+5 units: 6 s, longer than the host waits for a publish
  // (the Configure's detection sleeps them too). No rechecks of the first publish: one that read
  // with the expired token would refresh it in place of the publish under test.
  constexpr milliseconds kAzureUnit{400};
  Launch(Build::kTestHooks,
         {{"QV_TEST_AZURE_RETRY_UNIT_MS", std::to_string(kAzureUnit.count())}, {"QV_TEST_RECHECK_UNIT_MS", "1000000"}});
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
  // What the refresh does is told by the gateway and the metadata stand-in: one login with the
  // committed method, and no Azure request. The publish then takes that login and its own few
  // requests, which a loaded machine slows: the call is given a minute rather than SPIRE's 5 s,
  // so that it is not cut short, and it must end before the Azure identity's sleeps (15 units,
  // 6 s: beyond SPIRE's 5 s), which a refresh that ran the detection, or waited as long for
  // anything else, could not be quicker than however quiet the machine.
  // Bounded too by what the design allows the publish (one login and its own few requests at
  // the loopback gateway), with what the machine added: a refresh that paused or waited for
  // anything else for a second or more fails, as one that ran the detection does.
  constexpr milliseconds kPublishWithItsLogin{1000};
  TimeBound published(kPublishWithItsLogin, 15 * kAzureUnit);
  published.CountingRunDelayOf(host->pid());
  const auto start = std::chrono::steady_clock::now();
  auto r = host->PublishJWTKeyAndSubscribe(k, milliseconds(60000));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(published.EndedNow()) << "the publish that met the expired token";
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  EXPECT_LT(took, 15 * kAzureUnit);
  EXPECT_EQ(LoginTypes(world->gw), std::vector<std::string>{method == "gcp" ? "gcp" : "k8s"});
  EXPECT_EQ(cloud.azure_requests.load(), azure_before) << "the refresh ran the detection";
  // A mint with the refreshed token goes through too.
  auto m = Mint(x509::MakeCSR("spire-ca"));
  EXPECT_TRUE(m.status.ok()) << m.status.error_message();
}

INSTANTIATE_TEST_SUITE_P(Methods, RefreshWithinTheDeadline, ::testing::Values("gcp", "k8s"));

}  // namespace
}  // namespace e2e
