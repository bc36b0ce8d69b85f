// SPIRE's own reconfiguration of a running plugin, as an operator runs it: the server's plugin
// configuration is in its plugin_data_file, the operator rewrites the file and sends the server
// SIGUSR1, and the server calls the plugin's Configure while the plugin may be serving other
// calls. The calls in flight are held at the gateway until the server has said it reconfigured
// the plugin, so that the Configure comes and takes effect while they run however the machine
// is loaded. SPIRE gives a JWT key's publish 5 s from its call, and a reconfiguration on a loaded
// machine can take longer (the file read, the plugin's parse, its login at the gateway), as can
// another CLI's start: so the Configure starts first and is held at its login, which no deadline
// of SPIRE's bounds, any other call in flight then reaches the gateway and is held there (a mint
// has no deadline of SPIRE's), the publish is the last to reach it and be held, and only then the
// login goes on. What the publish's 5 s then cover is the rest of the Configure (its login's
// answer and the commit), its line in the server's log as the test reads it, and the publish's
// own requests. The rest of the Configure waits for nothing (the replaced key store's cycles are
// cancelled, and the calls in flight on it finish with their own configuration): from the
// login's answer to the server's line it may take what its steps take on a quiet machine plus
// what the machine added, so that the publish's 5 s are not spent there. Those steps are the
// plugin's computation and SPIRE's as well as their waits: what the machine added counts the
// time the threads of either process waited to run. A move to another gateway goes through a
// relay that holds each answer back 0.4 s, as a gateway across a slow network does.
#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "tests/spire_e2e/fixture.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/test_thread.hpp"

namespace spire_e2e {
namespace {

using quorvane::testing::TestThread;

constexpr milliseconds kSlowGateway{400};
constexpr char kReconfigured[] = "Plugin reconfigured";
constexpr milliseconds kKeysFollow{90000};
// From the Configure's login let go to the server's line that it reconfigured the plugin: the
// login's answer, the commit, the replaced key store's stop (its cycles cancelled), SPIRE's
// line in its log and the test's look at it every 50 ms; a few tens of milliseconds on a quiet
// machine.
constexpr milliseconds kRestOfTheConfigure{500};

// The span from the Configure's login let go to the server's line: the design's, plus what the
// machine added to it, the larger of the sleeper's lateness and the time the threads of the
// plugin or of the server waited to run (a bound counting each; the span kept to the larger).
// It starts where the login went on at the gateway (`let_go`): the test's release, and the
// gateway's wake of the login, come before.
class RestOfTheConfigure {
 public:
  // Made before the login is let go, so that the measures run across the moment they start at.
  explicit RestOfTheConfigure(const Server& s) : by_plugin_(kRestOfTheConfigure), by_server_(kRestOfTheConfigure) {
    by_plugin_.CountingRunDelayOf(s.PluginPid());
    by_server_.CountingRunDelayOf(s.Pid());
  }
  // From the moment the held login went on at the gateway.
  void StartsAt(std::chrono::steady_clock::time_point let_go) {
    by_plugin_.StartsAt(let_go);
    by_server_.StartsAt(let_go);
  }
  ::testing::AssertionResult EndedNow() {
    const auto end = std::chrono::steady_clock::now();
    ::testing::AssertionResult plugin = by_plugin_.EndedAt(end);
    ::testing::AssertionResult server = by_server_.EndedAt(end);
    return plugin ? plugin : server;
  }

 private:
  quorvane::testing::TimeBound by_plugin_;
  quorvane::testing::TimeBound by_server_;
};

// From the server's line that it reconfigured the plugin, as the test saw it, to the arrival at
// the gateway of the write that put the moved keys in the new secret: the new store's read of
// the secret it left, then its read of the new one and, the new secret being absent, its
// description, each answer 0.4 s behind the relay (kSlowGateway), and the plugin's, the relay's
// and the stand-in's work around them on a quiet machine (a few tens of milliseconds). A store
// that carried the keys only at its first recheck, 1 s after its start, would take 2.2 s.
constexpr milliseconds kCarriedAtOnce{3 * kSlowGateway + milliseconds(300)};

// The carry of the moved keys at once, from the reconfiguration seen to the write's arrival at
// the gateway (so that the test's own looks at the secret lie in no span): the design's span
// plus what the machine added, which counts the time the plugin's threads waited to run.
class CarriedAtOnce {
 public:
  CarriedAtOnce(const Server& s, const qv::standin::Gateway& gw, std::string secret, std::set<std::string> keys)
      : gw_(gw), secret_(std::move(secret)), keys_(std::move(keys)) {
    bound_.CountingRunDelayOf(s.PluginPid());
  }
  // Once the keys are in the secret.
  ::testing::AssertionResult Ended() {
    std::vector<qv::standin::Gateway::Seen> writes;
    for (const char* route : {"/create-secret", "/update-secret-val"})
      for (auto& seen : gw_.Requests(route))
        if (seen.at >= bound_.Start() && seen.json.is_object() && seen.json.value("name", "") == secret_ &&
            std::all_of(keys_.begin(), keys_.end(), [&](const std::string& k) { return seen.body.find(k) != std::string::npos; }))
          writes.push_back(std::move(seen));
    if (writes.empty()) return ::testing::AssertionFailure() << "no write of the keys to " << secret_ << " was seen";
    const auto first = std::min_element(writes.begin(), writes.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    return bound_.EndedAt(first->at);
  }

 private:
  const qv::standin::Gateway& gw_;
  const std::string secret_;
  const std::set<std::string> keys_;
  quorvane::testing::TimeBound bound_{kCarriedAtOnce};
};

std::string URLOf(const Relay& relay) { return "http://127.0.0.1:" + std::to_string(relay.Port()) + "/v2"; }

bool Holds(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class SpireE2EReconfigure : public SpireE2E {
 protected:
  // A server whose plugin configuration is in its plugin_data_file, reaching the gateway
  // through a relay that holds each answer back `slow`.
  Server& StartReconfigurable(milliseconds slow) {
    relay = std::make_unique<Relay>(gateway->Port(), slow);
    ServerOptions o = Options();
    o.plugin_data = PluginData(URLOf(*relay));
    o.plugin_data_in_file = true;
    return StartServer(o);
  }

  // The plugin's configuration as the file now holds it.
  nlohmann::ordered_json Data(const Server& s) const { return s.Options().plugin_data; }

  // Holds the requests of these routes at the gateway from now on, until its ReleaseHeld(), and
  // the logins that `login` picks.
  void HoldRoutes(std::set<std::string> routes,
                  std::function<bool(const nlohmann::json&)> login = [](const nlohmann::json&) { return false; }) {
    gateway->gw.Hold([routes = std::move(routes), login = std::move(login)](const qv::standin::Gateway::Seen& seen,
                                                                          int) {
      return routes.count(seen.route) != 0 || (seen.route == "/auth" && login(seen.json));
    });
  }

  // Starts SPIRE's reconfiguration with the plugin's Configure held at its login (the only login
  // the gateway sees meanwhile: the test logs in itself only once the holds are over). The login
  // is held from here on, until its ReleaseHeldOf("/auth") or ReleaseHeld().
  ::testing::AssertionResult BeginHeldAtLogin(Server& s, nlohmann::ordered_json data, Server::Reconfiguration& begun) {
    const int logins = gateway->gw.Count("/auth");
    begun = s.BeginReconfigure(std::move(data));
    if (!begun.signalled) return ::testing::AssertionFailure() << "the server could not be signalled";
    // The bound ends a test whose Configure never comes (SPIRE reads the file, starts the call,
    // the plugin parses it: seconds on a loaded machine).
    if (!gateway->gw.WaitForCount("/auth", logins + 1, milliseconds(60000)))
      return ::testing::AssertionFailure() << "the Configure did not log in at the gateway";
    return ::testing::AssertionSuccess();
  }

  // Lets the Configure's login held at the gateway go on (the last login to arrive); the moment
  // it went on there, or none where it was not held or did not go on.
  std::optional<std::chrono::steady_clock::time_point> LetTheLoginGo() {
    const auto logins = gateway->gw.Requests("/auth");
    const int held_as = logins.empty() ? 0 : logins.back().held_as;
    gateway->gw.ReleaseHeldOf("/auth");
    return gateway->gw.WaitForLetGo(held_as, milliseconds(60000));
  }

  // Runs the CLI on a thread of its own, joined however the test ends (the held requests
  // released first).
  TestThread InBackground(const Server& s, std::vector<std::string> args, Result& out) {
    return TestThread([&s, args = std::move(args), &out] { out = s.Cli(args); },
                      [this] { gateway->gw.ReleaseHeld(); });
  }

  std::unique_ptr<Relay> relay;
};

// A changed setting while a JWT prepare and an X.509 prepare are in flight: the server says it
// reconfigured the plugin, both prepares succeed (the publish finishes with the configuration
// it began with), and the prepared JWT key is in the secret. Then a file the plugin refuses:
// the server keeps the configuration the plugin had, and minting and publishing go on.
TEST_F(SpireE2EReconfigure, AChangedSettingWithPreparesInFlightAndThenAFileThePluginRefuses) {
  Server& s = StartReconfigurable(milliseconds(0));
  // The server's first key, published as it starts (the bound: SPIRE's start on a loaded machine).
  ASSERT_TRUE(WaitFor([&] { return gateway->SecretKeyIDs().size() == 1; }, milliseconds(90000)));

  const int describes = gateway->gw.Count("/describe-item");
  const int mints = gateway->gw.Count("/get-pki-certificate");
  nlohmann::ordered_json changed = Data(s);
  changed["jwt_keys_max_count"] = 12;
  HoldRoutes({"/describe-item", "/get-pki-certificate"}, [](const nlohmann::json&) { return true; });
  Server::Reconfiguration begun;
  ASSERT_TRUE(BeginHeldAtLogin(s, changed, begun));
  Result jwt, x509;
  // The X.509 prepare first, until its mint waits at the gateway; then the JWT prepare, until its
  // publish's first request waits there too. The publish's 5 s begin with its call, and until
  // the Configure goes on the test waits for nothing else but that request. (The bounds end a
  // test whose calls never come: SPIRE's CLI and server on a loaded machine.)
  TestThread x509_prepare = InBackground(s, {"localauthority", "x509", "prepare"}, x509);
  ASSERT_TRUE(gateway->gw.WaitForCount("/get-pki-certificate", mints + 1, milliseconds(60000)));
  TestThread jwt_prepare = InBackground(s, {"localauthority", "jwt", "prepare"}, jwt);
  ASSERT_TRUE(gateway->gw.WaitForCount("/describe-item", describes + 1, milliseconds(60000)));
  // The Configure goes on and takes effect while both are held, at once.
  RestOfTheConfigure rest(s);
  const auto let_go = LetTheLoginGo();
  ASSERT_TRUE(let_go) << "the Configure's held login did not go on";
  rest.StartsAt(*let_go);
  EXPECT_EQ(s.AwaitReconfigured(begun), kReconfigured);
  EXPECT_TRUE(rest.EndedNow()) << "the rest of the Configure, with a publish and a mint in flight";
  gateway->gw.ReleaseHeld();
  jwt_prepare.Join();
  x509_prepare.Join();
  EXPECT_EQ(jwt.code, 0) << jwt.Both();
  EXPECT_EQ(x509.code, 0) << x509.Both();
  const auto held = LocalAuthorities(s, "jwt");
  ASSERT_EQ(held.count("prepared"), 1u);
  EXPECT_TRUE(Holds(gateway->SecretKeyIDs(), held.at("prepared"))) << "the prepared key is not in the secret";
  EXPECT_EQ(LocalAuthorities(s, "x509").count("prepared"), 1u);

  // No issuer name: refused, and the configuration the plugin had stays in force.
  nlohmann::ordered_json refused = Data(s);
  refused.erase("pki_cert_issuer_name");
  ExpectPluginError("Failed to reconfigure plugin");
  EXPECT_EQ(s.Reconfigure(refused), "Failed to reconfigure plugin");
  EXPECT_NE(s.Log().find("pki_cert_isser_name is required"), std::string::npos);
  const std::string out = MintSVID(s, "after-refusal");
  EXPECT_EQ(OpenSSLVerify(out, gateway->pki->Root().PEM(), ReadFile(out + "/svid.pem")), "");
  Must(s, {"localauthority", "jwt", "prepare"});
  EXPECT_TRUE(Holds(gateway->SecretKeyIDs(), LocalAuthorities(s, "jwt").at("prepared")));
}

// A rotated access key: the gateway accepts the old and the new key for the access ID while the
// file changes, a prepare in flight across the change succeeds, and once the gateway refuses the
// old key (and every token it issued so far expires), prepares keep working with the new one.
TEST_F(SpireE2EReconfigure, ARotatedAccessKeyKeepsPreparesWorkingThroughTheChangeAndAfter) {
  constexpr char kNewKey[] = "ak-spire-rotated-7Pw3";
  Server& s = StartReconfigurable(milliseconds(0));
  ASSERT_TRUE(WaitFor([&] { return gateway->SecretKeyIDs().size() == 1; }, milliseconds(90000)));
  gateway->gw.AlsoAcceptAccessKey(Gateway::kAccessID, kNewKey);

  const int describes = gateway->gw.Count("/describe-item");
  nlohmann::ordered_json rotated = Data(s);
  rotated["access_key"] = kNewKey;
  HoldRoutes({"/describe-item"}, [&](const nlohmann::json& login) { return login.value("access-key", "") == kNewKey; });
  Server::Reconfiguration begun;
  ASSERT_TRUE(BeginHeldAtLogin(s, rotated, begun));
  Result during;
  TestThread prepare = InBackground(s, {"localauthority", "jwt", "prepare"}, during);
  ASSERT_TRUE(gateway->gw.WaitForCount("/describe-item", describes + 1, milliseconds(60000)));
  RestOfTheConfigure rest(s);
  const auto let_go = LetTheLoginGo();
  ASSERT_TRUE(let_go) << "the Configure's held login did not go on";
  rest.StartsAt(*let_go);
  EXPECT_EQ(s.AwaitReconfigured(begun), kReconfigured);
  EXPECT_TRUE(rest.EndedNow()) << "the rest of the Configure, with a publish in flight";
  gateway->gw.ReleaseHeld();
  prepare.Join();
  EXPECT_EQ(during.code, 0) << during.Both();

  gateway->gw.RefuseAccessKey(Gateway::kAccessID, Gateway::kAccessKey);
  gateway->gw.ExpireTokens();
  const size_t logins = gateway->gw.Requests("/auth").size();
  // The publish meets the expired token and logs in again, with the new key; the mint then
  // goes out with the token it got. (The secret is read from the stand-in's store: the test's
  // own reads log in with the old key.)
  Must(s, {"localauthority", "jwt", "prepare"});
  const std::string doc = gateway->secrets->Get(Gateway::kSecretName).value_or("");
  EXPECT_NE(doc.find("\"" + LocalAuthorities(s, "jwt").at("prepared") + "\""), std::string::npos) << doc;
  const int issued = gateway->pki->Issued();
  Must(s, {"localauthority", "x509", "prepare"});
  EXPECT_EQ(gateway->pki->Issued(), issued + 1);
  const auto seen = gateway->gw.Requests("/auth");
  ASSERT_GT(seen.size(), logins) << "no login after the old key was refused";
  for (size_t i = logins; i < seen.size(); ++i) EXPECT_EQ(seen[i].json.value("access-key", ""), kNewKey) << i;
  EXPECT_EQ(s.Log().find(kNewKey), std::string::npos) << "the new access key in the server's log";
}

// A move to another secret name on the same gateway, then to another gateway: each time the
// key the server signs with and its prepared key are in the new secret within seconds, without
// a prepare, and the old secret is left as it is. The next X.509 authority is signed by the new
// gateway's issuer, and SVIDs minted once it is active chain to the new gateway's root.
TEST_F(SpireE2EReconfigure, TheServersKeysFollowItToAnotherSecretAndAnotherGateway) {
  Server& s = StartReconfigurable(kSlowGateway);
  Must(s, {"localauthority", "jwt", "prepare"});
  const auto held = LocalAuthorities(s, "jwt");
  ASSERT_EQ(held.count("active"), 1u);
  ASSERT_EQ(held.count("prepared"), 1u);
  const std::set<std::string> keys{held.at("active"), held.at("prepared")};
  auto holds_both = [&](const std::vector<std::string>& ids) {
    return std::all_of(keys.begin(), keys.end(), [&](const std::string& k) { return Holds(ids, k); });
  };
  ASSERT_TRUE(holds_both(gateway->SecretKeyIDs()));
  const std::string first_secret = gateway->ReadSecret().value_or("");

  nlohmann::ordered_json renamed = Data(s);
  renamed["jwt_keys_secret_name"] = "moved-jwt-keys";
  ASSERT_EQ(s.Reconfigure(renamed), kReconfigured);
  // The new store carries the keys at once (a recheck as it starts, and its pruning cycle), and
  // rechecks the move 1, 3, 10 and 30 s later: the bound lets all of them run, each request 0.4 s
  // behind the relay and slower on a loaded machine, and ends a test whose keys never follow.
  CarriedAtOnce to_the_secret(s, gateway->gw, "moved-jwt-keys", keys);
  EXPECT_TRUE(WaitFor([&] { return holds_both(gateway->SecretKeyIDs("moved-jwt-keys")); }, kKeysFollow, milliseconds(10)))
      << "the server's keys did not follow it to the new secret";
  EXPECT_TRUE(to_the_secret.Ended()) << "the keys were not carried to the new secret at once";

  Gateway second;
  Relay second_relay(second.Port(), kSlowGateway);
  nlohmann::ordered_json moved = PluginData(URLOf(second_relay));
  ASSERT_EQ(s.Reconfigure(moved), kReconfigured);
  CarriedAtOnce to_the_gateway(s, second.gw, Gateway::kSecretName, keys);
  EXPECT_TRUE(WaitFor([&] { return holds_both(second.SecretKeyIDs()); }, kKeysFollow, milliseconds(10)))
      << "the server's keys did not follow it to the new gateway";
  EXPECT_TRUE(to_the_gateway.Ended()) << "the keys were not carried to the new gateway at once";
  EXPECT_EQ(gateway->ReadSecret().value_or(""), first_secret) << "the first secret was changed";

  Must(s, {"localauthority", "x509", "prepare"});
  EXPECT_EQ(second.pki->Issued(), 1);
  const auto x509 = LocalAuthorities(s, "x509");
  ASSERT_EQ(x509.count("prepared"), 1u);
  Must(s, {"localauthority", "x509", "activate", "-authorityID", x509.at("prepared")});
  const std::string out = MintSVID(s, "after-move");
  EXPECT_EQ(OpenSSLVerify(out, second.pki->Root().PEM(), ReadFile(out + "/svid.pem")), "");
  // SPIRE keeps the first gateway's root in its bundle beside the new one.
  const auto bundle = PEMBlocks(BundlePEM(s));
  EXPECT_TRUE(Holds(bundle, gateway->pki->Root().PEM()));
  EXPECT_TRUE(Holds(bundle, second.pki->Root().PEM()));
  s.Stop();  // before the second gateway and its relay go
}

}  // namespace
}  // namespace spire_e2e
