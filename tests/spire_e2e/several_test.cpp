// Several SPIRE servers and an agent: two servers sharing one secret, an agent handing a
// workload its SVID, and the high-availability layout (servers of one trust domain on one
// PostgreSQL datastore).
#include <unistd.h>

#include <barrier>
#include <algorithm>
#include <functional>
#include <map>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/spire_e2e/fixture.hpp"
#include "tests/support/machine_delay.hpp"

namespace spire_e2e {
namespace {

std::set<std::string> Held(const Server& s) {
  std::set<std::string> out;
  for (const auto& [state, id] : LocalAuthorities(s, "jwt")) out.insert(id);
  return out;
}

// The keys a server signs with and signs with next.
std::set<std::string> ActiveAndPrepared(const Server& s) {
  std::set<std::string> out;
  for (const auto& [state, id] : LocalAuthorities(s, "jwt"))
    if (state == "active" || state == "prepared") out.insert(id);
  return out;
}

// Runs "localauthority jwt prepare" on every server at the same moment; every answer.
std::vector<Result> PrepareTogether(const std::vector<Server*>& servers) {
  std::vector<Result> results(servers.size());
  std::barrier start(static_cast<std::ptrdiff_t>(servers.size()));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < servers.size(); ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = servers[i]->Cli({"localauthority", "jwt", "prepare"});
    });
  for (auto& t : threads) t.join();
  return results;
}

// The keys some server holds that the secret lacks (an empty text when none).
std::string MissingFromSecret(const Gateway& gw, const std::vector<Server*>& servers) {
  const auto ids = gw.SecretKeyIDs();
  const std::set<std::string> secret(ids.begin(), ids.end());
  std::string missing;
  for (const Server* s : servers)
    for (const auto& k : Held(*s))
      if (!secret.count(k)) missing += k + " (of " + s->Dir() + ") ";
  return missing;
}

class SpireE2ESeveral : public SpireE2E {
 protected:
  // The plugin as released reads the secret back 1, 3, 10 and 30 s (each within a fifth) after
  // a publish: the last is due within 36 s of it.
  static constexpr milliseconds kReadBacksDue{36000};
  // How long a loaded machine may take to run what is due, at most.
  static constexpr milliseconds kToRun{30000};

  // Attests an agent to `at` with a join token made at `maker`, registers a workload of this
  // process's user under it and checks the SVID the agent hands out through the Workload API.
  void AgentServesWorkload(Server& maker, Server& at) {
    const std::string td = maker.Options().trust_domain;
    const std::string token = JoinToken(Must(maker, {"token", "generate", "-spiffeID", "spiffe://" + td + "/node"}));
    ASSERT_FALSE(token.empty());
    Must(maker, {"entry", "create", "-parentID", "spiffe://" + td + "/node", "-spiffeID", "spiffe://" + td + "/workload",
                 "-selector", "unix:uid:" + std::to_string(getuid())});
    agents.push_back(std::make_unique<Agent>(bin, dir.Path("agent" + std::to_string(agents.size())), at, BundlePEM(at), token));
    Agent& agent = *agents.back();
    agent.Start();
    ASSERT_TRUE(agent.WaitHealthy()) << "the agent did not become healthy";
    const std::string out = dir.Path("fetched");
    std::filesystem::create_directories(out);
    Result fetched;
    ASSERT_TRUE(WaitFor(
        [&] {
          fetched = agent.Cli({"api", "fetch", "x509", "-write", out});
          return fetched.code == 0;
        },
        milliseconds(60000), milliseconds(500)))
        << fetched.Both();
    EXPECT_NE(CertText(out + "/svid.0.pem").find("URI:spiffe://" + td + "/workload"), std::string::npos);
    EXPECT_EQ(OpenSSLVerify(out, gateway->pki->Root().PEM(), ReadFile(out + "/svid.0.pem")), "");
    EXPECT_EQ(OpenSSLVerify(out, ReadFile(out + "/bundle.0.pem"), ReadFile(out + "/svid.0.pem")), "");
  }
};

TEST_F(SpireE2ESeveral, AnAgentHandsAWorkloadAnSVIDThatChainsToTheGatewaysRoot) {
  Server& s = StartServer(Options());
  AgentServesWorkload(s, s);
}

TEST_F(SpireE2ESeveral, TwoServersSharingOneSecretPreparingTogetherKeepEveryKey) {
  Server& a = AddServer(Options());
  Server& b = AddServer(Options());
  a.Start();
  b.Start();
  ASSERT_TRUE(BecomesHealthy(a));
  ASSERT_TRUE(BecomesHealthy(b));
  const std::vector<Server*> both{&a, &b};
  for (int round = 0; round < 3; ++round)
    for (const Result& r : PrepareTogether(both)) ASSERT_EQ(r.code, 0) << r.Both();
  // What one's write lost of the other's keys, the other's read-backs put back: they come 1, 3,
  // 10 and 30 s (each within a fifth) after its last publish, and run when the machine lets
  // them.
  std::string missing;
  EXPECT_TRUE(WaitFor([&] { return (missing = MissingFromSecret(*gateway, both)).empty(); }, kReadBacksDue + kToRun))
      << "missing from the secret: " << missing;
  // Each one's bundle lists the other's active key.
  const auto ba = BundleJWTKeyIDs(a), bb = BundleJWTKeyIDs(b);
  EXPECT_TRUE(std::binary_search(ba.begin(), ba.end(), LocalAuthorities(b, "jwt").at("active")));
  EXPECT_TRUE(std::binary_search(bb.begin(), bb.end(), LocalAuthorities(a, "jwt").at("active")));
}

// ---- PostgreSQL ----

class SpireE2EHA : public SpireE2ESeveral {
 protected:
  void SetUp() override {
    SpireE2ESeveral::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    pg = std::make_unique<Postgres>();
    QV_NEED(pg->ok(), pg->error());
    // The gateway answers through a relay that holds each answer back a little, as a gateway
    // across a network does: the servers' writes to the shared secret overlap more.
    relay = std::make_unique<Relay>(gateway->Port(), milliseconds(20));
    for (int i = 0; i < 3; ++i) {
      ServerOptions o = Options();
      o.plugin_data["quorvane_gateway_url"] = "http://127.0.0.1:" + std::to_string(relay->Port()) + "/v2";
      o.datastore = pg->ConnectionString();
      ha.push_back(&AddServer(o));
    }
    // The first creates the datastore's tables; the others start together once it is up.
    ha[0]->Start();
    ASSERT_TRUE(BecomesHealthy(*ha[0]));
    for (size_t i = 1; i < ha.size(); ++i) ha[i]->Start();
    for (size_t i = 1; i < ha.size(); ++i) ASSERT_TRUE(BecomesHealthy(*ha[i])) << "server " << i;
  }
  void TearDown() override {
    SpireE2ESeveral::TearDown();
    for (auto& s : servers) s->Stop();
    pg.reset();
  }

  std::unique_ptr<Postgres> pg;
  std::unique_ptr<Relay> relay;
  std::vector<Server*> ha;
};

// One cluster serves both: the servers' rounds of prepares, then, while their plugins' read-backs
// of the secret still run, one bundle, SVIDs and agents, and past the last read-back the keys.
TEST_F(SpireE2EHA, ServersOnOneDatastoreShowOneBundleAttestEachOthersAgentsAndKeepEveryHeldKey) {
  for (int round = 0; round < 4; ++round)
    for (const Result& r : PrepareTogether(ha)) ASSERT_EQ(r.code, 0) << r.Both();
  // Each plugin reads the secret back after its last publish (kReadBacksDue), putting back what
  // another server's write lost. The publishes ended before the prepares' answers.
  const auto read_backs_end = std::chrono::steady_clock::now() + kReadBacksDue;

  const std::string bundle = BundlePEM(*ha[0]);
  EXPECT_FALSE(PEMBlocks(bundle).empty());
  for (Server* s : ha) EXPECT_EQ(BundlePEM(*s), bundle);
  // The three servers' CAs, one bundle: an SVID minted by any verifies to it.
  for (size_t i = 0; i < ha.size(); ++i) {
    const std::string out = MintSVID(*ha[i], "minted-" + std::to_string(i));
    EXPECT_EQ(OpenSSLVerify(out, bundle, ReadFile(out + "/svid.pem")), "");
  }
  // A join token made at one server attests an agent at another.
  AgentServesWorkload(*ha[0], *ha[1]);

  // Past the last read-back's time, a server that exits failing the test at once.
  WaitFor([&] { return std::any_of(ha.begin(), ha.end(), [](Server* s) { return !s->Running(); }); },
          std::chrono::duration_cast<milliseconds>(read_backs_end - std::chrono::steady_clock::now()), milliseconds(200));
  for (Server* s : ha) ASSERT_EQ(s->Ended(), "");
  // The read-backs are due by now, not necessarily done: on a loaded machine the last ones may
  // still run, putting back what the servers' writes lost. A key that stays out fails here.
  std::string missing;
  EXPECT_TRUE(WaitFor([&] { return (missing = MissingFromSecret(*gateway, ha)).empty(); }, kToRun))
      << "missing from the secret: " << missing;
  // Each server holds its active key and the one it prepared last, and the secret has them all.
  const auto ids = gateway->SecretKeyIDs();
  const std::set<std::string> secret(ids.begin(), ids.end());
  std::set<std::string> all_held;
  for (Server* s : ha) {
    const auto held = LocalAuthorities(*s, "jwt");
    EXPECT_EQ(held.size(), 2u) << s->Dir();
    EXPECT_EQ(held.count("active"), 1u) << s->Dir();
    EXPECT_EQ(held.count("prepared"), 1u) << s->Dir();
    for (const auto& [state, k] : held) {
      EXPECT_TRUE(secret.count(k)) << state << " key " << k << " of " << s->Dir() << " missing from the secret";
      all_held.insert(k);
    }
  }
  EXPECT_EQ(all_held.size(), 2 * ha.size());
  // The bundle of the datastore holds every key a server holds.
  for (Server* s : ha) {
    const auto bundle_keys = BundleJWTKeyIDs(*s);
    for (const auto& k : all_held)
      EXPECT_TRUE(std::binary_search(bundle_keys.begin(), bundle_keys.end(), k)) << k << " missing from the bundle of " << s->Dir();
  }
}

// ---- a JWT key the operator revokes ----

// Two servers of one trust domain on one PostgreSQL datastore, sharing the default secret. The
// plugins are the test build, whose read-backs of the secret come at a tenth of their delays
// (0.1, 0.3, 1 and 3 s, each within a fifth) and whose reads of the secret come every second
// (within a fifth) instead of every minute, so that the test need not wait long for them. Each
// server logs in with an access ID of its own (and the one access key), so that the gateway
// tells which server read the secret when: a test waits for a server's reads, not for the time
// they are due, which a loaded machine runs later.
class SpireE2ERevocation : public SpireE2ESeveral {
 protected:
  using Clock = std::chrono::steady_clock;
  static constexpr milliseconds kReadBacksEnd{4500};
  static constexpr milliseconds kReadPeriod{1000};
  // The pair's first keys in the secret once both are healthy: their first publishes and the
  // read-backs after them (3.6 s at most here), on a loaded machine. A hang guard.
  static constexpr milliseconds kStarted{60000};
  // A move carries the keys at once and rechecks it 0.1, 0.3, 1 and 3 s later here (1, 3, 10 and
  // 30 s with the plugin as released), each within a fifth: the bound lets every recheck run on
  // a loaded machine, and ends a test whose keys never follow.
  static constexpr milliseconds kCarried{90000};
  // The longest pause between two reads of a server's own schedule: the read period stretched by
  // a fifth, and one cycle of another kind due at the same moment (a recheck that writes, a
  // pruning cycle), which the read waits for. Reads of the other cycles come between and only
  // shorten the pauses.
  static constexpr milliseconds kLongestPause{kReadPeriod * 6 / 5 + milliseconds(250)};

  static std::string PairAccessID(int i) { return "p-spire-pair-" + std::to_string(i); }

  void SetUp() override {
    SpireE2ESeveral::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    StartPair();
  }
  void StartPair() {
    pg = std::make_unique<Postgres>();
    QV_NEED(pg->ok(), pg->error());
    for (int i = 0; i < 3; ++i) gateway->gw.AddAccessKey(PairAccessID(i), Gateway::kAccessKey);
    for (int i = 0; i < 2; ++i) pair.push_back(&AddServer(PairOptions(i), PairPlugin()));
    pair[0]->Start();
    ASSERT_TRUE(BecomesHealthy(*pair[0]));
    pair[1]->Start();
    ASSERT_TRUE(BecomesHealthy(*pair[1]));
  }
  void TearDown() override {
    SpireE2ESeveral::TearDown();
    for (auto& s : servers) s->Stop();
    pg.reset();
  }
  virtual ServerOptions PairOptions(int i) {
    ServerOptions o = Options();
    o.plugin_data["access_id"] = PairAccessID(i);
    o.datastore = pg->ConnectionString();
    o.env["QV_TEST_RECHECK_UNIT_MS"] = "100";
    o.env["QV_TEST_READ_PERIOD_MS"] = std::to_string(kReadPeriod.count());
    // The other server prepares a dozen keys in a minute here: a pruning by the count must not
    // drop the key it signs with, the one that expires first (a joining server prunes at once).
    o.plugin_data["jwt_keys_max_count"] = 30;
    return o;
  }
  virtual std::string PairPlugin() { return QV_UA_PLUGIN_TESTHOOKS; }

  // How many times the server's plugin asked the gateway for the secret's value (a read of any
  // of its cycles) that arrived at `from` or later: by the access ID it is configured with now.
  size_t ReadsSince(const Server& s, Clock::time_point from) const {
    const std::string id = s.Options().plugin_data.value("access_id", "");
    size_t n = 0;
    for (const auto& seen : gateway->gw.Requests("/get-secret-value"))
      n += seen.at >= from && gateway->gw.CheckToken(seen.json).access_id == id;
    return n;
  }
  // Waits until each server's plugin has read the secret n times from `from` on. The reads of a
  // server's own schedule run one after the other: the second of them began once the cycle of
  // the first had ended, what it wrote included. (kToRun ends a test whose reads never come.)
  // The reads that came while this waited came on schedule: the first within the longest pause
  // of the wait's start, and each next within the longest pause of the one before, plus what the
  // machine added over the wait.
  ::testing::AssertionResult ReadAgain(const std::vector<Server*>& servers, size_t n, Clock::time_point from) const {
    const auto began = Clock::now();
    quorvane::testing::MachineDelay delay;
    for (const Server* s : servers)
      if (!WaitFor([&] { return ReadsSince(*s, from) >= n; }, kToRun))
        return ::testing::AssertionFailure() << s->Dir() << " read the secret " << ReadsSince(*s, from) << " times, not "
                                             << n;
    delay.Stop();
    const auto ended = Clock::now();
    const auto allowed = kLongestPause + delay.Added();
    for (const Server* s : servers) {
      const std::string id = s->Options().plugin_data.value("access_id", "");
      std::vector<Clock::time_point> reads;
      for (const auto& seen : gateway->gw.Requests("/get-secret-value"))
        if (seen.at >= began && seen.at <= ended && gateway->gw.CheckToken(seen.json).access_id == id) reads.push_back(seen.at);
      std::sort(reads.begin(), reads.end());
      std::string pauses;
      Clock::duration longest{};
      auto last = began;
      for (const auto& at : reads) {
        pauses += " " + std::to_string(quorvane::testing::Ms(at - last));
        longest = std::max(longest, at - last);
        last = at;
      }
      if (!reads.empty())
        std::cout << "[reads] " << s->Dir() << ": ms from the wait's start to each read and between them:" << pauses
                  << " (allowed " << quorvane::testing::Ms(allowed) << ": " << kLongestPause.count() << " by design, "
                  << quorvane::testing::Ms(delay.Added()) << " the machine added)\n";
      if (longest > allowed)
        return ::testing::AssertionFailure() << s->Dir() << " read the secret later than its schedule allows: ms from the "
                                             << "wait's start to each read and between them:" << pauses << ", allowed "
                                             << quorvane::testing::Ms(allowed) << " (" << kLongestPause.count()
                                             << " by design, " << quorvane::testing::Ms(delay.Added())
                                             << " the machine added)";
    }
    return ::testing::AssertionSuccess();
  }

  // How many writes of the secret, any server's, arrived at `from` or later.
  size_t WritesSince(Clock::time_point from) const {
    size_t n = 0;
    for (const char* route : {"/update-secret-val", "/create-secret"})
      for (const auto& seen : gateway->gw.Requests(route)) n += seen.at >= from;
    return n;
  }
  // Waits until the servers have stopped writing the secret: from a moment on, each read it
  // twice, none wrote it, and it holds what it held at that moment. A server sends its requests
  // one after the other, and one whose read calls for a write sends that write before it reads
  // again: so the first of those reads found nothing to write, and no write a server began
  // before (from the document as it was earlier) is still to land. (A fifth round that finds
  // writes fails, as do reads that never come.)
  ::testing::AssertionResult WritesEnded(const std::vector<Server*>& servers) const {
    for (int round = 0; round < 5; ++round) {
      const auto value = gateway->secrets->Get(Gateway::kSecretName);
      const auto from = Clock::now();
      if (auto read = ReadAgain(servers, 2, from); !read) return read;
      if (WritesSince(from) == 0 && gateway->secrets->Get(Gateway::kSecretName) == value)
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the servers went on writing the secret";
  }

  // The operator deletes a key from the secret, as with any client of the service.
  void DeleteFromTheSecret(const std::string& id, const std::string& secret = Gateway::kSecretName) {
    auto doc = nlohmann::json::parse(gateway->secrets->Get(secret).value_or("{}"));
    auto& keys = doc["keys"];
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const nlohmann::json& k) { return k.value("key_id", "") == id; }),
               keys.end());
    gateway->secrets->Set(secret, doc.dump());
  }
  // SPIRE's forced rotation on s: prepare, activate, taint and revoke the active key. The key
  // revoked.
  std::string ForcedRotation(Server& s) {
    const std::string revoked = LocalAuthorities(s, "jwt").at("active");
    Must(s, {"localauthority", "jwt", "prepare"});
    const std::string next = LocalAuthorities(s, "jwt").at("prepared");
    Must(s, {"localauthority", "jwt", "activate", "-authorityID", next});
    Must(s, {"localauthority", "jwt", "taint", "-authorityID", revoked});
    Must(s, {"localauthority", "jwt", "revoke", "-authorityID", revoked});
    const auto after_revoke = BundleJWTKeyIDs(s);
    EXPECT_FALSE(std::binary_search(after_revoke.begin(), after_revoke.end(), revoked));
    return revoked;
  }
  // Whether a line of the server's log holds every one of `parts`.
  static bool LogHasLine(const Server& s, const std::vector<std::string>& parts) {
    std::istringstream log(s.Log());
    for (std::string line; std::getline(log, line);)
      if (std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return line.find(p) != std::string::npos; }))
        return true;
    return false;
  }
  // The secret a server keeps its keys in.
  std::string SecretOf(const Server* s) const {
    const auto at = secret_of.find(s);
    return at == secret_of.end() ? Gateway::kSecretName : at->second;
  }
  // The keys the servers sign with or prepared that their secrets lack, and what those hold (""
  // when they lack none).
  std::string SignedWithMissingFromTheSecret() {
    std::string missing;
    for (Server* s : pair) {
      const auto ids = gateway->SecretKeyIDs(SecretOf(s));
      std::string lacks;
      for (const auto& k : ActiveAndPrepared(*s))
        if (std::count(ids.begin(), ids.end(), k) == 0) lacks += k + " (of " + s->Dir() + ") ";
      if (lacks.empty()) continue;
      missing += lacks + "missing from " + SecretOf(s) + ":";
      for (const auto& id : ids) missing += " " + id;
      missing += "; ";
    }
    return missing;
  }
  // Whether the secret holds the key.
  bool InTheSecret(const std::string& id, const std::string& secret = Gateway::kSecretName) {
    const auto ids = gateway->SecretKeyIDs(secret);
    return std::count(ids.begin(), ids.end(), id) != 0;
  }
  // Neither a secret nor a server's bundle holds the key.
  void ExpectGone(const std::string& id, const std::vector<std::string>& secrets) {
    for (const auto& name : secrets) {
      const auto ids = gateway->SecretKeyIDs(name);
      EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id << " is back in the secret " << name;
    }
    for (Server* s : pair) {
      const auto bundle = BundleJWTKeyIDs(*s);
      EXPECT_FALSE(std::binary_search(bundle.begin(), bundle.end(), id)) << id << " is back in the bundle of " << s->Dir();
    }
  }
  // Stops the server and starts it again, as a host's reboot does; its plugin starts anew.
  void RestartServer(Server& s) {
    s.Stop();
    s.Start();
    ASSERT_TRUE(BecomesHealthy(s));
  }

  // How the README's steps are run: the secrets to delete the key from (the owner's own first,
  // then those it was moved away from while the key lived), what happens between the first
  // step and the second, and where the owner restarts, if it does (it then follows the
  // README's procedure for a restart during the steps).
  enum class Restart { kNone, kBeforeStep1, kBeforeTheActivate, kAfterTheDeletion };
  struct Steps {
    std::vector<std::string> secrets{Gateway::kSecretName};
    std::function<void()> after_step_1 = [] {};
    Restart restart = Restart::kNone;
  };
  // The README's steps on a for a key it signs with, b preparing between every two: at the end
  // neither the secrets nor any bundle hold the key. The key revoked, and a backup of the
  // owner's secret taken between the owner's prepare and the revocation.
  struct Revoked {
    std::string key;
    std::string backup;
  };
  Revoked RevokeByTheREADMEsSteps(Server& a, Server& b) { return RevokeByTheREADMEsSteps(a, b, Steps()); }
  Revoked RevokeByTheREADMEsSteps(Server& a, Server& b, const Steps& steps) {
    auto other_prepares = [&] { Must(b, {"localauthority", "jwt", "prepare"}); };
    const std::string& secret = steps.secrets.front();
    const std::string compromised = LocalAuthorities(a, "jwt").at("active");
    bool restarted = false;
    auto restart_here = [&](Restart at) {
      if (steps.restart != at) return;
      RestartServer(a);
      restarted = true;
    };
    // Step 1 (after a restart: run whole, or finished with the key prepared before it).
    restart_here(Restart::kBeforeStep1);
    EXPECT_EQ(LocalAuthorities(a, "jwt")["active"], compromised);
    other_prepares();
    Must(a, {"localauthority", "jwt", "prepare"});
    const std::string next = LocalAuthorities(a, "jwt").at("prepared");
    const std::string backup = gateway->secrets->Get(secret).value_or("");
    other_prepares();
    restart_here(Restart::kBeforeTheActivate);
    if (restarted) {
      EXPECT_EQ(LocalAuthorities(a, "jwt")["prepared"], next) << "the key prepared before the restart";
    }
    Must(a, {"localauthority", "jwt", "activate", "-authorityID", next});
    other_prepares();
    steps.after_step_1();
    // Step 2, in every secret.
    auto delete_where_it_is = [&] {
      for (const auto& name : steps.secrets)
        if (InTheSecret(compromised, name)) DeleteFromTheSecret(compromised, name);
    };
    delete_where_it_is();
    const auto deleted = Clock::now();
    other_prepares();
    restart_here(Restart::kAfterTheDeletion);
    if (!restarted) {
      // Step 3: the owner reads the secret (every read period by its schedule) and says it will
      // not put the key back; the other server's reads come as often (no write of either is
      // held back here). SPIRE writes the line to its log after the plugin said it.
      EXPECT_TRUE(ReadAgain({&a}, 2, deleted));
      EXPECT_TRUE(WaitFor(
          [&] {
            return LogHasLine(a, {"JWT key of this server removed from the secret; not putting it back", compromised});
          },
          kToRun))
          << "the owner did not judge the deletion";
      std::this_thread::sleep_for(kReadPeriod + kReadPeriod / 5);
    } else {
      // The procedure for a restart during the steps: delete the key again where it is back,
      // and read the secret yourself twice, a while after the last deletion and once more
      // later; where either read finds it, again. (The plugin's waits are a tenth here, and no
      // write is held back: a read period stands for the README's minutes.)
      for (int round = 0;; ++round) {
        if (round == 5) {
          ADD_FAILURE() << "the key keeps coming back";
          break;
        }
        delete_where_it_is();
        std::this_thread::sleep_for(kReadPeriod + kReadPeriod / 5);
        other_prepares();
        if (InTheSecret(compromised, secret)) continue;
        std::this_thread::sleep_for(kReadPeriod);
        if (!InTheSecret(compromised, secret)) break;
      }
      EXPECT_EQ(LocalAuthorities(a, "jwt")["old"], compromised) << "no longer the server's old authority";
    }
    // Step 4.
    other_prepares();
    EXPECT_FALSE(InTheSecret(compromised, secret)) << "back in the secret before the revocation";
    other_prepares();
    // Step 5.
    Must(a, {"localauthority", "jwt", "taint", "-authorityID", compromised});
    other_prepares();
    Must(a, {"localauthority", "jwt", "revoke", "-authorityID", compromised});
    other_prepares();
    ExpectGone(compromised, steps.secrets);
    EXPECT_EQ(SignedWithMissingFromTheSecret(), "");
    return {compromised, backup};
  }

  std::map<const Server*, std::string> secret_of;
  std::unique_ptr<Postgres> pg;
  std::vector<Server*> pair;
};

// SPIRE's forced rotation of a compromised JWT key on the server that owns it, three ways.
// First prepare, activate, taint, revoke, then the key deleted from the secret, and both servers
// publish again: once their read-backs are over, neither the secret nor the servers' bundle
// holds the revoked key. Then the README's steps (prepare, activate, the key deleted from the
// secret, a wait until the owner has judged it, a look, taint, revoke), with the other server
// preparing between every two of them: the key ends in no bundle. Last, a backup of the secret
// taken between that prepare and the revocation is restored: the owner takes the key out again
// within its read period, and a server that joins the datastore once the servers' writes have
// ended has it in no bundle.
TEST_F(SpireE2ERevocation, ARevokedKeyStaysOutOfTheSecretAndTheBundleByTheREADMEsStepsAndAfterABackupIsRestored) {
  Server& a = *pair[0];
  Server& b = *pair[1];
  ASSERT_TRUE(WaitFor([&] { return MissingFromSecret(*gateway, pair).empty(); }, kStarted));
  // The read-backs of the keys' publishes are over by the time the operator acts.
  std::this_thread::sleep_for(kReadBacksEnd);

  const std::string revoked = ForcedRotation(a);
  DeleteFromTheSecret(revoked);
  const auto deleted = gateway->SecretKeyIDs();
  ASSERT_EQ(std::count(deleted.begin(), deleted.end(), revoked), 0);

  // An ordinary rotation on each server: both publish.
  Must(a, {"localauthority", "jwt", "prepare"});
  Must(b, {"localauthority", "jwt", "prepare"});
  std::this_thread::sleep_for(kReadBacksEnd + milliseconds(1000));  // past every read-back

  ExpectGone(revoked, {Gateway::kSecretName});
  // Every key a server holds is in the secret: what one's write lost of the other's keys, the
  // other's read-backs put back, which a loaded machine may run past the sleep.
  std::string missing;
  EXPECT_TRUE(WaitFor([&] { return (missing = MissingFromSecret(*gateway, pair)).empty(); }, kToRun)) << missing;
  // Said by the cycle of a's that first read the secret without the key (its own prepare's, at
  // the latest), and written to the server's log by SPIRE, which may come after the CLI's answer.
  EXPECT_TRUE(WaitFor(
      [&] { return a.Log().find("JWT key of this server removed from the secret; not putting it back") != std::string::npos; },
      milliseconds(30000)));

  // The README's steps, the other server preparing between every two.
  const Revoked revoked_by_steps = RevokeByTheREADMEsSteps(a, b);
  const std::string& compromised = revoked_by_steps.key;
  const std::string& backup = revoked_by_steps.backup;

  // The backup taken before the revocation, restored: the owner's next read takes the key out
  // (the other's may put its newer keys back, from the backup, before that write: the owner's
  // read after it takes the key out again), and the owner says so.
  gateway->secrets->Set(Gateway::kSecretName, backup);
  const auto restored = Clock::now();
  ASSERT_TRUE(InTheSecret(compromised));
  EXPECT_TRUE(ReadAgain({&a}, 1, restored));
  EXPECT_TRUE(WaitFor([&] { return !InTheSecret(compromised); }, kToRun)) << "the restored key stays";
  EXPECT_TRUE(WaitFor(
      [&] { return LogHasLine(a, {"JWT key of this server removed from the secret is back in it; taking it out", compromised}); },
      kToRun));
  // The other's write from the restored document may also land after the owner's (it read the
  // secret before the owner wrote), bringing the key back until the owner's next read, and a
  // server that publishes meanwhile is answered with it, as the README says of a backup
  // restored with a revoked key in it. Once no write is still to land, the key is out.
  EXPECT_TRUE(WritesEnded(pair));
  EXPECT_FALSE(InTheSecret(compromised)) << "back in the secret once the servers stopped writing";
  // A server that joins the datastore afterwards (it prepares its keys at once): no bundle
  // holds the key.
  Server& c = AddServer(PairOptions(2), PairPlugin());
  c.Start();
  ASSERT_TRUE(BecomesHealthy(c));
  const auto joined = Clock::now();
  pair.push_back(&c);
  ExpectGone(compromised, {Gateway::kSecretName});
  // What the joining server's write lost of the others' keys, their reads put back.
  EXPECT_TRUE(ReadAgain(pair, 1, joined));
  EXPECT_TRUE(WaitFor([&] { return SignedWithMissingFromTheSecret().empty(); }, kToRun))
      << SignedWithMissingFromTheSecret();
  ExpectGone(compromised, {Gateway::kSecretName});
}

// The README's steps after the owner was moved to another secret and back (its plugin_data_file
// rewritten, SIGUSR1), and then with that move and return between the first step and the
// second, the other server preparing between every two of them: each time the key ends out of
// the secret and of every bundle, and every key a server signs with is in the secret.
class SpireE2ERevocationAfterAMove : public SpireE2ERevocation {
 protected:
  ServerOptions PairOptions(int i) override {
    ServerOptions o = SpireE2ERevocation::PairOptions(i);
    o.plugin_data_in_file = i == 0;
    return o;
  }
};

TEST_F(SpireE2ERevocationAfterAMove, ARevokedKeyStaysOutAfterAMoveAwayAndBack) {
  Server& a = *pair[0];
  Server& b = *pair[1];
  constexpr char kAway[] = "away-jwt-keys";
  ASSERT_TRUE(WaitFor([&] { return MissingFromSecret(*gateway, pair).empty(); }, kStarted));
  const nlohmann::ordered_json data = a.Options().plugin_data;
  auto carried_to = [&](const std::string& secret) {
    const auto held = ActiveAndPrepared(a);
    return WaitFor(
        [&] {
          const auto ids = gateway->SecretKeyIDs(secret);
          return std::all_of(held.begin(), held.end(),
                             [&](const std::string& k) { return std::count(ids.begin(), ids.end(), k) == 1; });
        },
        kCarried);
  };
  auto away_and_back = [&] {
    nlohmann::ordered_json away = data;
    away["jwt_keys_secret_name"] = kAway;
    ASSERT_EQ(a.Reconfigure(away), "Plugin reconfigured");
    ASSERT_TRUE(carried_to(kAway));
    Must(b, {"localauthority", "jwt", "prepare"});
    ASSERT_EQ(a.Reconfigure(data), "Plugin reconfigured");
    ASSERT_TRUE(carried_to(Gateway::kSecretName));
    std::this_thread::sleep_for(kReadBacksEnd);
  };
  for (bool between : {false, true}) {
    SCOPED_TRACE(between ? "moved between the first step and the second" : "moved before the steps");
    if (!between) away_and_back();
    if (HasFatalFailure()) return;
    Steps steps;
    steps.secrets = {Gateway::kSecretName, kAway};
    if (between) steps.after_step_1 = away_and_back;
    const auto revoked = RevokeByTheREADMEsSteps(a, b, steps);
    if (HasFatalFailure()) return;
    // Three more reads of each server, the other preparing: it stays out.
    ASSERT_TRUE(ReadAgain(pair, 3, Clock::now()));
    Must(b, {"localauthority", "jwt", "prepare"});
    ExpectGone(revoked.key, steps.secrets);
    EXPECT_EQ(SignedWithMissingFromTheSecret(), "");
  }
}

// The README's steps right after the owner was moved away from a gateway that answers late: the
// owner reaches its first gateway through a relay, is moved to another secret at the gateway
// itself, and the relay holds every answer back from just before the move until after step 1,
// so that the move's read of the secret left ends after step 1's prepare was published at the
// new place, and the keys it carries in come after that newer key. The other server prepares
// between every two steps. The key ends out of both secrets and the shared bundle, and every key
// a server signs with is in its secret.
class SpireE2ERevocationAfterASlowMove : public SpireE2ERevocation {
 protected:
  void SetUp() override {
    // The relay first: the owner is configured with it.
    SpireE2ESeveral::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    relay = std::make_unique<Relay>(gateway->Port());
    StartPair();
  }
  ServerOptions PairOptions(int i) override {
    ServerOptions o = SpireE2ERevocation::PairOptions(i);
    o.plugin_data_in_file = i == 0;
    if (i == 0) o.plugin_data["quorvane_gateway_url"] = "http://127.0.0.1:" + std::to_string(relay->Port()) + "/v2";
    return o;
  }
  std::unique_ptr<Relay> relay;
};

TEST_F(SpireE2ERevocationAfterASlowMove, ARevokedKeyStaysOutWhenTheMovesReadEndsAfterTheFirstStep) {
  Server& a = *pair[0];
  Server& b = *pair[1];
  constexpr char kAway[] = "away-jwt-keys";
  ASSERT_TRUE(WaitFor([&] { return MissingFromSecret(*gateway, pair).empty(); }, kStarted));
  std::this_thread::sleep_for(kReadBacksEnd);
  const std::string compromised = LocalAuthorities(a, "jwt").at("active");
  nlohmann::ordered_json away = a.Options().plugin_data;
  away["quorvane_gateway_url"] = gateway->URL();
  away["jwt_keys_secret_name"] = kAway;
  relay->Hold();
  ASSERT_EQ(a.Reconfigure(away), "Plugin reconfigured");
  secret_of[&a] = kAway;
  Steps steps;
  steps.secrets = {kAway, Gateway::kSecretName};
  steps.after_step_1 = [&] {
    // Step 1's key is in the new secret, the keys from before the move are not yet.
    EXPECT_FALSE(InTheSecret(compromised, kAway)) << "carried in before step 1's publish";
    EXPECT_TRUE(InTheSecret(LocalAuthorities(a, "jwt").at("active"), kAway));
    relay->Release();
    EXPECT_TRUE(WaitFor([&] { return InTheSecret(compromised, kAway); }, kCarried)) << "never carried in";
  };
  const auto revoked = RevokeByTheREADMEsSteps(a, b, steps);
  EXPECT_EQ(revoked.key, compromised);
  // Three more reads of each server, the other preparing: it stays out.
  ASSERT_TRUE(ReadAgain(pair, 3, Clock::now()));
  Must(b, {"localauthority", "jwt", "prepare"});
  ExpectGone(compromised, steps.secrets);
  EXPECT_EQ(SignedWithMissingFromTheSecret(), "");
}

// The owner restarts during the README's steps (KeyManager "disk": SPIRE keeps its keys), before
// step 1, between step 1's prepare and its activate, and after the deletion, and the operator
// follows the README's procedure for it: the compromised key is still SPIRE's old authority at
// step 5, and ends out of the secret and the shared bundle.
class SpireE2ERevocationAfterARestart : public SpireE2ERevocation {
 protected:
  ServerOptions PairOptions(int i) override {
    ServerOptions o = SpireE2ERevocation::PairOptions(i);
    o.key_manager = "disk";
    return o;
  }
};

TEST_F(SpireE2ERevocationAfterARestart, TheREADMEsProcedureForARestartEndsWithTheKeyRevoked) {
  Server& a = *pair[0];
  Server& b = *pair[1];
  ASSERT_TRUE(WaitFor([&] { return MissingFromSecret(*gateway, pair).empty(); }, kStarted));
  std::this_thread::sleep_for(kReadBacksEnd);
  for (Restart at : {Restart::kBeforeStep1, Restart::kBeforeTheActivate, Restart::kAfterTheDeletion}) {
    SCOPED_TRACE(at == Restart::kBeforeStep1          ? "restarted before step 1"
                 : at == Restart::kBeforeTheActivate ? "restarted before step 1's activate"
                                                     : "restarted after step 2");
    Steps steps;
    steps.restart = at;
    const auto revoked = RevokeByTheREADMEsSteps(a, b, steps);
    if (HasFailure()) return;
    // Three more reads of each server that reads, the other preparing: it stays out. An owner
    // restarted after step 1's prepare has published nothing through its new plugin, which has
    // nothing of its own to judge then and does not read.
    ASSERT_TRUE(ReadAgain(at == Restart::kBeforeStep1 ? pair : std::vector<Server*>{&b}, 3, Clock::now()));
    Must(b, {"localauthority", "jwt", "prepare"});
    ExpectGone(revoked.key, steps.secrets);
  }
}

// The same pair with the plugin as released (read-backs 1, 3, 10 and 30 s after a publish), the
// first server configured through its plugin_data_file. The compromised key is deleted 5 s after
// the forced rotation published the next one, while the read-backs of that publish still run;
// and then, as one does after a compromise, the operator moves the server to another access ID,
// another spelling of the gateway's address, another secret, reconfiguring it with SIGUSR1. The
// revoked key is never written back, to the old place or the new, nor handed to a server.
class SpireE2ERevocationAndMove : public SpireE2ERevocation {
 protected:
  ServerOptions PairOptions(int i) override {
    ServerOptions o = Options();
    o.plugin_data["access_id"] = PairAccessID(i);
    o.datastore = pg->ConnectionString();
    o.plugin_data_in_file = i == 0;
    return o;
  }
  std::string PairPlugin() override { return QV_UA_PLUGIN_RELEASED; }
};

TEST_F(SpireE2ERevocationAndMove, ARevokedKeyStaysOutWhenDeletedDuringTheReadBacksAndThroughEveryMove) {
  Server& a = *pair[0];
  Server& b = *pair[1];
  ASSERT_TRUE(WaitFor([&] { return MissingFromSecret(*gateway, pair).empty(); }, kStarted));
  constexpr char kSecondKey[] = "ak-spire-second-W7p2Qz";
  gateway->gw.AddAccessKey("p-spire-0002", kSecondKey);
  nlohmann::ordered_json data = a.Options().plugin_data;
  std::string secret = Gateway::kSecretName;  // where the first server's keys are
  const std::vector<std::string> secrets{Gateway::kSecretName, "moved-jwt-keys"};

  enum class Move { kNone, kAccessID, kGatewayURL, kSecretName };
  for (Move move : {Move::kNone, Move::kAccessID, Move::kGatewayURL, Move::kSecretName}) {
    const char* what = move == Move::kNone         ? "no move"
                       : move == Move::kAccessID   ? "another access ID"
                       : move == Move::kGatewayURL ? "another spelling of the gateway's URL"
                                                   : "another secret";
    SCOPED_TRACE(what);
    const std::string revoked = ForcedRotation(a);
    const auto published = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(seconds(5));
    DeleteFromTheSecret(revoked, secret);

    switch (move) {
      case Move::kNone: break;
      case Move::kAccessID:
        data["access_id"] = "p-spire-0002";
        data["access_key"] = kSecondKey;
        break;
      case Move::kGatewayURL:
        data["quorvane_gateway_url"] = "http://localhost:" + std::to_string(gateway->Port()) + "/v2";
        break;
      case Move::kSecretName:
        data["jwt_keys_secret_name"] = "moved-jwt-keys";
        secret = "moved-jwt-keys";
        break;
    }
    if (move != Move::kNone) {
      ASSERT_EQ(a.Reconfigure(data), "Plugin reconfigured");
      const auto held = ActiveAndPrepared(a);
      EXPECT_TRUE(WaitFor(
          [&] {
            const auto ids = gateway->SecretKeyIDs(secret);
            return std::all_of(held.begin(), held.end(),
                               [&](const std::string& k) { return std::count(ids.begin(), ids.end(), k) == 1; });
          },
          kCarried))
          << "the first server's keys are not in " << secret;
    }
    Must(a, {"localauthority", "jwt", "prepare"});
    Must(b, {"localauthority", "jwt", "prepare"});
    // Past the read-back 10 s after the forced rotation's publish where nothing moved; past the
    // first read-backs of the new place otherwise.
    if (move == Move::kNone) {
      std::this_thread::sleep_until(published + seconds(13));
    } else {
      std::this_thread::sleep_for(seconds(4));
    }
    ExpectGone(revoked, secrets);
    // Every key a server signs with or prepared is in its secret.
    for (const auto& k : ActiveAndPrepared(a)) {
      const auto ids = gateway->SecretKeyIDs(secret);
      EXPECT_EQ(std::count(ids.begin(), ids.end(), k), 1) << k << " of the first server, in " << secret;
    }
    for (const auto& k : ActiveAndPrepared(b)) {
      const auto ids = gateway->SecretKeyIDs();
      EXPECT_EQ(std::count(ids.begin(), ids.end(), k), 1) << k << " of the second server";
    }
  }
  EXPECT_EQ(a.Log().find(kSecondKey), std::string::npos) << "the second access key in " << a.LogPath();
}

}  // namespace
}  // namespace spire_e2e
