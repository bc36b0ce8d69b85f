// Several SPIRE servers sharing one JWT key secret: two real plugin processes publish and prune
// at the same moments against one stand-in gateway whose reads are slow enough for their
// writes to overlap. Every unexpired key that either published ends up in the document.
#include "tests/plugin_e2e/fixture.hpp"

#include <barrier>
#include <set>

#include "tests/support/wait.hpp"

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

  // Both run their pruning cycles after the last round, and each cycle puts back the keys of
  // its server that an overlapping write lost; two cycles that overlap can lose one again, so
  // the document holds every key, each once, as soon as one server's cycle meets none of the
  // other's, a few cycles on.
  ASSERT_TRUE(WaitForPruneCycles(*a, 2));
  ASSERT_TRUE(WaitForPruneCycles(*b, 2));
  std::set<std::string> want;
  for (int i = 0; i < rounds; ++i) {
    want.insert("a" + std::to_string(i));
    want.insert("b" + std::to_string(i));
  }
  std::set<std::string> ids;
  size_t entries = 0;
  auto holds_every_key_once = [&] {
    ids.clear();
    entries = 0;
    auto stored = world->secrets->Get(kSecretName);
    if (!stored) return false;
    const auto doc = nlohmann::json::parse(*stored);
    for (const auto& k : doc["keys"]) ids.insert(k["key_id"].get<std::string>());
    entries = doc["keys"].size();
    return ids == want && entries == want.size();
  };
  EXPECT_TRUE(quorvane::testing::WaitUntil(holds_every_key_once, milliseconds(10000)));
  EXPECT_EQ(ids, want);
  EXPECT_EQ(entries, want.size()) << "each key once";

  for (auto* p : {a.get(), b.get()}) {
    EXPECT_TRUE(p->LogProblems().empty()) << p->LogProblems().front();
    Unload(*p);
  }
}

}  // namespace
}  // namespace e2e
