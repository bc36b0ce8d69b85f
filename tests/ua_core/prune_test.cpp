// Pruning: the cutoff and count rules, one pruning cycle against the gateway on loopback
// (what it logs and writes), and the rhythm and end of a key store's scheduled pruning.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/utils/jwt_keys.hpp"
#include "common/utils/key_store.hpp"
#include "qv/core/status.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/wait.hpp"
#include "tests/ua_core/support.hpp"

// A namespace of its own: the folder's files are compiled as one unit (qv_test).
namespace qv::utils::prune_test {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;
using quorvane::testing::WaitUntil;
using TimePoint = std::chrono::system_clock::time_point;

// A cycle's exchanges' end and the next one's start on the store's thread, on a quiet machine
// well under this.
constexpr milliseconds kNextAtOnce{50};

JWTKey Key(std::string id, std::int64_t exp) { return JWTKey{std::move(id), "PUB-" + id, exp}; }
std::vector<std::string> Ids(const JWTKeys& keys) {
  std::vector<std::string> out;
  for (const auto& k : keys) out.push_back(k.key_id);
  return out;
}

TEST(PruneJWTKeys, CutoffAndCountRules) {
  // Half a second past a whole second: the cutoff is taken in whole seconds, rounded down.
  const TimePoint now = TimePoint(seconds(1'000'000'000)) + milliseconds(500);
  const std::int64_t cutoff = 1'000'000'000 - 172'800;  // now - 48h
  struct Case {
    const char* name;
    JWTKeys keys;
    TimePoint now;
    std::chrono::nanoseconds retention;
    std::int64_t max_count;
    std::vector<std::string> want;
  } cases[] = {
      {"empty", {}, now, hours(48), 10, {}},
      {"expired exactly at the cutoff is dropped, a second later survives",
       {Key("at", cutoff), Key("after", cutoff + 1), Key("before", cutoff - 1)}, now, hours(48), 10, {"after"}},
      {"no expiry survives, negative is dropped", {Key("neg", -1), Key("none", 0), Key("min", INT64_MIN)}, now,
       hours(48), 10, {"none"}},
      {"zero retention: the cutoff is now", {Key("past", 1'000'000'000), Key("future", 1'000'000'001)}, now,
       hours(0), 10, {"future"}},
      {"count: keys without expiry first, then the latest",
       {Key("none", 0), Key("e100", 100), Key("e300", 300), Key("e200", 200)}, TimePoint(seconds(50)), hours(0), 2,
       {"none", "e300"}},
      {"count: the survivors are ordered by expiry", {Key("e100", 100), Key("e300", 300), Key("e200", 200)},
       TimePoint(seconds(50)), hours(0), 2, {"e300", "e200"}},
      {"count applies after the cutoff", {Key("old", 10), Key("e300", 300), Key("e200", 200)},
       TimePoint(seconds(50)), hours(0), 2, {"e300", "e200"}},
      {"count not exceeded: input order kept", {Key("e100", 100), Key("e300", 300), Key("none", 0)},
       TimePoint(seconds(50)), hours(0), 3, {"e100", "e300", "none"}},
      {"count 0: no limit, input order kept", {Key("e100", 100), Key("e300", 300), Key("e200", 200)},
       TimePoint(seconds(50)), hours(0), 0, {"e100", "e300", "e200"}},
      {"negative count: no limit", {Key("e100", 100), Key("e300", 300)}, TimePoint(seconds(50)), hours(0), -1,
       {"e100", "e300"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ids(PruneJWTKeys(c.keys, c.now, c.retention, c.max_count)), c.want) << c.name;
  }
}

TEST(PruneJWTKeys, CountKeepsEveryKeyWithoutExpiryBeforeAnyOther) {
  JWTKeys keys = {Key("a", 0), Key("late", 900), Key("b", 0), Key("c", 0)};
  auto out = PruneJWTKeys(keys, TimePoint(seconds(50)), hours(0), 3);
  // Which of several keys without expiry comes first is not defined; that they come first is.
  auto ids = Ids(out);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), (std::set<std::string>{"a", "b", "c"}));
  out = PruneJWTKeys(keys, TimePoint(seconds(50)), hours(0), 4);
  EXPECT_EQ(Ids(out), (std::vector<std::string>{"a", "late", "b", "c"}));
}

TEST(FilterExpiredJWTKeys, KeepsKeysWithoutExpiryAndLaterThanNow) {
  const TimePoint now = TimePoint(seconds(1000)) + milliseconds(999);
  JWTKeys keys = {Key("none", 0), Key("now", 1000), Key("later", 1001), Key("past", 5), Key("neg", -3)};
  EXPECT_EQ(Ids(FilterExpiredJWTKeys(keys, now)), (std::vector<std::string>{"none", "later"}));
}

// ---- one cycle against the gateway ----

std::int64_t UnixNow() {
  return std::chrono::duration_cast<seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class PruneCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGateway();
    SetConfig(uatest::KeyStoreConfig("ca1-jwt-keys", "1h", 3));
  }
  // A new gateway with an empty store, and a new log.
  void ResetGateway() {
    gw_ = std::make_unique<quorvane::testing::FakeGateway>();
    gw_->AcceptToken("tok");
    wire_ = std::make_shared<uatest::Wire>();
    access_ = uatest::Access(uatest::ClientOver(gw_->URL(), wire_), std::make_shared<uatest::Tokens>("tok"));
    log_ = uatest::CapturedLog();
    if (store_) store_ = NewStore(store_->config());
  }
  std::shared_ptr<JWTKeyStore> NewStore(const config::Config& c) {
    return std::make_shared<JWTKeyStore>(std::make_shared<const config::Config>(c), access_, nullptr, options_,
                                         log_.logger);
  }
  // The plugin's store follows its configuration.
  void SetConfig(const config::Config& c) { store_ = NewStore(c); }
  // One pruning cycle of the store, as its schedule runs it.
  void PruneNow() { store_->Prune(qv::Context::Background(), *log_.logger); }
  void Store(const std::string& secret, const JWTKeys& keys) {
    auto stored = toStoredJWTKeys(keys);
    ASSERT_EQ(stored.err, nullptr);
    gw_->SetSecret(secret, MarshalJWTKeysDocument(storedJWTKeys{stored.value}).value);
  }
  JWTKeys Stored(const std::string& secret) {
    auto doc = ParseJWTKeysDocument(gw_->Secret(secret).value_or("null"));
    EXPECT_EQ(doc.err, nullptr);
    return doc.value.toPluginKeys().value;
  }
  // How many pruning cycles the store has logged (each ends with a line of its own).
  int Cycles() const {
    int n = 0;
    for (const auto& m : log_.Messages()) n += m.rfind("[pruneExpiredJWTKeys]", 0) == 0 ? 1 : 0;
    return n;
  }

  std::unique_ptr<quorvane::testing::FakeGateway> gw_;
  // The stores' requests to gw_ go through it: what a store sent is known as it sends it.
  std::shared_ptr<uatest::Wire> wire_;
  ServiceAccess access_;
  uatest::CapturedLog log_;
  // The options of the stores SetConfig makes (the pruning period among them).
  JWTKeyStoreOptions options_ = uatest::NoRechecks();
  std::shared_ptr<JWTKeyStore> store_;
};

TEST_F(PruneCycleTest, PrunesExpiredAndSurplusKeysAndLogsTheCounts) {
  const std::int64_t now = UnixNow();
  Store("ca1-jwt-keys", {Key("old", now - 7200), Key("none", 0), Key("k1", now + 100), Key("k2", now + 200),
                         Key("k3", now + 300)});
  PruneNow();
  EXPECT_EQ(Ids(Stored("ca1-jwt-keys")), (std::vector<std::string>{"none", "k3", "k2"}));
  auto lines = log_.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["@level"], "info");
  EXPECT_EQ(lines[0]["@message"], "[pruneExpiredJWTKeys] pruning expired keys");
  EXPECT_EQ(lines[0]["before"], 5);
  EXPECT_EQ(lines[0]["after"], 3);
  EXPECT_EQ(lines[0]["removed"], 2);
}

TEST_F(PruneCycleTest, NothingToPruneWritesNothing) {
  Store("ca1-jwt-keys", {Key("none", 0), Key("k1", UnixNow() + 100)});
  PruneNow();
  EXPECT_EQ(gw_->Paths(), (std::vector<std::string>{"/describe-item", "/get-secret-value"}));
  auto lines = log_.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["@level"], "debug");
  EXPECT_EQ(lines[0]["@message"], "[pruneExpiredJWTKeys] skipping cycle: no keys to prune");
  EXPECT_EQ(lines[0]["total_keys"], 2);
}

TEST_F(PruneCycleTest, SkippedCyclesAndTheirLines) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string level;    // "" when nothing is logged
    std::string message;
    bool has_error;
  } cases[] = {
      {"no secret name",
       [this] {
         auto c = uatest::KeyStoreConfig("ca1-jwt-keys", "1h", 3);
         c.JWTKeysSecretName.clear();
         SetConfig(c);
       },
       "", "", false},
      {"no secret yet", [] {}, "debug",
       "[pruneExpiredJWTKeys] skipping cycle: no keys found in secret \"ca1-jwt-keys\"", false},
      {"empty list", [this] { Store("ca1-jwt-keys", {}); }, "debug",
       "[pruneExpiredJWTKeys] skipping cycle: no keys found in secret \"ca1-jwt-keys\"", false},
      {"load fails", [this] { gw_->SetSecret("ca1-jwt-keys", "not json"); }, "warn",
       "[pruneExpiredJWTKeys] skipping cycle: failed to load keys", true},
      {"store fails",
       [this] {
         Store("ca1-jwt-keys", {Key("old", 5)});
         gw_->FailNext("/update-secret-val", 500, R"({"error":"boom"})");
       },
       "warn", "[pruneExpiredJWTKeys] failed to store pruned keys", true},
  };
  for (const auto& c : cases) {
    // Each case starts without the secret.
    ResetGateway();
    SetConfig(uatest::KeyStoreConfig("ca1-jwt-keys", "1h", 3));
    c.arrange();
    PruneNow();
    auto lines = log_.Lines();
    if (c.level.empty()) {
      EXPECT_TRUE(lines.empty()) << c.name;
      EXPECT_TRUE(gw_->Requests().empty()) << c.name;
      continue;
    }
    // "store fails" logs the pruning line first.
    ASSERT_FALSE(lines.empty()) << c.name;
    const auto& last = lines.back();
    EXPECT_EQ(last["@level"], c.level) << c.name;
    EXPECT_EQ(last["@message"], c.message) << c.name;
    EXPECT_EQ(last.contains("error"), c.has_error) << c.name << ": " << last.dump();
  }
}

// ---- the schedule ----

class PruneScheduleTest : public PruneCycleTest {};

TEST_F(PruneScheduleTest, PrunesAtOnceThenWaitsForThePeriodAndEndsWhenStopped) {
  Store("ca1-jwt-keys", {Key("old", 5), Key("none", 0)});
  // The scheduled reads as far away as the next cycle: what the store's thread waits for once the
  // first cycle is over is hours away (the default read period, a minute and its jitter, is
  // about as long as the bound on the stop below).
  options_.read_period = std::chrono::hours(6);
  SetConfig(uatest::KeyStoreConfig("ca1-jwt-keys", "1h", 3));
  // The default period is six hours: the first cycle comes at once, its exchanges with the
  // gateway on loopback (well under 200 ms on a quiet machine) and what the machine added. Up
  // to its write of the pruned document, as it was handed over: the test's looks at the secret
  // after it are none of the store's.
  const size_t sent_before = wire_->Requests().size();
  quorvane::testing::TimeBound first_cycle(milliseconds(200));
  first_cycle.CountingRunDelayOf();
  store_->RunOnSchedule();
  EXPECT_TRUE(WaitUntil([&] { return Ids(Stored("ca1-jwt-keys")) == std::vector<std::string>{"none"}; }));
  {
    const auto sent = wire_->Requests();
    auto write = sent.begin() + static_cast<std::ptrdiff_t>(sent_before);
    while (write != sent.end() && write->route != "/update-secret-val") ++write;
    ASSERT_NE(write, sent.end()) << "the first pruning cycle did not write the secret";
    EXPECT_TRUE(first_cycle.EndedAt(write->at)) << "the first pruning cycle did not come at once";
  }
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(Cycles(), 1);
  // Stopped while it waits for its next cycle and its next read, both hours away: a stop that
  // waited for either would take that long, and one that the thread saw only at a look of its
  // own now and then would take until that look. The stop wakes it: its waking and its end
  // (well under 50 ms on a quiet machine), plus what the machine added meanwhile.
  {
    quorvane::testing::TimeBound stop(milliseconds(50));
    stop.CountingRunDelayOf();
    store_->Stop();
    EXPECT_TRUE(stop.EndedNow()) << "Stop did not end the waiting schedule at once";
  }

  // A short period: the cycles follow one another at a fixed rate until the store stops, and
  // then no more. Counted over six periods and a half from the schedule's start: at least as
  // many cycles have begun (each with its DescribeItem) as were due by then, less what the
  // machine added to the span, and no more than were due.
  options_.prune_period = milliseconds(100);
  SetConfig(uatest::KeyStoreConfig("ca1-jwt-keys", "1h", 3));
  const size_t before = wire_->Requests().size();
  quorvane::testing::MachineDelay delay;
  store_->RunOnSchedule();
  std::this_thread::sleep_until(delay.Started() + options_.prune_period * 13 / 2);
  const auto elapsed = std::chrono::steady_clock::now() - delay.Started();
  delay.Stop();
  {
    const auto requests = wire_->Requests();
    std::int64_t begun = 0;
    for (size_t i = before; i < requests.size(); ++i)
      begun += requests[i].route == "/describe-item" && requests[i].at - delay.Started() <= elapsed;
    const std::int64_t least =
        quorvane::testing::DueBy(elapsed - delay.Added(), std::chrono::steady_clock::duration::zero(), options_.prune_period);
    const std::int64_t most =
        quorvane::testing::DueBy(elapsed, std::chrono::steady_clock::duration::zero(), options_.prune_period);
    std::cout << "[schedule] " << begun << " pruning cycles begun in " << quorvane::testing::Ms(elapsed)
              << " ms; at least " << least << ", at most " << most << " (the machine added "
              << quorvane::testing::Ms(delay.Added()) << " ms)" << std::endl;
    EXPECT_GE(begun, least) << "the cycles came less often than every period";
    EXPECT_LE(begun, most) << "the cycles came more often than every period";
  }
  EXPECT_TRUE(WaitUntil([&] { return Cycles() >= 4; }));
  store_->Stop();
  // Nothing is sent once Stop has returned (a request the stop cut short was sent before, even
  // where the gateway reads it only later): a schedule that went on would send every 20 ms.
  const size_t sent = wire_->Requests().size();
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(wire_->Requests().size(), sent) << "requests went on after the store stopped";
}

// A cycle that overran its period (its load held at the wire across a few periods) is followed
// by the next at once, and the rhythm goes on from that one: neither a wait for the next step of
// the old rhythm nor a cycle for each period missed.
TEST_F(PruneScheduleTest, ACycleThatOverranItsPeriodIsFollowedByTheNextAtOnce) {
  Store("ca1-jwt-keys", {Key("none", 0)});
  options_.read_period = std::chrono::hours(6);
  options_.prune_period = milliseconds(300);
  SetConfig(uatest::KeyStoreConfig("ca1-jwt-keys", "1h", 3));
  const size_t before = wire_->Requests().size();
  wire_->Hold([](const uatest::Wire::Sent& sent, int n) { return sent.route == "/describe-item" && n == 1; });
  store_->RunOnSchedule();
  ASSERT_TRUE(wire_->WaitForHeld(1)) << "the first pruning cycle did not load the document";
  std::this_thread::sleep_for(options_.prune_period * 3);
  auto loads = [&] {
    std::vector<std::chrono::steady_clock::time_point> at;
    const auto sent = wire_->Requests();
    for (size_t i = before; i < sent.size(); ++i)
      if (sent[i].route == "/describe-item") at.push_back(sent[i].at);
    return at;
  };
  // From the moment the held load went on at the wire (the test's release and the wire's wake
  // of it come before): the rest of the held cycle (its answer, the read of the value, nothing
  // to prune) and the next cycle's first request (kNextAtOnce), plus what the machine added,
  // the store's threads included. The next step of the old rhythm is most of a period away.
  quorvane::testing::TimeBound next(kNextAtOnce);
  next.CountingRunDelayOf();
  wire_->ReleaseHeld();
  const auto let_go = wire_->WaitForLetGo(1);
  ASSERT_TRUE(let_go) << "the held load did not go on after its release";
  next.StartsAt(*let_go);
  ASSERT_TRUE(WaitUntil([&] { return loads().size() >= 2; })) << "no cycle after the one that overran";
  EXPECT_TRUE(next.EndedAt(loads()[1])) << "the cycle after one that overran its period did not come at once";
  // The one after it is due a period after it was, which came after the held load went on.
  ASSERT_TRUE(WaitUntil([&] { return loads().size() >= 3; })) << "the cycles did not go on";
  const auto third = loads()[2];
  EXPECT_GE(third - *let_go, options_.prune_period)
      << quorvane::testing::Ms(third - *let_go) << " ms after the held load went on: a cycle for a period missed";
  store_->Stop();
}

// A new configuration's store prunes its own secret at once and on its own period, and the
// store it replaced prunes no more.
TEST_F(PruneScheduleTest, TheStoreOfANewConfigurationPrunesItsSecretAtOnceAndTheReplacedOneStops) {
  options_.prune_period = milliseconds(20);
  const std::int64_t now = UnixNow();
  Store("first", {Key("old", now - 7200), Key("k", now + 100)});
  Store("second", {Key("old", now - 7200), Key("k", now + 100)});
  SetConfig(uatest::KeyStoreConfig("first", "1h", 3));
  store_->RunOnSchedule();
  EXPECT_TRUE(WaitUntil([&] { return Ids(Stored("first")) == std::vector<std::string>{"k"}; }));
  auto first = store_;
  // The new store's first cycle comes at once: from the replacing to its write of the pruned
  // document, its exchanges with the gateway on loopback (well under 200 ms on a quiet machine)
  // and what the machine added, the store's threads included.
  const size_t replacing = wire_->Requests().size();
  quorvane::testing::TimeBound first_cycle(milliseconds(200));
  first_cycle.CountingRunDelayOf();
  store_ = JWTKeyStore::Replacing(first, std::make_shared<const config::Config>(uatest::KeyStoreConfig("second", "1h", 3)),
                                  access_, options_, log_.logger);
  store_->RunOnSchedule();
  first->Stop();
  // From here on the replaced store sends nothing (what it sent before, a request cut short
  // included, was noted before Stop returned).
  const size_t stopped = wire_->Requests().size();
  EXPECT_TRUE(WaitUntil([&] { return Ids(Stored("second")) == std::vector<std::string>{"k"}; }));
  {
    const auto sent = wire_->Requests();
    auto write = sent.end();
    for (auto it = sent.begin() + static_cast<std::ptrdiff_t>(replacing); it != sent.end() && write == sent.end(); ++it)
      if (it->route == "/update-secret-val" && it->body.dump().find("\"second\"") != std::string::npos) write = it;
    ASSERT_NE(write, sent.end()) << "the new store did not write its secret";
    EXPECT_TRUE(first_cycle.EndedAt(write->at)) << "the new store's first pruning cycle did not come at once";
  }
  // The new store's cycles go on: a few more of them, whenever the machine runs them.
  auto of_second = [&] {
    int n = 0;
    const auto sent = wire_->Requests();
    for (size_t i = stopped; i < sent.size(); ++i) n += sent[i].body.dump().find("\"second\"") != std::string::npos;
    return n;
  };
  const int second_before = of_second();
  EXPECT_TRUE(WaitUntil([&] { return of_second() >= second_before + 4; })) << "the new store prunes on its period";
  store_->Stop();
  const auto sent = wire_->Requests();
  for (size_t i = stopped; i < sent.size(); ++i) {
    const std::string body = sent[i].body.dump();
    EXPECT_EQ(body.find("\"first\""), std::string::npos) << "the replaced store went on: " << body;
  }
}

}  // namespace
}  // namespace qv::utils::prune_test
