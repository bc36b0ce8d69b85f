// The session of each configuration and its token, the authentication routine, the
// credentials of a configuration (their token and refresh) and the replacement of one
// configuration by the next, against stand-in gateways with shortened intervals.
#include "fixture.hpp"
#include "qv/core/status.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/test_thread.hpp"

namespace authtest {
namespace {

using Clock = std::chrono::steady_clock;
using quorvane::testing::TestThread;
using quorvane::testing::TimeBound;
using std::chrono::milliseconds;

constexpr milliseconds kInterval = 300ms;
constexpr milliseconds kTick = 20ms;
// How long a test waits for what must come (a login, a log line): only a fault outlasts it, and
// it is long so that a loaded machine never does.
constexpr milliseconds kPatience = 60000ms;
// What the design allows, besides the waits it sets, for one login at the loopback gateway (its
// request and answer, and the lines logged about it), and for a thread that was woken to end
// (a routine told to stop, a refresh whose context ended). The bounds made of them add what the
// machine added over the same span; a fault that waits a time-out of its own, looks every few
// seconds or stretches a schedule comes later than either.
constexpr milliseconds kLogin = 50ms;
constexpr milliseconds kAtOnce = 100ms;

class Routine : public AuthTest {
 protected:

  struct Side {
    Gateway gw;
    qv::config::Config cfg;
    std::shared_ptr<quorvane::APIClient> client;
    // timeout: the client's; by default long, so that a loaded machine slowing a login never
    // makes it a failed one.
    explicit Side(bool k8s_only = false, milliseconds timeout = kPatience)
        : cfg(ConfigFor(gw)), client(ClientFor(cfg, gw, timeout)) {
      if (!k8s_only) gw.AddAccessKey(kAccessID, kAccessKey);
      gw.AddK8s({kAccessID, kSAToken, kK8sConfig, ""});
    }
  };

  // What Configure does: detect, then commit (the routine starts with the commit).
  std::string Configure(auth::Authentication& a, Side& s, const qv::log::LoggerPtr& log) {
    auto d = Detect(s, log);
    Commit(a, s, d, log);
    return d.token;
  }
  auth::Detection Detect(Side& s, const qv::log::LoggerPtr& log) {
    auto d = auth::ClientAuth(qv::Context::Background(), *s.client->V2Api, s.cfg, cloud, *log);
    EXPECT_FALSE(d.err) << d.err->Error();
    return d.value;
  }
  void Commit(auth::Authentication& a, Side& s, const auth::Detection& d, const qv::log::LoggerPtr& log) {
    qv::config::Config committed = s.cfg;
    committed.QuorvaneAccessType = d.access_type;
    EXPECT_FALSE(a.StartAuthentication(s.client, committed, d.token, log));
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
  // The third renewal waits before its answer: the token is the second's while the test looks.
  s.gw.Hold([](const Gateway::Seen& seen, int n) { return seen.route == "/auth" && n >= 4; });
  const auto started = Clock::now();
  const std::string first = Configure(a, s, log.logger);
  // And no later than the schedule: the routine started before Configure returned, so its first
  // renewal is due a tick and an interval from now at the latest, the second an interval later;
  // each reaches the gateway within one login's sending of its due time, and what the machine
  // added. A schedule stretched by half (or more) comes half an interval late. The spans hold
  // the renewals' logins, computed by this process's threads: what they waited to run counts.
  TimeBound first_due(kTick + kInterval + kLogin), second_due(kTick + 2 * kInterval + kLogin);
  first_due.CountingRunDelayOf();
  second_due.CountingRunDelayOf();
  ASSERT_TRUE(s.gw.WaitForCount("/auth", 3, kPatience)) << "detection and two renewals";
  ASSERT_TRUE(log.WaitFor("successfully retrieved new token", 2, kPatience));
  EXPECT_EQ(CurrentToken(a), s.gw.IssuedTokens()[2]);
  EXPECT_NE(CurrentToken(a), first);

  const auto seen = s.gw.Requests("/auth");
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].json["access-type"], "access_key") << i;
  // The routine's schedule, which its own clock keeps however late a renewal is sent: the first
  // renewal one tick and one interval in, each next one an interval after the one before was due.
  EXPECT_GE(seen[1].at - started, kInterval + kTick - 30ms) << "the first renewal comes one tick and one interval in";
  EXPECT_GE(seen[2].at - started, 2 * kInterval + kTick - 30ms) << "the second renewal comes an interval later";
  EXPECT_TRUE(first_due.EndedAt(seen[1].at)) << "the first renewal, after its tick and interval";
  EXPECT_TRUE(second_due.EndedAt(seen[2].at)) << "the second renewal, an interval later";
  EXPECT_GE(log.With("retrieving new token").size(), 2u);
  EXPECT_TRUE(default_log.Lines().empty());
}

// A failed renewal is tried again soon, with growing waits (here 20, 40, 80 and 80 ms), not one
// interval later, until one succeeds; the next renewal comes one interval after that success.
// The outage is logged once when it begins (the routine's line, its line on the default logger,
// the access method's line) and once when it ends, with how many attempts failed; the attempts
// in between log at debug level only. A later outage is logged again.
TEST_F(Routine, AFailedRenewalIsRetriedSoonAndLoggedOncePerOutage) {
  constexpr milliseconds kLong = 500ms;
  auth::AuthenticationOptions options = Options(kLong, kTick);
  options.retry_first = 20ms;
  options.retry_max = 80ms;
  auth::Authentication a(options);
  Side s;
  const auto detected = Detect(s, log.logger);
  // The first renewal and four retries fail; the fifth retry succeeds (the faults are in place
  // before the routine starts with the commit).
  s.gw.InjectFault("/auth", Gateway::Fault::Status(500, "gateway down"), 5);
  // The next renewal after the outage waits before its answer until the outage's lines are read.
  s.gw.Hold([](const Gateway::Seen& seen, int n) { return seen.route == "/auth" && n == 8; });
  Commit(a, s, detected, log.logger);
  // Soon, from above: the failed renewal is due a tick and an interval after the commit, and its
  // five retries follow after their waits (300 ms in all), each after one refused login (a few
  // milliseconds on loopback: 20 ms each are allowed). Retries that waited twice as long, or for
  // the next interval, come 300 ms or more later.
  constexpr milliseconds kRefusedLogin = 20ms;
  TimeBound retried(kTick + kLong + 300ms + 6 * kRefusedLogin);
  retried.CountingRunDelayOf();
  // (Made now, so that its measure runs across the answer it starts at.)
  TimeBound next_due(kLong + kLogin);
  next_due.CountingRunDelayOf();
  ASSERT_TRUE(s.gw.WaitForCount("/auth", 7, kPatience));
  ASSERT_TRUE(log.WaitFor("successfully retrieved new token", 1, kPatience));
  // The detection, the failed renewal, its five retries (the next renewal may have come too).
  const auto seen = s.gw.Requests("/auth");
  ASSERT_GE(seen.size(), 7u);
  const std::vector<milliseconds> least = {15ms, 35ms, 75ms, 75ms, 75ms};
  for (size_t i = 2; i < 7; ++i) {
    const auto gap = seen[i].at - seen[i - 1].at;
    EXPECT_GE(gap, least[i - 2]) << "attempt " << i;
  }
  EXPECT_TRUE(retried.EndedAt(seen[6].at)) << "the failed renewal and its five retries";
  // The next renewal is due one interval after the success (which came within a login of the
  // last retry's answer): measured from the moment the gateway answered it (its own work on the
  // login comes before).
  ASSERT_TRUE(seen[6].answered.has_value()) << "the last retry was not answered";
  next_due.StartsAt(*seen[6].answered);
  // The attempts after the failed renewal are the retries (debug, numbered), not renewals of
  // the next interval (info, as the first; the next one may have begun meanwhile).
  const auto attempts = log.With("retrieving new token");
  ASSERT_GE(attempts.size(), 6u);
  EXPECT_EQ(attempts[0].rfind("[INFO]", 0), 0u) << attempts[0];
  for (size_t i = 1; i < 6; ++i) {
    EXPECT_EQ(attempts[i].rfind("[DEBUG]", 0), 0u) << attempts[i];
    EXPECT_NE(attempts[i].find("attempt=" + std::to_string(i + 1)), std::string::npos) << attempts[i];
  }
  EXPECT_EQ(CurrentToken(a), s.gw.IssuedTokens().back());
  EXPECT_EQ(s.gw.IssuedTokens().size(), 2u);

  const std::string cause = "authentication failed " + s.gw.URL() + ", 500 Internal Server Error";
  const auto failed = log.With("Failed to run authenticator");
  ASSERT_EQ(failed.size(), 5u) << "one line an attempt";
  EXPECT_EQ(failed[0].rfind("[ERROR]", 0), 0u) << failed[0];
  EXPECT_NE(failed[0].find("error=\"" + cause + "\""), std::string::npos) << failed[0];
  for (size_t i = 1; i < failed.size(); ++i) EXPECT_EQ(failed[i].rfind("[DEBUG]", 0), 0u) << failed[i];
  const auto method = log.With("authWithAccessKey ERR: ");
  ASSERT_EQ(method.size(), 5u);
  EXPECT_EQ(method[0].rfind("[ERROR]", 0), 0u) << method[0];
  for (size_t i = 1; i < method.size(); ++i) EXPECT_EQ(method[i].rfind("[DEBUG]", 0), 0u) << method[i];
  EXPECT_EQ(default_log.With(ErrorLine(s.gw, "500 Internal Server Error")).size(), 1u);
  EXPECT_EQ(default_log.Lines().size(), 1u);
  const auto recovered = log.With("successfully retrieved new token");
  ASSERT_EQ(recovered.size(), 1u);
  EXPECT_EQ(recovered[0].rfind("[INFO]", 0), 0u) << recovered[0];
  EXPECT_NE(recovered[0].find("failed_attempts=5"), std::string::npos) << recovered[0];
  EXPECT_NE(recovered[0].find("failing_for="), std::string::npos) << recovered[0];

  // The next renewal, one interval after the success; then an outage of one attempt (the
  // renewal after it), logged again.
  ASSERT_TRUE(s.gw.WaitForHeld(1, kPatience));
  const auto next = s.gw.Requests("/auth");
  ASSERT_EQ(next.size(), 8u);
  EXPECT_GE(next[7].at - next[6].at, kLong - 60ms);
  EXPECT_TRUE(next_due.EndedAt(next[7].at)) << "the renewal an interval after the outage ended";
  s.gw.InjectFault("/auth", Gateway::Fault::Status(503, "maintenance"), 1);
  s.gw.ReleaseHeld();
  ASSERT_TRUE(log.WaitFor("failed_attempts=1", 1, kPatience));
  EXPECT_EQ(default_log.Lines().size(), 2u);
  EXPECT_EQ(log.With("[ERROR]").size(), 4u) << "two outages, two lines each";
}

// A routine that waits to retry a failed renewal stops when told to, without waiting out the
// wait: when a new configuration replaces it (it then tries no more at the old gateway), and
// when the plugin stops.
TEST_F(Routine, ARoutineWaitingToRetryStopsAtOnce) {
  constexpr milliseconds kRetryWait = 30000ms;
  auth::AuthenticationOptions options = Options(kInterval, kTick);
  options.retry_first = kRetryWait;
  auth::Authentication a(options);
  Side old_side, new_side;
  Configure(a, old_side, log.logger);
  old_side.gw.InjectFault("/auth", Gateway::Fault::Status(500, "gateway down"));
  ASSERT_TRUE(log.WaitFor("Failed to run authenticator", 1, kPatience));
  // The wait for the retry begins once the failed renewal (the last login to arrive) has been
  // answered: a routine that waited it out would end no sooner than kRetryWait after that
  // arrival, on the gateway's clock. Ending before that, however slowly the machine runs the
  // Configure and the routine's end, is ending at once.
  const int old_logins = old_side.gw.Count("/auth");
  const auto old_failed = old_side.gw.Requests("/auth").back().at;
  Configure(a, new_side, log.logger);
  // The replaced routine was told to stop before Configure returned: it ends at once, not once
  // a look at the stop some seconds later finds it (the test looks every 5 ms).
  TimeBound replaced(kAtOnce);
  replaced.CountingRunDelayOf();
  EXPECT_TRUE(WaitUntil([&] { return a.RunningRoutines() == 1; },
                        std::chrono::duration_cast<milliseconds>(old_failed + kRetryWait - Clock::now())))
      << "the replaced routine waited out its retry";
  EXPECT_TRUE(replaced.EndedNow()) << "the replaced routine's end";
  EXPECT_LT(Clock::now(), old_failed + kRetryWait) << "the replaced routine waited out its retry";

  new_side.gw.InjectFault("/auth", Gateway::Fault::Status(500, "gateway down"));
  ASSERT_TRUE(log.WaitFor("Failed to run authenticator", 2, kPatience));
  const auto new_failed = new_side.gw.Requests("/auth").back().at;
  TimeBound stopped(kAtOnce);
  stopped.CountingRunDelayOf();
  a.Stop();
  EXPECT_TRUE(stopped.EndedNow()) << "Stop, with the routine waiting to retry";
  EXPECT_LT(Clock::now(), new_failed + kRetryWait) << "the stopped routine waited out its retry";
  EXPECT_EQ(a.RunningRoutines(), 0);
  EXPECT_EQ(old_side.gw.Count("/auth"), old_logins);
}

TEST_F(Routine, ARenewalWithoutTokenFailsAndKeepsTheToken) {
  auth::Authentication a(Options(kInterval, kTick));
  Side s;
  Configure(a, s, log.logger);
  s.gw.InjectFault("/auth", Gateway::Fault::NoToken());
  ASSERT_TRUE(default_log.WaitFor(ErrorLine(s.gw, "no token in authentication response"), 1, kPatience));
  // The last token issued: a renewal may have come in before the fault did.
  EXPECT_EQ(CurrentToken(a), s.gw.IssuedTokens().back());
}

TEST_F(Routine, ANewConfigurationReplacesTheRoutine) {
  auth::Authentication a(Options(kInterval, kTick));
  Side old_side, new_side;
  Configure(a, old_side, log.logger);
  ASSERT_TRUE(old_side.gw.WaitForCount("/auth", 2, kPatience));

  // Taken before the Configure: the new routine starts after it, so that its own clock, which
  // sends no renewal before it is due, allows it no more renewals than the time since then.
  const auto replaced = Clock::now();
  const std::string token = Configure(a, new_side, log.logger);
  const int old_count = old_side.gw.Count("/auth");
  EXPECT_EQ(a.CurrentCredentials().client(), new_side.client);
  EXPECT_EQ(a.CurrentAuthenticator()->config->QuorvaneGatewayURL, new_side.gw.URL());
  ASSERT_TRUE(WaitUntil([&] { return a.RunningRoutines() == 1; }, kPatience));

  // Only the new routine renews, at the rate of one routine: over five intervals and a half, and
  // at least two renewals whenever the machine runs them, no more than its own clock allows one.
  // And no fewer than its schedule has due by then: it started before Configure returned, and
  // each renewal reaches the gateway within a login of its due time, later only by what the
  // machine added.
  const auto committed = Clock::now();
  quorvane::testing::MachineDelay delay;
  delay.CountRunDelayOf(::getpid());  // the renewals' logins are this process's computation
  std::this_thread::sleep_for(5 * kInterval + kInterval / 2);
  ASSERT_TRUE(new_side.gw.WaitForCount("/auth", 3, kPatience)) << "the new routine renews";
  // From below, the span ends before the read of the gateway's records (the test's own step):
  // the renewals read after it are at least those come by then.
  const auto counted = Clock::now();
  delay.Stop();
  const int renewals = new_side.gw.Count("/auth") - 1;
  const auto window = Clock::now() - replaced;
  EXPECT_LE(renewals, window / kInterval + 1) << "one routine, not two";
  const auto since = counted - committed;
  const auto due = quorvane::testing::DueBy(since - delay.Added() - kLogin, kTick + kInterval, kInterval);
  std::cout << "[renewals] " << renewals << " renewals in " << quorvane::testing::Ms(since) << " ms; due by then "
            << due << " (the machine added " << quorvane::testing::Ms(delay.Added()) << " ms)" << std::endl;
  EXPECT_GE(renewals, due) << "the new routine's renewals fell behind its schedule";
  EXPECT_LE(old_side.gw.Count("/auth"), old_count + 1) << "the old routine stopped";
  EXPECT_TRUE(new_side.gw.IsValidToken(CurrentToken(a)));
  EXPECT_NE(CurrentToken(a), token);

  // The same configuration committed again: still one routine (the replaced one may send one
  // more, the renewal it had on its way).
  const auto again = Clock::now();
  Configure(a, new_side, log.logger);
  new_side.gw.ClearRequests();
  std::this_thread::sleep_for(5 * kInterval + kInterval / 2);
  EXPECT_LE(new_side.gw.Count("/auth"), (Clock::now() - again) / kInterval + 1);
  EXPECT_TRUE(WaitUntil([&] { return a.RunningRoutines() == 1; })) << "the replaced routine goes on";
}

TEST_F(Routine, AnOldGatewaysRenewalInFlightDoesNotOverwriteTheNewToken) {
  auth::Authentication a(Options(kInterval, kTick));
  Side old_side, new_side;
  // The old routine's first renewal waits before its answer until the new configuration is in.
  old_side.gw.Hold([](const Gateway::Seen& seen, int n) { return seen.route == "/auth" && n == 2; });
  Configure(a, old_side, log.logger);
  ASSERT_TRUE(old_side.gw.WaitForHeld(1, kPatience)) << "a renewal is in flight";

  Configure(a, new_side, log.logger);
  EXPECT_EQ(a.RunningRoutines(), 2) << "the old routine ended with its renewal in flight";
  // The old routine ends once its renewal has come back (and tried to store its token): within
  // the answer's way back and the routine's end, with what the machine added, from the moment
  // the held renewal went on at the gateway (the test's release, and the gateway's wake of it,
  // come before).
  TimeBound ended(kLogin + kAtOnce);
  ended.CountingRunDelayOf();
  old_side.gw.ReleaseHeld();
  const auto let_go = old_side.gw.WaitForLetGo(1, kPatience);
  ASSERT_TRUE(let_go) << "the held renewal did not go on after its release";
  ended.StartsAt(*let_go);
  ASSERT_TRUE(WaitUntil([&] { return a.RunningRoutines() == 1; }, kPatience));
  EXPECT_TRUE(ended.EndedNow()) << "the old routine's end after its renewal came back";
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
  // The refresh's login waits before its answer until the new configuration is in.
  old_side.gw.Hold([](const Gateway::Seen& seen, int n) { return seen.route == "/auth" && n == 2; });
  TestThread refresher([credentials = a.CurrentCredentials()] { credentials.RefreshToken(qv::Context::Background()); },
                       [&] { old_side.gw.ReleaseHeld(); });
  ASSERT_TRUE(old_side.gw.WaitForHeld(1, kPatience));
  Configure(a, new_side, log.logger);
  old_side.gw.ReleaseHeld();
  refresher.Join();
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

// A long outage of a cloud login: every attempt registers a proof of its own to hide, many more
// than the registry's latest texts, and still the live token and the configuration's
// credentials stay hidden from every text.
TEST_F(Routine, ALongOutageOfACloudLoginLeavesTheLiveTokenAndCredentialsHidden) {
  auth::AuthenticationOptions options = Options(1ms, 1ms);
  options.retry_first = 1ms;
  options.retry_max = 1ms;
  auto proofs = std::make_shared<std::atomic<int>>(0);
  options.cloud.aws = [proofs](const qv::Context&) {
    return qv::Result<std::string>{"aws-proof-" + std::to_string(++*proofs) + "-Qm9v", nullptr};
  };
  Side s;
  s.gw.SetCloudChecker("aws_iam", [](const Gateway::AuthAttempt&) { return true; });
  auto first = auth::authWithAWS(qv::Context::Background(), *s.client->V2Api, s.cfg, options.cloud, *log.logger);
  ASSERT_EQ(first.err, nullptr) << qv::ErrorText(first.err);
  s.gw.InjectFault("/auth", Gateway::Fault::Status(503, "maintenance"));
  auth::Authentication a(options);
  qv::config::Config committed = s.cfg;
  committed.QuorvaneAccessType = std::string(auth::kAWSIAM);
  ASSERT_EQ(a.StartAuthentication(s.client, committed, first.value, log.logger), nullptr);
  const int attempts = static_cast<int>(qv::log::kMaxSecrets) + 20;
  // Some 280 logins one after the other: as long as a loaded machine takes for them.
  ASSERT_TRUE(s.gw.WaitForCount("/auth", 1 + attempts, 10 * kPatience));
  EXPECT_GE(proofs->load(), attempts);
  EXPECT_EQ(CurrentToken(a), first.value);
  for (const std::string& secret : {first.value, std::string(kAccessKey), std::string(kSAToken)})
    EXPECT_EQ(qv::log::Redact("x " + secret + " y"), "x [REDACTED] y") << secret;
  a.Stop();
  s.gw.ClearFaults();
}

// A refresh runs under the context of the request that asked for it: when that context ends,
// the login in flight is aborted and no further access method is tried, not even a cloud
// identity (which takes no context of its own).
TEST_F(Routine, ARefreshEndsWithTheContextItRunsUnder) {
  auth::Authentication a(Options(std::chrono::hours(1), kTick));  // no renewals here
  // The client's own time-out, and the slow answer, a minute: a login the cancellation did not
  // abort would end no sooner.
  constexpr milliseconds kClientTimeout = 60000ms;
  // What the transport takes to cut an exchange in flight once its context has ended, and the
  // least time of a fault it is there to fail: an answer let run some seconds more.
  constexpr milliseconds kCut = 300ms;
  constexpr milliseconds kOwnTimeoutAtLeast = 3000ms;
  Side s(/*k8s_only=*/false, kClientTimeout);
  const std::string first = Configure(a, s, log.logger);
  s.gw.InjectFault("/auth", Gateway::Fault::Slow(kClientTimeout));
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  Clock::time_point returned{};
  std::thread refresher([credentials = a.CurrentCredentials(), ctx = ctx, &returned] {
    credentials.RefreshToken(ctx);
    returned = Clock::now();
  });
  EXPECT_TRUE(s.gw.WaitForCount("/auth", 2, kPatience)) << "the refresh's first login";
  // The cancellation wakes the transport, which cuts the exchange: the refresh returns at once,
  // within what the transport's cut takes and what the machine added, and before any time-out
  // of a few seconds that a login run without the caller's context would end with.
  // The refresh's end is seen where it returns, not at the thread's join.
  TimeBound ended(kCut, kOwnTimeoutAtLeast);
  ended.CountingRunDelayOf();
  cancel();
  refresher.join();
  EXPECT_TRUE(ended.EndedAt(returned)) << "the refresh after its context ended";
  EXPECT_EQ(s.gw.Count("/auth"), 2) << "another access method was tried after the context ended";
  {
    std::lock_guard<std::mutex> lk(CloudStubs::Get().mu);
    EXPECT_TRUE(CloudStubs::Get().azure_object_ids.empty()) << "the Azure identity was asked for";
    EXPECT_TRUE(CloudStubs::Get().gcp_audiences.empty()) << "the GCP identity was asked for";
  }
  EXPECT_EQ(CurrentToken(a), first);
}

// A refresh whose login throws (the AWS identity's source failing to allocate) fails as a
// login fails: nothing is thrown at the request, the token stays, and the login is over: the
// next refresh logs in at once, where a login left in flight would keep it waiting out its
// context (bounded here, so that such a fault fails the test instead of hanging it).
TEST_F(Routine, ARefreshWhoseLoginThrowsEndsAndTheNextRefreshLogsIn) {
  const ThrowingAws aws;
  auth::AuthenticationOptions options = Options(std::chrono::hours(1), kTick);  // no renewals here
  options.cloud.aws = aws.Source();
  auth::Authentication a(options);
  Side s;
  *aws.throws = 1;
  const std::string first = CommitAWS(a, s.gw, s.cfg, s.client, log.logger);
  s.gw.ClearRequests();

  EXPECT_NO_THROW(a.CurrentCredentials().RefreshToken(qv::Context::Background()));
  const auto thrown = log.With(" " + std::string(auth::kLoginThrew) + ": std::bad_alloc");
  EXPECT_EQ(thrown.size(), 1u);
  for (const std::string& line : thrown) EXPECT_EQ(line.rfind("[ERROR]", 0), 0u) << line;
  EXPECT_EQ(s.gw.Count("/auth"), 0) << "the login that threw sent nothing";
  EXPECT_EQ(CurrentToken(a), first);

  auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), kPatience);
  // At once: one login, not a wait for the one that threw, however soon that would give up.
  TimeBound next(kLogin);
  next.CountingRunDelayOf();
  a.CurrentCredentials().RefreshToken(ctx, first);
  EXPECT_TRUE(next.EndedNow()) << "the refresh after the one whose login threw";
  EXPECT_FALSE(ctx.Done()) << "the refresh waited for a login that was over";
  EXPECT_EQ(LoginTypes(s.gw), std::vector<std::string>{"aws_iam"});
  EXPECT_EQ(CurrentToken(a), s.gw.IssuedTokens().back());
  EXPECT_NE(CurrentToken(a), first);
  a.Stop();
  EXPECT_EQ(a.RunningRoutines(), 0);
}

// A renewal whose login throws is a failed renewal: logged as one, tried again soon, and the
// routine goes on renewing and stops when told to (a renewal's exception would otherwise end
// the process).
TEST_F(Routine, ARenewalWhoseLoginThrowsIsRetriedAndTheRoutineStops) {
  const ThrowingAws aws;
  auth::AuthenticationOptions options = Options(kInterval, kTick);
  options.cloud.aws = aws.Source();
  options.retry_first = 20ms;
  auth::Authentication a(options);
  Side s;
  *aws.throws = 1;  // only the routine logs in through the source: its first renewal throws
  const std::string first = CommitAWS(a, s.gw, s.cfg, s.client, log.logger);
  // Soon: the renewal that throws is due a tick and an interval after the commit, and the retry
  // logs in after its wait, not an interval later.
  TimeBound retried(kTick + kInterval + options.retry_first + kLogin);
  retried.CountingRunDelayOf();
  ASSERT_TRUE(log.WaitFor("successfully retrieved new token", 1, kPatience));
  const auto logins = s.gw.Requests("/auth");
  ASSERT_GE(logins.size(), 2u) << "the commit's login and the retry's";
  EXPECT_TRUE(retried.EndedAt(logins[1].at)) << "the retry of the renewal that threw";
  const std::string cause = std::string(auth::kLoginThrew) + ": std::bad_alloc";
  const auto thrown = log.With(cause);
  ASSERT_EQ(thrown.size(), 2u) << "the login's line and the renewal's";
  EXPECT_EQ(thrown[0].rfind("[ERROR]", 0), 0u) << thrown[0];
  const auto failed = log.With("Failed to run authenticator");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find("error=\"" + cause + "\""), std::string::npos) << failed[0];
  EXPECT_EQ(default_log.With("daemon " + auth::getFunctionName() + " ended with an error. " + cause).size(), 1u);
  EXPECT_NE(log.With("failed_attempts=1").size(), 0u);
  EXPECT_TRUE(s.gw.IsValidToken(CurrentToken(a)));
  EXPECT_NE(CurrentToken(a), first);
  a.Stop();
  EXPECT_EQ(a.RunningRoutines(), 0);
}

}  // namespace
}  // namespace authtest
