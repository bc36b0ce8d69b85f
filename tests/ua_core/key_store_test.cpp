// The key store as an object, against a gateway on loopback: the rechecks after a publish put
// back a key that another writer lost and then end, the store that replaces another one of the
// same secret takes over its lock, own keys and rechecks, and the own keys stay bounded.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/utils/jwt_keys.hpp"
#include "common/utils/key_store.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/test_thread.hpp"
#include "tests/support/wait.hpp"
#include "tests/ua_core/support.hpp"

// A namespace of its own: the folder's files are compiled as one unit (qv_test).
namespace qv::utils::key_store_test {
namespace {

using std::chrono::milliseconds;
using quorvane::testing::TestThread;
using quorvane::testing::WaitUntil;
using quorvane::testing::Ms;

constexpr char kSecret[] = "ca1-jwt-keys";
// What "at once" is for a store's thread that a stop or a new recheck wakes: its waking and the
// end of what it was doing, on a quiet machine well under this.
constexpr milliseconds kWake{50};
// A move's carry of the own keys into the new secret: five exchanges with a gateway on loopback
// and the judging between them, on a quiet machine well under this.
constexpr milliseconds kCarry{50};

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

JWTKey Key(const std::string& id, std::int64_t exp) { return JWTKey{id, "PUB-" + id, exp}; }

std::vector<std::string> Ids(const JWTKeys& keys) {
  std::vector<std::string> out;
  for (const auto& k : keys) out.push_back(k.key_id);
  return out;
}

bool HasKeyIDIn(const JWTKeys& keys, const std::string& id) {
  return std::any_of(keys.begin(), keys.end(), [&](const JWTKey& k) { return k.key_id == id; });
}

class KeyStoreObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gw_.AcceptToken("tok");
    access_ = uatest::Access(uatest::ClientOver(gw_.URL(), wire_), std::make_shared<uatest::Tokens>("tok"));
  }
  std::shared_ptr<const config::Config> Config(const std::string& max_retention = "1h", std::int64_t max = 3) {
    return std::make_shared<const config::Config>(uatest::KeyStoreConfig(kSecret, max_retention, max));
  }
  // The secret at the gateway g (the same name at another gateway is another place).
  static std::shared_ptr<const config::Config> At(const quorvane::testing::FakeGateway& g) {
    config::Config cfg = uatest::KeyStoreConfig(kSecret, "1h", 10);
    cfg.QuorvaneGatewayURL = g.URL();
    return std::make_shared<const config::Config>(std::move(cfg));
  }
  // Rechecks at 100 ms and 300 ms (each +-20 %), no pauses.
  static JWTKeyStoreOptions Quick() {
    JWTKeyStoreOptions o;
    o.recheck_after = {milliseconds(100), milliseconds(300)};
    o.pause_min = o.pause_max = milliseconds(0);
    return o;
  }
  // Rechecks an hour and two hours away: none runs while a test looks at them.
  static JWTKeyStoreOptions Far() {
    JWTKeyStoreOptions o = Quick();
    o.recheck_after = {std::chrono::hours(1), std::chrono::hours(2)};
    return o;
  }
  // Picks the reads of the secret that a store's own thread sends (its rechecks and scheduled
  // reads), not the test's.
  static uatest::Wire::Picker StoreReads() {
    return [others = uatest::NotFromThisThread()](const uatest::Wire::Sent& sent, int n) {
      return sent.route == "/get-secret-value" && others(sent, n);
    };
  }
  // Waits until the cycle of the store's own thread that holds the place's lock (one held at
  // the wire, say) has ended: the lock is free again.
  static void WaitForTheCycleToEnd(JWTKeyStore& store) {
    auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), std::chrono::seconds(20));
    auto held = store.lock()->Acquire(ctx);
    cancel();
    EXPECT_EQ(held.err, nullptr) << "the store's cycle did not end";
  }
  // Another server's write that lost every key but `keep`.
  void OverwriteWith(const JWTKeys& keep) {
    gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{toStoredJWTKeys(keep).value}).value);
  }
  // Waits until the gateway has seen no request for 200 ms.
  bool Quiet() {
    return WaitUntil([&] {
      const size_t before = gw_.Requests().size();
      std::this_thread::sleep_for(milliseconds(200));
      return gw_.Requests().size() == before;
    });
  }
  JWTKeys Stored() {
    return ParseJWTKeysDocument(gw_.Secret(kSecret).value_or("null")).value.toPluginKeys().value;
  }

  quorvane::testing::FakeGateway gw_;
  // The stores' requests to gw_ go through it.
  std::shared_ptr<uatest::Wire> wire_ = std::make_shared<uatest::Wire>();
  ServiceAccess access_;
};

TEST_F(KeyStoreObjectTest, RechecksPutBackAKeyAnotherWriterLostThenEnd) {
  auto store = std::make_shared<JWTKeyStore>(Config(), access_, nullptr, Quick());
  // The rechecks' reads wait at the wire until the test lets them go, so that another server's
  // write lands before the read it is meant for, however late the rechecks run.
  wire_->Hold(StoreReads());
  const JWTKey k1 = Key("k1", UnixNow() + 3600);
  ASSERT_EQ(store->Publish(qv::Context::Background(), &k1).err, nullptr);
  // The first recheck reads; the second is still due.
  ASSERT_TRUE(wire_->WaitForHeld(1));
  EXPECT_EQ(store->DueRechecks().size(), 1u);
  // Another server writes from a document it read before the publish.
  const JWTKey other = Key("other", UnixNow() + 100);
  OverwriteWith({other});
  wire_->ReleaseHeldSoFar();
  // The recheck puts the key back, and reads the document again.
  ASSERT_TRUE(wire_->WaitForHeld(2));
  EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"other", "k1"}));
  wire_->ReleaseHeldSoFar();
  // And once more, before the second recheck reads: the second puts it back again.
  ASSERT_TRUE(wire_->WaitForHeld(3));
  EXPECT_TRUE(store->DueRechecks().empty());
  OverwriteWith({other});
  wire_->ReleaseHeldSoFar();
  ASSERT_TRUE(wire_->WaitForHeld(4));
  EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"other", "k1"}));
  // The schedule ends: a key lost now stays lost until the next publish, pruning cycle or
  // scheduled read (none here: the store does not run on schedule). The last recheck, let go,
  // ends: the lock it holds is free again.
  wire_->ReleaseHeld();
  WaitForTheCycleToEnd(*store);
  OverwriteWith({other});
  const size_t sent = wire_->Requests().size();
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(wire_->Requests().size(), sent);
  EXPECT_EQ(Ids(Stored()), std::vector<std::string>{"other"});
}

TEST_F(KeyStoreObjectTest, RechecksOfPublishesCloseTogetherAreOne) {
  {
    // Rechecks an hour and two hours after each publish, none of which comes due meanwhile:
    // five publishes in a row, minutes within one another, have at most two rechecks of each
    // delay (those of one delay are jittered by a fifth of it either way, and one within a
    // fifth of another is that one), rather than five.
    auto far = std::make_shared<JWTKeyStore>(Config("1h", 100), access_, nullptr, Far());
    for (int i = 0; i < 5; ++i) {
      const JWTKey k = Key("f" + std::to_string(i), UnixNow() + 3600);
      ASSERT_EQ(far->Publish(qv::Context::Background(), &k).err, nullptr);
    }
    EXPECT_LE(far->DueRechecks().size(), 4u);
    far->Stop();
  }
  // Rechecks that run: five publishes in a row.
  auto store = std::make_shared<JWTKeyStore>(Config("1h", 100), access_, nullptr, Quick());
  for (int i = 0; i < 5; ++i) {
    const JWTKey k = Key("k" + std::to_string(i), UnixNow() + 3600);
    ASSERT_EQ(store->Publish(qv::Context::Background(), &k).err, nullptr);
  }
  // Every recheck has begun; the last one ends with the stop, and nothing is sent after it.
  ASSERT_TRUE(WaitUntil([&] { return store->DueRechecks().empty(); }));
  store->Stop();
  // A recheck that finds nothing missing only reads the value (the first one has ended before
  // the last began).
  const auto test = std::this_thread::get_id();
  std::vector<std::string> routes;
  for (const auto& sent : wire_->Requests())
    if (sent.thread != test) routes.push_back(sent.route);
  EXPECT_FALSE(routes.empty());
  for (const auto& route : routes) EXPECT_EQ(route, "/get-secret-value");
}

TEST_F(KeyStoreObjectTest, ARecheckPutsBackOnlyWhatThePruningRulesKeep) {
  JWTKeyStoreOptions none = uatest::NoRechecks();
  auto store = std::make_shared<JWTKeyStore>(Config("1h", 2), access_, nullptr, none);
  const std::int64_t now = UnixNow();
  const JWTKey old = Key("old", now + 100), last = Key("last", now + 300);
  ASSERT_EQ(store->Publish(qv::Context::Background(), &old).err, nullptr);
  ASSERT_EQ(store->Publish(qv::Context::Background(), &last).err, nullptr);
  // Another writer's document with two keys that expire later than "old": a pruning of it
  // with "old" added would drop "old", so it stays out; "last", the key published last, goes
  // back whatever the count.
  OverwriteWith({Key("x", now + 500), Key("y", now + 400)});
  EXPECT_TRUE(store->Recheck(qv::Context::Background()));
  EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"x", "y", "last"}));
  EXPECT_FALSE(store->Recheck(qv::Context::Background())) << "nothing missing: no write";
}

TEST_F(KeyStoreObjectTest, OwnKeysAreBoundedByTheCountAndTheRetention) {
  auto store = std::make_shared<JWTKeyStore>(Config("1h", 3), access_, nullptr, uatest::NoRechecks());
  const std::int64_t now = UnixNow();
  for (int i = 0; i < 20; ++i) {
    const JWTKey k = Key("k" + std::to_string(i), now + 100 + i);
    ASSERT_EQ(store->Publish(qv::Context::Background(), &k).err, nullptr);
  }
  EXPECT_EQ(Ids(store->OwnKeys()), (std::vector<std::string>{"k17", "k18", "k19"}));
  // A key past the retention is forgotten at once, even the one published last.
  const JWTKey gone = Key("gone", now - 7200);
  ASSERT_EQ(store->Publish(qv::Context::Background(), &gone).err, nullptr);
  EXPECT_EQ(Ids(store->OwnKeys()), (std::vector<std::string>{"k17", "k18", "k19"}));
}

TEST_F(KeyStoreObjectTest, AStoreOfTheSameSecretTakesOverLockOwnKeysAndRechecks) {
  // The first store's rechecks an hour away: both are still due when the second takes them over.
  auto first = std::make_shared<JWTKeyStore>(Config(), access_, nullptr, Far());
  const JWTKey k1 = Key("k1", UnixNow() + 3600);
  ASSERT_EQ(first->Publish(qv::Context::Background(), &k1).err, nullptr);
  const auto due = first->DueRechecks();
  ASSERT_EQ(due.size(), 2u);

  auto second = JWTKeyStore::Replacing(first, Config("2h", 5), access_, Quick());
  EXPECT_EQ(second->lock(), first->lock());
  EXPECT_EQ(Ids(second->OwnKeys()), std::vector<std::string>{"k1"});
  EXPECT_EQ(second->DueRechecks(), due);
  EXPECT_TRUE(first->DueRechecks().empty());
  // A publish still running on the first store asks the second for its rechecks (the second's,
  // soon); their first read waits at the wire until another writer has lost the keys.
  wire_->Hold(StoreReads());
  const JWTKey k2 = Key("k2", UnixNow() + 3600);
  ASSERT_EQ(first->Publish(qv::Context::Background(), &k2).err, nullptr);
  EXPECT_TRUE(first->DueRechecks().empty());
  EXPECT_EQ(Ids(second->OwnKeys()), (std::vector<std::string>{"k1", "k2"}));
  // The second store's rechecks put back what another writer lost.
  ASSERT_TRUE(wire_->WaitForHeld(1));
  OverwriteWith({});
  wire_->ReleaseHeld();
  EXPECT_TRUE(WaitUntil([&] { return Ids(Stored()) == std::vector<std::string>{"k1", "k2"}; }));
}

// A store of another secret has a lock of its own, and carries the keys this process published
// (those its pruning rules keep) into its secret at once, without a publish; the old secret is
// left as it is.
TEST_F(KeyStoreObjectTest, AStoreOfAnotherSecretCarriesTheOwnKeysIntoIt) {
  auto first = std::make_shared<JWTKeyStore>(Config("1h", 2), access_, nullptr, uatest::NoRechecks());
  const std::int64_t now = UnixNow();
  for (const JWTKey& k : {Key("k1", now + 100), Key("k2", now + 200), Key("k3", now + 300)})
    ASSERT_EQ(first->Publish(qv::Context::Background(), &k).err, nullptr);
  ASSERT_EQ(Ids(Stored()), (std::vector<std::string>{"k1", "k2", "k3"}));
  ASSERT_EQ(Ids(first->OwnKeys()), (std::vector<std::string>{"k2", "k3"})) << "the count keeps two";
  const std::string before = gw_.Secret(kSecret).value_or("");

  // The new store's first read of its secret once the carry has written it waits at the wire:
  // another writer's loss lands before it.
  wire_->Hold([this, reads = StoreReads()](const uatest::Wire::Sent& sent, int n) {
    return reads(sent, n) && sent.body.dump().find("\"other-jwt-keys\"") != std::string::npos &&
           gw_.Secret("other-jwt-keys").has_value();
  });
  // The carry begins at once: from the move to the read-back of its write, the new store's
  // thread reads the secret left (which of the own keys were removed there), reads its own
  // secret, writes the keys into it (a look and the write) and reads them back (kCarry), plus
  // what the machine added, its computation included. A carry that waited for the first recheck
  // (80 ms after the move at the soonest) or a while of its own ends later.
  const auto sent_before = wire_->Requests().size();
  quorvane::testing::TimeBound carried(kCarry);
  carried.CountingRunDelayOf();
  auto other = JWTKeyStore::Replacing(
      first, std::make_shared<const config::Config>(uatest::KeyStoreConfig("other-jwt-keys", "1h", 5)), access_,
      Quick());
  EXPECT_NE(other->lock(), first->lock());
  EXPECT_EQ(Ids(other->OwnKeys()), (std::vector<std::string>{"k2", "k3"}));
  auto in_other = [&] {
    return ParseJWTKeysDocument(gw_.Secret("other-jwt-keys").value_or("null")).value.toPluginKeys().value;
  };
  ASSERT_TRUE(wire_->WaitForHeld(1));
  {
    const auto sent = wire_->Requests();
    ASSERT_GT(sent.size(), sent_before);
    EXPECT_TRUE(carried.EndedAt(sent.back().at)) << "the own keys were not carried in at once";
  }
  EXPECT_EQ(Ids(in_other()), (std::vector<std::string>{"k2", "k3"}));
  EXPECT_EQ(gw_.Secret(kSecret).value_or(""), before) << "the old secret is left as it is";

  // Carried and written, they are defended there as after a publish: another writer's loss
  // is put back by the rechecks.
  gw_.SetSecret("other-jwt-keys", MarshalJWTKeysDocument(storedJWTKeys{toStoredJWTKeys({Key("x", now + 50)}).value}).value);
  wire_->ReleaseHeld();
  EXPECT_TRUE(WaitUntil([&] { return Ids(in_other()) == std::vector<std::string>{"x", "k2", "k3"}; }));
}

// SPIRE's forced rotation publishes a newer key first; the operator then deletes the
// compromised one from the secret. Whenever that happens, the rechecks still due or long past,
// no publish, recheck or pruning cycle writes it back, the host is not answered with it, and
// the store says so once.
TEST_F(KeyStoreObjectTest, AKeyDeletedOnceANewerOneIsInStaysOutHoweverSoonAfter) {
  for (bool soon : {true, false})
    for (bool prune_first : {false, true}) {
      SCOPED_TRACE(std::string(soon ? "deleted at once" : "deleted after the read-backs") +
                   (prune_first ? ", a pruning cycle first" : ", a publish first"));
      gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
      uatest::CapturedLog log;
      auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, Quick(), log.logger);
      const std::int64_t now = UnixNow();
      const JWTKey revoked = Key("revoked", now + 3600), newer = Key("newer", now + 5400),
                   next = Key("next", now + 7200), other = Key("other", now + 100);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &revoked).err, nullptr);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &newer).err, nullptr);
      if (!soon) {
        ASSERT_TRUE(WaitUntil([&] { return store->DueRechecks().empty(); }));
        ASSERT_TRUE(Quiet());
      }
      // The operator deletes it, and another server has written meanwhile.
      OverwriteWith({other, newer});
      if (prune_first) {
        store->Prune(qv::Context::Background(), *log.logger);
        EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"other", "newer"}));
      }
      auto published = store->Publish(qv::Context::Background(), &next);
      ASSERT_EQ(published.err, nullptr);
      EXPECT_EQ(Ids(published.value), (std::vector<std::string>{"other", "newer", "next"}))
          << "the host is not answered with it";
      EXPECT_FALSE(store->Recheck(qv::Context::Background()));
      store->Prune(qv::Context::Background(), *log.logger);
      ASSERT_TRUE(WaitUntil([&] { return store->DueRechecks().empty(); }));
      ASSERT_TRUE(Quiet());
      EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"other", "newer", "next"}));
      EXPECT_EQ(Ids(store->OwnKeys()), (std::vector<std::string>{"newer", "next"}));

      int said = 0;
      for (const auto& line : log.Lines()) {
        if (line.value("@message", "") != "JWT key of this server removed from the secret; not putting it back") continue;
        ++said;
        EXPECT_EQ(line.value("@level", ""), "info");
        EXPECT_EQ(line.value("key_id", ""), "revoked");
        EXPECT_EQ(line.value("secret", ""), kSecret);
      }
      EXPECT_EQ(said, 1);
    }
}

// What a write made from an older document loses comes back at the next cycle that reads the
// document, however long after the publish the write lands: a recheck, a pruning cycle or a
// publish; so does the newest key alone deleted (it looks the same). Another writer's keys are
// left as they are.
TEST_F(KeyStoreObjectTest, KeysLostToALateWriteComeBackAtTheNextCycleHoweverLate) {
  struct Case {
    const char* name;
    JWTKeys written;  // what the late writer wrote
  } cases[] = {
      {"a write from the document before the last publish", {Key("other", UnixNow() + 100), Key("k1", UnixNow() + 3600)}},
      {"a write from the document before both", {Key("other", UnixNow() + 100)}},
  };
  enum class Next { kRecheck, kPrune, kPublish };
  for (const auto& c : cases)
    for (Next next : {Next::kRecheck, Next::kPrune, Next::kPublish}) {
      SCOPED_TRACE(std::string(c.name) + (next == Next::kRecheck ? ", a recheck" : next == Next::kPrune ? ", a pruning cycle" : ", a publish"));
      gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
      uatest::CapturedLog log;
      auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, Quick(), log.logger);
      const JWTKey k1 = Key("k1", UnixNow() + 3600), k2 = Key("k2", UnixNow() + 5400), k3 = Key("k3", UnixNow() + 7200);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &k1).err, nullptr);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &k2).err, nullptr);
      // The read-backs are over: every one has begun, and the last ends with the stop (a cycle by
      // call still runs on a stopped store).
      ASSERT_TRUE(WaitUntil([&] { return store->DueRechecks().empty(); }));
      store->Stop();
      OverwriteWith(c.written);
      std::vector<std::string> want{"other", "k1", "k2"};
      switch (next) {
        case Next::kRecheck: EXPECT_TRUE(store->Recheck(qv::Context::Background())); break;
        case Next::kPrune: store->Prune(qv::Context::Background(), *log.logger); break;
        case Next::kPublish: {
          auto published = store->Publish(qv::Context::Background(), &k3);
          ASSERT_EQ(published.err, nullptr);
          want = {"other", "k1", "k3", "k2"};
          if (c.written.size() == 1) want = {"other", "k3", "k1", "k2"};
          EXPECT_EQ(Ids(published.value), want);
          break;
        }
      }
      EXPECT_EQ(Ids(Stored()), want);
      const auto messages = log.Messages();
      EXPECT_NE(std::find(messages.begin(), messages.end(), "JWT keys of this server missing from the secret; putting them back"),
                messages.end());
      store->Stop();
    }
}

// The secret deleted whole, or set back to an older document (a backup restored): the next
// cycle of the store that reads it writes the own keys back, creating the secret where it is
// gone; a publish creates it with its key and the own keys at once.
TEST_F(KeyStoreObjectTest, ASecretDeletedOrRestoredFromAnOlderBackupGetsTheOwnKeysBack) {
  enum class Next { kRecheck, kPrune, kPublish };
  for (bool deleted : {true, false})
    for (Next next : {Next::kRecheck, Next::kPrune, Next::kPublish}) {
      SCOPED_TRACE(std::string(deleted ? "deleted" : "restored") +
                   (next == Next::kRecheck ? ", a recheck" : next == Next::kPrune ? ", a pruning cycle" : ", a publish"));
      gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
      uatest::CapturedLog log;
      auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, uatest::NoRechecks(), log.logger);
      const std::int64_t now = UnixNow();
      const JWTKey k1 = Key("k1", now + 3600), k2 = Key("k2", now + 5400), k3 = Key("k3", now + 7200);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &k1).err, nullptr);
      const std::string backup = gw_.Secret(kSecret).value_or("");
      ASSERT_EQ(store->Publish(qv::Context::Background(), &k2).err, nullptr);
      if (deleted) {
        gw_.DeleteSecret(kSecret);
        ASSERT_FALSE(gw_.Secret(kSecret));
      } else {
        gw_.SetSecret(kSecret, backup);
      }
      std::vector<std::string> want{"k1", "k2"};
      switch (next) {
        case Next::kRecheck: EXPECT_TRUE(store->Recheck(qv::Context::Background())); break;
        case Next::kPrune: store->Prune(qv::Context::Background(), *log.logger); break;
        case Next::kPublish:
          ASSERT_EQ(store->Publish(qv::Context::Background(), &k3).err, nullptr);
          want = deleted ? std::vector<std::string>{"k3", "k1", "k2"} : std::vector<std::string>{"k1", "k3", "k2"};
          break;
      }
      EXPECT_EQ(Ids(Stored()), want);
      EXPECT_EQ(gw_.SecretFormat(kSecret).value_or(""), "json");
    }
}

// A DescribeItem answered 404 once (a replica behind): the publish does not take the secret for
// absent and write its key alone over it, nor when the look before the write says 404 too
// (the creation is refused); every key is still there.
TEST_F(KeyStoreObjectTest, ASecretAnswered404OnceLosesNoKey) {
  for (int times : {1, 2}) {
    SCOPED_TRACE(std::to_string(times) + " DescribeItem answered 404");
    auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, uatest::NoRechecks());
    const std::int64_t now = UnixNow();
    const JWTKey a1 = Key("a1", now + 3600), a2 = Key("a2", now + 5400), a3 = Key("a3", now + 7200);
    OverwriteWith({Key("other", now + 100)});
    ASSERT_EQ(store->Publish(qv::Context::Background(), &a1).err, nullptr);
    ASSERT_EQ(store->Publish(qv::Context::Background(), &a2).err, nullptr);
    gw_.FailNext("/describe-item", 404, R"({"error":"item not found"})", times);
    auto published = store->Publish(qv::Context::Background(), &a3);
    ASSERT_EQ(published.err, nullptr) << qv::ErrorText(published.err);
    EXPECT_EQ(Ids(published.value), (std::vector<std::string>{"other", "a1", "a2", "a3"}));
    EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"other", "a1", "a2", "a3"}));
  }
}

// Another server's pruning, with a smaller maximum count, dropped this server's older keys:
// no cycle of this server puts them back.
TEST_F(KeyStoreObjectTest, AnotherServersPruningIsNotUndone) {
  auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, Quick());
  const std::int64_t now = UnixNow();
  const JWTKey a1 = Key("a1", now + 100), a2 = Key("a2", now + 200), a3 = Key("a3", now + 300);
  for (const JWTKey* k : {&a1, &a2, &a3}) ASSERT_EQ(store->Publish(qv::Context::Background(), k).err, nullptr);
  const JWTKeys written = Stored();
  ASSERT_EQ(Ids(written), (std::vector<std::string>{"a1", "a2", "a3"}));
  // A server with a maximum of two prunes the document at once.
  JWTKeys all{Key("x", now + 400)};
  all.insert(all.end(), written.begin(), written.end());
  OverwriteWith(PruneJWTKeys(all, std::chrono::system_clock::now(), std::chrono::hours(1), 2));
  ASSERT_EQ(Ids(Stored()), (std::vector<std::string>{"x", "a3"}));
  EXPECT_FALSE(store->Recheck(qv::Context::Background()));
  store->Prune(qv::Context::Background(), *qv::log::Default());
  const JWTKey a4 = Key("a4", now + 500);
  ASSERT_EQ(store->Publish(qv::Context::Background(), &a4).err, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return store->DueRechecks().empty(); }));
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"x", "a3", "a4"}));
  EXPECT_EQ(Ids(store->OwnKeys()), (std::vector<std::string>{"a3", "a4"}));
}

// A store that moves to another place first reads the secret it leaves: a key deleted there
// once a newer one was in, which no cycle has read since, is not carried, to another secret
// nor back into the same one reached another way (another access ID).
TEST_F(KeyStoreObjectTest, AStoreThatMovesCarriesOnlyTheKeysStillThere) {
  for (bool other_secret : {true, false}) {
    SCOPED_TRACE(other_secret ? "another secret" : "another access ID");
    gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
    uatest::CapturedLog log;
    auto first = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, uatest::NoRechecks(), log.logger);
    const std::int64_t now = UnixNow();
    const JWTKey revoked = Key("revoked", now + 3600), newer = Key("newer", now + 5400);
    ASSERT_EQ(first->Publish(qv::Context::Background(), &revoked).err, nullptr);
    ASSERT_EQ(first->Publish(qv::Context::Background(), &newer).err, nullptr);
    OverwriteWith({newer});

    config::Config moved = uatest::KeyStoreConfig(other_secret ? "moved-jwt-keys" : kSecret, "1h", 10);
    if (!other_secret) moved.QuorvaneAccessID = "p-test-2";
    auto second = JWTKeyStore::Replacing(first, std::make_shared<const config::Config>(moved), access_, Quick(),
                                         log.logger);
    first->Stop();
    const std::string name = other_secret ? "moved-jwt-keys" : kSecret;
    auto in_new = [&] {
      return Ids(ParseJWTKeysDocument(gw_.Secret(name).value_or("null")).value.toPluginKeys().value);
    };
    if (other_secret) {
      EXPECT_TRUE(WaitUntil([&] { return !in_new().empty(); }));
    }
    ASSERT_TRUE(WaitUntil([&] { return second->DueRechecks().empty(); }));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(in_new(), std::vector<std::string>{"newer"});
    EXPECT_EQ(Ids(second->OwnKeys()), std::vector<std::string>{"newer"});
    bool said = false;
    for (const auto& line : log.Lines())
      said |= line.value("@message", "") == "JWT key of this server removed from the secret; not putting it back" &&
              line.value("key_id", "") == "revoked" && line.value("secret", "") == kSecret;
    EXPECT_TRUE(said);
    second->Stop();
  }
}

// A move to another secret while SPIRE publishes: the publish comes before the store's first
// cycle at the new place (reading the old secret, slowed), while that cycle carries the keys in
// (creating the new secret, slowed), after it, or at once (twenty times; and once with a second
// configuration of the same new place at once). The new secret ends with every own key but the
// one deleted at the place left, and the key published.
TEST_F(KeyStoreObjectTest, APublishAtAnyMomentOfAMoveLosesNoKey) {
  constexpr char kMoved[] = "moved-jwt-keys";
  enum class When { kAtOnce, kBeforeTheFirstCycle, kWhileItCarries, kAfterIt, kAtOnceAfterASecondConfigure };
  for (When when : {When::kAtOnce, When::kBeforeTheFirstCycle, When::kWhileItCarries, When::kAfterIt,
                    When::kAtOnceAfterASecondConfigure})
    for (int run = 0; run < (when == When::kAtOnce ? 20 : 1); ++run) {
      SCOPED_TRACE(std::string(when == When::kAtOnce                ? "at once"
                               : when == When::kBeforeTheFirstCycle ? "before the first cycle"
                               : when == When::kWhileItCarries      ? "while it carries"
                               : when == When::kAfterIt             ? "after it"
                                                                    : "at once, after a second Configure") +
                   ", run " + std::to_string(run));
      gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
      gw_.DeleteSecret(kMoved);
      auto first = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, uatest::NoRechecks());
      const std::int64_t now = UnixNow();
      const JWTKey revoked = Key("revoked", now + 1800), k1 = Key("k1", now + 3600), k2 = Key("k2", now + 5400),
                   k3 = Key("k3", now + 7200);
      for (const JWTKey* k : {&revoked, &k1, &k2}) ASSERT_EQ(first->Publish(qv::Context::Background(), k).err, nullptr);
      OverwriteWith({k1, k2});  // the operator deleted "revoked" there
      gw_.ClearRequests();
      if (when == When::kBeforeTheFirstCycle) gw_.SetDelay("/get-secret-value", milliseconds(300));
      if (when == When::kWhileItCarries) gw_.SetDelay("/create-secret", milliseconds(300));

      JWTKeyStoreOptions options = Quick();
      options.recheck_after = {milliseconds(50)};
      auto moved = std::make_shared<const config::Config>(uatest::KeyStoreConfig(kMoved, "1h", 10));
      auto store = JWTKeyStore::Replacing(first, moved, access_, options);
      first->Stop();
      if (when == When::kAtOnceAfterASecondConfigure) {
        auto again = JWTKeyStore::Replacing(
            store, std::make_shared<const config::Config>(uatest::KeyStoreConfig(kMoved, "2h", 10)), access_, options);
        store->Stop();
        store = again;
      }
      auto in_moved = [&] {
        auto ids = Ids(ParseJWTKeysDocument(gw_.Secret(kMoved).value_or("null")).value.toPluginKeys().value);
        std::sort(ids.begin(), ids.end());
        return ids;
      };
      if (when == When::kWhileItCarries) {
        ASSERT_TRUE(WaitUntil([&] {
          for (const auto& seen : gw_.Requests())
            if (seen.path == "/create-secret") return true;
          return false;
        }));
      }
      if (when == When::kAfterIt) {
        ASSERT_TRUE(WaitUntil([&] { return in_moved() == std::vector<std::string>{"k1", "k2"}; }, milliseconds(60000)));
      }
      auto published = store->Publish(qv::Context::Background(), &k3);
      ASSERT_EQ(published.err, nullptr) << qv::ErrorText(published.err);
      EXPECT_TRUE(HasKeyIDIn(published.value, "k3"));
      gw_.SetDelay("/get-secret-value", milliseconds(0));
      gw_.SetDelay("/create-secret", milliseconds(0));
      EXPECT_TRUE(
          WaitUntil([&] { return in_moved() == std::vector<std::string>{"k1", "k2", "k3"}; }, milliseconds(60000)))
          << gw_.Secret(kMoved).value_or("(no secret)");
      // Stopped, the store writes no more: what is there stays.
      store->Stop();
      EXPECT_EQ(in_moved(), (std::vector<std::string>{"k1", "k2", "k3"}));
      EXPECT_EQ(Ids(store->OwnKeys()), (std::vector<std::string>{"k1", "k2", "k3"}));
      if (HasFailure()) return;
    }
}

// A move away from a gateway that is slow, that answers nothing (until it comes back), or that
// refuses: a publish at the new place does not wait for the store's read of the old secret: it
// returns while that read is still unanswered; the keys are carried in once that read has ended.
TEST_F(KeyStoreObjectTest, APublishDoesNotWaitForTheGatewayAMoveLeft) {
  enum class Old { kSlow, kBlackHoled, kRefusing };
  for (Old old : {Old::kSlow, Old::kBlackHoled, Old::kRefusing}) {
    SCOPED_TRACE(old == Old::kSlow ? "slow" : old == Old::kBlackHoled ? "black-holed" : "refusing");
    quorvane::testing::FakeGateway next;
    next.AcceptToken("tok");
    gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
    auto first = std::make_shared<JWTKeyStore>(At(gw_), access_, nullptr, uatest::NoRechecks());
    const std::int64_t now = UnixNow();
    const JWTKey k1 = Key("k1", now + 3600), k2 = Key("k2", now + 5400), k3 = Key("k3", now + 7200);
    ASSERT_EQ(first->Publish(qv::Context::Background(), &k1).err, nullptr);
    ASSERT_EQ(first->Publish(qv::Context::Background(), &k2).err, nullptr);
    gw_.ClearRequests();
    switch (old) {
      case Old::kSlow:
        // Answered 1.5 s after it came, and not before the publish at the new place has returned.
        gw_.SetDelay("/get-secret-value", milliseconds(1500));
        gw_.Hold("/get-secret-value");
        break;
      case Old::kBlackHoled: gw_.Hold("/get-secret-value"); break;
      case Old::kRefusing: gw_.FailNext("/get-secret-value", 503, R"({"error":"unavailable"})", 100); break;
    }
    auto store = JWTKeyStore::Replacing(first, At(next),
                                        uatest::Access(next.Client(), std::make_shared<uatest::Tokens>("tok")), Quick());
    first->Stop();
    // The store's thread is reading the old secret.
    ASSERT_TRUE(WaitUntil([&] { return !gw_.Requests().empty(); }));
    // A host's deadline: a publish that waited for the read held at the old gateway would end
    // with it instead. It takes its own requests to the new gateway, on loopback (well under
    // 500 ms on a quiet machine), plus what the machine added: one that waited for the old
    // gateway for a while of its own before it went on ends later.
    auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), std::chrono::seconds(20));
    quorvane::testing::TimeBound publish(milliseconds(500));
    publish.CountingRunDelayOf();
    auto published = store->Publish(ctx, &k3);
    EXPECT_TRUE(publish.EndedNow()) << "the publish waited for the gateway the move left";
    cancel();
    ASSERT_EQ(published.err, nullptr) << qv::ErrorText(published.err);
    gw_.Release();
    auto in_next = [&] {
      auto ids = Ids(ParseJWTKeysDocument(next.Secret(kSecret).value_or("null")).value.toPluginKeys().value);
      std::sort(ids.begin(), ids.end());
      return ids;
    };
    EXPECT_TRUE(WaitUntil([&] { return in_next() == std::vector<std::string>{"k1", "k2", "k3"}; }, milliseconds(60000)))
        << next.Secret(kSecret).value_or("(no secret)");
    store->Stop();
    gw_.SetDelay("/get-secret-value", milliseconds(0));
    gw_.FailNext("/get-secret-value", 0, "", 0);
  }
}

// A move whose read of the place left is slow (held here), and a publish at the new place meanwhile:
// the keys carried in afterwards are older than the key published there, and the newest key by
// publication judges the document, not the key written there last. On the way there (X -> Z,
// k3 published at Z before k1 and k2 are carried in) and on the way back (X -> Z -> X, k4
// published at X before k3 is carried in): an older key deleted once the newer one is in stays
// out and is answered to no publish; the mirror, a write that lost every own key (another
// server's late write, a backup restored): all come back. So does a write made before the
// newest key's publish. Deleting older keys in a write made after the carry: they stay out.
TEST_F(KeyStoreObjectTest, KeysCarriedInAfterAPublishAtTheNewPlaceAreJudgedByTheNewestKeyPublished) {
  enum class After { kOlderKeyDeleted, kEveryOwnKeyLost, kWriteBeforeTheNewestKey, kOlderKeysDeleted };
  for (bool back : {false, true})
    for (After after : {After::kOlderKeyDeleted, After::kEveryOwnKeyLost, After::kWriteBeforeTheNewestKey,
                        After::kOlderKeysDeleted}) {
      SCOPED_TRACE(std::string(back ? "X -> Z -> X" : "X -> Z") + ", " +
                   (after == After::kOlderKeyDeleted      ? "an older key deleted"
                    : after == After::kEveryOwnKeyLost    ? "every own key lost"
                    : after == After::kOlderKeysDeleted   ? "every older key deleted"
                                                          : "a write made before the newest key's publish"));
      quorvane::testing::FakeGateway next;
      next.AcceptToken("tok");
      gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
      // No rechecks but the carry's, no pauses: the test reads and writes the secrets itself.
      JWTKeyStoreOptions options = uatest::NoRechecks();
      options.pause_min = options.pause_max = milliseconds(0);
      auto x = [&] { return At(gw_); };
      auto z = [&] { return At(next); };
      auto access_z = uatest::Access(next.Client(), std::make_shared<uatest::Tokens>("tok"));
      const std::int64_t now = UnixNow();
      const JWTKey k1 = Key("k1", now + 3600), k2 = Key("k2", now + 5400), k3 = Key("k3", now + 7200),
                   k4 = Key("k4", now + 7300), k5 = Key("k5", now + 7400), other = Key("other", now + 7200);
      auto store = std::make_shared<JWTKeyStore>(x(), access_, nullptr, options);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &k1).err, nullptr);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &k2).err, nullptr);
      auto ids_at = [](quorvane::testing::FakeGateway& g) {
        auto ids = Ids(ParseJWTKeysDocument(g.Secret(kSecret).value_or("null")).value.toPluginKeys().value);
        std::sort(ids.begin(), ids.end());
        return ids;
      };
      auto set_at = [](quorvane::testing::FakeGateway& g, const JWTKeys& keys) {
        g.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{toStoredJWTKeys(keys).value}).value);
      };
      // Moves the store to `cfg`; with `held`, the read of the place left is held while `key` is
      // published at the new place, and then released. Returns once the carry is over.
      auto move = [&](std::shared_ptr<const config::Config> cfg, const ServiceAccess& access,
                      quorvane::testing::FakeGateway& left, quorvane::testing::FakeGateway& to, const JWTKey* key) {
        left.ClearRequests();
        if (key) left.Hold("/get-secret-value");
        // What the new place has had before the carry reads it.
        size_t before_carry = to.Requests().size();
        auto moved = JWTKeyStore::Replacing(store, std::move(cfg), access, options);
        store->Stop();
        store = moved;
        if (key) {
          ASSERT_TRUE(WaitUntil([&] { return !left.Requests().empty(); }));  // the move reads the place left
          auto published = store->Publish(qv::Context::Background(), key);
          ASSERT_EQ(published.err, nullptr) << qv::ErrorText(published.err);
          EXPECT_TRUE(HasKeyIDIn(published.value, key->key_id));
          before_carry = to.Requests().size();  // the carry waits for the place left until released
          left.Release();
        }
        // The carry reads the new place holding its lock, and is the store's only cycle: once it
        // has read there and the lock is free again, it is over.
        ASSERT_TRUE(WaitUntil([&] { return to.Requests().size() > before_carry; }));
        WaitForTheCycleToEnd(*store);
        ASSERT_TRUE(to.Secret(kSecret));
        ASSERT_TRUE(store->DueRechecks().empty());
      };
      // The newest key, the older ones, the gateway of the place where the store ends.
      JWTKey newest;
      std::vector<JWTKey> older;
      quorvane::testing::FakeGateway* at = nullptr;
      if (!back) {
        move(z(), access_z, gw_, next, &k3);
        if (HasFatalFailure()) return;
        newest = k3;
        older = {k1, k2};
        at = &next;
      } else {
        move(z(), access_z, gw_, next, nullptr);
        if (HasFatalFailure()) return;
        ASSERT_EQ(store->Publish(qv::Context::Background(), &k3).err, nullptr);
        move(x(), access_, next, gw_, &k4);
        if (HasFatalFailure()) return;
        newest = k4;
        older = {k1, k2, k3};
        at = &gw_;
      }
      std::vector<std::string> all;
      for (const auto& k : older) all.push_back(k.key_id);
      all.push_back(newest.key_id);
      std::sort(all.begin(), all.end());
      ASSERT_EQ(ids_at(*at), all) << "the keys carried in";
      const JWTKey& deleted = older.back();  // the one carried in last

      switch (after) {
        case After::kOlderKeyDeleted: {
          JWTKeys left = {newest};
          for (const auto& k : older)
            if (k.key_id != deleted.key_id) left.push_back(k);
          set_at(*at, left);
          store->Recheck(qv::Context::Background());
          auto ids = ids_at(*at);
          EXPECT_EQ(std::count(ids.begin(), ids.end(), deleted.key_id), 0) << "written back";
          EXPECT_EQ(store->RemovedKeyIDs(), std::vector<std::string>{deleted.key_id});
          auto published = store->Publish(qv::Context::Background(), &k5);
          ASSERT_EQ(published.err, nullptr);
          EXPECT_FALSE(HasKeyIDIn(published.value, deleted.key_id)) << "answered to the host";
          EXPECT_EQ(published.value.size(), older.size() + 1);
          store->Recheck(qv::Context::Background());
          ids = ids_at(*at);
          EXPECT_EQ(std::count(ids.begin(), ids.end(), deleted.key_id), 0) << "written back";
          break;
        }
        case After::kOlderKeysDeleted: {
          set_at(*at, {newest, other});
          store->Recheck(qv::Context::Background());
          EXPECT_EQ(ids_at(*at), (std::vector<std::string>{newest.key_id, "other"}));
          EXPECT_EQ(store->RemovedKeyIDs().size(), older.size());
          break;
        }
        case After::kEveryOwnKeyLost:
        case After::kWriteBeforeTheNewestKey: {
          JWTKeys late = {other};
          if (after == After::kWriteBeforeTheNewestKey) late.insert(late.begin(), older.front());
          set_at(*at, late);
          store->Recheck(qv::Context::Background());
          std::vector<std::string> expected = all;
          expected.push_back("other");
          std::sort(expected.begin(), expected.end());
          EXPECT_EQ(ids_at(*at), expected) << "lost keys not put back";
          EXPECT_TRUE(store->RemovedKeyIDs().empty());
          break;
        }
      }
      store->Stop();
      if (HasFailure()) return;
    }
}

// What the process wrote to a place is kept with the place: a store that returns to a secret
// after one or two moves away judges it by what was written there before. A key the operator
// deletes there once a newer key of the server is in stays out (and is answered to no publish);
// the mirror: a late write that lacks both keys gets both back.
TEST_F(KeyStoreObjectTest, AStoreThatReturnsToASecretJudgesItByWhatWasWrittenThere) {
  for (int away : {1, 2})
    for (bool deleted : {true, false}) {
      SCOPED_TRACE(std::to_string(away) + (away == 1 ? " move away" : " moves away") +
                   (deleted ? ", the older key deleted" : ", a late write without either key"));
      gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
      for (const char* name : {"away-1-jwt-keys", "away-2-jwt-keys"}) gw_.DeleteSecret(name);
      JWTKeyStoreOptions options = uatest::NoRechecks();
      options.pause_min = options.pause_max = milliseconds(0);
      auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, options);
      const std::int64_t now = UnixNow();
      const JWTKey k1 = Key("k1", now + 3600), k2 = Key("k2", now + 5400), k3 = Key("k3", now + 7200),
                   other = Key("other", now + 7200);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &k1).err, nullptr);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &k2).err, nullptr);
      auto move_to = [&](const std::string& secret) {
        auto next = JWTKeyStore::Replacing(
            store, std::make_shared<const config::Config>(uatest::KeyStoreConfig(secret, "1h", 10)), access_, options);
        store->Stop();
        store = next;
        // The keys carried in, and the store's thread idle.
        ASSERT_TRUE(WaitUntil([&] {
          const JWTKeys there = ParseJWTKeysDocument(gw_.Secret(secret).value_or("null")).value.toPluginKeys().value;
          return HasKeyIDIn(there, "k1") && HasKeyIDIn(there, "k2") && store->DueRechecks().empty();
        })) << secret;
        ASSERT_TRUE(Quiet());
      };
      for (int i = 1; i <= away; ++i) move_to("away-" + std::to_string(i) + "-jwt-keys");
      move_to(kSecret);
      if (HasFatalFailure()) return;
      ASSERT_EQ(Ids(Stored()), (std::vector<std::string>{"k1", "k2"}));

      if (deleted) {
        OverwriteWith({k2});
        store->Recheck(qv::Context::Background());
        EXPECT_EQ(Ids(Stored()), std::vector<std::string>{"k2"});
        EXPECT_EQ(store->RemovedKeyIDs(), std::vector<std::string>{"k1"});
        auto published = store->Publish(qv::Context::Background(), &k3);
        ASSERT_EQ(published.err, nullptr);
        EXPECT_EQ(Ids(published.value), (std::vector<std::string>{"k2", "k3"}));
        store->Recheck(qv::Context::Background());
        EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"k2", "k3"}));
      } else {
        OverwriteWith({other});
        store->Recheck(qv::Context::Background());
        auto ids = Ids(Stored());
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::string>{"k1", "k2", "other"}));
        EXPECT_TRUE(store->RemovedKeyIDs().empty());
      }
      store->Stop();
      if (HasFailure()) return;
    }
}

// A Configure that keeps the place while a publish of the replaced store is writing: the key
// it writes is the key written there last for the new store too. The operator deletes the
// older key once it is in: it stays out; the mirror: a late write made before that publish
// (without it) gets the keys it lacks back.
TEST_F(KeyStoreObjectTest, AConfigureOfTheSamePlaceDuringAWriteKeepsWhatTheWriteWroteThere) {
  for (bool deleted : {true, false}) {
    SCOPED_TRACE(deleted ? "the older key deleted" : "a late write without the newer keys");
    gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
    JWTKeyStoreOptions options = uatest::NoRechecks();
    options.pause_min = options.pause_max = milliseconds(0);
    auto first = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, options);
    const std::int64_t now = UnixNow();
    const JWTKey k1 = Key("k1", now + 3600), k2 = Key("k2", now + 5400), k3 = Key("k3", now + 7200);
    ASSERT_EQ(first->Publish(qv::Context::Background(), &k1).err, nullptr);
    ASSERT_EQ(first->Publish(qv::Context::Background(), &k2).err, nullptr);
    gw_.ClearRequests();
    gw_.Hold("/update-secret-val");
    qv::Result<JWTKeys> published;
    TestThread publish([&] { published = first->Publish(qv::Context::Background(), &k3); }, [&] { gw_.Release(); });
    ASSERT_TRUE(WaitUntil([&] {
      for (const auto& seen : gw_.Requests())
        if (seen.path == "/update-secret-val") return true;
      return false;
    }));
    auto second = JWTKeyStore::Replacing(first, Config("2h", 10), access_, options);
    first->Stop();
    gw_.Release();
    publish.Join();
    ASSERT_EQ(published.err, nullptr) << qv::ErrorText(published.err);
    ASSERT_EQ(Ids(Stored()), (std::vector<std::string>{"k1", "k2", "k3"}));
    ASSERT_TRUE(WaitUntil([&] { return second->DueRechecks().empty(); }));
    ASSERT_TRUE(Quiet());

    if (deleted) {
      OverwriteWith({k1, k3});
      second->Recheck(qv::Context::Background());
      EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"k1", "k3"}));
      EXPECT_EQ(second->RemovedKeyIDs(), std::vector<std::string>{"k2"});
    } else {
      OverwriteWith({k1});
      second->Recheck(qv::Context::Background());
      EXPECT_EQ(Ids(Stored()), (std::vector<std::string>{"k1", "k2", "k3"}));
      EXPECT_TRUE(second->RemovedKeyIDs().empty());
    }
    second->Stop();
  }
}

// Once the store runs on schedule, it reads the secret about every read period: keys lost with
// no publish to follow (the secret deleted whole, a late write of another server) are back
// after its next read, and a key the operator deleted once a newer one was in is judged by it
// (and stays out). A store with nothing to judge reads nothing.
TEST_F(KeyStoreObjectTest, TheScheduledReadsBringLostKeysBackAndJudgeDeletionsWithinTheReadPeriod) {
  JWTKeyStoreOptions options = uatest::NoRechecks();
  options.read_period = milliseconds(200);
  // The pruning cycle that RunOnSchedule runs at once has ended (it reads the document too).
  auto pruned_once = [](const uatest::CapturedLog& log) {
    return WaitUntil([&] {
      for (const auto& m : log.Messages())
        if (m.rfind("[pruneExpiredJWTKeys]", 0) == 0) return true;
      return false;
    });
  };
  {
    uatest::CapturedLog log;
    auto idle = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, options, log.logger);
    idle->RunOnSchedule();
    ASSERT_TRUE(pruned_once(log));
    gw_.ClearRequests();
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(gw_.Requests().empty()) << "a store without keys read the secret";
  }
  enum class Accident { kSecretDeleted, kLateWrite, kKeyDeleted };
  for (Accident accident : {Accident::kSecretDeleted, Accident::kLateWrite, Accident::kKeyDeleted}) {
    SCOPED_TRACE(accident == Accident::kSecretDeleted ? "the secret deleted"
                 : accident == Accident::kLateWrite   ? "a late write"
                                                      : "the older key deleted");
    gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
    uatest::CapturedLog log;
    auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, options, log.logger);
    const std::int64_t now = UnixNow();
    const JWTKey k1 = Key("k1", now + 3600), k2 = Key("k2", now + 5400), other = Key("other", now + 100);
    ASSERT_EQ(store->Publish(qv::Context::Background(), &k1).err, nullptr);
    ASSERT_EQ(store->Publish(qv::Context::Background(), &k2).err, nullptr);
    store->RunOnSchedule();
    ASSERT_TRUE(pruned_once(log));
    // The store's reads wait at the wire from now on: the accident comes before the next
    // scheduled read, and what that read did is seen when the store reads again.
    const int held = wire_->HeldCount();
    wire_->Hold(StoreReads());
    ASSERT_TRUE(wire_->WaitForHeld(held + 1));
    // From when the held read was handed over: the store set its next read due as it began it.
    // A scheduled read comes a read period (at most 1.2 of it) after the one before began; the
    // answer to the read let go, which comes meanwhile, does not push the next one back. The
    // bound is that plus what the machine added to the same span. The store reads one at a
    // time, and the held read goes on only once the test lets it go: where that comes later,
    // the next read comes at once after the read let go has ended (kWake from the moment it
    // went on at the wire: the test's release and the wire's wake of the read come before).
    auto store_read = [&](int nth) {
      int n = 0;
      for (const auto& sent : wire_->Requests())
        if (StoreReads()(sent, 0) && ++n == nth) return sent.at;
      return std::chrono::steady_clock::time_point{};
    };
    const int reads_before = [&] {
      int n = 0;
      for (const auto& sent : wire_->Requests()) n += StoreReads()(sent, 0) ? 1 : 0;
      return n;
    }();
    quorvane::testing::TimeBound next_read(options.read_period * 6 / 5, quorvane::testing::TimeBound::kNoMost,
                                           store_read(reads_before));
    std::vector<std::string> want{"k1", "k2"};
    switch (accident) {
      case Accident::kSecretDeleted: gw_.DeleteSecret(kSecret); break;
      case Accident::kLateWrite:
        OverwriteWith({other});
        want = {"other", "k1", "k2"};
        break;
      case Accident::kKeyDeleted:
        OverwriteWith({other, k2});
        want = {"other", "k2"};
        break;
    }
    quorvane::testing::TimeBound after_release(kWake);
    after_release.CountingRunDelayOf();
    wire_->ReleaseHeldSoFar();
    const auto let_go = wire_->WaitForLetGo(held + 1);
    ASSERT_TRUE(let_go) << "the held read did not go on after its release";
    after_release.StartsAt(*let_go);
    // The read after it: the read-back of a write, or the next scheduled read.
    ASSERT_TRUE(wire_->WaitForHeld(held + 2));
    // With nothing written after the accident, the read after it is the next scheduled read.
    if (accident == Accident::kKeyDeleted) {
      const auto at = store_read(reads_before + 1);
      auto by_period = next_read.EndedAt(at);
      auto by_release = after_release.EndedAt(at);
      EXPECT_TRUE(by_period || by_release)
          << "the next scheduled read came later than 1.2 read periods after the one before (" << by_period.message()
          << "), and later than the end of the read let go (" << by_release.message() << ")";
    }
    EXPECT_EQ(Ids(Stored()), want);
    wire_->ReleaseHeld();
    if (accident == Accident::kKeyDeleted) {
      EXPECT_EQ(Ids(store->OwnKeys()), std::vector<std::string>{"k2"});
      EXPECT_EQ(store->RemovedKeyIDs(), std::vector<std::string>{"k1"});
      std::this_thread::sleep_for(milliseconds(500));
      EXPECT_EQ(Ids(Stored()), want) << "the deleted key came back";
    }
    store->Stop();
  }
}

// The scheduled reads come every read period, each jittered by a fifth: counted over fifteen
// periods from the schedule's start, at least as many have been sent as the slowest schedule
// allows by then, less what the machine added to the span (the thread that reads is late by
// what any thread is late), and no more than the quickest allows. A read's own work does not
// push the next one back: the next is due from when the one before began.
TEST_F(KeyStoreObjectTest, TheScheduledReadsComeEveryReadPeriodCountedFromBelowAndAbove) {
  JWTKeyStoreOptions options = uatest::NoRechecks();
  options.read_period = milliseconds(100);
  uatest::CapturedLog log;
  auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, options, log.logger);
  const JWTKey k1 = Key("k1", UnixNow() + 3600);
  ASSERT_EQ(store->Publish(qv::Context::Background(), &k1).err, nullptr);
  const size_t before = wire_->Requests().size();
  quorvane::testing::MachineDelay delay;
  store->RunOnSchedule();
  const auto span = options.read_period * 15;
  std::this_thread::sleep_until(delay.Started() + span);
  const auto elapsed = std::chrono::steady_clock::now() - delay.Started();
  delay.Stop();
  const auto sent = wire_->Requests();
  store->Stop();
  // The pruning cycle that the schedule runs at once loads the document whole (DescribeItem
  // first); every other read of the store's thread is a scheduled one.
  const auto test = std::this_thread::get_id();
  std::int64_t reads = 0, describes = 0;
  for (size_t i = before; i < sent.size(); ++i) {
    if (sent[i].thread == test || sent[i].at - delay.Started() > elapsed) continue;
    if (sent[i].route == "/describe-item") ++describes;
    if (sent[i].route == "/get-secret-value") ++reads;
  }
  ASSERT_EQ(describes, 1) << "one pruning cycle";
  reads -= describes;
  const auto slowest = options.read_period * 6 / 5, quickest = options.read_period * 4 / 5;
  const std::int64_t least = quorvane::testing::DueBy(elapsed - delay.Added(), slowest, slowest);
  const std::int64_t most = quorvane::testing::DueBy(elapsed, quickest, quickest);
  std::cout << "[schedule] " << reads << " scheduled reads in " << Ms(elapsed) << " ms; at least " << least
            << ", at most " << most << " (the machine added " << Ms(delay.Added()) << " ms)" << std::endl;
  EXPECT_GE(reads, least) << "the reads came less often than every 1.2 read periods";
  EXPECT_LE(reads, most) << "the reads came more often than every 0.8 read periods";
}

// A publish's rechecks come at their delays (each jittered by a fifth), counted from the
// publish, also when the store's thread was waiting for a read an hour away: the publish wakes
// it. None comes sooner than its delay allows, none later than it allows plus what the machine
// added, and there are no more than the delays.
TEST_F(KeyStoreObjectTest, APublishsRechecksComeAtTheirDelaysWhateverTheStoreWaitedFor) {
  JWTKeyStoreOptions options = Quick();
  options.read_period = std::chrono::hours(1);
  uatest::CapturedLog log;
  auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, options, log.logger);
  store->RunOnSchedule();
  // The pruning cycle it runs at once has ended: the thread waits for the read an hour away.
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& m : log.Messages())
      if (m.rfind("[pruneExpiredJWTKeys]", 0) == 0) return true;
    return false;
  }));
  WaitForTheCycleToEnd(*store);
  const size_t before = wire_->Requests().size();
  const JWTKey k1 = Key("k1", UnixNow() + 3600);
  const auto called = std::chrono::steady_clock::now();
  ASSERT_EQ(store->Publish(qv::Context::Background(), &k1).err, nullptr);
  // From the publish's return: its rechecks were scheduled before.
  quorvane::testing::TimeBound first(options.recheck_after[0] * 6 / 5), second(options.recheck_after[1] * 6 / 5);
  const auto test = std::this_thread::get_id();
  auto rechecks = [&] {
    std::vector<std::chrono::steady_clock::time_point> at;
    const auto sent = wire_->Requests();
    for (size_t i = before; i < sent.size(); ++i)
      if (sent[i].thread != test && sent[i].route == "/get-secret-value") at.push_back(sent[i].at);
    return at;
  };
  ASSERT_TRUE(WaitUntil([&] { return rechecks().size() >= 1; })) << "no recheck";
  EXPECT_TRUE(first.EndedAt(rechecks()[0])) << "the first recheck";
  ASSERT_TRUE(WaitUntil([&] { return rechecks().size() >= 2; })) << "no second recheck";
  EXPECT_TRUE(second.EndedAt(rechecks()[1])) << "the second recheck";
  const auto at = rechecks();
  EXPECT_GE(at[0] - called, options.recheck_after[0] * 4 / 5) << Ms(at[0] - called) << " ms after the publish began";
  EXPECT_GE(at[1] - called, options.recheck_after[1] * 4 / 5) << Ms(at[1] - called) << " ms after the publish began";
  // The schedule ends there.
  std::this_thread::sleep_for(options.recheck_after[1]);
  EXPECT_EQ(rechecks().size(), 2u);
  store->Stop();
}

// A key of this server removed on purpose (deleted once a newer one was in, and judged so by a
// read) that comes back into the document, from a backup restored or a late write made before
// the deletion, is taken out again at the next cycle (a read, a pruning cycle, a publish),
// which says so; no publish is answered with it. Deleted whole after that, the secret comes
// back without it.
TEST_F(KeyStoreObjectTest, AKeyRemovedOnPurposeThatComesBackIsTakenOutAgainAndNeverAnswered) {
  enum class Back { kBackupRestored, kLateWrite, kSecretDeletedThenRestored };
  enum class Next { kRecheck, kPrune, kPublish };
  for (Back back : {Back::kBackupRestored, Back::kLateWrite, Back::kSecretDeletedThenRestored})
    for (Next next : {Next::kRecheck, Next::kPrune, Next::kPublish}) {
      SCOPED_TRACE(std::string(back == Back::kBackupRestored ? "a backup restored"
                               : back == Back::kLateWrite    ? "a late write"
                                                             : "the secret deleted, then a backup restored") +
                   (next == Next::kRecheck ? ", a read" : next == Next::kPrune ? ", a pruning cycle" : ", a publish"));
      gw_.SetSecret(kSecret, MarshalJWTKeysDocument(storedJWTKeys{}).value);
      uatest::CapturedLog log;
      auto store = std::make_shared<JWTKeyStore>(Config("1h", 10), access_, nullptr, uatest::NoRechecks(), log.logger);
      const std::int64_t now = UnixNow();
      const JWTKey revoked = Key("revoked", now + 3600), newer = Key("newer", now + 5400),
                   next_key = Key("next", now + 7200), other = Key("other", now + 100);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &revoked).err, nullptr);
      ASSERT_EQ(store->Publish(qv::Context::Background(), &newer).err, nullptr);
      const std::string backup = gw_.Secret(kSecret).value_or("");
      OverwriteWith({newer});  // the operator's deletion
      EXPECT_FALSE(store->Recheck(qv::Context::Background()));
      ASSERT_EQ(store->RemovedKeyIDs(), std::vector<std::string>{"revoked"});

      std::vector<std::string> want{"newer"};
      switch (back) {
        case Back::kBackupRestored: gw_.SetSecret(kSecret, backup); break;
        case Back::kLateWrite:
          OverwriteWith({other, revoked, newer});
          want = {"other", "newer"};
          break;
        case Back::kSecretDeletedThenRestored:
          gw_.DeleteSecret(kSecret);
          EXPECT_TRUE(store->Recheck(qv::Context::Background()));
          EXPECT_EQ(Ids(Stored()), std::vector<std::string>{"newer"}) << "created again with the revoked key";
          gw_.SetSecret(kSecret, backup);
          break;
      }
      switch (next) {
        case Next::kRecheck: EXPECT_TRUE(store->Recheck(qv::Context::Background())); break;
        case Next::kPrune: store->Prune(qv::Context::Background(), *log.logger); break;
        case Next::kPublish: {
          auto published = store->Publish(qv::Context::Background(), &next_key);
          ASSERT_EQ(published.err, nullptr);
          want.push_back("next");
          EXPECT_EQ(Ids(published.value), want) << "the host is answered with the revoked key";
          break;
        }
      }
      EXPECT_EQ(Ids(Stored()), want);
      int said = 0;
      for (const auto& line : log.Lines()) {
        if (line.value("@message", "") != "JWT key of this server removed from the secret is back in it; taking it out")
          continue;
        ++said;
        EXPECT_EQ(line.value("key_id", ""), "revoked");
        EXPECT_EQ(line.value("secret", ""), kSecret);
      }
      EXPECT_EQ(said, 1);
      // And a publish after that is not answered with it either.
      const JWTKey last = Key("last", now + 9000);
      auto published = store->Publish(qv::Context::Background(), &last);
      ASSERT_EQ(published.err, nullptr);
      EXPECT_FALSE(HasKeyIDIn(published.value, "revoked"));
    }
}

// Keys removed on purpose are remembered only until they expire, and only the last
// kRemovedKeysRemembered of them: an expired key is not remembered at all; of more keys without
// expiry, the oldest removals are forgotten.
TEST_F(KeyStoreObjectTest, KeysRemovedOnPurposeAreRememberedUntilTheyExpireAndBoundedInNumber) {
  uatest::CapturedLog log;
  auto store = std::make_shared<JWTKeyStore>(Config("1h", 1000), access_, nullptr, uatest::NoRechecks(), log.logger);
  const std::int64_t now = UnixNow();
  const int n = static_cast<int>(kRemovedKeysRemembered) + 2;
  JWTKeys keys{Key("expired", now - 10)};
  for (int i = 0; i < n; ++i) keys.push_back(Key("k" + std::to_string(i), 0));
  const JWTKey witness = Key("witness", now + 3600);
  keys.push_back(witness);
  for (const auto& k : keys) ASSERT_EQ(store->Publish(qv::Context::Background(), &k).err, nullptr);
  OverwriteWith({witness});  // every other key deleted
  EXPECT_FALSE(store->Recheck(qv::Context::Background()));
  EXPECT_EQ(Ids(store->OwnKeys()), std::vector<std::string>{"witness"});
  const auto removed = store->RemovedKeyIDs();
  ASSERT_EQ(removed.size(), kRemovedKeysRemembered);
  EXPECT_EQ(removed.front(), "k2");
  EXPECT_EQ(removed.back(), "k" + std::to_string(n - 1));
}

TEST_F(KeyStoreObjectTest, StoppingCancelsARecheckWaitingForTheLock) {
  JWTKeyStoreOptions options = Quick();
  options.recheck_after = {milliseconds(100), std::chrono::seconds(5)};  // the second stays due
  auto store = std::make_shared<JWTKeyStore>(Config(), access_, nullptr, options);
  const JWTKey k1 = Key("k1", UnixNow() + 3600);
  ASSERT_EQ(store->Publish(qv::Context::Background(), &k1).err, nullptr);
  // The lock is held elsewhere (a publish of this process that takes long): the recheck waits.
  auto held = store->lock()->Acquire(qv::Context::Background());
  ASSERT_EQ(held.err, nullptr);
  // A recheck that begins from now on waits for the lock (one begun before has ended): once
  // one more has begun, it is no longer due, and it waits.
  const size_t due = store->DueRechecks().size();
  ASSERT_GT(due, 0u) << "every recheck ran before the lock was taken";
  ASSERT_TRUE(WaitUntil([&] { return store->DueRechecks().size() < due; }));
  // Stop returns while the lock is still held: it did not wait for the recheck to get it. (A
  // stop that waited is let go after the bound, to fail rather than hang.)
  // Stop is "at once": the cancel wakes the recheck's wait for the lock, and the thread ends.
  // (A stop that let the recheck wait on for a while, or whose wait looked at its context only
  // now and then, ends later than that while the lock is still held.)
  std::atomic<bool> stopped{false};
  std::optional<quorvane::testing::TimeBound> stop;
  std::chrono::steady_clock::time_point stopped_at;
  TestThread stopping([&] {
    stop.emplace(kWake);
    store->Stop();
    stopped_at = std::chrono::steady_clock::now();
    stopped = true;
  }, [&] { held.value.Release(); });
  EXPECT_TRUE(WaitUntil([&] { return stopped.load(); })) << "Stop waited for the recheck waiting for the lock";
  if (stopped) {
    EXPECT_TRUE(stop->EndedAt(stopped_at)) << "Stop did not return at once";
  }
  held.value.Release();
  stopping.Join();
  EXPECT_TRUE(store->DueRechecks().size() <= 1u);
}

}  // namespace
}  // namespace qv::utils::key_store_test
