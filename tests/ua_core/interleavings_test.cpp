// Several servers' key stores on one secret, their requests let through one at a time in every
// order (or, where they are too many, a sample of random orders from fixed starting values).
// Each store is a server of its own (its own lock, its own keys, its own client) in this one
// process; all share one in-memory secrets service behind a scripted transport.
//
// Every order of the requests is explored until each store has read the document back after
// its write (or ended without writing); the rest runs store by store. Then each store runs its
// next cycle (a publishing store a recheck, a pruning store a pruning cycle), one after the
// other, and the document must hold every key published that no pruning dropped, each exactly
// once, and none that a pruning dropped; every document written on the way must be well
// formed, and every publish must have been answered with its own key.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/api_client.hpp"
#include "common/config/client.hpp"
#include "common/utils/jwt_keys.hpp"
#include "common/utils/key_store.hpp"
#include "qv/standin/pki_secrets.hpp"
#include "tests/support/scripted_transport.hpp"
#include "tests/ua_core/support.hpp"

// A namespace of its own: the folder's files are compiled as one unit (qv_test).
namespace qv::utils::interleavings_test {
namespace {

using quorvane::testing::Answer;
using quorvane::testing::Scheduler;
using quorvane::testing::ScriptedTransport;

constexpr char kSecret[] = "shared-jwt-keys";

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
const std::int64_t kNow = UnixNow();
const std::int64_t kLater = kNow + 3600;

JWTKey Key(const std::string& id, std::int64_t expires_at) { return JWTKey{id, "pub-" + id, expires_at}; }

std::string Document(const JWTKeys& keys) {
  return MarshalJWTKeysDocument(storedJWTKeys{toStoredJWTKeys(keys).value}).value;
}

std::set<std::string> Ids(const JWTKeys& keys) {
  std::set<std::string> out;
  for (const auto& k : keys) out.insert(k.key_id);
  return out;
}

// What one server does in the explored part.
struct Op {
  enum class Kind { kPublish, kPrune } kind = Kind::kPublish;
  JWTKey key;  // kPublish
  static Op Publish(JWTKey k) { return Op{Kind::kPublish, std::move(k)}; }
  static Op Prune() { return Op{Kind::kPrune, {}}; }
};

struct Scenario {
  Scenario(const char* n, std::optional<JWTKeys> init) : name(n), initial(std::move(init)) {}
  const char* name;
  std::optional<JWTKeys> initial;  // nullopt: no secret yet
  std::string retention = "1h";
  std::int64_t max_count = 1000;
  std::vector<JWTKeys> published_before;  // per server: keys it published before (already stored)
  std::vector<Op> ops;                    // per server
};

// A thread that runs one job after another, so that the runs do not start threads of their own.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Start(std::function<void()> job) {
    std::lock_guard<std::mutex> lk(mu_);
    job_ = std::move(job);
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [&] { return !job_; });
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lk(mu_);
    for (;;) {
      cv_.wait(lk, [&] { return quit_ || job_; });
      if (quit_) return;
      lk.unlock();
      job_();
      lk.lock();
      job_ = nullptr;
      cv_.notify_all();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::function<void()> job_;
  bool quit_ = false;
  std::thread thread_;
};

// The parties' choices at the points where more than one request waits.
using Chooser = std::function<size_t(size_t options)>;

// The servers of a scenario and the service they share. The clients live as long as the
// world; every run starts from new stores and the scenario's document.
class World {
 public:
  explicit World(const Scenario& s) : scenario_(s) {
    cfg_ = std::make_shared<const config::Config>(uatest::KeyStoreConfig(kSecret, s.retention, s.max_count));
    options_ = uatest::NoRechecks();
    options_.pause_min = options_.pause_max = std::chrono::milliseconds(0);
    for (size_t i = 0; i < s.ops.size(); ++i) {
      auto party = std::make_unique<Party>();
      Party* p = party.get();
      auto transport = std::make_shared<ScriptedTransport>(
          [this, p](const std::string& route, const nlohmann::json& body) { return Serve(*p, route, body); },
          scheduler_, static_cast<int>(i));
      auto client = quorvane::NewAPIClient(config::NewClientConfiguration(*cfg_, transport));
      p->access.client = client;
      p->access.token = [] { return qv::Result<std::string>{"tok", nullptr}; };
      p->access.refresh_token = [](const qv::Context&, const std::string&) {};
      parties_.push_back(std::move(party));
    }
  }

  // A new start: the scenario's document, a new store per server that has published its
  // earlier keys.
  void Reset() {
    secrets_ = std::make_shared<qv::standin::SecretStore>();
    if (scenario_.initial) secrets_->Set(kSecret, Document(*scenario_.initial));
    published_.clear();
    dropped_.clear();
    problems_.clear();
    if (scenario_.initial) published_ = *scenario_.initial;
    scheduler_->SetFree(true);
    for (size_t i = 0; i < parties_.size(); ++i) {
      Party& p = *parties_[i];
      p.store = std::make_shared<JWTKeyStore>(cfg_, p.access, nullptr, options_);
      for (const auto& k : i < scenario_.published_before.size() ? scenario_.published_before[i] : JWTKeys{}) {
        EXPECT_EQ(p.store->Publish(Ctx(), &k).err, nullptr);
        published_.push_back(k);
      }
      p.wrote = p.read_back = p.ended = false;
      p.last_read.clear();
    }
    scheduler_->SetFree(false);
  }

  // The explored part: every store's operation at once, the choices made by `choose` until
  // each store has read back after its write (or ended); then store by store.
  void Run(const Chooser& choose) {
    // While some store has not read back after its write, every choice is the chooser's.
    scheduler_->SetChooser([this, &choose](const std::vector<int>& waiting) -> size_t {
      bool exploring = false;
      {
        std::lock_guard<std::mutex> lk(mu_);
        for (const auto& p : parties_) exploring |= !p->read_back && !p->ended;
      }
      return exploring && waiting.size() > 1 ? choose(waiting.size()) : 0;
    });
    for (size_t i = 0; i < parties_.size(); ++i) scheduler_->Begin(static_cast<int>(i));
    for (size_t i = 0; i < parties_.size(); ++i) {
      const Op& op = scenario_.ops[i];
      if (op.kind == Op::Kind::kPublish) published_.push_back(op.key);
      parties_[i]->worker.Start([this, i, op] {
        Party& p = *parties_[i];
        if (op.kind == Op::Kind::kPublish) {
          auto r = p.store->Publish(Ctx(), &op.key);
          EXPECT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
          std::lock_guard<std::mutex> lk(mu_);
          if (!Ids(r.value).count(op.key.key_id)) problems_.push_back("the answer of " + op.key.key_id + " lacks it");
        } else {
          p.store->Prune(Ctx(), *log_.logger);
        }
        {
          std::lock_guard<std::mutex> lk(mu_);
          p.ended = true;
        }
        scheduler_->End(static_cast<int>(i));
      });
    }
    scheduler_->WaitForAll();
    for (auto& p : parties_) p->worker.Wait();
  }

  // Each store's next cycle, one after the other: rechecks first, then pruning cycles.
  void NextCycles() {
    scheduler_->SetFree(true);
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < parties_.size(); ++i) {
        const bool prune = scenario_.ops[i].kind == Op::Kind::kPrune;
        if (prune != (pass == 1)) continue;
        if (prune) {
          parties_[i]->store->Prune(Ctx(), *log_.logger);
        } else {
          parties_[i]->store->Recheck(Ctx());
        }
      }
    scheduler_->SetFree(false);
  }

  // What is wrong with the document now, and with what happened on the way.
  std::vector<std::string> Problems() {
    std::vector<std::string> out = problems_;
    auto text = secrets_->Get(kSecret);
    if (!text) {
      out.push_back("no secret");
      return out;
    }
    auto doc = ParseJWTKeysDocument(*text);
    if (doc.err) return {"the document does not read: " + doc.err->Error()};
    std::map<std::string, int> count;
    for (const auto& k : doc.value.Keys) ++count[k.KeyID];
    for (const auto& k : published_) {
      const bool dropped = dropped_.count(k.key_id) != 0;
      if (dropped && count[k.key_id] != 0) out.push_back(k.key_id + " was pruned and is back");
      if (!dropped && count[k.key_id] != 1)
        out.push_back(k.key_id + " is there " + std::to_string(count[k.key_id]) + " times");
    }
    return out;
  }

 private:
  struct Party {
    Worker worker;
    ServiceAccess access;
    std::shared_ptr<JWTKeyStore> store;
    bool wrote = false;
    bool read_back = false;
    bool ended = false;
    std::set<std::string> last_read;  // the key IDs of the document it last read
  };

  static qv::Context Ctx() { return qv::Context::Background(); }

  // One request of party p, on its thread, while no other request is served.
  Answer Serve(Party& p, const std::string& route, const nlohmann::json& body) {
    Answer a = quorvane::testing::SecretsService(secrets_)(route, body);
    std::lock_guard<std::mutex> lk(mu_);
    if (route == "/get-secret-value" && a.status == 200) {
      p.last_read.clear();
      for (const auto& k : ParseJWTKeysDocument(secrets_->Get(kSecret).value_or("null")).value.Keys)
        p.last_read.insert(k.KeyID);
      if (p.wrote) p.read_back = true;
    }
    if ((route == "/update-secret-val" || route == "/create-secret") && a.status == 200) {
      const std::string value = body.value("value", std::string());
      auto doc = ParseJWTKeysDocument(value);
      std::set<std::string> ids;
      if (doc.err) problems_.push_back("a document written does not read: " + value);
      for (const auto& k : doc.value.Keys)
        if (!ids.insert(k.KeyID).second) problems_.push_back("a document written holds " + k.KeyID + " twice");
      // A key that a pruning dropped may come back with a write made from a document read
      // before the pruning (until the pruning server's next cycle), but no server may add it.
      for (const auto& id : ids)
        if (dropped_.count(id) && !p.last_read.count(id)) problems_.push_back(id + " was pruned and put back");
      // What a pruning cycle leaves out of what it read and of its own keys, it dropped. (A
      // write that merges keys back in leaves out nothing.)
      const bool pruning = scenario_.ops[PartyIndex(p)].kind == Op::Kind::kPrune;
      if (pruning) {
        std::set<std::string> before = p.last_read;
        for (const auto& k : p.store->OwnKeys()) before.insert(k.key_id);
        for (const auto& id : before)
          if (!ids.count(id)) dropped_.insert(id);
      }
      p.wrote = true;
    }
    return a;
  }
  size_t PartyIndex(const Party& p) const {
    for (size_t i = 0; i < parties_.size(); ++i)
      if (parties_[i].get() == &p) return i;
    return 0;
  }

  const Scenario& scenario_;
  std::shared_ptr<const config::Config> cfg_;
  JWTKeyStoreOptions options_;
  uatest::CapturedLog log_;
  std::shared_ptr<Scheduler> scheduler_ = std::make_shared<Scheduler>();
  std::shared_ptr<qv::standin::SecretStore> secrets_;
  std::vector<std::unique_ptr<Party>> parties_;
  std::mutex mu_;
  JWTKeys published_;
  std::set<std::string> dropped_;
  std::vector<std::string> problems_;
};

// Runs the scenario in one order; the problems found, with the order in the message.
std::vector<std::string> RunOnce(World& w, const Chooser& choose, std::vector<size_t>* choices) {
  w.Reset();
  w.Run([&](size_t n) {
    size_t c = choose(n);
    if (choices) choices->push_back(c);
    return c;
  });
  w.NextCycles();
  return w.Problems();
}

std::string Order(const std::vector<size_t>& choices) {
  std::string out;
  for (size_t c : choices) out += std::to_string(c);
  return out;
}

// Every order: a depth-first walk over the choices. Returns how many orders were run.
size_t RunEveryOrder(const Scenario& s) {
  World w(s);
  std::vector<size_t> prefix;
  size_t runs = 0;
  for (;;) {
    std::vector<size_t> choices, options;
    auto problems = RunOnce(
        w,
        [&](size_t n) {
          const size_t i = options.size();
          options.push_back(n);
          return i < prefix.size() ? prefix[i] : 0;
        },
        &choices);
    ++runs;
    EXPECT_TRUE(problems.empty()) << s.name << ", order " << Order(choices) << ": " << problems.front();
    if (!problems.empty()) return runs;
    // The next order: the last choice that has an alternative left, taken.
    size_t i = choices.size();
    while (i > 0 && choices[i - 1] + 1 >= options[i - 1]) --i;
    if (i == 0) return runs;
    prefix.assign(choices.begin(), choices.begin() + static_cast<std::ptrdiff_t>(i));
    ++prefix.back();
  }
}

// Two servers publishing at once keys made in the same second as others, into a document
// already at the maximum count: each publish answers with its key and each key ends up in the
// document, whatever the count.
TEST(Interleavings, TwoPublishes) {
  Scenario s{"two publishes", JWTKeys{Key("x1", kLater), Key("x2", kLater), Key("x3", kLater)}};
  s.max_count = 3;
  s.ops = {Op::Publish(Key("a1", kLater)), Op::Publish(Key("b1", kLater))};
  const size_t runs = RunEveryOrder(s);
  EXPECT_GT(runs, 100u);
  std::printf("%s: %zu orders\n", s.name, runs);
}

// The first two publishes of all: both find no secret and create it; the second create is
// refused and done again from the first one's document.
TEST(Interleavings, TwoFirstPublishes) {
  Scenario s{"two first publishes", std::nullopt};
  s.ops = {Op::Publish(Key("a1", kLater + 400)), Op::Publish(Key("b1", kLater + 500))};
  const size_t runs = RunEveryOrder(s);
  EXPECT_GT(runs, 10u);
  std::printf("%s: %zu orders\n", s.name, runs);
}

// A publish and another server's pruning cycle, with a maximum count that the publish takes
// the document over: the pruning drops the key expired past the retention and the key that
// expires first (one that the publishing server published before), and no server puts either
// back.
TEST(Interleavings, PublishAndPruningCycle) {
  Scenario s{"publish and pruning", JWTKeys{Key("e1", kNow - 7200), Key("x", kLater + 300)}};
  s.max_count = 3;
  s.published_before = {{Key("a0", kLater + 100)}, {Key("b0", kLater + 200)}};
  s.ops = {Op::Publish(Key("a1", kLater + 400)), Op::Prune()};
  const size_t runs = RunEveryOrder(s);
  EXPECT_GT(runs, 100u);
  std::printf("%s: %zu orders\n", s.name, runs);
}

// Three servers, two publishing and one pruning: a sample of orders, each choice at random;
// 700 orders per starting value of the random source (each a test of its own, so that they
// run side by side).
class ThreeServers : public ::testing::TestWithParam<unsigned> {};

TEST_P(ThreeServers, SampledOrders) {
  Scenario s{"three servers", JWTKeys{Key("e1", kNow - 7200), Key("x", kLater + 300)}};
  s.ops = {Op::Publish(Key("a1", kLater + 400)), Op::Publish(Key("b1", kLater + 500)), Op::Prune()};
  std::mt19937 rng(GetParam());
  World w(s);
  for (int i = 0; i < 700; ++i) {
    std::vector<size_t> choices;
    auto problems = RunOnce(w, [&](size_t n) { return static_cast<size_t>(rng() % n); }, &choices);
    ASSERT_TRUE(problems.empty()) << "sample " << i << ", order " << Order(choices) << ": " << problems.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, ThreeServers, ::testing::Values(20261217u, 31u, 33u));

}  // namespace
}  // namespace qv::utils::interleavings_test
