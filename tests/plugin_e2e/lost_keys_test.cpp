// Keys lost by accident come back: real plugin processes (servers) share one secret, and the
// secret loses their keys the ways a shared secret does: another writer's write landing after a
// publish, a write of the other server held back at the gateway until after this server's
// read-backs, a DescribeItem answered 404 once, the secret deleted whole or set back to an older
// document. Each time every key a
// server still signs with is back in the secret at that server's next cycle that reads it, or
// is never lost.
#include "tests/plugin_e2e/fixture.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/machine_delay.hpp"
#include "tests/support/test_thread.hpp"
#include "tests/support/wait.hpp"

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
  // The moments (steady clock) at which the gateway saw a server's read that began a cycle of
  // its own (a GetSecretValue that no write of the same token came right before: not a
  // read-back of that cycle's write), from the first request after `from` on.
  std::vector<std::chrono::steady_clock::time_point> CycleReads(size_t from) {
    std::vector<std::chrono::steady_clock::time_point> at;
    const auto seen = world->gw.AllRequests();
    for (size_t i = from; i < seen.size(); ++i) {
      if (seen[i].route != "/get-secret-value") continue;
      const bool after_write = i > 0 && (seen[i - 1].route == "/update-secret-val" || seen[i - 1].route == "/create-secret");
      if (!after_write) at.push_back(seen[i].at);
    }
    return at;
  }
  // The @timestamp of a plugin's log line as seconds since the start of its day (the host's
  // layout: YYYY-MM-DDThh:mm:ss.ffffffZ).
  static double DaySeconds(const std::string& ts) {
    const auto t = ts.find('T');
    if (t == std::string::npos || ts.size() < t + 16) return -1;
    return std::stoi(ts.substr(t + 1, 2)) * 3600.0 + std::stoi(ts.substr(t + 4, 2)) * 60.0 + std::stod(ts.substr(t + 7, 9));
  }
  // How far apart, in the plugin's own log, its pruning cycles' lines are, one from the next.
  // A cycle says that it skipped, that it pruned, or that it put keys back; only where nothing
  // else reads the secret on a schedule (the rechecks and the scheduled reads many minutes
  // away) and no publish puts keys back is that last line a cycle's.
  static std::vector<double> PruneGaps(PluginHost& p) {
    std::vector<double> at;
    for (const auto& e : p.Logs())
      if (e.message.rfind("[pruneExpiredJWTKeys]", 0) == 0 ||
          e.message == "JWT keys of this server missing from the secret; putting them back")
        at.push_back(DaySeconds(e.timestamp));
    std::vector<double> gaps;
    for (size_t i = 1; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1] + (at[i] < at[i - 1] ? 86400 : 0));
    return gaps;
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
  // The schedule's read-backs after the publish: 0.1, 0.3 and 1 s after it (each jittered by a
  // fifth; the 3 s one is not waited for). Each is due by its delay counted from the gateway's
  // answer to the publish's own read-back (they were scheduled before it, and the publish
  // answers the host only after it: a thread of the test's that learns of the publish's end
  // late starts no bound late), the read's way to the gateway (well under 20 ms on a quiet
  // machine) and what the machine added. The store reads one at a time, and
  // the first of them stays held until this test has let it go: each one after it comes by the
  // later of its own due time and the end of the reads before it, counted from the moment the
  // held read went on at the gateway (kAfterTheHeldRead, and kAfterARead for each read
  // between): the test's release, and the gateway's wake of the read, come before. And none
  // sooner than its delay allows, counted from the publish's call. Each is judged where the test
  // first sees it at the gateway; the reads are the plugin's computation as well as its waits.
  const std::vector<milliseconds> read_backs{milliseconds(100), milliseconds(300), milliseconds(1000)};
  // The rest of the held read's cycle once it goes on: its answer (the document without the
  // key), a pause of at most 50 ms, the write of the key back and its read-back, then the next
  // read; each exchange well under 20 ms on a quiet machine.
  constexpr milliseconds kAfterTheHeldRead{50 + 4 * 20};
  // A read that finds the key in place ends with its answer: the next read is one exchange on.
  constexpr milliseconds kAfterARead{20};
  std::mutex bounds_mu;
  std::optional<quorvane::testing::TimeBound> due[3];
  std::optional<quorvane::testing::TimeBound> after_release[3];
  // Whether the bounds have begun: from the publish's answer, and from the held read's going on.
  bool due_began = false, after_release_began = false;
  const pid_t plugin = a->pid();
  // (Made now, so that their measures run across the moments they start at.)
  for (size_t i = 0; i < read_backs.size(); ++i)
    due[i].emplace(read_backs[i] * 6 / 5 + milliseconds(20)).CountingRunDelayOf(plugin);
  const auto called = std::chrono::steady_clock::now();
  quorvane::testing::TestThread publish(
      [&] {
        a1 = PublishOn(*a, "a1");
        // The publish's own read-back is the first request held.
        std::optional<std::chrono::steady_clock::time_point> answered;
        for (const Gateway::Seen& seen : world->gw.AllRequests())
          if (seen.held_as == 1) answered = seen.answered;
        if (!answered) ADD_FAILURE() << "the gateway recorded no answer to the publish's read-back";
        {
          std::lock_guard<std::mutex> lk(bounds_mu);
          for (size_t i = 0; i < read_backs.size(); ++i) due[i]->StartsAt(answered.value_or(std::chrono::steady_clock::now()));
          due_began = true;
        }
        published = true;
      },
      [&] { world->gw.ReleaseHeld(); });
  // Watches the gateway: the publish's own read-back is the first read after its write; the
  // schedule's read-backs are the reads that begin a cycle after it.
  std::mutex seen_mu;
  std::vector<std::chrono::steady_clock::time_point> reads;
  std::vector<std::string> judged;  // per read-back: empty where it kept to its bound
  std::atomic<bool> watching{true};
  quorvane::testing::TestThread watch(
      [&] {
        size_t own_read_back = 0;
        while (watching) {
          const auto seen = world->gw.AllRequests();
          if (own_read_back == 0) {
            bool wrote_once = false;
            for (size_t i = 0; i < seen.size() && own_read_back == 0; ++i) {
              wrote_once |= seen[i].route == "/update-secret-val" || seen[i].route == "/create-secret";
              if (wrote_once && seen[i].route == "/get-secret-value") own_read_back = i;
            }
          }
          std::vector<std::chrono::steady_clock::time_point> now_seen;
          if (own_read_back > 0) now_seen = CycleReads(own_read_back + 1);
          {
            // A read seen before its bound began (the host's answer read late by the test's
            // thread) came before it; it is judged once the bound is there. So are the reads
            // after the held one, which come once it went on, with their bounds from then.
            std::lock_guard<std::mutex> lk(bounds_mu);
            std::lock_guard<std::mutex> lk2(seen_mu);
            while (reads.size() < std::min(now_seen.size(), read_backs.size()) && due_began &&
                   (reads.empty() || after_release_began)) {
              const size_t i = reads.size();
              const auto at = now_seen[i];
              reads.push_back(at);
              std::string failed;
              auto by_due = due[i]->EndedAt(at);
              if (i == 0) {
                if (!by_due) failed = by_due.message();
              } else {
                auto by_release = after_release[i]->EndedAt(at);
                if (!by_due && !by_release)
                  failed = "from the publish's answer: " + std::string(by_due.message()) +
                           "; from the held read let go at the gateway: " + by_release.message();
              }
              judged.push_back(failed);
            }
            if (reads.size() >= read_backs.size()) return;
          }
          std::this_thread::sleep_for(milliseconds(5));
        }
      },
      [&] { watching = false; });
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
  {
    std::lock_guard<std::mutex> lk(bounds_mu);
    for (size_t i = 1; i < read_backs.size(); ++i)
      after_release[i].emplace(kAfterTheHeldRead + kAfterARead * static_cast<int>(i - 1)).CountingRunDelayOf(plugin);
  }
  world->gw.ReleaseHeld();
  // The held read is the second request held, after the publish's own read-back.
  const auto let_go = world->gw.WaitForLetGo(2, milliseconds(20000));
  ASSERT_TRUE(let_go) << "the held read did not go on after its release";
  {
    std::lock_guard<std::mutex> lk(bounds_mu);
    for (size_t i = 1; i < read_backs.size(); ++i) after_release[i]->StartsAt(*let_go);
    after_release_began = true;
  }
  EXPECT_TRUE(WaitForStored({"a1", "x1"}, milliseconds(10000))) << world->secrets->Get(kSecretName).value_or("(no secret)");
  // A hang guard: only a fault outlasts it.
  ASSERT_TRUE(quorvane::testing::WaitUntil([&] {
    std::lock_guard<std::mutex> lk(seen_mu);
    return reads.size() >= read_backs.size();
  })) << "the schedule's read-backs did not come";
  watch.Join();
  for (size_t i = 0; i < read_backs.size(); ++i) {
    EXPECT_EQ(judged[i], "") << "the read-back due " << read_backs[i].count() << " ms after the publish came late";
    EXPECT_GE(reads[i] - called, read_backs[i] * 4 / 5) << "the read-back due " << read_backs[i].count() << " ms after the publish came too soon";
  }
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
  quorvane::testing::MachineDelay delay;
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

  // Each server's next pruning cycle is at most a period away (they run at a fixed rate): every
  // key is back within the period, the cycles' own exchanges (well under 300 ms on a quiet
  // machine) and what the machine added. Each from the moment the accident is in place: the
  // test's own write of it is none of the servers' work; and up to the arrival of the write
  // that put the last of the keys back: the test's looks at the secret after it are none either.
  const auto within = milliseconds(1500 + 300);
  {
    world->secrets->Delete(nlohmann::json{{"name", kSecretName}});
    quorvane::testing::TimeBound back(within);
    ASSERT_FALSE(world->secrets->Get(kSecretName));
    ASSERT_TRUE(WaitForStored(all, milliseconds(8000))) << world->secrets->Get(kSecretName).value_or("(no secret)");
    const auto wrote = LastWriteOfTheSecret(back.Start(), std::chrono::steady_clock::now());
    ASSERT_TRUE(wrote) << "no write put the keys back";
    EXPECT_TRUE(back.EndedAt(*wrote)) << "the keys were not back at the servers' next pruning cycles";
  }
  EXPECT_EQ(world->secrets->Format(kSecretName).value_or(""), "json");

  {
    world->secrets->Set(kSecretName, backup);
    quorvane::testing::TimeBound back(within);
    ASSERT_TRUE(WaitForStored(all, milliseconds(8000))) << world->secrets->Get(kSecretName).value_or("(no secret)");
    const auto wrote = LastWriteOfTheSecret(back.Start(), std::chrono::steady_clock::now());
    ASSERT_TRUE(wrote) << "no write put the keys back";
    EXPECT_TRUE(back.EndedAt(*wrote)) << "the keys were not back at the servers' next pruning cycles";
  }
  // And the cycles came every period, as each server's own log times them: no gap between two
  // of its cycles' lines longer than the period, the difference of two cycles' loads before
  // their lines (well under 100 ms on a quiet machine) and what the machine added to the whole
  // test, nor shorter than the period less that difference.
  // (A cycle's line comes after its write: the host may read it a while after the write is seen.)
  const auto added = delay.Added();
  for (auto* p : {a.get(), b.get()}) {
    EXPECT_TRUE(quorvane::testing::WaitUntil([&] { return PruneGaps(*p).size() >= 2; }))
        << "a server ran fewer than three pruning cycles";
    const auto gaps = PruneGaps(*p);
    for (double gap : gaps) {
      std::cout << "[schedule] pruning cycles " << static_cast<long long>(gap * 1000) << " ms apart; the machine added "
                << quorvane::testing::Ms(added) << " ms to the test" << std::endl;
      EXPECT_LE(gap, 1.5 + 0.1 + std::chrono::duration<double>(added).count()) << "a pruning cycle came late";
      EXPECT_GE(gap, 1.5 - 0.1) << "a pruning cycle came early";
    }
  }
  End({a.get(), b.get()});
}

}  // namespace
}  // namespace e2e
