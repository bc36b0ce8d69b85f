// Keys lost by accident come back: real plugin processes (servers) share one secret, and the
// secret loses their keys the ways a shared secret does: another writer's write landing after a
// publish, a write of the other server held back at the gateway until after this server's
// read-backs, a DescribeItem answered 404 once, the secret deleted whole or set back to an older
// document. Each time every key a
// server still signs with is back in the secret at that server's next cycle that reads it, or
// is never lost.
#include "tests/plugin_e2e/fixture.hpp"

#include <atomic>
#include <set>

#include "tests/support/test_thread.hpp"

namespace e2e {
namespace {

class LostKeys : public PluginE2E {
 protected:
  // The test build: the read-backs come 0.1, 0.3, 1 and 3 s after each publish, unless `extra`
  // says otherwise.
  std::unique_ptr<PluginHost> StartServer(std::map<std::string, std::optional<std::string>> extra = {}) {
    extra.try_emplace("QV_TEST_RECHECK_UNIT_MS", "100");
    auto p = StartAnother(Conf::For(world->gw.URL()), extra);
    if (!p) return nullptr;
    // The pruning cycle that Configure starts has passed.
    EXPECT_TRUE(p->WaitForLog(
        [](const qv::standin::LogEntry& e) { return e.message.rfind("[pruneExpiredJWTKeys]", 0) == 0; },
        milliseconds(10000)));
    return p;
  }
  static PublishResult PublishOn(PluginHost& p, const std::string& id) {
    spire::plugin::types::JWTKey k;
    k.set_key_id(id);
    k.set_public_key("pub-" + id);
    k.set_expires_at(UnixNow() + 3600);
    return p.PublishJWTKeyAndSubscribe(k, milliseconds(20000));
  }
  std::set<std::string> StoredIds() {
    std::set<std::string> ids;
    auto stored = world->secrets->Get(kSecretName);
    if (!stored) return ids;
    const auto doc = nlohmann::json::parse(*stored);
    for (const auto& k : doc["keys"]) ids.insert(k["key_id"].get<std::string>());
    return ids;
  }
  bool WaitForStored(const std::set<std::string>& want, milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (StoredIds() != want) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
  }
  void End(std::initializer_list<PluginHost*> servers) {
    for (auto* p : servers) {
      EXPECT_TRUE(p->LogProblems().empty()) << p->LogProblems().front();
      Unload(*p);
    }
  }
};

// Another writer's document lands after the publish has returned, without the key: the store's
// next read-back on its schedule puts the key back beside the other writer's. The gateway holds
// the server's reads from its write on. The first of them is the publish's own read-back (the
// publish answers only once it is answered), and it goes on; the next one comes once the
// publish has answered, and is one of the schedule's: it stays held until the other writer's
// document is in place, and then reads that one.
TEST_F(LostKeys, AKeyLostAfterItsPublishComesBackAtTheReadBackAfterIt) {
  // The read-backs after a publish only: the periodic reads come many minutes later.
  auto a = StartServer({{"QV_TEST_READ_PERIOD_MS", "1000000"}});
  ASSERT_TRUE(a);
  auto wrote = std::make_shared<bool>(false);
  world->gw.Hold([wrote](const Gateway::Seen& seen, int) {
    if (seen.route == "/create-secret" || seen.route == "/update-secret-val") *wrote = true;
    return seen.route == "/get-secret-value" && *wrote;
  });
  std::atomic<bool> published{false};
  PublishResult a1;
  quorvane::testing::TestThread publish(
      [&] {
        a1 = PublishOn(*a, "a1");
        published = true;
      },
      [&] { world->gw.ReleaseHeld(); });
  // The publish's read-back: while it is held, the publish has not answered.
  ASSERT_TRUE(world->gw.WaitForHeld(1, milliseconds(20000))) << "the publish did not read the secret back";
  EXPECT_FALSE(published) << "the publish answered before its read-back";
  world->gw.ReleaseHeldSoFar();
  // However late this thread learns that the publish ended, the schedule's first read-back
  // waits at the gateway meanwhile.
  publish.Join();
  ASSERT_TRUE(a1.status.ok()) << a1.status.error_message();
  ASSERT_TRUE(world->gw.WaitForHeld(2, milliseconds(20000))) << "no read-back after the publish";
  ASSERT_EQ(StoredIds(), (std::set<std::string>{"a1"}));

  world->gw.Hold(nullptr);
  world->secrets->Set(kSecretName, nlohmann::json{{"keys", {{{"key_id", "x1"}, {"public_key", "cHViLXgx"},
                                                             {"expires_at", UnixNow() + 3600}}}}}
                                       .dump());
  world->gw.ReleaseHeld();
  EXPECT_TRUE(WaitForStored({"a1", "x1"}, milliseconds(10000))) << world->secrets->Get(kSecretName).value_or("(no secret)");
  End({a.get()});
}

// B's read-modify-write is held up at the gateway (an overloaded gateway; B's request had gone
// out) until after A published its next key and read the secret back for the last time: it
// lands without that key. A's next publish puts it back.
TEST_F(LostKeys, AKeyLostToAWriteHeldBackAtTheGatewayComesBackAtTheNextPublish) {
  // A reads the secret only in its publishes: its read-backs after them and its periodic reads
  // come many minutes later. So whenever B's write lands, A has no read-back left before its
  // next publish.
  auto a = StartServer({{"QV_TEST_RECHECK_UNIT_MS", "1000000"}, {"QV_TEST_READ_PERIOD_MS", "1000000"}});
  auto b = StartServer();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(PublishOn(*a, "a1").status.ok());

  const int writes = world->gw.Count("/update-secret-val");
  world->gw.Hold([writes](const Gateway::Seen& seen, int n) { return seen.route == "/update-secret-val" && n == writes + 1; });
  PublishResult held;
  quorvane::testing::TestThread slow([&] { held = PublishOn(*b, "b1"); }, [&] { world->gw.ReleaseHeld(); });
  // B has read the document, and its write is held at the gateway.
  ASSERT_TRUE(world->gw.WaitForHeld(1, milliseconds(10000)));
  auto a2 = PublishOn(*a, "a2");
  ASSERT_TRUE(a2.status.ok()) << a2.status.error_message();
  EXPECT_EQ(StoredIds(), (std::set<std::string>{"a1", "a2"}));
  world->gw.ReleaseHeld();
  slow.Join();
  ASSERT_TRUE(held.status.ok()) << held.status.error_message();
  ASSERT_EQ(StoredIds(), (std::set<std::string>{"a1", "b1"})) << "the held write did not land as it was made";

  ASSERT_TRUE(PublishOn(*a, "a3").status.ok());
  EXPECT_EQ(StoredIds(), (std::set<std::string>{"a1", "a2", "a3", "b1"}));
  End({a.get(), b.get()});
}

// A's DescribeItem is answered 404 once (a replica behind): A does not create the secret anew
// over the other server's keys and its own; nothing is lost.
TEST_F(LostKeys, APublishWhoseDescribeIsAnswered404OnceLosesNoKey) {
  auto a = StartServer();
  auto b = StartServer();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(PublishOn(*a, "a1").status.ok());
  ASSERT_TRUE(PublishOn(*b, "b1").status.ok());
  ASSERT_TRUE(PublishOn(*a, "a2").status.ok());
  world->gw.InjectFault("/describe-item", Gateway::Fault::Status(404, "item not found"), 1);
  auto a3 = PublishOn(*a, "a3");
  ASSERT_TRUE(a3.status.ok()) << a3.status.error_message();
  EXPECT_EQ(StoredIds(), (std::set<std::string>{"a1", "a2", "a3", "b1"}));
  std::set<std::string> answered;
  for (const auto& k : a3.first->upstream_jwt_keys()) answered.insert(k.key_id());
  EXPECT_EQ(answered, (std::set<std::string>{"a1", "a2", "a3", "b1"}));
  End({a.get(), b.get()});
}

// The secret deleted whole, then set back to an older document (a backup restored), after the
// servers' read-backs: each server's next pruning cycle writes its keys back, the first
// creating the secret again.
TEST_F(LostKeys, ASecretDeletedOrRestoredFromAnOlderBackupGetsEveryServersKeysBack) {
  // The read-backs after a publish, and the periodic reads, come many minutes later: the
  // pruning cycles, every 1.5 s, are what reads and writes the secret here.
  const std::map<std::string, std::optional<std::string>> schedule{
      {"QV_TEST_PRUNE_PERIOD_MS", "1500"}, {"QV_TEST_RECHECK_UNIT_MS", "1000000"}, {"QV_TEST_READ_PERIOD_MS", "1000000"}};
  auto a = StartServer(schedule);
  auto b = StartServer(schedule);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(PublishOn(*a, "a1").status.ok());
  ASSERT_TRUE(PublishOn(*b, "b1").status.ok());
  const std::string backup = world->secrets->Get(kSecretName).value_or("");
  ASSERT_TRUE(PublishOn(*a, "a2").status.ok());
  ASSERT_TRUE(PublishOn(*b, "b2").status.ok());
  const std::set<std::string> all{"a1", "a2", "b1", "b2"};
  ASSERT_EQ(StoredIds(), all);

  world->secrets->Delete(nlohmann::json{{"name", kSecretName}});
  ASSERT_FALSE(world->secrets->Get(kSecretName));
  EXPECT_TRUE(WaitForStored(all, milliseconds(8000))) << world->secrets->Get(kSecretName).value_or("(no secret)");
  EXPECT_EQ(world->secrets->Format(kSecretName).value_or(""), "json");

  world->secrets->Set(kSecretName, backup);
  EXPECT_TRUE(WaitForStored(all, milliseconds(8000))) << world->secrets->Get(kSecretName).value_or("(no secret)");
  End({a.get(), b.get()});
}

}  // namespace
}  // namespace e2e
