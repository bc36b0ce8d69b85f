// Readers of the token, the client and the access method, and the credentials of the
// configurations, while configurations are swapped, routines renew and refreshes run, all at
// once. Also run under ThreadSanitizer.
#include <optional>

#include "fixture.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/test_thread.hpp"

namespace authtest {
namespace {

struct Side {
  Gateway gw;
  qv::config::Config cfg;
  std::shared_ptr<quorvane::APIClient> client;
  Side() : cfg(ConfigFor(gw)), client(ClientFor(cfg, gw)) { gw.AddAccessKey(kAccessID, kAccessKey); }
};

class Concurrency : public AuthTest {
 protected:
  // What Configure does: detect at s's gateway, then commit.
  void Configure(auth::Authentication& a, Side& s) {
    auto d = auth::ClientAuth(qv::Context::Background(), *s.client->V2Api, s.cfg, cloud, *log.logger);
    ASSERT_FALSE(d.err) << d.err->Error();
    qv::config::Config c = s.cfg;
    c.QuorvaneAccessType = d.value.access_type;
    ASSERT_FALSE(a.StartAuthentication(s.client, c, d.value.token, log.logger));
  }
  // While the threads run: configures the two sides in turn, eight times, ending on sides[0],
  // each time once the threads have done some work (progress() has grown) since the last;
  // then stops the threads and waits for them.
  void SwapWhileRunning(auth::Authentication& a, Side (&sides)[2], std::atomic<bool>& stop,
                        std::vector<std::thread>& threads, const std::function<long()>& progress) {
    long done = progress();
    for (int i = 1; i <= 8; ++i) {
      if (!WaitUntil([&] { return progress() > done; })) ADD_FAILURE() << "the threads made no progress";
      done = progress();
      Configure(a, sides[i % 2]);
      std::this_thread::sleep_for(40ms);
    }
    if (!WaitUntil([&] { return progress() > done; })) ADD_FAILURE() << "the threads made no progress";
    stop = true;
    for (auto& t : threads) t.join();
  }
  Captured log;
};

TEST_F(Concurrency, TokenReadsAndSwapsWhileRoutinesRenew) {
  Side sides[2];
  CapturedDefault default_log;
  auth::Authentication a(Options(25ms, 5ms));  // after the sides: its routines end before the gateways do
  Configure(a, sides[0]);

  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        auto credentials = a.CurrentCredentials();
        auto token = credentials.Token();
        const auto& client = credentials.client();
        auto method = a.CurrentAuthenticator();
        if (token.err || token.value.empty() || !client || !method) ADD_FAILURE() << "a reader saw an empty state";
        else if (client->GetConfig()->Servers.size() != 1 || method->config->QuorvaneAccessID != kAccessID)
          ADD_FAILURE() << "a reader saw a torn value";
        ++reads;
      }
    });
  }
  threads.emplace_back([&] {
    while (!stop.load()) {
      a.CurrentCredentials().RefreshToken(qv::Context::Background());
      std::this_thread::sleep_for(7ms);
    }
  });

  SwapWhileRunning(a, sides, stop, threads, [&] { return reads.load(); });
  EXPECT_GT(reads.load(), 0);

  // The last configuration is sides[0]'s; whatever was in flight for sides[1] has ended and
  // stored nothing, so the token is sides[0]'s.
  ASSERT_TRUE(WaitUntil([&] { return a.RunningRoutines() == 1; }, 60000ms));
  EXPECT_EQ(a.CurrentCredentials().client(), sides[0].client);
  EXPECT_TRUE(sides[0].gw.IsValidToken(CurrentToken(a)));
  const int other = sides[1].gw.Count("/auth");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(sides[1].gw.Count("/auth"), other) << "nothing renews at the replaced gateway";
  EXPECT_TRUE(default_log.Lines().empty()) << "no renewal failed";
}

// Requests of several configurations at once, while configurations are swapped and routines
// renew: whatever the moment, the credentials of a configuration hand out a token its own
// gateway issued, also once another configuration was committed while its request ran.
TEST_F(Concurrency, CredentialsNeverHandOutAnotherGatewaysToken) {
  Side sides[2];
  auth::Authentication a(Options(25ms, 5ms));  // after the sides: its routines end before the gateways do
  Configure(a, sides[0]);

  std::atomic<bool> stop{false};
  std::atomic<long> handed_out{0};
  std::atomic<long> outlived{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      while (!stop.load()) {
        const auth::Credentials c = a.CurrentCredentials();
        const Side& own = c.client() == sides[0].client ? sides[0] : sides[1];
        // A request of this configuration: its token now and then, and a refresh.
        for (int n = 0; n < 3; ++n) {
          auto token = c.Token();
          if (token.err) {
            ADD_FAILURE() << "no token for a committed configuration: " << token.err->Error();
            break;
          }
          if (!own.gw.IsValidToken(token.value)) ADD_FAILURE() << "a token its gateway did not issue";
          ++handed_out;
          if (a.CurrentCredentials().client() != c.client()) ++outlived;
          if (i == 0) c.RefreshToken(qv::Context::Background());
        }
      }
    });
  }
  // And one request certain to outlive its configuration: it takes the credentials before the
  // swaps begin, and asks for the token once another configuration has been committed.
  std::atomic<bool> taken{false};
  threads.emplace_back([&] {
    const auth::Credentials c = a.CurrentCredentials();
    taken = true;
    const Side& own = c.client() == sides[0].client ? sides[0] : sides[1];
    if (!WaitUntil([&] { return a.CurrentCredentials().client() != c.client(); })) {
      ADD_FAILURE() << "no other configuration was committed";
      return;
    }
    auto token = c.Token();
    if (token.err) ADD_FAILURE() << "no token for a replaced configuration: " << token.err->Error();
    else if (!own.gw.IsValidToken(token.value)) ADD_FAILURE() << "a token its gateway did not issue";
    ++handed_out;
    ++outlived;
  });
  if (!WaitUntil([&] { return taken.load(); })) ADD_FAILURE() << "the request to outlive its configuration never began";
  SwapWhileRunning(a, sides, stop, threads, [&] { return handed_out.load(); });
  EXPECT_GT(handed_out.load(), 0);
  EXPECT_GT(outlived.load(), 0) << "no request outlived its configuration";
}

// Refreshes refused together while the login one of them runs throws: every one returns
// within its context, those that waited for the login woken when it ended, and the login
// after them logs in at once. The contexts are long (a refresh that waited for a login that
// was over would wait them out), so that a loaded machine slowing the logins never does; and
// each refresh is bounded by what it waits for (the throwing login's 50 ms, one login more)
// and what the machine added, which waiters that look for the login's end every few seconds,
// instead of being woken, outlast. Each refresh is timed from its own call, on its own thread:
// the start of the threads is the test's, and one that starts late finds the login over, or
// another in flight, and waits no longer than the others.
TEST_F(Concurrency, RefreshesWaitingForALoginThatThrowsAreWokenAndTheNextOneLogsIn) {
  Side s;
  ThrowingAws aws;
  aws.before_throw = 50ms;  // the others come while it runs
  auth::AuthenticationOptions options = Options(std::chrono::hours(1));  // no renewals here
  options.cloud.aws = aws.Source();
  auth::Authentication a(options);
  *aws.throws = 1;
  const std::string first = CommitAWS(a, s.gw, s.cfg, s.client, log.logger);
  s.gw.ClearRequests();

  // One login on loopback, as the design allows it (its answer at once; the lines it logs).
  constexpr std::chrono::milliseconds kLogin = 100ms;
  std::atomic<int> waited_out{0};
  std::vector<std::thread> threads;
  constexpr int kRefreshes = 4;
  // Each made on its thread just before its refresh, judged here once the threads are joined.
  std::optional<quorvane::testing::TimeBound> returned[kRefreshes];
  std::chrono::steady_clock::time_point ends[kRefreshes];
  for (int i = 0; i < kRefreshes; ++i) {
    threads.emplace_back([&, i] {
      auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), 30s);
      // The logins are this process's computation: what its threads waited to run counts.
      returned[i].emplace(aws.before_throw + kLogin).CountingRunDelayOf();
      a.CurrentCredentials().RefreshToken(ctx, first);
      ends[i] = std::chrono::steady_clock::now();
      if (ctx.Done()) ++waited_out;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(waited_out.load(), 0) << "a refresh waited for a login that was over";
  for (int i = 0; i < kRefreshes; ++i) EXPECT_TRUE(returned[i]->EndedAt(ends[i])) << "refresh " << i;
  EXPECT_EQ(log.With(std::string(auth::kLoginThrew)).size(), 1u);
  EXPECT_LE(s.gw.Count("/auth"), 1) << "one login at a time, and none once the token is renewed";

  auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), 30s);
  const int before = s.gw.Count("/auth");
  quorvane::testing::TimeBound next(kLogin);
  next.CountingRunDelayOf();
  a.CurrentCredentials().RefreshToken(ctx);
  EXPECT_TRUE(next.EndedNow()) << "the refresh after them";
  EXPECT_FALSE(ctx.Done());
  EXPECT_EQ(s.gw.Count("/auth"), before + 1);
  EXPECT_EQ(CurrentToken(a), s.gw.IssuedTokens().back());
}

// A refresh that comes while another caller's login is in flight waits for it within its own
// context: once that context's deadline passes, or it is cancelled, the waiter returns at once,
// having logged in nowhere, while the login it waited for goes on for its own caller. Bounded
// from the deadline's start, or from the cancel (or from the waiter's call, where its thread
// came to it only later), by the deadline and the waiter's wake-up and what the machine added,
// never 2 s past the deadline: a wait that ended 2.5 s late (the deadline stretched, a look at
// the context now and then, a time-out of the waiter's own in place of its context's) outlasts
// it.
TEST_F(Concurrency, ARefreshWaitingForAnotherCallersLoginEndsWithItsOwnContext) {
  Side s;
  auth::Authentication a(Options(std::chrono::hours(1)));  // no renewals here
  Configure(a, s);
  const std::string first = CurrentToken(a);
  // The other caller's login is held at the gateway until the test lets it go.
  s.gw.Hold([](const Gateway::Seen& seen, int) { return seen.route == "/auth"; });
  quorvane::testing::TestThread other(
      [credentials = a.CurrentCredentials()] { credentials.RefreshToken(qv::Context::Background()); },
      [&] { s.gw.ReleaseHeld(); });
  ASSERT_TRUE(s.gw.WaitForHeld(1, 60000ms)) << "the other caller's login";
  const int logins = s.gw.Count("/auth");

  constexpr auto kDeadline = 300ms;
  // What a waiter takes to return once its context has ended: woken, or at its deadline.
  constexpr auto kWake = 50ms;
  constexpr auto kAtMostPast = 2000ms;
  {
    quorvane::testing::TimeBound waited(kDeadline + kWake, kDeadline + kAtMostPast);
    waited.CountingRunDelayOf();
    auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), kDeadline);
    waited.StartsAt(std::chrono::steady_clock::now());
    a.CurrentCredentials().RefreshToken(ctx, first);
    EXPECT_TRUE(waited.EndedNow()) << "the waiter whose deadline passed";
    EXPECT_TRUE(qv::ErrorIs(ctx.Error(), qv::ContextDeadlineExceeded()));
  }
  {
    auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
    std::chrono::steady_clock::time_point returned{};
    // Made on the waiter's thread just before its call: the thread's start is the test's.
    std::optional<quorvane::testing::TimeBound> from_call;
    quorvane::testing::TestThread waiter(
        [&, ctx = ctx] {
          from_call.emplace(kWake, kAtMostPast).CountingRunDelayOf().StartsAt(std::chrono::steady_clock::now());
          a.CurrentCredentials().RefreshToken(ctx, first);
          returned = std::chrono::steady_clock::now();
        },
        cancel);
    // Time for the waiter to begin its wait (one that a loaded machine starts later finds its
    // context cancelled and returns at once: bounded from its call).
    std::this_thread::sleep_for(200ms);
    quorvane::testing::TimeBound from_cancel(kWake, kAtMostPast);
    from_cancel.CountingRunDelayOf().StartsAt(std::chrono::steady_clock::now());
    cancel();
    waiter.Join();
    ASSERT_TRUE(from_call.has_value());
    EXPECT_GE(returned, from_cancel.Start()) << "the waiter returned before its context was cancelled";
    auto by_cancel = from_cancel.EndedAt(returned);
    auto by_call = from_call->EndedAt(returned);
    EXPECT_TRUE(by_cancel || by_call) << "the waiter whose context was cancelled: from the cancel "
                                      << by_cancel.message() << "; from its call " << by_call.message();
  }
  EXPECT_EQ(s.gw.Count("/auth"), logins) << "a waiter logged in";
  EXPECT_EQ(CurrentToken(a), first);
  s.gw.ReleaseHeld();
  other.Join();
  EXPECT_NE(CurrentToken(a), first) << "the login waited for went on for its own caller";
  EXPECT_TRUE(s.gw.IsValidToken(CurrentToken(a)));
}

}  // namespace
}  // namespace authtest
