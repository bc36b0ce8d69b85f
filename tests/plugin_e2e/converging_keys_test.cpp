// Keys that converge: three real plugin processes share one secret and publish at the same
// moments, more keys than the maximum count, against a gateway whose reads are slow enough
// for their writes to overlap, and a writer puts back an old document as the last writes are
// read back. Every publish is answered with its own key, and a few seconds after the last
// write the secret holds every key, each once, without any pruning cycle.
#include "tests/plugin_e2e/fixture.hpp"

#include <algorithm>
#include <barrier>
#include <set>

#include "tests/support/machine_delay.hpp"
#include "tests/support/test_thread.hpp"

namespace e2e {
namespace {

class ConvergingKeys : public PluginE2E {
 protected:
  // The test build: the key stores recheck 100 ms, 300 ms, 1 s and 3 s after each publish, and
  // read the document on their schedule only many minutes after Configure, so that what the
  // publishes leave is mended by their read-backs and rechecks alone, however long a loaded
  // machine takes to get to the last round.
  std::unique_ptr<PluginHost> StartConfigured(const Conf& conf) {
    auto p = StartAnother(conf, {{"QV_TEST_RECHECK_UNIT_MS", "100"}, {"QV_TEST_READ_PERIOD_MS", "1000000"}});
    if (!p) return nullptr;
    // The pruning cycle that Configure starts has passed; the next one is hours away.
    EXPECT_TRUE(p->WaitForLog(
        [](const qv::standin::LogEntry& e) { return e.message.rfind("[pruneExpiredJWTKeys]", 0) == 0; },
        milliseconds(10000)));
    return p;
  }
  std::set<std::string> StoredIds(size_t* entries = nullptr) {
    std::set<std::string> ids;
    auto stored = world->secrets->Get(kSecretName);
    if (!stored) return ids;
    const auto doc = nlohmann::json::parse(*stored);
    for (const auto& k : doc["keys"]) ids.insert(k["key_id"].get<std::string>());
    if (entries) *entries = doc["keys"].size();
    return ids;
  }
  // Waits until the secret holds exactly `want`, each once.
  bool WaitForExactly(const std::set<std::string>& want, milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      size_t entries = 0;
      if (StoredIds(&entries) == want && entries == want.size()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
};

TEST_F(ConvergingKeys, EveryKeyIsBackSoonAfterTheLastWriteWhateverTheCount) {
  world->gw.InjectFault("/get-secret-value", Gateway::Fault::Slow(milliseconds(20)));
  const Conf conf = Conf::For(world->gw.URL());  // at most 10 keys: the servers publish 12
  std::vector<std::unique_ptr<PluginHost>> servers;
  for (int i = 0; i < 3; ++i) servers.push_back(StartConfigured(conf));
  for (const auto& s : servers) ASSERT_TRUE(s);

  const int rounds = 4;
  const int64_t base = UnixNow() + 3600;
  // As the last round begins, the gateway starts holding each server's first read of the
  // document after a write of its own (a server's token tells its requests apart): the read-back
  // of its last publish, or that of a recheck which its last publish then waits for. Nothing of
  // the last round is answered, and no recheck of it is due, before the test lets them go.
  struct Picked {
    std::set<std::string> wrote, held;
  };
  auto picked = std::make_shared<Picked>();
  auto hold_reads_after_writes = [picked](const Gateway::Seen& seen, int) {
    const std::string token = seen.json.is_object() ? seen.json.value("token", "") : "";
    if (seen.route == "/update-secret-val" || seen.route == "/create-secret") picked->wrote.insert(token);
    return seen.route == "/get-secret-value" && picked->wrote.count(token) == 1 && picked->held.insert(token).second;
  };
  int phase = 0;
  auto next_round = [&]() noexcept {
    if (++phase == rounds) world->gw.Hold(hold_reads_after_writes);
  };
  std::barrier start(static_cast<std::ptrdiff_t>(servers.size()), next_round);
  std::mutex mu;
  std::set<std::string> want;
  std::string after_first_round;
  std::chrono::steady_clock::time_point last_answered{};  // the last publish's answer, as its server's host had it
  auto server = [&](int s) {
    int r = 0;
    // A server that ends early (a failed assertion) leaves the rounds: the others go on.
    struct Leave {
      decltype(start)& barrier;
      const int& round;
      ~Leave() {
        if (round < rounds) barrier.arrive_and_drop();
      }
    } leave{start, r};
    for (; r < rounds; ++r) {
      start.arrive_and_wait();
      const std::string id = std::string(1, static_cast<char>('a' + s)) + std::to_string(r);
      spire::plugin::types::JWTKey k;
      k.set_key_id(id);
      k.set_public_key("pub-" + id);
      k.set_expires_at(base + r);  // a later key expires later, as the host's keys do
      auto res = servers[static_cast<size_t>(s)]->PublishJWTKeyAndSubscribe(k, milliseconds(20000));
      const auto returned = std::chrono::steady_clock::now();
      ASSERT_TRUE(res.status.ok()) << id << ": " << res.status.error_message();
      std::set<std::string> answered;
      for (const auto& key : res.first->upstream_jwt_keys()) answered.insert(key.key_id());
      EXPECT_TRUE(answered.count(id)) << "the answer to " << id << " lacks it";
      std::lock_guard<std::mutex> lk(mu);
      want.insert(id);
      last_answered = std::max(last_answered, returned);
      if (r == 0 && after_first_round.empty()) after_first_round = world->secrets->Get(kSecretName).value_or("");
    }
  };
  // (Made now, so that its measure runs across the answer it starts at; below.)
  quorvane::testing::TimeBound exact(milliseconds(3600 + 400));
  {
    std::vector<quorvane::testing::TestThread> threads;
    threads.reserve(servers.size());
    for (int s = 0; s < static_cast<int>(servers.size()); ++s)
      threads.emplace_back([&server, s] { server(s); }, [&] { world->gw.ReleaseHeld(); });
    // On top of what the servers' own writes lose, a writer that read the document during the
    // first round writes it back now: what it lacks comes back with the read-backs and the
    // rechecks still to come.
    EXPECT_TRUE(world->gw.WaitForHeld(static_cast<int>(servers.size()), milliseconds(20000)))
        << "the last round's writes were not all read back";
    {
      std::lock_guard<std::mutex> lk(mu);
      world->secrets->Set(kSecretName, after_first_round);
    }
    world->gw.ReleaseHeld();
  }
  ASSERT_EQ(want.size(), 12u);
  // Every publish has returned. The last recheck is due at most 3.6 s (3 s, jittered by a
  // fifth) after the last publish, and its own exchanges take a read, and a few rounds of a
  // pause, a write and a read at most (well under 400 ms on a quiet machine): the secret is
  // exact by then, plus what the machine added. The periodic reads, which might mend the
  // secret too, come many minutes after Configure (above). From the last publish's answer (the
  // test's joins of the servers' threads come after it) up to the arrival of the last write
  // before the test saw the secret exact (or, where none came since, the span's start): the
  // test's looks at the secret after it are none of the servers'.
  exact.StartsAt(last_answered);
  ASSERT_TRUE(WaitForExactly(want, milliseconds(15000))) << world->secrets->Get(kSecretName).value_or("");
  EXPECT_TRUE(exact.EndedAt(LastWriteOfTheSecret(exact.Start(), std::chrono::steady_clock::now()).value_or(exact.Start())))
      << "the secret was not exact by the last recheck";

  for (auto& s : servers) {
    EXPECT_TRUE(s->LogProblems().empty()) << s->LogProblems().front();
    Unload(*s);
  }
}

}  // namespace
}  // namespace e2e
