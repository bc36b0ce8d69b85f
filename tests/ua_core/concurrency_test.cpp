// Overlapping publishes and pruning cycles of one key store lose no key: each read-change-write
// of the document runs alone within the process. The gateway slows its reads down, so that
// without that serialisation the sequences would overlap and overwrite each other. And a store
// that is replaced is not waited for, and one that moves to another secret while publishes run
// loses none of their keys.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/authentication/authentication.hpp"
#include "common/config/client.hpp"
#include "common/utils/jwt_keys.hpp"
#include "common/utils/key_store.hpp"
#include "common/utils/secret_lock.hpp"
#include "quorvane/operations/secrets.hpp"
#include "qv/standin/gateway.hpp"
#include "qv/standin/pki_secrets.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/wait.hpp"
#include "tests/ua_core/support.hpp"

namespace qv::utils {
namespace {

using std::chrono::milliseconds;
using quorvane::testing::WaitUntil;
using quorvane::testing::TimeBound;
// What "at once" is for a thread that a cancellation, a deadline or a release wakes: its waking
// and return, on a quiet machine well under this.
constexpr milliseconds kWake{50};

TEST(Concurrency, PublishesAndPruningCyclesLoseNoKey) {
  quorvane::testing::FakeGateway gw;
  gw.AcceptToken("tok");
  gw.SetDelay("/get-secret-value", milliseconds(15));
  const auto cfg = std::make_shared<const config::Config>(uatest::KeyStoreConfig("shared-jwt-keys", "1h", 1000));
  auto access = uatest::Access(gw.Client(), std::make_shared<uatest::Tokens>("tok"));
  auto store = std::make_shared<JWTKeyStore>(cfg, access, nullptr, uatest::NoRechecks());

  // Expired keys for the pruning cycles to remove while the publishes run.
  JWTKeys stored_before;
  for (int i = 0; i < 5; ++i) stored_before.push_back(JWTKey{"expired-" + std::to_string(i), "OLD", 10 + i});
  auto stored = toStoredJWTKeys(stored_before);
  gw.SetSecret("shared-jwt-keys", MarshalJWTKeysDocument(storedJWTKeys{stored.value}).value);

  constexpr int kPublishers = 6;
  constexpr int kKeysEach = 3;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kPublishers; ++p) {
    threads.emplace_back([&, p] {
      for (int k = 0; k < kKeysEach; ++k) {
        JWTKey key{"key-" + std::to_string(p) + "-" + std::to_string(k), "PUB" + std::to_string(p), 0};
        auto r = store->Publish(qv::Context::Background(), &key);
        if (r.err) ++failures;
      }
    });
  }
  uatest::CapturedLog log;
  for (int c = 0; c < 2; ++c) {
    threads.emplace_back([&] {
      for (int i = 0; i < 4; ++i) store->Prune(qv::Context::Background(), *log.logger);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);

  auto loaded = LoadJWTKeys(qv::Context::Background(), *cfg, access);
  ASSERT_EQ(loaded.err, nullptr) << qv::ErrorText(loaded.err);
  std::set<std::string> ids;
  for (const auto& k : loaded.value) ids.insert(k.key_id);
  std::set<std::string> want;
  for (int p = 0; p < kPublishers; ++p)
    for (int k = 0; k < kKeysEach; ++k) want.insert("key-" + std::to_string(p) + "-" + std::to_string(k));
  EXPECT_EQ(ids, want);  // every published key, and no expired one left
  EXPECT_EQ(loaded.value.size(), want.size());
  // Some cycle found the expired keys and removed them.
  bool pruned = false;
  for (const auto& m : log.Messages()) pruned |= m == "[pruneExpiredJWTKeys] pruning expired keys";
  EXPECT_TRUE(pruned);
}

TEST(Concurrency, SecretLockWaitsForItsHolderAndGivesUpWithTheContext) {
  auto lock = SecretLock::Make();
  auto held = lock->Acquire(qv::Context::Background());
  ASSERT_EQ(held.err, nullptr);

  // Another lock (another secret) does not wait.
  auto other = SecretLock::Make()->Acquire(qv::Context::Background());
  ASSERT_EQ(other.err, nullptr);

  // A cancelled context gives up at once; a deadline gives up when it passes. Each within the
  // waking (and the deadline's 20 ms), plus what the machine added (a wait that looked at its
  // context only now and then, or gave up on a time-out of its own, ends later). The
  // cancellation is timed from the cancel itself, on the canceller's thread: its start, and its
  // 20 ms while the wait begins, are the test's (a loaded machine may take long to give a new
  // thread its first turn). The deadline from its context's set-up on, which is the test's too.
  auto [cancelled, cancel] = qv::WithCancel(qv::Context::Background());
  std::promise<void> go;
  std::optional<TimeBound> with_cancel;
  std::thread canceller([cancel = cancel, went = go.get_future(), &with_cancel]() mutable {
    went.wait();
    std::this_thread::sleep_for(milliseconds(20));
    with_cancel.emplace(kWake);
    cancel();
  });
  go.set_value();
  auto waited = lock->Acquire(cancelled);
  const auto gave_up = std::chrono::steady_clock::now();
  canceller.join();
  ASSERT_TRUE(with_cancel.has_value());
  EXPECT_TRUE(with_cancel->EndedAt(gave_up)) << "the wait did not end with its context's cancellation";
  ASSERT_NE(waited.err, nullptr);
  EXPECT_TRUE(qv::ErrorIs(waited.err, qv::ContextCanceled()));
  auto [timed, stop] = qv::WithTimeout(qv::Context::Background(), milliseconds(20));
  TimeBound with_deadline(milliseconds(20) + kWake);
  auto late = lock->Acquire(timed);
  EXPECT_TRUE(with_deadline.EndedNow()) << "the wait did not end with its context's deadline";
  stop();
  ASSERT_NE(late.err, nullptr);
  EXPECT_TRUE(qv::ErrorIs(late.err, qv::ContextDeadlineExceeded()));

  // Released: the next caller gets it, and not before.
  std::atomic<bool> released{false};
  std::atomic<bool> got{false};
  std::atomic<bool> got_while_held{false};
  std::thread waiter([&] {
    auto l = lock->Acquire(qv::Context::Background());
    got_while_held = !released.load();
    got = !l.err;
  });
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_FALSE(got.load());
  released = true;
  held.value.Release();
  waiter.join();
  EXPECT_TRUE(got.load());
  EXPECT_FALSE(got_while_held.load()) << "the waiter got the lock while it was held";
}

// Publishes on several threads while the store moves to another secret: those that began on the
// replaced store finish there and hand their keys over, the others publish into the new secret
// while the new store's thread reads the old secret, carries the earlier keys in and reads on its
// schedule. The new secret ends with every key published (the count drops none).
TEST(Concurrency, PublishesAcrossAMoveLoseNoKey) {
  quorvane::testing::FakeGateway gw;
  gw.AcceptToken("tok");
  gw.SetDelay("/get-secret-value", milliseconds(5));
  auto access = uatest::Access(gw.Client(), std::make_shared<uatest::Tokens>("tok"));
  JWTKeyStoreOptions options;
  options.recheck_after = {milliseconds(20), milliseconds(60)};
  options.pause_min = milliseconds(0);
  options.pause_max = milliseconds(2);
  options.read_period = milliseconds(50);
  std::mutex mu;
  auto store = std::make_shared<JWTKeyStore>(
      std::make_shared<const config::Config>(uatest::KeyStoreConfig("ca1-jwt-keys", "1h", 1000)), access, nullptr,
      options);
  store->RunOnSchedule();
  std::set<std::string> want;
  for (int k = 0; k < 3; ++k) {
    JWTKey key{"before-" + std::to_string(k), "PUB", 0};
    ASSERT_EQ(store->Publish(qv::Context::Background(), &key).err, nullptr);
    want.insert(key.key_id);
  }
  constexpr int kPublishers = 4;
  constexpr int kKeysEach = 5;
  std::atomic<int> failures{0};
  std::atomic<int> published{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kPublishers; ++p) {
    threads.emplace_back([&, p] {
      for (int k = 0; k < kKeysEach; ++k) {
        std::shared_ptr<JWTKeyStore> current;
        {
          std::lock_guard<std::mutex> lk(mu);
          current = store;
        }
        JWTKey key{"key-" + std::to_string(p) + "-" + std::to_string(k), "PUB", 0};
        auto r = current->Publish(qv::Context::Background(), &key);
        if (r.err) ++failures;
        ++published;
      }
    });
    for (int k = 0; k < kKeysEach; ++k) want.insert("key-" + std::to_string(p) + "-" + std::to_string(k));
  }
  // Some publishes have ended before the move (the others run across it). A bound, so that a
  // publish that never returns fails the test rather than hanging it before the threads are joined.
  EXPECT_TRUE(WaitUntil([&] { return published.load() >= 3; })) << "the publishes do not end";
  std::shared_ptr<JWTKeyStore> replaced;
  {
    std::lock_guard<std::mutex> lk(mu);
    replaced = store;
    store = JWTKeyStore::Replacing(
        replaced, std::make_shared<const config::Config>(uatest::KeyStoreConfig("moved-jwt-keys", "1h", 1000)), access,
        options);
    store->RunOnSchedule();
  }
  replaced->Stop();
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  auto in_moved = [&] {
    std::set<std::string> ids;
    auto doc = ParseJWTKeysDocument(gw.Secret("moved-jwt-keys").value_or("null"));
    for (const auto& k : doc.value.Keys) ids.insert(k.KeyID);
    return ids;
  };
  EXPECT_TRUE(WaitUntil([&] { return in_moved() == want; }, milliseconds(60000)))
      << gw.Secret("moved-jwt-keys").value_or("(no secret)");
  store->Stop();
}

// A store that is replaced is not waited for: the recheck running inside a token refresh (its
// read was refused with 401) is cancelled, refresh included, and Replacing returns while that
// refresh is still running (it waits for that, up to a minute, once cancelled); its Stop then
// returns, where the refresh alone would have gone on for an hour.
TEST(Concurrency, ReplacingCancelsARecheckInsideItsTokenRefresh) {
  quorvane::testing::FakeGateway gw;
  gw.AcceptToken("tok");
  const auto cfg = std::make_shared<const config::Config>(uatest::KeyStoreConfig("ca1-jwt-keys", "1h", 3));
  auto wire = std::make_shared<uatest::Wire>();
  const ServiceAccess access = uatest::Access(uatest::ClientOver(gw.URL(), wire), std::make_shared<uatest::Tokens>("tok"));
  JWTKeyStoreOptions quick;
  quick.recheck_after = {milliseconds(50), std::chrono::hours(1)};  // the second stays due
  std::atomic<bool> refreshing{false};
  std::atomic<bool> cancelled{false};
  std::atomic<bool> replacing_returned_first{false};
  std::atomic<bool> refresh_ended{false};
  std::promise<void> replaced;
  const std::shared_future<void> replacing_returned = replaced.get_future().share();
  // Neither Replacing nor the stop after it passes 2 s, whatever the machine added: a wait that
  // looked at its context every 3 s would end the recheck about then (less the little of its
  // period before the span).
  constexpr milliseconds kNeverAtOnce{2000};
  // Where the refresh was held when the test let it go, what it does from there to its return
  // is the stand-in's (its wake included): the stop's span then starts at that return.
  std::optional<TimeBound> after_the_held_refresh;
  ServiceAccess slow = access;
  slow.refresh_token = [&](const qv::Context& ctx, const std::string&) {
    refreshing = true;
    cancelled = ctx.WaitFor(std::chrono::hours(1));
    const bool held = replacing_returned.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    replacing_returned_first = replacing_returned.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    refresh_ended = true;
    if (held) after_the_held_refresh.emplace(kWake, kNeverAtOnce).CountingRunDelayOf();
  };
  auto first = std::make_shared<JWTKeyStore>(cfg, slow, nullptr, quick);
  // The recheck's read waits at the wire until its refusal is set up.
  wire->Hold(uatest::NotFromThisThread());
  const JWTKey k1{"k1", "PUB-k1", 0};
  ASSERT_EQ(first->Publish(qv::Context::Background(), &k1).err, nullptr);
  ASSERT_TRUE(wire->WaitForHeld(1));
  gw.FailNext("/get-secret-value", 401, R"({"error":"access token expired"})");
  wire->ReleaseHeld();
  ASSERT_TRUE(WaitUntil([&] { return refreshing.load(); })) << "the recheck did not refresh";

  // Replacing and the stop after it are each at once: Replacing cancels the refresh's wait and
  // returns without waiting for the recheck, and the stop ends the recheck and the thread (a
  // stop that let them run on a while ends later). Each is timed on its own, so that neither
  // span holds a step of the test's: the first from here, the refresh already waiting, to
  // Replacing's return; the second from the refresh's release (its hold until Replacing
  // returned, the test's) to the stop's return, and where the refresh was held at the release,
  // from its return on (the stand-in's wake and its work after it are none of the store's).
  // Both hold the stores' computation (the new store's set-up, the end of the recheck), so what
  // this process's threads waited to run counts too.
  TimeBound replacing(kWake, kNeverAtOnce);
  replacing.CountingRunDelayOf();
  auto second = JWTKeyStore::Replacing(first, cfg, access, quick);
  EXPECT_TRUE(replacing.EndedNow()) << "Replacing did not return at once";
  replaced.set_value();
  TimeBound stop(kWake, kNeverAtOnce);
  stop.CountingRunDelayOf();
  first->Stop();
  const auto stopped = std::chrono::steady_clock::now();
  // The store's thread ran the refresh, and the stop joined it.
  TimeBound& from =
      after_the_held_refresh && after_the_held_refresh->Start() > stop.Start() ? *after_the_held_refresh : stop;
  EXPECT_TRUE(from.EndedAt(stopped)) << "the stop after Replacing did not end the recheck at once";
  EXPECT_TRUE(refresh_ended.load());
  EXPECT_TRUE(cancelled.load()) << "the refresh was not cancelled";
  EXPECT_TRUE(replacing_returned_first.load()) << "Replacing waited for the recheck";
  // The rechecks go on with the new store.
  EXPECT_FALSE(second->DueRechecks().empty());
}

// The plugin's own credentials (a committed configuration's session, logging in with the access
// key) at a stand-in gateway that serves the secret routes.
class OneLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    gw_.AddAccessKey("p-one-login", "AK-one-login-Vq8Lm");
    qv::standin::AddPKIAndSecretRoutes(gw_, std::make_shared<qv::standin::PKIService>(false), secrets_);
    secrets_->Set("ca1-jwt-keys", R"({"keys":[]})");
    cfg_ = uatest::KeyStoreConfig("ca1-jwt-keys");
    cfg_.QuorvaneGatewayURL = gw_.URL();
    cfg_.QuorvaneAccessKey = "AK-one-login-Vq8Lm";
    cfg_.QuorvaneAccessID = "p-one-login";
    cfg_.QuorvaneAccessType = std::string(authentication::kAccessKey);
    auto client = quorvane::NewAPIClient(
        config::NewClientConfiguration(cfg_, qv::http::NewCurlClient(config::ClientTransportSettings())));
    auto first = authentication::authWithAccessKey(qv::Context::Background(), *client->V2Api, cfg_, {}, *log_.logger);
    ASSERT_EQ(first.err, nullptr) << qv::ErrorText(first.err);
    ASSERT_EQ(auth_.StartAuthentication(client, cfg_, first.value, log_.logger), nullptr);
    access_ = AuthenticationAccess(auth_.CurrentCredentials());
  }
  std::string Token() const { return access_.token().value; }

  qv::standin::Gateway gw_;
  std::shared_ptr<qv::standin::SecretStore> secrets_ = std::make_shared<qv::standin::SecretStore>();
  config::Config cfg_;
  uatest::CapturedLog log_;
  authentication::Authentication auth_;  // after the gateway: its routine ends first
  ServiceAccess access_;
};

// The gateway restarted and forgot its tokens; three reads come at once and are all refused:
// one login serves them all (the first to ask runs it; the others wait for it, or find the token
// renewed), and every read is repeated with the new token.
TEST_F(OneLogin, CallersRefusedAtOnceShareOneLogin) {
  gw_.ForgetTokens();
  // A slow login, so that the others come while it is in flight.
  gw_.InjectFault("/auth", qv::standin::Gateway::Fault::Slow(milliseconds(100)), 1);
  const int logins = gw_.Count("/auth");
  constexpr int kCallers = 3;
  std::atomic<int> refused{0};
  std::atomic<int> failures{0};
  std::atomic<bool> apart{false};
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&] {
      // Each caller holds a configuration of its own, as a mint and the key store do, through
      // the same credentials. The first answer is a refusal for every caller before any repeats
      // (bounded, so that a caller never refused fails the test rather than hanging it).
      ServiceAccess held = access_;
      ServiceAccess counted = held;
      counted.refresh_token = [&, held](const qv::Context& ctx, const std::string& token) {
        ++refused;
        if (!WaitUntil([&] { return refused.load() >= kCallers; })) apart = true;
        held.refresh_token(ctx, token);
      };
      auto keys = ReadJWTKeys(qv::Context::Background(), cfg_, counted);
      if (keys.err) ++failures;
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_FALSE(apart.load()) << "the callers were not refused together";
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(refused.load(), kCallers);
  EXPECT_EQ(gw_.Count("/auth"), logins + 1);
  EXPECT_EQ(gw_.Count("/get-secret-value"), 2 * kCallers);
  EXPECT_TRUE(gw_.IsValidToken(Token()));
}

// A request refused with a token another has renewed meanwhile is repeated with the current
// token, with no login at all; one refused with the current token logs in.
TEST_F(OneLogin, ARequestRefusedWithAnOldTokenIsRepeatedWithoutALogin) {
  const std::string old_token = Token();
  gw_.ForgetTokens();
  auth_.CurrentCredentials().RefreshToken(qv::Context::Background(), old_token);  // another request's login
  const std::string renewed = Token();
  ASSERT_NE(renewed, old_token);
  const int logins = gw_.Count("/auth");

  std::vector<std::string> sent;
  auto repeat = [&](const std::string& token) {
    sent.push_back(token);
    quorvane::GetSecretValue rec;
    rec.SetNames({"ca1-jwt-keys"});
    rec.SetToken(token);
    auto out = auth_.CurrentCredentials().client()->V2Api->GetSecretValue(qv::Context::Background()).Body(rec).Execute();
    return Exchange{std::move(out.response), std::move(out.err)};
  };
  Exchange first = repeat(old_token);
  ASSERT_TRUE(TokenRefused(first));
  Exchange out = RepeatWithRenewedToken(qv::Context::Background(), access_, old_token, repeat);
  EXPECT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(gw_.Count("/auth"), logins);
  EXPECT_EQ(sent, (std::vector<std::string>{old_token, renewed}));

  // Refused with the token that is still the current one: a login.
  gw_.ForgetTokens();
  EXPECT_EQ(RepeatWithRenewedToken(qv::Context::Background(), access_, renewed, repeat).err, nullptr);
  EXPECT_EQ(gw_.Count("/auth"), logins + 1);
  EXPECT_NE(sent.back(), renewed);
}

}  // namespace
}  // namespace qv::utils
