// MintX509CAAndSubscribe end to end: the host's CSR goes to the stand-in PKI issuer, and the
// answer's chain and roots come back to the host; every answer form of the issuer, a refused
// token, a slow issuer.
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "tests/plugin_e2e/fixture.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/private_resolver.hpp"
#include "tests/support/test_thread.hpp"
#include "tests/support/wait.hpp"

namespace e2e {
namespace {

using Answer = PKIService::Answer;
using quorvane::testing::WaitUntil;

class MintE2E : public PluginE2E {
 protected:
  // A world whose issuer signs through an intermediate CA.
  void UseIntermediate() { world = std::make_unique<World>(/*intermediate=*/true); }
  // How many token refreshes the plugin has logged.
  long Refreshes() const {
    const auto m = Messages();
    return std::count(m.begin(), m.end(), std::string("refreshing quorvane token"));
  }
};

TEST_F(MintE2E, ReleasedBinaryMintsAVerifiableCA) {
  Launch(Build::kReleased);
  ConfigureOK(Conf::For(world->gw.URL()));
  const std::string csr = x509::MakeCSR("spire-intermediate");
  auto r = Mint(csr);
  ASSERT_TRUE(r.status.ok()) << r.status.error_code() << " " << r.status.error_message();
  ASSERT_EQ(r.responses, 1);
  auto chain = DERs(r.first->x509_ca_chain());
  auto roots = DERs(r.first->upstream_x509_roots());
  ASSERT_EQ(chain.size(), 1u);
  ASSERT_EQ(roots, std::vector<std::string>{world->pki->Root().DER()});
  EXPECT_EQ(x509::CommonName(chain[0]), "spire-intermediate");
  EXPECT_EQ(x509::VerifyChain(chain[0], {}, roots), "");

  // Exactly the three keys, the CSR as Base64 of its PEM, and the current token.
  auto seen = world->gw.Requests("/get-pki-certificate");
  ASSERT_EQ(seen.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [k, v] : seen[0].json.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"cert-issuer-name", "csr-data-base64", "token"}));
  EXPECT_EQ(seen[0].json["token"], world->gw.IssuedTokens().back());
  std::string pem;
  ASSERT_TRUE(x509::DecodeBase64(seen[0].json["csr-data-base64"], pem));
  EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u);
  EXPECT_TRUE(Logged("Certificate and chain received"));
  EXPECT_TRUE(Logged("Finished to mintX509CA"));
}

// The answer forms that succeed: chain and roots, each verified with OpenSSL.
TEST_F(MintE2E, AnswerFormsThatSucceed) {
  struct Case {
    std::string name;
    bool intermediate;
    Answer answer;
    size_t chain_len;
    bool root_is_issued;  // the issued certificate is its own upstream root
  };
  const std::vector<Case> cases = {
      {"one certificate", false, Answer::kIssuedOnly, 1, true},
      {"chain in data", true, Answer::kChainInData, 3, false},
      {"parent_cert with one certificate", false, Answer::kParentCert, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.intermediate) UseIntermediate();
    else world = std::make_unique<World>();
    world->pki->SetAnswer(c.answer);
    Launch();
    ConfigureOK(Conf::For(world->gw.URL()));
    auto r = Mint(x509::MakeCSR("spire-ca"));
    ASSERT_TRUE(r.status.ok()) << r.status.error_message();
    auto chain = DERs(r.first->x509_ca_chain());
    auto roots = DERs(r.first->upstream_x509_roots());
    ASSERT_EQ(chain.size(), c.chain_len);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(x509::CommonName(chain[0]), "spire-ca");
    if (c.root_is_issued) {
      EXPECT_EQ(roots[0], chain[0]);
      EXPECT_TRUE(Logged("Certificate received (root-only issuer, no parent chain)"));
      EXPECT_EQ(x509::VerifyChain(chain[0], {}, {world->pki->Root().DER()}), "");
    } else {
      EXPECT_EQ(roots[0], world->pki->Root().DER());
      std::vector<std::string> rest(chain.begin() + 1, chain.end());
      EXPECT_EQ(x509::VerifyChain(chain[0], rest, roots), "");
    }
    Unload(*host);
    host.reset();
  }
}

// The answer forms that fail, and the service's own failures, as the host sees them.
TEST_F(MintE2E, AnswerFormsThatFail) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  struct Case {
    std::string name;
    Answer answer;
    grpc::StatusCode code;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"parent_cert with two certificates", Answer::kParentTwoCerts, grpc::StatusCode::INTERNAL,
       "failed to parse certificate chain from response: "},
      {"parent_cert empty", Answer::kParentEmpty, grpc::StatusCode::INTERNAL,
       "failed to parse certificate chain from response: "},
      {"parent_cert not base64", Answer::kParentNotBase64, grpc::StatusCode::INTERNAL,
       "failed to decode base64 certificate chain from response: "},
      {"no data", Answer::kNoData, grpc::StatusCode::INTERNAL,
       "failed to parse certificate from response: no PEM blocks"},
      {"empty body", Answer::kEmptyBody, grpc::StatusCode::INTERNAL,
       "failed to parse certificate from response: no PEM blocks"},
      {"data not PEM", Answer::kDataNotPEM, grpc::StatusCode::INTERNAL,
       "failed to parse certificate from response: no PEM blocks"},
      {"data with another block", Answer::kDataWithOtherBlock, grpc::StatusCode::INTERNAL,
       "failed to parse certificate from response: expected block type \"CERTIFICATE\"; got \"PRIVATE KEY\""},
      {"answer not JSON", Answer::kMalformed, grpc::StatusCode::UNKNOWN, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world->pki->SetAnswer(c.answer);
    auto r = Mint(x509::MakeCSR("spire-ca"));
    EXPECT_EQ(r.status.error_code(), c.code) << r.status.error_message();
    EXPECT_EQ(r.status.error_message().rfind(c.prefix, 0), 0u) << r.status.error_message();
    EXPECT_EQ(r.responses, 0);
  }
  EXPECT_FALSE(host->WaitExit(milliseconds(100)).has_value());
}

// A failed certificate request is a plain error (UNKNOWN) with the service's message; a
// failure other than a refused token is not retried and logs in nowhere.
TEST_F(MintE2E, ServiceFailuresArePlainErrorsAndNotRetried) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  const int logins = world->gw.Count("/auth");
  const int calls = world->gw.Count("/get-pki-certificate");
  world->gw.InjectFault("/get-pki-certificate", Gateway::Fault::Status(500, "issuer unavailable"), 1);
  auto r = Mint(x509::MakeCSR("spire-ca"));
  EXPECT_EQ(r.status.error_code(), grpc::StatusCode::UNKNOWN);
  EXPECT_EQ(r.status.error_message(), "Quorvnane error: issuer unavailable");
  EXPECT_EQ(world->gw.Count("/get-pki-certificate"), calls + 1);
  EXPECT_EQ(world->gw.Count("/auth"), logins);
  // An issuer the gateway does not know.
  ConfigureOK(Conf::For(world->gw.URL()).Set("pki_cert_issuer_name", "nobody"));
  r = Mint(x509::MakeCSR("spire-ca"));
  EXPECT_EQ(r.status.error_code(), grpc::StatusCode::UNKNOWN);
  EXPECT_EQ(r.status.error_message(), "Quorvnane error: certificate issuer not found");
}

// A token the gateway refuses, because it expired before the renewal came, because the gateway
// restarted and forgot it, or for no reason the plugin can tell: the mint logs in again at its
// gateway, once, and sends the request once more with the new token. A refusal of the repeat
// too reaches the host as the service's error.
TEST_F(MintE2E, AMintWhoseTokenIsRefusedLogsInAgainAndIsSentOnceMore) {
  Launch(Build::kReleased);
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  struct Case {
    std::string name;
    std::function<void()> refuse;
  };
  const std::vector<Case> cases = {
      {"answered 401 once", [&] { world->gw.InjectFault("/get-pki-certificate", Gateway::Fault::Status(401, "denied"), 1); }},
      {"token expired", [&] { world->gw.ExpireTokens(); }},
      {"gateway restarted", [&] { world->gw.ForgetTokens(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int logins = world->gw.Count("/auth");
    const int calls = world->gw.Count("/get-pki-certificate");
    const long refreshes = Refreshes();
    c.refuse();
    auto r = Mint(x509::MakeCSR("spire-ca"));
    EXPECT_TRUE(r.status.ok()) << r.status.error_code() << " " << r.status.error_message();
    if (!r.status.ok()) continue;
    EXPECT_EQ(x509::VerifyChain(DERs(r.first->x509_ca_chain())[0], {}, {world->pki->Root().DER()}), "");
    EXPECT_EQ(world->gw.Count("/auth"), logins + 1);
    const auto seen = world->gw.Requests("/get-pki-certificate");
    ASSERT_EQ(seen.size(), static_cast<size_t>(calls + 2));
    EXPECT_EQ(seen.back().json.value("token", ""), world->gw.IssuedTokens().back());
    EXPECT_NE(seen[seen.size() - 2].json.value("token", ""), seen.back().json.value("token", ""));
    // Logged before the mint answered: the wait is for the host's reader of the log alone.
    EXPECT_TRUE(WaitUntil([&] { return Refreshes() == refreshes + 1; }, milliseconds(10000)));
  }
  // Refused again after the new login: one login, no third request.
  const int logins = world->gw.Count("/auth");
  const int calls = world->gw.Count("/get-pki-certificate");
  world->gw.InjectFault("/get-pki-certificate", Gateway::Fault::Status(401, "access token expired"), 2);
  auto r = Mint(x509::MakeCSR("spire-ca"));
  EXPECT_EQ(r.status.error_code(), grpc::StatusCode::UNKNOWN);
  EXPECT_EQ(r.status.error_message(), "Quorvnane error: access token expired");
  EXPECT_EQ(world->gw.Count("/get-pki-certificate"), calls + 2);
  EXPECT_EQ(world->gw.Count("/auth"), logins + 1);
}

// A mint whose token is refused logs in again under the host's call: when the host gives up on
// the call while that login is in flight (the gateway holds it), the login and the mint end with
// it, and the next mint, which waits for its turn behind the one in flight, is answered within
// what its own exchange and the end of the one given up on take. Bounded from the host's return
// of the call it gave up on (the plugin's watch of the call sees the cancel within 50 ms, the
// next mint looks for its turn every 50 ms), or, where the test's own call of the next mint
// came later, from that call by its exchange alone; never 5 s past either: a refresh that
// logged in under a time-out of its own (10 s) instead of the host's call holds the mint's turn
// until at least 6 s after a give-up that came 4 s after the call, the latest the test tries.
TEST_F(MintE2E, AMintTheHostGivesUpOnEndsTheTokenRefreshItWaitsFor) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  const std::string csr = x509::MakeCSR("spire-ca");
  const long refreshes = Refreshes();
  const int logins = world->gw.Count("/auth");
  // Every login from now on is held until the test ends.
  world->gw.Hold([](const Gateway::Seen& s, int) { return s.route == "/auth"; });
  // The host gives up 1 s after its call; a loaded machine may bring the refresh's login to the
  // gateway later than that, and the host then tries again with a longer wait, until the login
  // is held when it gives up.
  std::chrono::steady_clock::time_point given_up{};
  for (milliseconds wait(1000); wait <= milliseconds(4000); wait *= 2) {
    world->gw.InjectFault("/get-pki-certificate", Gateway::Fault::Status(401, "access token expired"), 1);
    auto refused = host->MintX509CAAndSubscribe(csr, 3600, wait);
    given_up = std::chrono::steady_clock::now();
    EXPECT_FALSE(refused.status.ok());
    if (world->gw.HeldCount() > 0) break;
    world->gw.ClearFaults();
  }
  ASSERT_EQ(world->gw.HeldCount(), 1) << "the refresh's login never reached the gateway";
  // The refusal, the login cut, the repeat not sent or refused at once, the turn taken, and the
  // next mint's exchange with the gateway on loopback (well under 500 ms on a quiet machine; the
  // exchange alone under 200 ms).
  quorvane::testing::TimeBound from_give_up(milliseconds(500), milliseconds(5000), given_up);
  from_give_up.CountingRunDelayOf(host->pid());
  quorvane::testing::TimeBound from_call(milliseconds(200), milliseconds(5000));
  from_call.CountingRunDelayOf(host->pid());
  auto next = host->MintX509CAAndSubscribe(csr, 3600, milliseconds(20000));
  const auto answered = std::chrono::steady_clock::now();
  auto by_give_up = from_give_up.EndedAt(answered);
  auto by_call = from_call.EndedAt(answered);
  EXPECT_TRUE(by_give_up || by_call) << "the next mint waited for the refresh of a mint the host gave up on: from "
                                     << "the give-up " << by_give_up.message() << "; from its call " << by_call.message();
  ASSERT_TRUE(next.status.ok()) << next.status.error_code() << " " << next.status.error_message();
  EXPECT_EQ(x509::VerifyChain(DERs(next.first->x509_ca_chain())[0], {}, {world->pki->Root().DER()}), "");
  EXPECT_EQ(world->gw.Count("/auth"), logins + 1) << "the held login alone";
  EXPECT_TRUE(WaitUntil([&] { return Refreshes() == refreshes + 1; }, milliseconds(10000)));
  world->gw.ReleaseHeld();
}

// The gateway reads the certificate request on the kept-alive connection of the login and
// closes it without answering: the request may have been acted on, so it is not sent again
// behind the host's back; the host gets a plain error, and its next mint is sent once.
TEST_F(MintE2E, RequestAnsweredByAClosedConnectionIsNotSentAgain) {
  Launch(Build::kReleased);
  ConfigureOK(Conf::For(world->gw.URL()));
  world->gw.InjectFault("/get-pki-certificate", Gateway::Fault::Drop(), 1);
  auto r = Mint(x509::MakeCSR("spire-ca"));
  // (On the login's connection the transport says it did not send the request again; on a new
  // one, which another request of the plugin may have left it, the reply is simply empty.)
  EXPECT_EQ(r.status.error_code(), grpc::StatusCode::UNKNOWN);
  const std::string& message = r.status.error_message();
  EXPECT_TRUE(message.find("not sent again") != std::string::npos ||
              message.find("Empty reply from server") != std::string::npos)
      << message;
  EXPECT_EQ(world->gw.Count("/get-pki-certificate"), 1);
  auto again = Mint(x509::MakeCSR("spire-ca"));
  ASSERT_TRUE(again.status.ok()) << again.status.error_message();
  EXPECT_EQ(world->gw.Count("/get-pki-certificate"), 2);
}

TEST_F(MintE2E, BadCSRIsInvalidArgument) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  for (const std::string& csr : {std::string(), std::string("not a csr"), x509::TestCA::Root("x").DER()}) {
    auto r = Mint(csr);
    EXPECT_EQ(r.status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(r.status.error_message().rfind("failed to parse CSR data: ", 0), 0u) << r.status.error_message();
  }
  EXPECT_EQ(world->gw.Count("/get-pki-certificate"), 0);
}

// Roots: the issuer's root, then the supplemental bundle without duplicates, in bundle order.
TEST_F(MintE2E, SupplementalBundleWithDuplicates) {
  Launch();
  x509::TestCA other = x509::TestCA::Root("Other Root");
  x509::TestCA third = x509::TestCA::Root("Third Root");
  const std::string bundle =
      home.Write("bundle.pem", "leading text\n" + world->pki->Root().PEM() + other.PEM() + other.PEM() + third.PEM());
  ConfigureOK(Conf::For(world->gw.URL()).Set("supplemental_bundle_path", bundle));
  EXPECT_TRUE(Logged("Loading supplemental certificates for inclusion in the bundle"));
  auto r = Mint(x509::MakeCSR("spire-ca"));
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  EXPECT_EQ(DERs(r.first->upstream_x509_roots()),
            (std::vector<std::string>{world->pki->Root().DER(), other.DER(), third.DER()}));
}

// A certificate request that the issuer takes long to answer (an HSM-backed CA, a loaded
// gateway) holds back no other call: a publish and a Configure that come meanwhile are done
// within the time the host gives them, while the issuer still holds its answer. The mint
// finishes with the configuration it began with, although the Configure moved the plugin to
// another gateway; the next mint goes to the new one.
TEST_F(MintE2E, ASlowCertificateRequestHoldsBackNoPublishAndNoConfigure) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  World second;
  // The issuer answers only once the publish and the Configure are done.
  world->gw.Hold([](const Gateway::Seen& s, int) { return s.route == "/get-pki-certificate"; });
  MintResult slow;
  quorvane::testing::TestThread minter([&] { slow = Mint(x509::MakeCSR("spire-ca")); },
                                       [&] { world->gw.ReleaseHeld(); });
  ASSERT_TRUE(world->gw.WaitForHeld(1, milliseconds(5000)));

  // The host allows a publish 5 s; the Configure gets as long. Neither waits for the mint: each
  // takes its own exchanges with a gateway on loopback (each well under 500 ms on a quiet
  // machine: a publish's reads and writes, a Configure's login), plus what the machine added
  // meanwhile. One that waited for the mint a while of its own and then went on
  // ends later than that, within the host's 5 s.
  spire::plugin::types::JWTKey key;
  key.set_key_id("k1");
  key.set_public_key("pub-1");
  quorvane::testing::TimeBound publish(milliseconds(500));
  publish.CountingRunDelayOf(host->pid());
  auto published = host->PublishJWTKeyAndSubscribe(key, milliseconds(5000));
  EXPECT_TRUE(publish.EndedNow()) << "the publish waited for the mint";
  EXPECT_TRUE(published.status.ok()) << published.status.error_code() << " " << published.status.error_message();
  quorvane::testing::TimeBound configure(milliseconds(500));
  configure.CountingRunDelayOf(host->pid());
  grpc::Status configured = host->Configure(Conf::For(second.gw.URL()).HCL(), "example.org", milliseconds(5000));
  EXPECT_TRUE(configure.EndedNow()) << "the Configure waited for the mint";
  EXPECT_TRUE(configured.ok()) << configured.error_code() << " " << configured.error_message();
  EXPECT_NE(world->secrets->Get(kSecretName).value_or("").find("\"k1\""), std::string::npos);

  world->gw.ReleaseHeld();
  minter.Join();
  ASSERT_TRUE(slow.status.ok()) << slow.status.error_message();
  EXPECT_EQ(DERs(slow.first->upstream_x509_roots()), std::vector<std::string>{world->pki->Root().DER()})
      << "the mint in flight did not keep its own configuration";
  EXPECT_EQ(second.pki->Issued(), 0);
  auto next = Mint(x509::MakeCSR("spire-ca"));
  ASSERT_TRUE(next.status.ok()) << next.status.error_message();
  EXPECT_EQ(DERs(next.first->upstream_x509_roots()), std::vector<std::string>{second.pki->Root().DER()});
}

// The gateway named by a host name that stops resolving (its line leaves the plugin's hosts file,
// and its name server never answers: the resolver would wait 30 s). A mint and a publish that the
// host gives up on end when it does, and leave nothing behind: once the name resolves again, the
// next mint is answered within the host's deadline (a mint still waiting for the resolver would
// hold the plugin's mint lock until the resolver gives up, and the next one would wait for it).
TEST_F(MintE2E, CallsWhileTheGatewayNameDoesNotResolveEndWithTheHostsDeadline) {
  if (::geteuid() != 0) GTEST_SKIP() << "a private mount namespace and port 53 need root";
  quorvane::testing::SilentNameServer dns;
  if (!dns.ok()) GTEST_SKIP() << dns.error();
  const std::string name = "gateway.qv-test";
  const quorvane::testing::ResolverFiles files(home.path(), dns.address(), "127.0.0.1 " + name + "\n");
  const std::vector<std::string> command = quorvane::testing::UnderPrivateResolver(files, QV_UA_PLUGIN_TESTHOOKS);
  qv::standin::StartOptions o;
  o.plugin_path = command[0];
  o.args.assign(command.begin() + 1, command.end());
  o.env = SafeEnv(cloud, home);
  auto started = PluginHost::Start(o);
  ASSERT_EQ(started.err, nullptr) << started.err->Error();
  host = std::move(started.value);
  ASSERT_EQ(host->Init().err, nullptr);
  std::string url = world->gw.URL();
  url.replace(url.find("127.0.0.1"), 9, name);
  ConfigureOK(Conf::For(url));
  WaitForFirstPruneCycle();

  files.SetHosts("");
  // Past the plugin's 500 ms after which an idle connection is not used again: each call looks
  // the name up.
  std::this_thread::sleep_for(milliseconds(600));
  const std::string csr = x509::MakeCSR("spire-ca");
  // The host gives up after 1 s, by which time the plugin has looked the name up; a loaded
  // machine may bring it there later than that, and the host then tries again, until the name
  // server has been asked. Each try is 1 s, and a lookup it started is given 2 s to reach the
  // name server before the next: the plugin keeps at most four lookups of a name in flight, one
  // more each second a call waits for them, and the mint below needs one of them free.
  // `quiet_until`: when the name server was last seen not asked. A lookup that asks it later
  // waits for its answer until kNameServerWait after that at the soonest.
  auto quiet_until = std::chrono::steady_clock::now();
  for (int tries = 0; tries < 5; ++tries) {
    auto mint = host->MintX509CAAndSubscribe(csr, 3600, milliseconds(1000));
    EXPECT_FALSE(mint.status.ok());
    if (dns.Asked(milliseconds(2000))) break;
    quiet_until = std::chrono::steady_clock::now();
  }
  spire::plugin::types::JWTKey key;
  key.set_key_id("k1");
  key.set_public_key("pub-1");
  auto publish = host->PublishJWTKeyAndSubscribe(key, milliseconds(1000));
  // The calls given up on have ended with the host's deadline; the newest lookup began by the
  // publish's end at the latest (a call looks the name up again once a second has passed since
  // the newest lookup began, on its way out too). The name stays unresolved for a second and a
  // half more: by then a new lookup can begin at once, so the next mint's lookup, its exchange
  // with the gateway (well under 200 ms on a quiet machine) and the wait are all it takes,
  // plus what the machine added from the publish's end on (a plugin late to its last lookup
  // included). A call given up on that waited for the resolver under a time-out of its own
  // past the host's deadline would hold the mint lock, its lookups at their most, longer.
  constexpr auto kUnresolvedAfter = milliseconds(1500);
  quorvane::testing::TimeBound next_mint(kUnresolvedAfter + milliseconds(200));
  next_mint.CountingRunDelayOf(host->pid());
  EXPECT_FALSE(publish.status.ok());
  EXPECT_TRUE(dns.Asked(milliseconds(0))) << "the lookups did not reach the name server";
  EXPECT_EQ(world->gw.Count("/get-pki-certificate"), 0);
  std::this_thread::sleep_until(next_mint.Start() + kUnresolvedAfter);

  files.SetHosts("127.0.0.1 " + name + "\n");
  // A mint still waiting for the resolver holds the lock until kNameServerWait after
  // quiet_until at the soonest: the host gives up 2 s before that. What is left (above 20 s, as
  // the tries and the publish take a few seconds) is for a loaded machine's mint.
  const auto give_up = quiet_until + quorvane::testing::kNameServerWait - std::chrono::seconds(2);
  const auto left = std::chrono::duration_cast<milliseconds>(give_up - std::chrono::steady_clock::now());
  ASSERT_GT(left, milliseconds(0)) << "the calls given up on took the whole resolver's wait";
  // The test's own steps since the publish (its sleep, the hosts file written) are none of the
  // mint's: where they end later, the mint is bounded from its call, its lookup and exchange.
  quorvane::testing::TimeBound from_call(milliseconds(200));
  from_call.CountingRunDelayOf(host->pid());
  auto again = host->MintX509CAAndSubscribe(csr, 3600, left);
  const auto minted = std::chrono::steady_clock::now();
  auto by_publish = next_mint.EndedAt(minted);
  auto by_call = from_call.EndedAt(minted);
  EXPECT_TRUE(by_publish || by_call) << "the next mint waited for a call the host had given up on: from the publish's end "
                                     << by_publish.message() << "; from its call " << by_call.message();
  ASSERT_TRUE(again.status.ok()) << again.status.error_code() << " " << again.status.error_message();
  EXPECT_EQ(world->gw.Count("/get-pki-certificate"), 1);
}

}  // namespace
}  // namespace e2e
