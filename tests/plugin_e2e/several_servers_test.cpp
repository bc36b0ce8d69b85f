// Several SPIRE servers sharing one JWT key secret: two real plugin processes publish and prune
// at the same moments against one stand-in gateway whose reads are slow enough for their
// writes to overlap. Every unexpired key that either published ends up in the document.
#include "tests/plugin_e2e/fixture.hpp"

#include <barrier>
#include <set>

namespace e2e {
namespace {

class SeveralServers : public PluginE2E {
 protected:
  std::unique_ptr<PluginHost> StartConfigured(const Conf& conf) {
    return StartAnother(conf, {{"QV_TEST_PRUNE_PERIOD_MS", "150"}});
  }
  static PublishResult PublishOn(PluginHost& p, const std::string& id, int64_t expires_at) {
    spire::plugin::types::JWTKey k;
    k.set_key_id(id);
    k.set_public_key("pub-" + id);
    k.set_expires_at(expires_at);
    return p.PublishJWTKeyAndSubscribe(k, milliseconds(20000));
  }
  // Waits until the plugin has ended `cycles` more pruning cycles than it had logged before.
  static bool WaitForPruneCycles(PluginHost& p, size_t cycles) {
    auto is_cycle = [](const qv::standin::LogEntry& e) { return e.message.rfind("[pruneExpiredJWTKeys]", 0) == 0; };
    size_t before = 0;
    for (const auto& e : p.Logs()) before += is_cycle(e) ? 1 : 0;
    for (int i = 0; i < 400; ++i) {
      size_t now = 0;
      for (const auto& e : p.Logs()) now += is_cycle(e) ? 1 : 0;
      if (now >= before + cycles) return true;
      std::this_thread::sleep_for(milliseconds(25));
    }
    return false;
  }
};

TEST_F(SeveralServers, EveryUnexpiredKeyOfEitherServerSurvives) {
  // Reading the document takes a while: the two servers' read-change-write sequences overlap.
  world->gw.InjectFault("/get-secret-value", Gateway::Fault::Slow(milliseconds(15)));
  const Conf conf = Conf::For(world->gw.URL()).Set("jwt_keys_max_count", 1000);
  auto a = StartConfigured(conf);
  auto b = StartConfigured(conf);
  ASSERT_TRUE(a && b);

  const int rounds = 25;
  const int64_t expires = UnixNow() + 3600;
  std::barrier start(2);
  auto server = [&](PluginHost& p, const std::string& prefix) {
    for (int i = 0; i < rounds; ++i) {
      start.arrive_and_wait();
      auto r = PublishOn(p, prefix + std::to_string(i), expires);
      EXPECT_TRUE(r.status.ok()) << prefix << i << ": " << r.status.error_message();
    }
  };
  std::thread ta([&] { server(*a, "a"); });
  std::thread tb([&] { server(*b, "b"); });
  ta.join();
  tb.join();

  // Once both have run a pruning cycle after the last round, nothing is missing.
  ASSERT_TRUE(WaitForPruneCycles(*a, 2));
  ASSERT_TRUE(WaitForPruneCycles(*b, 2));
  auto stored = world->secrets->Get(kSecretName);
  ASSERT_TRUE(stored);
  const auto doc = nlohmann::json::parse(*stored);
  std::set<std::string> ids;
  for (const auto& k : doc["keys"]) ids.insert(k["key_id"].get<std::string>());
  std::set<std::string> want;
  for (int i = 0; i < rounds; ++i) {
    want.insert("a" + std::to_string(i));
    want.insert("b" + std::to_string(i));
  }
  EXPECT_EQ(ids, want);
  EXPECT_EQ(doc["keys"].size(), want.size()) << "each key once";

  for (auto* p : {a.get(), b.get()}) {
    EXPECT_TRUE(p->LogProblems().empty()) << p->LogProblems().front();
    Unload(*p);
  }
}

}  // namespace
}  // namespace e2e
