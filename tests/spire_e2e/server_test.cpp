// One SPIRE server with the plugin: starting healthy, the SVIDs it mints chaining to the
// gateway's root, its local authorities prepared and activated through the plugin, a restart,
// a configuration given as a JSON file, the key types, the configurations it refuses and a
// gateway that goes away, restarts, refuses a token and is slow.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "qv/standin/x509.hpp"
#include "tests/spire_e2e/fixture.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/test_thread.hpp"

namespace spire_e2e {
namespace {

// How often part occurs in text.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The first line of a log that holds both parts ("" when none).
std::string LineWith(const std::string& log, const std::string& a, const std::string& b = "") {
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return line;
  return "";
}

// Seconds since midnight (UTC) of a plugin line's timestamp="...THH:MM:SS.fffZ"; -1 without one.
double StampOf(const std::string& line) {
  const size_t t = line.find("timestamp=\"");
  const size_t time = t == std::string::npos ? t : line.find('T', t);
  if (time == std::string::npos) return -1.0;
  return std::stoi(line.substr(time + 1, 2)) * 3600.0 + std::stoi(line.substr(time + 4, 2)) * 60.0 +
         std::stod(line.substr(time + 7, line.find('Z', time) - time - 7));
}

// Seconds since midnight (UTC) now, on the clock of the plugin's timestamps.
double StampNow() {
  const double since_epoch = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return std::fmod(since_epoch, 86400.0);
}

// b - a for two times of day, across midnight.
double SecondsBetween(double a, double b) {
  double d = b - a;
  if (d < -43200) d += 86400;
  return d;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

TEST_F(SpireE2E, MintedSVIDChainsThroughTheServersCAToTheGatewaysRoot) {
  Server& s = StartServer(Options());
  const std::string out = MintSVID(s, "workload");
  const std::string svid = ReadFile(out + "/svid.pem");
  const auto chain = PEMBlocks(svid);
  ASSERT_GE(chain.size(), 2u) << svid;
  EXPECT_NE(CertText(out + "/svid.pem").find("URI:spiffe://example.org/workload"), std::string::npos);

  // The bundle the CLI writes and shows is the gateway's root, and the SVID verifies to it.
  const std::string root = gateway->pki->Root().PEM();
  EXPECT_EQ(PEMBlocks(ReadFile(out + "/bundle.pem")), std::vector<std::string>{root});
  EXPECT_EQ(PEMBlocks(BundlePEM(s)), std::vector<std::string>{root});
  EXPECT_EQ(OpenSSLVerify(out, ReadFile(out + "/bundle.pem"), svid), "");

  // The server's CA is the one the gateway's issuer signed.
  std::ofstream(out + "/ca.pem") << chain[1];
  const std::string ca = CertText(out + "/ca.pem");
  EXPECT_NE(ca.find("CA:TRUE"), std::string::npos) << ca;
  EXPECT_EQ(gateway->pki->Issued(), 1);
  EXPECT_EQ(OpenSSLVerify(out, root, chain[1]), "");
}

class SpireE2EIntermediate : public SpireE2E {
 protected:
  void SetUp() override {
    intermediate = true;
    SpireE2E::SetUp();
  }
};

TEST_F(SpireE2EIntermediate, TheBundlesAnchorIsTheGatewaysIssuingCA) {
  Server& s = StartServer(Options());
  const std::string out = MintSVID(s, "workload");
  const std::string issuing = gateway->pki->Signer().PEM();
  EXPECT_EQ(PEMBlocks(BundlePEM(s)), std::vector<std::string>{issuing});
  // The anchor is not self-signed: OpenSSL verifies to it as a partial chain.
  EXPECT_EQ(OpenSSLVerify(out, ReadFile(out + "/bundle.pem"), ReadFile(out + "/svid.pem"), true), "");
  EXPECT_EQ(OpenSSLVerify(out, gateway->pki->Root().PEM(),
                          ReadFile(out + "/svid.pem") + issuing), "");
}

TEST_F(SpireE2E, APreparedX509AuthorityIsMintedThroughThePluginAndActivated) {
  Server& s = StartServer(Options());
  const auto before = LocalAuthorities(s, "x509");
  ASSERT_EQ(before.count("active"), 1u);
  const int issued = gateway->pki->Issued();

  const std::string prepared = Must(s, {"localauthority", "x509", "prepare"});
  const auto after = LocalAuthorities(s, "x509");
  ASSERT_EQ(after.count("prepared"), 1u) << prepared;
  EXPECT_NE(after.at("prepared"), before.at("active"));
  EXPECT_EQ(gateway->pki->Issued(), issued + 1);

  Must(s, {"localauthority", "x509", "activate", "-authorityID", after.at("prepared")});
  const auto activated = LocalAuthorities(s, "x509");
  ASSERT_EQ(activated.count("active"), 1u);
  EXPECT_EQ(activated.at("active"), after.at("prepared"));
  EXPECT_EQ(activated.at("old"), before.at("active"));

  // SVIDs now come from the new CA, which chains to the gateway's root too.
  const std::string out = MintSVID(s, "after-activate");
  const std::string text = CertText(out + "/svid.pem");
  std::string akid = after.at("prepared");
  EXPECT_EQ(OpenSSLVerify(out, gateway->pki->Root().PEM(), ReadFile(out + "/svid.pem")), "");
  const auto chain = PEMBlocks(ReadFile(out + "/svid.pem"));
  ASSERT_GE(chain.size(), 2u);
  std::ofstream(out + "/ca.pem") << chain[1];
  // The authority ID is the CA's subject key identifier.
  std::string skid = qv::spire::Run({"openssl", "x509", "-in", out + "/ca.pem", "-noout", "-ext", "subjectKeyIdentifier"}).out;
  skid.erase(std::remove_if(skid.begin(), skid.end(), [](char c) { return !std::isxdigit(static_cast<unsigned char>(c)); }),
             skid.end());
  std::transform(skid.begin(), skid.end(), skid.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_NE(skid.find(akid), std::string::npos) << skid << " vs " << akid << "\n" << text;
}

TEST_F(SpireE2E, APreparedJWTKeyIsPublishedToTheSecretAndSignsOnceActivated) {
  Server& s = StartServer(Options());
  const auto before = LocalAuthorities(s, "jwt");
  ASSERT_EQ(before.count("active"), 1u);
  // The key published as the server starts (the bound: SPIRE's start on a loaded machine).
  ASSERT_TRUE(WaitFor([&] { return gateway->SecretKeyIDs().size() == 1; }, milliseconds(90000)));
  EXPECT_EQ(gateway->SecretKeyIDs(), std::vector<std::string>{before.at("active")});

  Must(s, {"localauthority", "jwt", "prepare"});
  const auto after = LocalAuthorities(s, "jwt");
  ASSERT_EQ(after.count("prepared"), 1u);
  const std::string next = after.at("prepared");
  std::vector<std::string> want{before.at("active"), next};
  std::sort(want.begin(), want.end());
  auto secret = gateway->SecretKeyIDs();
  std::sort(secret.begin(), secret.end());
  EXPECT_EQ(secret, want);
  // The bundle's JWT authorities are exactly the secret's keys.
  EXPECT_EQ(BundleJWTKeyIDs(s), want);

  Must(s, {"localauthority", "jwt", "activate", "-authorityID", next});
  const std::string token = Trim(Must(s, {"jwt", "mint", "-spiffeID", "spiffe://example.org/w", "-audience", "a"}));
  EXPECT_EQ(JWTKeyID(token), next) << token;
}

TEST_F(SpireE2E, ARestartWithTheDiskKeyManagerKeepsTheAuthorityAndTheSecretKeepsEveryKey) {
  ServerOptions o = Options();
  o.key_manager = "disk";
  Server& s = AddServer(o);
  // Another server publishing to the same secret: the restarted one must keep its keys too.
  Server& other = AddServer(Options());
  s.Start();
  other.Start();
  ASSERT_TRUE(BecomesHealthy(s));
  ASSERT_TRUE(BecomesHealthy(other));
  Must(s, {"localauthority", "jwt", "prepare"});
  Must(other, {"localauthority", "jwt", "prepare"});
  const auto x509 = LocalAuthorities(s, "x509");
  const std::string before = MintSVID(s, "before");
  auto keys = gateway->SecretKeyIDs();
  ASSERT_EQ(keys.size(), 4u);
  const int issued = gateway->pki->Issued();

  s.Stop();
  const size_t cycles = Count(s.Log(), "[pruneExpiredJWTKeys]");
  s.Start();
  ASSERT_TRUE(BecomesHealthy(s));
  EXPECT_EQ(LocalAuthorities(s, "x509").at("active"), x509.at("active"));
  EXPECT_EQ(gateway->pki->Issued(), issued) << "the restart minted a new CA";
  // An SVID of before the restart still verifies to the bundle after it, and one minted after
  // it comes from the same CA and verifies to the gateway's root.
  EXPECT_EQ(OpenSSLVerify(before, BundlePEM(s), ReadFile(before + "/svid.pem")), "");
  const std::string after = MintSVID(s, "after");
  EXPECT_EQ(OpenSSLVerify(after, gateway->pki->Root().PEM(), ReadFile(after + "/svid.pem")), "");
  const auto chain_before = PEMBlocks(ReadFile(before + "/svid.pem")), chain_after = PEMBlocks(ReadFile(after + "/svid.pem"));
  ASSERT_GE(chain_after.size(), 2u);
  EXPECT_EQ(chain_after[1], chain_before.at(1));
  EXPECT_EQ(gateway->pki->Issued(), issued);
  // The restarted plugin prunes the secret at once: once it has, every key of both servers is
  // still there.
  // (At once, the next 6 h later: the bound is the restarted plugin's start on a loaded machine.)
  EXPECT_TRUE(WaitFor([&] { return Count(s.Log(), "[pruneExpiredJWTKeys]") > cycles; }, milliseconds(90000)));
  auto now = gateway->SecretKeyIDs();
  std::sort(now.begin(), now.end());
  for (const auto& k : keys) EXPECT_TRUE(std::binary_search(now.begin(), now.end(), k)) << k << " lost";
}

TEST_F(SpireE2E, AServerConfiguredThroughAJSONFileWithExtraRootsAndASecretOfItsOwn) {
  // Roots of another PKI that the trust bundle should carry too.
  const auto extra = qv::standin::x509::TestCA::Root("extra root of another PKI");
  dir.Write("extra-roots.pem", extra.PEM());
  ServerOptions o = Options();
  o.plugin_data_in_file = true;
  o.plugin_data["supplemental_bundle_path"] = dir.Path("extra-roots.pem");
  o.plugin_data["jwt_keys_secret_name"] = "spire-own-jwt-keys";
  Server& s = StartServer(o);
  // Only the file has the plugin's settings.
  ASSERT_EQ(ReadFile(s.Dir() + "/server.conf").find("pki_cert_issuer_name"), std::string::npos);

  // The bundle holds the gateway's root and the extra one, and an SVID verifies to the gateway's.
  auto bundle = PEMBlocks(BundlePEM(s));
  std::vector<std::string> want{gateway->pki->Root().PEM(), extra.PEM()};
  std::sort(bundle.begin(), bundle.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(bundle, want);
  const std::string out = MintSVID(s, "workload");
  EXPECT_EQ(OpenSSLVerify(out, gateway->pki->Root().PEM(), ReadFile(out + "/svid.pem")), "");
  EXPECT_EQ(OpenSSLVerify(out, ReadFile(out + "/bundle.pem"), ReadFile(out + "/svid.pem")), "");

  // The JWT keys go to the secret named, none to the default one.
  Must(s, {"localauthority", "jwt", "prepare"});
  const auto held = LocalAuthorities(s, "jwt");
  ASSERT_EQ(held.size(), 2u);
  std::vector<std::string> keys{held.at("active"), held.at("prepared")};
  auto secret = gateway->SecretKeyIDs("spire-own-jwt-keys");
  std::sort(keys.begin(), keys.end());
  std::sort(secret.begin(), secret.end());
  EXPECT_EQ(secret, keys);
  EXPECT_EQ(gateway->ReadSecret(Gateway::kSecretName), std::nullopt);
  EXPECT_EQ(BundleJWTKeyIDs(s), keys);
}

class SpireE2EKeyType : public SpireE2E, public ::testing::WithParamInterface<std::string> {};

TEST_P(SpireE2EKeyType, CAAndJWTKeysOfThisType) {
  ServerOptions o = Options();
  o.ca_key_type = GetParam();
  o.jwt_key_type = GetParam();
  Server& s = StartServer(o);
  const std::string out = MintSVID(s, "workload");
  const auto chain = PEMBlocks(ReadFile(out + "/svid.pem"));
  ASSERT_GE(chain.size(), 2u);
  std::ofstream(out + "/ca.pem") << chain[1];
  const std::string ca = CertText(out + "/ca.pem");
  const std::string want = GetParam() == "ec-p384" ? "NIST CURVE: P-384" : GetParam() == "rsa-2048" ? "(2048 bit)" : "(4096 bit)";
  EXPECT_NE(ca.find(want), std::string::npos) << ca;
  EXPECT_EQ(OpenSSLVerify(out, gateway->pki->Root().PEM(), ReadFile(out + "/svid.pem")), "");
  Must(s, {"localauthority", "jwt", "prepare"});
  auto secret = gateway->SecretKeyIDs();
  std::sort(secret.begin(), secret.end());
  EXPECT_EQ(secret.size(), 2u);
  EXPECT_EQ(BundleJWTKeyIDs(s), secret);
}

INSTANTIATE_TEST_SUITE_P(Types, SpireE2EKeyType, ::testing::Values("rsa-2048", "ec-p384", "rsa-4096"),
                         [](const auto& info) {
                           std::string n = info.param;
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

struct Refusal {
  const char* name;
  const char* key;
  const char* value;
  const char* message;  // what the server's log carries from the plugin
  const char* detail;   // and a line of the plugin's own log before it ("": none)
  // The error-level lines of the plugin that the refusal brings about (a part of each).
  std::vector<std::string> plugin_errors;
  // Run the build with test hooks instead of the installed binary, for the reason given ("":
  // the installed binary).
  const char* test_hooks_because;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SpireE2ERefusal : public SpireE2E, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SpireE2ERefusal, TheServerDoesNotStartAndItsLogSaysWhy) {
  ServerOptions o = Options();
  o.plugin_data[GetParam().key] = GetParam().value;
  // The cloud identity sources are kept on this machine all the same: AWS's and Google's by
  // their own variables, Azure's only by the build with test hooks (see the cases).
  const std::string dead = "127.0.0.1:" + std::to_string(FreePort());
  o.env = {{"AWS_EC2_METADATA_DISABLED", "true"}, {"GCE_METADATA_HOST", dead},
           {"QV_TEST_AZURE_ENDPOINT", "http://" + dead}, {"AWS_SHARED_CREDENTIALS_FILE", dir.Path("none")},
           {"AWS_CONFIG_FILE", dir.Path("none")}, {"AWS_ACCESS_KEY_ID", std::nullopt},
           {"GOOGLE_APPLICATION_CREDENTIALS", std::nullopt}};
  const bool hooks = *GetParam().test_hooks_because;
  SCOPED_TRACE(hooks ? std::string("the build with test hooks, since ") + GetParam().test_hooks_because
                     : std::string("the installed binary"));
  Server& s = AddServer(o, hooks ? QV_UA_PLUGIN_TESTHOOKS : QV_UA_PLUGIN_RELEASED);
  for (const auto& e : GetParam().plugin_errors) ExpectPluginError(e);
  s.Start();
  const auto code = s.WaitExit(milliseconds(90000));
  ASSERT_TRUE(code.has_value()) << "the server kept running";
  EXPECT_NE(*code, 0);
  const std::string log = s.Log();
  EXPECT_NE(log.find(std::string("Server crashed")), std::string::npos);
  for (const char* m : {GetParam().message, GetParam().detail})
    EXPECT_NE(log.find(m), std::string::npos) << "no \"" << m << "\" in the log";
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, SpireE2ERefusal,
    ::testing::Values(Refusal{"WrongAccessKey", "access_key", "ak-wrong",
                              "failed to configure plugin \\\"quorvane\\\": rpc error: code = InvalidArgument desc = "
                              "failed to connect client and detect access type",
                              "authWithAccessKey ERR: authentication failed",
                              {"authWithAccessKey ERR: authentication failed", "authWithK8S ERR: authentication failed",
                               "msg=\"Failed to configure plugin\" error=\"rpc error: code = InvalidArgument desc = failed to "
                               "connect client and detect access type\""},
                              "a refused access key makes the plugin try the cloud methods, and the installed binary "
                              "asks Azure's instance metadata service at its link-local address, off this machine"},
                      Refusal{"EmptyIssuer", "pki_cert_issuer_name", "",
                              "desc = pki_cert_isser_name is required", "",
                              {"msg=\"Failed to configure plugin\" error=\"rpc error: code = InvalidArgument desc = "
                               "pki_cert_isser_name is required\""},
                              ""},
                      Refusal{"UnknownIssuer", "pki_cert_issuer_name", "no-such-issuer",
                              "upstreamauthority(quorvane): Quorvnane error: certificate issuer not found", "", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The gateway goes away, comes back, restarts (forgetting every token it issued), refuses a
// token once, and is slow to issue a certificate: it holds the request back until a JWT prepare
// made meanwhile has come back. While it is away prepares fail and the server keeps issuing
// SVIDs; the token renewal that fails meanwhile is tried again within seconds, so that it
// succeeds soon after the gateway is back (the test build renews every 12 s and retries 0.1 s
// after a failure, doubling up to 1 s), and the outage is one failure line in the log however
// long it lasts. Each try after a failure comes its wait after it, as the plugin's timestamps
// tell, no sooner and no later than the wait and one wake of the routine plus what the machine
// added meanwhile; and by the gateway's return as many tries have come as the waits allow. Afterwards every prepare succeeds: a mint whose token is refused logs in again,
// a JWT prepare whose token expired while the secret was deleted creates the secret, and a JWT
// prepare made while the issuer has not answered is not held back by the certificate request
// (SPIRE gives a publish 5 s).
TEST_F(SpireE2E, AGatewayAwayRestartedOrSlowCostsNoPrepareOnceItAnswers) {
  constexpr milliseconds kRenewal{12000};
  constexpr milliseconds kRetryFirst{100};
  // The wait after the n-th failure: the first retry's, doubling, up to ten times it.
  auto wait_after = [&](int n) { return std::min(kRetryFirst * (1 << std::min(n - 1, 4)), kRetryFirst * 10); };
  // Between a failure's line and the next try's: one wake of the routine and one line.
  constexpr milliseconds kOneWake{50};
  Relay relay(gateway->Port());
  ServerOptions o = Options();
  o.plugin_data["quorvane_gateway_url"] = "http://127.0.0.1:" + std::to_string(relay.Port()) + "/v2";
  o.env = {{"QV_TEST_AUTH_INTERVAL_MS", std::to_string(kRenewal.count())},
           {"QV_TEST_AUTH_RETRY_MS", std::to_string(kRetryFirst.count())}};
  Server& s = AddServer(o, QV_UA_PLUGIN_TESTHOOKS);
  s.Start();
  ASSERT_TRUE(BecomesHealthy(s));
  ExpectPluginError("Failed to run authenticator");
  ExpectPluginError("ended with an error");
  ExpectPluginError("authWithAccessKey ERR");
  auto renewal_failures = [&] {
    size_t n = 0;
    for (const auto& line : PluginErrorLines(s.Log())) n += line.find("Failed to run authenticator") != std::string::npos;
    return n;
  };

  relay.Stop();
  // What the machine adds from here until the renewal has succeeded again.
  quorvane::testing::MachineDelay delay;
  Result failed = s.Cli({"localauthority", "jwt", "prepare"});
  EXPECT_NE(failed.code, 0);
  EXPECT_NE(failed.Both().find("Couldn't connect to server"), std::string::npos) << failed.Both();
  Result x509 = s.Cli({"localauthority", "x509", "prepare"});
  EXPECT_NE(x509.code, 0) << x509.Both();
  EXPECT_TRUE(s.Healthy());
  const std::string out = MintSVID(s, "while-away");
  EXPECT_EQ(OpenSSLVerify(out, gateway->pki->Root().PEM(), ReadFile(out + "/svid.pem")), "");
  // The renewal fails while the gateway is away, and is tried again meanwhile, each try failing
  // at debug level only. (The renewal is due within kRenewal; what is beyond it is the failing
  // try and its line in the server's log on a loaded machine.) The gateway stays away 3 s from
  // the first failure, whatever the tries do: the waits after it (0.1, 0.2, 0.4, 0.8 and 1 s)
  // have five tries begin in that time, the last after a wait of ten times the first, which is
  // counted below once the renewal has succeeded.
  ASSERT_TRUE(WaitFor([&] { return renewal_failures() == 1; }, kRenewal + milliseconds(60000)));
  std::this_thread::sleep_for(milliseconds(3000));
  EXPECT_TRUE(WaitFor([&] { return s.Log().find("msg=\"Failed to run authenticator\" attempt=3 ") != std::string::npos; },
                      milliseconds(30000)))
      << "the renewal was not tried again while the gateway was away";

  const size_t tokens = gateway->gw.IssuedTokens().size();
  relay.Start();
  const double back = StampNow();
  // One of those tries succeeds, not the renewal of the next interval: its success says how many
  // tries failed. (The next try is due within 2 s; the bounds are the login through the relay and
  // the plugin's line reaching the server's log on a loaded machine.)
  EXPECT_TRUE(WaitFor([&] { return gateway->gw.IssuedTokens().size() > tokens; }, milliseconds(60000)))
      << "the renewal did not succeed again";
  EXPECT_TRUE(WaitFor([&] { return s.Log().find("failed_attempts=") != std::string::npos; }, milliseconds(60000)))
      << "the renewal's success after the outage is not logged";
  delay.Stop();
  {
    // The try that succeeded came one wait (2 s at most) after the one before failed, on the
    // plugin's own clock (the timestamp of its lines); a routine whose tries waited for the next
    // interval would come close to kRenewal after (on the schedule's next tick: kRenewal after
    // the one before was due, less the little it was late). Between the two lines are that
    // wait, one wake of the routine and one line, which a loaded machine stretches, but not by
    // the 4 s that remain of half the interval.
    // (The last refused try is the one before the success: the gateway was away for each.)
    const std::string log = s.Log();
    auto line_with = [&](const std::string& a, const std::string& b) { return LineWith(log, a, b); };
    auto at = StampOf;
    const std::string success = line_with("failed_attempts=", "successfully retrieved new token");
    const size_t n = success.find("failed_attempts=");
    ASSERT_NE(n, std::string::npos);
    const int failed = std::stoi(success.substr(n + std::string("failed_attempts=").size()));
    ASSERT_GE(failed, 3) << success;
    const std::string last_failure = line_with("msg=\"Failed to run authenticator\" attempt=" + std::to_string(failed) + " ", "");
    const std::string next_try = line_with("msg=\"retrieving new token\" attempt=" + std::to_string(failed + 1) + " ", "");
    ASSERT_FALSE(last_failure.empty());
    ASSERT_FALSE(next_try.empty());
    double gap = at(next_try) - at(last_failure);
    if (gap < -43200) gap += 86400;  // past midnight
    ASSERT_GE(at(last_failure), 0.0) << last_failure;
    ASSERT_GE(at(next_try), 0.0) << next_try;
    EXPECT_LT(gap, std::chrono::duration<double>(kRenewal / 2).count())
        << "the try after the outage waited for the next interval: " << std::to_string(gap)
        << " s after the last failure";

    // Every try after a failure, by the plugin's timestamps: the n-th failure's line (the first
    // at error level, without its attempt), then the next try's, its wait after it. A try that
    // came later than its wait, one wake and what the machine added over the whole outage
    // waited longer than the schedule says (a stretched wait, a look now and then); the
    // timestamps are whole milliseconds.
    const double added = std::chrono::duration<double>(delay.Added()).count();
    const double wake = std::chrono::duration<double>(kOneWake).count();
    std::vector<double> failures{at(line_with("level=error msg=\"Failed to run authenticator\"", ""))}, tries;
    for (int n = 2; n <= failed + 1; ++n) {
      const std::string a = " attempt=" + std::to_string(n) + " ";
      tries.push_back(at(line_with("msg=\"retrieving new token\"" + a, "")));
      if (n <= failed) failures.push_back(at(line_with("msg=\"Failed to run authenticator\"" + a, "")));
    }
    ASSERT_GE(failures.front(), 0.0) << "no first failure's line";
    std::string gaps;
    bool in_time = true;
    for (size_t i = 0; i < tries.size(); ++i) {
      ASSERT_GE(tries[i], 0.0) << "no line of attempt " << i + 2;
      ASSERT_GE(failures[i], 0.0) << "no failure's line of attempt " << i + 1;
      const double gap_i = SecondsBetween(failures[i], tries[i]);
      const double wait = std::chrono::duration<double>(wait_after(static_cast<int>(i) + 1)).count();
      gaps += " " + std::to_string(std::lround(gap_i * 1000)) + " (" + std::to_string(std::lround(wait * 1000)) + ")";
      in_time = in_time && gap_i >= wait - 0.005 && gap_i <= wait + wake + added;
    }
    std::cout << "[tries] ms from each failure to the next try (the wait by design):" << gaps << "; the machine added "
              << std::lround(added * 1000) << " ms\n";
    EXPECT_TRUE(in_time) << "a try after a failure came before its wait, or later than its wait plus "
                         << kOneWake.count() << " ms and what the machine added (" << std::lround(added * 1000)
                         << " ms): ms from each failure to the next try (the wait by design):" << gaps;

    // Counted from below: the tries that began before the gateway came back are at least as many
    // as the waits that fit in the outage, less the tries' own time and what the machine added.
    int begun = 0;
    double trying = 0;
    for (size_t i = 0; i < tries.size(); ++i) {
      if (SecondsBetween(tries[i], back) <= 0) continue;
      ++begun;
      const double ended = i + 1 < failures.size() && SecondsBetween(failures[i + 1], back) > 0 ? failures[i + 1] : back;
      trying += SecondsBetween(tries[i], ended);
    }
    const double waiting = SecondsBetween(failures.front(), back) - trying - added;
    int due = 0;
    for (double waited = 0;; ++due) {
      waited += std::chrono::duration<double>(wait_after(due + 1)).count();
      if (waited > waiting) break;
    }
    EXPECT_GE(begun, due) << "tries begun before the gateway came back, "
                          << std::lround(SecondsBetween(failures.front(), back) * 1000) << " ms after the first failure ("
                          << std::lround(trying * 1000) << " ms of them trying, the machine added "
                          << std::lround(added * 1000) << " ms), against the waits that fit in the rest";
  }
  EXPECT_EQ(renewal_failures(), 1u) << "the outage is logged more than once";
  Must(s, {"localauthority", "jwt", "prepare"});
  const auto held = LocalAuthorities(s, "jwt");
  ASSERT_EQ(held.count("prepared"), 1u);
  const auto secret = gateway->SecretKeyIDs();
  EXPECT_NE(std::find(secret.begin(), secret.end(), held.at("prepared")), secret.end());
  Must(s, {"localauthority", "x509", "prepare"});

  // The gateway restarts and knows none of its tokens; then it refuses one once.
  gateway->gw.ForgetTokens();
  Must(s, {"localauthority", "x509", "prepare"});
  const int mints = gateway->gw.Count("/get-pki-certificate");
  gateway->gw.InjectFault("/get-pki-certificate", qv::standin::Gateway::Fault::Status(401, "access token expired"), 1);
  Must(s, {"localauthority", "x509", "prepare"});
  EXPECT_EQ(gateway->gw.Count("/get-pki-certificate"), mints + 2) << "the refused mint was not sent again";

  // The token expires before its renewal comes, and the secret was deleted whole: the
  // prepare's first request is refused, and after the new login the secret is absent, which
  // the publish creates with the key.
  gateway->gw.ExpireTokens();
  gateway->secrets->Delete({{"name", Gateway::kSecretName}});
  Must(s, {"localauthority", "jwt", "prepare"});
  const auto recreated = gateway->SecretKeyIDs();
  EXPECT_NE(std::find(recreated.begin(), recreated.end(), LocalAuthorities(s, "jwt").at("prepared")), recreated.end());

  // An issuer that answers only once a JWT prepare made meanwhile has come back: a publish that
  // waited for the certificate request would fail at SPIRE's 5 s.
  const int before_slow = gateway->gw.Count("/get-pki-certificate");
  const int held_before = gateway->gw.HeldCount();
  gateway->gw.Hold([before_slow](const qv::standin::Gateway::Seen& seen, int n) {
    return seen.route == "/get-pki-certificate" && n == before_slow + 1;
  });
  Result slow;
  quorvane::testing::TestThread x509_prepare([&] { slow = s.Cli({"localauthority", "x509", "prepare"}); },
                                             [&] { gateway->gw.ReleaseHeld(); });
  // (The bound: the CLI's start and the server's call to the plugin on a loaded machine.)
  ASSERT_TRUE(gateway->gw.WaitForHeld(held_before + 1, milliseconds(60000)));
  Must(s, {"localauthority", "jwt", "prepare"});
  gateway->gw.ReleaseHeld();
  x509_prepare.Join();
  EXPECT_EQ(slow.code, 0) << slow.Both();
}

}  // namespace
}  // namespace spire_e2e
