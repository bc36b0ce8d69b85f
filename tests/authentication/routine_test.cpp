// The session of each configuration and its token, the authentication routine, the
// credentials of a configuration (their token and refresh) and the replacement of one
// configuration by the next, against stand-in gateways with shortened intervals.
#include "fixture.hpp"
#include "qv/core/status.hpp"

namespace authtest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kInterval = 300ms;
constexpr milliseconds kTick = 20ms;

class Routine : public AuthTest {
 protected:

  struct Side {
    Gateway gw;
    qv::config::Config cfg;
    std::shared_ptr<quorvane::APIClient> client;
    explicit Side(bool k8s_only = false) : cfg(ConfigFor(gw)), client(ClientFor(cfg, gw)) {
      if (!k8s_only) gw.AddAccessKey(kAccessID, kAccessKey);
      gw.AddK8s({kAccessID, kSAToken, kK8sConfig, ""});
    }
  };

  // What Configure does: detect, then commit.
  std::string Configure(auth::Authentication& a, Side& s, const qv::log::LoggerPtr& log) {
    auto d = auth::ClientAuth(qv::Context::Background(), *s.client->V2Api, s.cfg, cloud, *log);
    EXPECT_FALSE(d.err) << d.err->Error();
    qv::config::Config committed = s.cfg;
    committed.QuorvaneAccessType = d.value.access_type;
    EXPECT_FALSE(a.StartAuthentication(s.client, committed, d.value.token, log));
    return d.value.token;
  }

  Captured log;
  CapturedDefault default_log;
};

std::string ErrorLine(const Gateway& gw, const std::string& cause) {
  return "daemon " + auth::getFunctionName() + " ended with an error. authentication failed " + gw.URL() + ", " + cause;
}

TEST_F(Routine, StartsEmptyAndCommitsClientTokenAndMethodTogether) {
  auth::Authentication a(Options(kInterval, kTick));
  EXPECT_NE(a.CurrentCredentials().Token().err, nullptr) << "no token before the first commit";
  EXPECT_EQ(a.CurrentCredentials().client(), nullptr);
  EXPECT_EQ(a.CurrentAuthenticator(), nullptr);
  a.CurrentCredentials().RefreshToken(qv::Context::Background());  // nothing configured: nothing to do

  Side s;
  qv::config::Config bad = s.cfg;
  bad.QuorvaneAccessType = "password";
  qv::Err err = a.StartAuthentication(s.client, bad, "t-x", log.logger);
  EXPECT_EQ(qv::CodeOf(err), qv::Code::kInvalidArgument);
  EXPECT_EQ(a.CurrentCredentials().client(), nullptr) << "a refused commit changes nothing";
  EXPECT_EQ(a.RunningRoutines(), 0);
  EXPECT_EQ(s.gw.Count("/auth"), 0);

  s.cfg.QuorvaneAccessType = "gcp";  // what the configuration said; detection decides
  const std::string token = Configure(a, s, log.logger);
  EXPECT_EQ(CurrentToken(a), token);
  EXPECT_EQ(a.CurrentCredentials().client(), s.client);
  ASSERT_TRUE(a.CurrentAuthenticator());
  EXPECT_EQ(a.CurrentAuthenticator()->access_type, "access_key");
  EXPECT_EQ(a.RunningRoutines(), 1);
  EXPECT_EQ(log.With("Starting runForeverWithContext").size(), 1u);
}

TEST_F(Routine, RenewsEveryIntervalWithTheDetectedMethod) {
  auth::Authentication a(Options(kInterval, kTick));
  Side s;
  s.cfg.QuorvaneAccessType = "k8s";
  const auto started = Clock::now();
  const std::string first = Configure(a, s, log.logger);
  ASSERT_TRUE(s.gw.WaitForCount("/auth", 3, 5000ms)) << "detection and two renewals";
  ASSERT_TRUE(log.WaitFor("successfully retrieved new token", 2, 2000ms));
  EXPECT_EQ(CurrentToken(a), s.gw.IssuedTokens()[2]);
  EXPECT_NE(CurrentToken(a), first);

  const auto seen = s.gw.Requests("/auth");
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].json["access-type"], "access_key") << i;
  EXPECT_GE(seen[1].at - started, kInterval + kTick - 30ms) << "the first renewal comes one tick and one interval in";
  EXPECT_GE(seen[2].at - seen[1].at, kInterval - 60ms);
  EXPECT_GE(log.With("retrieving new token").size(), 2u);
  EXPECT_TRUE(default_log.Lines().empty());
}

TEST_F(Routine, AFailedRenewalIsLoggedAndRetriedOneIntervalLater) {
  auth::Authentication a(Options(kInterval, kTick));
  Side s;
  Configure(a, s, log.logger);
  ASSERT_TRUE(s.gw.WaitForCount("/auth", 2, 5000ms));
  ASSERT_TRUE(WaitUntil([&] { return CurrentToken(a) == s.gw.IssuedTokens().back(); }, 2000ms));

  // A renewal may still succeed while the fault goes in (the routine does not wait for the
  // test): what must be kept is the last token issued, whichever renewal got it.
  s.gw.InjectFault("/auth", Gateway::Fault::Status(500, "gateway down"));
  ASSERT_TRUE(default_log.WaitFor(ErrorLine(s.gw, "500 Internal Server Error"), 2, 5000ms)) << "two failed renewals";
  const auto issued = s.gw.IssuedTokens();  // no more while the fault holds
  const std::string good = issued.back();
  const auto seen = s.gw.Requests("/auth");
  const size_t first_failed = issued.size();  // one token for each request before the fault
  ASSERT_GE(seen.size(), first_failed + 2);
  // The attempt after a failure comes one interval later, not at the routine's next tick.
  EXPECT_GE(seen[first_failed + 1].at - seen[first_failed].at, kInterval - 60ms);
  EXPECT_EQ(CurrentToken(a), good) << "a failed renewal keeps the last token";

  const auto line = default_log.With(ErrorLine(s.gw, "500 Internal Server Error"))[0];
  EXPECT_EQ(line.rfind("[ERROR]", 0), 0u) << line;
  const auto failed = log.With("Failed to run authenticator");
  ASSERT_GE(failed.size(), 2u);
  EXPECT_NE(failed[0].find("error=\"authentication failed " + s.gw.URL() + ", 500 Internal Server Error\""),
            std::string::npos)
      << failed[0];

  // Once the gateway answers again, so does the routine.
  s.gw.ClearFaults();
  ASSERT_TRUE(WaitUntil([&] { return CurrentToken(a) != good; }, 3000ms));
  EXPECT_TRUE(s.gw.IsValidToken(CurrentToken(a)));
}

TEST_F(Routine, ARenewalWithoutTokenFailsAndKeepsTheToken) {
  auth::Authentication a(Options(kInterval, kTick));
  Side s;
  Configure(a, s, log.logger);
  s.gw.InjectFault("/auth", Gateway::Fault::NoToken());
  ASSERT_TRUE(default_log.WaitFor(ErrorLine(s.gw, "no token in authentication response"), 1, 5000ms));
  // The last token issued: a renewal may have come in before the fault did.
  EXPECT_EQ(CurrentToken(a), s.gw.IssuedTokens().back());
}

TEST_F(Routine, ANewConfigurationReplacesTheRoutine) {
  auth::Authentication a(Options(kInterval, kTick));
  Side old_side, new_side;
  Configure(a, old_side, log.logger);
  ASSERT_TRUE(old_side.gw.WaitForCount("/auth", 2, 5000ms));

  const std::string token = Configure(a, new_side, log.logger);
  const int old_count = old_side.gw.Count("/auth");
  const auto replaced = Clock::now();
  EXPECT_EQ(a.CurrentCredentials().client(), new_side.client);
  EXPECT_EQ(a.CurrentAuthenticator()->config->QuorvaneGatewayURL, new_side.gw.URL());
  ASSERT_TRUE(WaitUntil([&] { return a.RunningRoutines() == 1; }, 3000ms));

  // Only the new routine renews, at the rate of one routine.
  std::this_thread::sleep_for(5 * kInterval + kInterval / 2);
  const int renewals = new_side.gw.Count("/auth") - 1;
  const auto window = Clock::now() - replaced;
  EXPECT_GE(renewals, 2);
  EXPECT_LE(renewals, window / kInterval + 1) << "one routine, not two";
  EXPECT_LE(old_side.gw.Count("/auth"), old_count + 1) << "the old routine stopped";
  EXPECT_TRUE(new_side.gw.IsValidToken(CurrentToken(a)));
  EXPECT_NE(CurrentToken(a), token);

  // The same configuration committed again: still one routine.
  Configure(a, new_side, log.logger);
  new_side.gw.ClearRequests();
  const auto again = Clock::now();
  std::this_thread::sleep_for(5 * kInterval + kInterval / 2);
  EXPECT_LE(new_side.gw.Count("/auth"), (Clock::now() - again) / kInterval + 1);
  EXPECT_EQ(a.RunningRoutines(), 1);
}

TEST_F(Routine, AnOldGatewaysRenewalInFlightDoesNotOverwriteTheNewToken) {
  auth::Authentication a(Options(kInterval, kTick));
  Side old_side, new_side;
  Configure(a, old_side, log.logger);
  old_side.gw.InjectFault("/auth", Gateway::Fault::Slow(1200ms), 1);
  ASSERT_TRUE(old_side.gw.WaitForCount("/auth", 2, 5000ms)) << "a renewal is in flight";

  Configure(a, new_side, log.logger);
  // The old routine ends once its renewal has come back (and tried to store its token).
  ASSERT_TRUE(WaitUntil([&] { return a.RunningRoutines() == 1; }, 5000ms));
  EXPECT_EQ(old_side.gw.IssuedTokens().size(), 2u) << "the slow renewal was answered";
  const std::string now = CurrentToken(a);
  EXPECT_TRUE(new_side.gw.IsValidToken(now)) << "the token is the new gateway's";
  const auto old_tokens = old_side.gw.IssuedTokens();
  EXPECT_EQ(std::count(old_tokens.begin(), old_tokens.end(), now), 0);
}

// A refresh logs in with the access method the configuration committed first; only when that
// fails does it run the whole detection. Neither changes the committed method.
TEST_F(Routine, RefreshTokenTriesTheCommittedMethodFirstThenTheDetection) {
  auth::Authentication a(Options(std::chrono::hours(1), kTick));  // no renewals here
  Side s(/*k8s_only=*/true);
  const std::string first = Configure(a, s, log.logger);
  ASSERT_EQ(a.CurrentAuthenticator()->access_type, "k8s");
  const auto method = a.CurrentAuthenticator();

  s.gw.AddAccessKey(kAccessID, kAccessKey);
  s.gw.ClearRequests();
  a.CurrentCredentials().RefreshToken(qv::Context::Background());
  EXPECT_EQ(log.With("refreshing quorvane token").size(), 1u);
  EXPECT_EQ(LoginTypes(s.gw), std::vector<std::string>{"k8s"}) << "the committed method alone";
  EXPECT_EQ(CurrentToken(a), s.gw.IssuedTokens().back());
  EXPECT_NE(CurrentToken(a), first);

  // The committed method refused: the detection, from the access key on.
  s.gw.ClearRequests();
  s.gw.InjectFault("/auth", Gateway::Fault::Status(401, "denied"), 1);
  a.CurrentCredentials().RefreshToken(qv::Context::Background());
  EXPECT_EQ(LoginTypes(s.gw), (std::vector<std::string>{"k8s", "access_key"}));
  EXPECT_EQ(CurrentToken(a), s.gw.IssuedTokens().back());
  EXPECT_EQ(a.CurrentAuthenticator(), method) << "the access type found is dropped";

  // Nothing working: the token stays, the three failures are logged.
  const std::string kept = CurrentToken(a);
  s.gw.InjectFault("/auth", Gateway::Fault::Status(401, "denied"));
  const size_t before = log.With(" ERR: ").size();
  a.CurrentCredentials().RefreshToken(qv::Context::Background());
  EXPECT_EQ(CurrentToken(a), kept);
  EXPECT_EQ(log.With(" ERR: ").size(), before + 3);
}

TEST_F(Routine, ARefreshInFlightAcrossANewConfigurationDoesNotOverwrite) {
  auth::Authentication a(Options(std::chrono::hours(1), kTick));  // no renewals here
  Side old_side, new_side;
  Configure(a, old_side, log.logger);
  old_side.gw.InjectFault("/auth", Gateway::Fault::Slow(800ms), 1);
  std::thread refresher(
      [credentials = a.CurrentCredentials()] { credentials.RefreshToken(qv::Context::Background()); });
  ASSERT_TRUE(old_side.gw.WaitForCount("/auth", 2, 5000ms));
  Configure(a, new_side, log.logger);
  refresher.join();
  EXPECT_EQ(old_side.gw.IssuedTokens().size(), 2u) << "the refresh got its token";
  EXPECT_TRUE(new_side.gw.IsValidToken(CurrentToken(a)));
}

// The credentials of a configuration stay that configuration's after another one is committed:
// a request still in flight for the old gateway keeps the token the old gateway issued, and
// its refresh logs in at the old gateway; it never carries the new gateway's token.
TEST_F(Routine, TheCredentialsOfAReplacedConfigurationKeepTheirOwnGateway) {
  auth::Authentication a(Options(std::chrono::hours(1), kTick));  // no renewals here
  auto none = a.CurrentCredentials().Token();
  ASSERT_NE(none.err, nullptr) << "no credentials before the first commit";

  Side old_side, new_side;
  const std::string first = Configure(a, old_side, log.logger);
  const auth::Credentials old = a.CurrentCredentials();
  EXPECT_EQ(old.client(), old_side.client);
  auto token = old.Token();
  ASSERT_EQ(token.err, nullptr);
  EXPECT_EQ(token.value, first);

  Configure(a, new_side, log.logger);
  auto kept = old.Token();
  ASSERT_EQ(kept.err, nullptr);
  EXPECT_EQ(kept.value, first);
  EXPECT_EQ(old.client(), old_side.client);
  old.RefreshToken(qv::Context::Background());
  EXPECT_EQ(old_side.gw.Count("/auth"), 2) << "the replaced configuration's refresh logs in at its own gateway";
  EXPECT_EQ(new_side.gw.Count("/auth"), 1) << "a replaced configuration logged in at the new gateway";
  auto refreshed = old.Token();
  ASSERT_EQ(refreshed.err, nullptr);
  EXPECT_EQ(refreshed.value, old_side.gw.IssuedTokens().back());
  EXPECT_FALSE(new_side.gw.IsValidToken(refreshed.value));
  auto current = a.CurrentCredentials().Token();
  ASSERT_EQ(current.err, nullptr);
  EXPECT_TRUE(new_side.gw.IsValidToken(current.value));
  EXPECT_FALSE(old_side.gw.IsValidToken(current.value));
}

// A refresh runs under the context of the request that asked for it: when that context ends,
// the login in flight is aborted and no further access method is tried, not even a cloud
// identity (which takes no context of its own).
TEST_F(Routine, ARefreshEndsWithTheContextItRunsUnder) {
  auth::Authentication a(Options(std::chrono::hours(1), kTick));  // no renewals here
  Side s;
  const std::string first = Configure(a, s, log.logger);
  s.gw.InjectFault("/auth", Gateway::Fault::Slow(60000ms));
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  std::thread refresher([credentials = a.CurrentCredentials(), ctx = ctx] { credentials.RefreshToken(ctx); });
  EXPECT_TRUE(s.gw.WaitForCount("/auth", 2, 5000ms)) << "the refresh's first login";
  const auto cancelled = Clock::now();
  cancel();
  refresher.join();
  // Well within the client's own time-out of 3 s.
  EXPECT_LT(Clock::now() - cancelled, 2000ms);
  EXPECT_EQ(s.gw.Count("/auth"), 2) << "another access method was tried after the context ended";
  {
    std::lock_guard<std::mutex> lk(CloudStubs::Get().mu);
    EXPECT_TRUE(CloudStubs::Get().azure_object_ids.empty()) << "the Azure identity was asked for";
    EXPECT_TRUE(CloudStubs::Get().gcp_audiences.empty()) << "the GCP identity was asked for";
  }
  EXPECT_EQ(CurrentToken(a), first);
}

}  // namespace
}  // namespace authtest
