// The plugin process, Init and Configure as the SPIRE server drives them.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "tests/plugin_e2e/fixture.hpp"
#include "tests/support/loopback_socket.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/test_thread.hpp"
#include "tests/support/wait.hpp"
#include "tests/support/fifo.hpp"

namespace e2e {
namespace {

using quorvane::testing::TestThread;
using quorvane::testing::TimeBound;
using quorvane::testing::WaitUntil;

// The lines awaited with this were written before the call that caused them returned: the wait
// is only for the host's reader of the plugin's standard error, which a loaded machine slows.
constexpr milliseconds kLogRead{10000};

// What the design allows a host call of the plugin that waits for nothing but the loopback
// gateway: a Configure (its decoding, its logins, its commit and the start of the new key
// store, the stop of the one it replaced), a mint or a publish (their few requests). The
// sanitizer build takes some tens of milliseconds for one on a quiet machine. A bound made of
// it adds what the machine added over the same span; a call that waited some seconds for
// something it should not (a FIFO, a lock held meanwhile, a login left to a time-out of its
// own, the calls of the configuration it replaced) ends later.
constexpr milliseconds kHostCall{500};

// A host call made on a thread of its own, and how it kept to kHostCall from the call to its
// answer (the plugin's threads' wait to run counted).
std::future<std::pair<grpc::Status, ::testing::AssertionResult>> AnsweredWithin(pid_t plugin,
                                                                                std::function<grpc::Status()> call) {
  return std::async(std::launch::async, [plugin, call = std::move(call)] {
    TimeBound answered(kHostCall);
    answered.CountingRunDelayOf(plugin);
    const grpc::Status st = call();
    return std::make_pair(st, answered.EndedNow());
  });
}
// Expects a call made by AnsweredWithin answered, and within its bound; `what` names it.
void ExpectAnsweredInTime(std::future<std::pair<grpc::Status, ::testing::AssertionResult>>& call, const std::string& what) {
  const auto answered = call.get();
  EXPECT_TRUE(answered.first.ok()) << what << ": " << answered.first.error_message();
  EXPECT_TRUE(answered.second) << what;
}

// From the end of a host call's context (its deadline passed, or the host cancelled it) to the
// line of the login it cut, read by the host: the plugin's look at the call's cancellation
// (every 50 ms), the transport's cut, and the line's way through the plugin's standard error.
constexpr milliseconds kCutAndLogged{300};

TEST_F(PluginE2E, WithoutTheCookieThePluginRefusesToRun) {
  qv::standin::StartOptions o;
  o.plugin_path = QV_UA_PLUGIN_RELEASED;
  o.cookie = false;
  o.env = SafeEnv(cloud, home);
  auto launched = PluginHost::Launch(o);
  ASSERT_EQ(launched.err, nullptr);
  auto exit = launched.value->WaitExit(milliseconds(10000));
  ASSERT_TRUE(exit.has_value());
  EXPECT_TRUE(exit->exited);
  EXPECT_EQ(exit->code, 1);
  EXPECT_NE(launched.value->RawStderr().find("This binary is a plugin. These are not meant to be executed directly."),
            std::string::npos);
}

// The released binary: Init hands over the host's logger (every later line is a JSON record),
// Configure from HCL succeeds, and Shutdown ends the process cleanly.
TEST_F(PluginE2E, ReleasedBinaryConfiguresFromHCLAndShutsDown) {
  Launch(Build::kReleased);
  ConfigureOK(Conf::For(world->gw.URL()));
  for (const char* m : {"trying to detect privileged credentials for p-e2e-0001",
                        "successfully connected using access_key access type",
                        "jwt_keys_secret_name not specified, using default \"ca1-jwt-keys\"...",
                        "starting authentication routine to " "http://127.0.0.1:",
                        "Starting runForeverWithContext"}) {
    const std::string prefix = m;
    EXPECT_TRUE(host->WaitForLog([&](const qv::standin::LogEntry& e) { return e.message.rfind(prefix, 0) == 0; },
                                 kLogRead))
        << m;
  }
  for (const auto& e : host->Logs()) EXPECT_TRUE(e.json) << "not a JSON record: " << e.raw;
  // The host kills a plugin that has not exited 2 s after Shutdown. Under the sanitizers the
  // exit includes the leak check, which on a loaded machine alone takes longer than that: the
  // plugin is given 10 s here, still far below one that does not end at all.
  auto stop = host->Stop(milliseconds(10000));
  EXPECT_TRUE(stop.shutdown.ok()) << stop.shutdown.error_message();
  EXPECT_FALSE(stop.killed) << "plugin failed to exit gracefully";
  EXPECT_TRUE(stop.exit.exited);
  EXPECT_EQ(stop.exit.code, 0);
}

TEST_F(PluginE2E, ConfiguresFromJSONTextWithKeysInAnyCase) {
  Launch(Build::kReleased);
  Conf c = Conf::For(world->gw.URL());
  nlohmann::ordered_json upper = nlohmann::ordered_json::object();
  for (const auto& [k, v] : c.values.items()) {
    std::string key = k;
    for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    upper[key] = v;
  }
  upper["jwt_keys_secret_name"] = "from-json";
  ASSERT_TRUE(host->Configure("  \n" + upper.dump(2), "example.org").ok());
  ASSERT_EQ(world->gw.Count("/auth"), 1);
  // The configured secret name is the one the key store uses.
  auto r = Publish("k1", "pub-1", 0);
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  EXPECT_TRUE(world->secrets->Get("from-json").has_value());
}

TEST_F(PluginE2E, ServerIdFileIsCreatedPrivately) {
  Launch();
  const std::string path = home.Path("server_id");
  ConfigureOK(Conf::For(world->gw.URL()).Set("key_metadata_file", path));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(st.st_size, 36);
  EXPECT_TRUE(host->WaitForLog([](const qv::standin::LogEntry& e) { return e.message == "Loaded server id"; },
                               kLogRead));
}

// A ConfigureRequest without core_configuration: an empty trust domain, not a crash.
TEST_F(PluginE2E, ConfigureWithoutCoreConfiguration) {
  Launch();
  auto stub = spire::service::common::config::v1::Config::NewStub(host->channel());
  grpc::ClientContext ctx;
  spire::service::common::config::v1::ConfigureRequest req;
  req.set_hcl_configuration(Conf::For(world->gw.URL()).HCL());
  spire::service::common::config::v1::ConfigureResponse resp;
  grpc::Status st = stub->Configure(&ctx, req, &resp);
  EXPECT_TRUE(st.ok()) << st.error_message();
  EXPECT_FALSE(host->WaitExit(milliseconds(200)).has_value()) << "the plugin died";
}

// The gateway URL's password never reaches the log.
TEST_F(PluginE2E, GatewayPasswordIsRedactedInTheLog) {
  Launch();
  const std::string url = "http://gwuser:gw-pass-31337@127.0.0.1:" + std::to_string(world->gw.Port()) + "/v2";
  extra_secrets.push_back("gw-pass-31337");
  ConfigureOK(Conf::For(url));
  EXPECT_TRUE(Logged("starting authentication routine to http://gwuser:xxxxx@127.0.0.1:" +
                     std::to_string(world->gw.Port()) + "/v2"));
  // And not in the message of a failed login either.
  grpc::Status st = Configure(Conf::For(url).Set("access_key", "wrong-key-9876"));
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message().find("gw-pass-31337"), std::string::npos);
}

// A gateway URL whose password begins with what ends a host ("?", "#" or "/", unencoded), or
// with digits and then one of them, would read as the user name for a host, with a port (empty,
// or the digits): the Configure fails on it without sending anything, to the gateway or to the
// host the user name names at that port, and names the URL in the log without the password,
// which is hidden wherever else it stands (the rest of it too: "!" and "@" are what a query
// would encode). Digits above 65535 make a URL libcurl cannot read, its password hidden all
// the same.
TEST_F(PluginE2E, AGatewayPasswordThatBeginsWithWhatEndsAHostIsHidden) {
  Launch();
  const std::string port = std::to_string(world->gw.Port());
  // A listener at what "localhost:P" and "127.0.0.1:P" name; it counts what connects.
  auto named = quorvane::testing::BindLoopback(8);
  const std::string p = std::to_string(named.port);
  std::atomic<int> connections{0};
  std::atomic<bool> done{false};
  std::thread listener([&] {
    // Until done, and nothing more waits to be accepted.
    for (;;) {
      pollfd pfd{named.fd.get(), POLLIN, 0};
      if (::poll(&pfd, 1, 50) == 1) {
        qv::UniqueFd c(::accept(named.fd.get(), nullptr, nullptr));
        if (c) ++connections;
      } else if (done) {
        break;
      }
    }
  });
  const std::string userinfos[] = {"admin:?",      "admin:#",
                                   "admin:/",      "admin:?P@ss!",
                                   "admin:77?",    "admin:77/",
                                   "admin:1234#",  "admin:99999/",
                                   "localhost:" + p + "?", "localhost:" + p + "/",
                                   "localhost:" + p + "#", "127.0.0.1:" + p + "?"};
  // A password of its own for each (the log hides each password it was given before).
  for (size_t i = 0; i < std::size(userinfos); ++i) {
    SCOPED_TRACE(userinfos[i]);
    const std::string password = "gw-pass-" + std::to_string(27182 + 100 * i);
    extra_secrets.push_back(password);
    grpc::Status st = Configure(Conf::For("http://" + userinfos[i] + password + "@127.0.0.1:" + port + "/v2"));
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(st.error_message().find(password), std::string::npos) << st.error_message();
  }
  done = true;
  listener.join();
  EXPECT_EQ(connections.load(), 0);
  EXPECT_EQ(world->gw.Count("/auth"), 0);
  for (const std::string user : {"admin", "localhost", "127.0.0.1"}) {
    const std::string named_url = "authWithAccessKey ERR: authentication failed http://" + user + ":xxxxx@127.0.0.1:" +
                                  port + "/v2, parse \"http://" + user + ":xxxxx@127.0.0.1:" + port + "/v2/auth\": ";
    EXPECT_TRUE(host->WaitForLog([&](const qv::standin::LogEntry& e) { return e.message.rfind(named_url, 0) == 0; },
                                 kLogRead))
        << user;
  }
}

// A gateway URL written with a trailing slash is used without it: the login goes to /v2/auth,
// not /v2//auth, and the start-up line names the URL as it is used, its password hidden.
TEST_F(PluginE2E, AGatewayURLWithATrailingSlashIsUsedWithoutIt) {
  Launch();
  const std::string port = std::to_string(world->gw.Port());
  extra_secrets.push_back("gw-pass-31337");
  ConfigureOK(Conf::For("http://gwuser:gw-pass-31337@127.0.0.1:" + port + "/v2/"));
  EXPECT_TRUE(Logged("starting authentication routine to http://gwuser:xxxxx@127.0.0.1:" + port + "/v2"));
  EXPECT_EQ(world->gw.Count("/auth"), 1);
  auto r = Mint(x509::MakeCSR("spire-ca"));
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  for (const auto& seen : world->gw.AllRequests()) EXPECT_EQ(seen.route.rfind("//", 0), std::string::npos) << seen.route;
}

// Every failure of Configure reaches the host with its code and message; the process stays up.
TEST_F(PluginE2E, ConfigureFailuresReachTheHost) {
  Launch();
  const std::string url = world->gw.URL();
  const std::string dir = home.path();
  home.Write("bad_id", "not-a-uuid");
  home.Write("empty.pem", "no certificates here\n");
  std::filesystem::create_directory(home.Path("id_dir"));
  ASSERT_EQ(::mkfifo(home.Path("id_fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(home.Path("nowhere").c_str(), home.Path("id_link").c_str()), 0);

  struct Case {
    std::string name;
    std::string text;  // the configuration text
    grpc::StatusCode code;
    std::string message;  // exact, or a prefix when prefix is set
    bool prefix = false;
  };
  const std::vector<Case> cases = {
      {"hcl syntax", "pki_cert_issuer_name = \n = ]", grpc::StatusCode::INVALID_ARGUMENT,
       "failed to decode configuration: ", true},
      {"json syntax", "{\"access_id\": ", grpc::StatusCode::INVALID_ARGUMENT, "failed to decode configuration: ", true},
      {"wrong type", Conf::For(url).Set("jwt_keys_max_count", "ten").HCL(), grpc::StatusCode::INVALID_ARGUMENT,
       "failed to decode configuration: ", true},
      {"no access id", Conf::For(url).Erase("access_id").HCL(), grpc::StatusCode::INVALID_ARGUMENT,
       "failed to validate configuration: QuorvaneAccessId not specified"},
      {"negative retention", Conf::For(url).Set("jwt_keys_retention_period", "-5m").HCL(),
       grpc::StatusCode::INVALID_ARGUMENT,
       "failed to validate configuration: jwt_keys_retention_period must be non-negative, got -5m0s"},
      {"bad retention", Conf::For(url).Set("jwt_keys_retention_period", "soon").HCL(),
       grpc::StatusCode::INVALID_ARGUMENT, "failed to validate configuration: invalid jwt_keys_retention_period \"soon\": ",
       true},
      {"negative count", Conf::For(url).Set("jwt_keys_max_count", -1).HCL(), grpc::StatusCode::INVALID_ARGUMENT,
       "failed to validate configuration: jwt_keys_max_count must be non-negative, got -1"},
      {"server id not a uuid", Conf::For(url).Set("key_metadata_file", dir + "/bad_id").HCL(),
       grpc::StatusCode::INTERNAL, "failed to parse server id from path: ", true},
      {"server id unreadable", Conf::For(url).Set("key_metadata_file", dir + "/id_dir").HCL(),
       grpc::StatusCode::INTERNAL, "failed to read server id from path: ", true},
      {"server id not writable", Conf::For(url).Set("key_metadata_file", dir + "/missing/dir/id").HCL(),
       grpc::StatusCode::INTERNAL, "failed to persist server id on path: ", true},
      {"server id a FIFO", Conf::For(url).Set("key_metadata_file", dir + "/id_fifo").HCL(), grpc::StatusCode::INTERNAL,
       "failed to read server id from path: key_metadata_file \"" + dir + "/id_fifo\" is a FIFO, not a regular file"},
      {"server id a dangling link", Conf::For(url).Set("key_metadata_file", dir + "/id_link").HCL(),
       grpc::StatusCode::INTERNAL,
       "failed to persist server id on path: key_metadata_file \"" + dir +
           "/id_link\" is a symbolic link: a new server id is never written through one"},
      {"wrong access key", Conf::For(url).Set("access_key", "wrong-key-1234").HCL(),
       grpc::StatusCode::INVALID_ARGUMENT, "failed to connect client and detect access type"},
      {"gateway down", Conf::For("http://127.0.0.1:1/v2").HCL(), grpc::StatusCode::INVALID_ARGUMENT,
       "failed to connect client and detect access type"},
      {"no issuer", Conf::For(url).Erase("pki_cert_issuer_name").HCL(), grpc::StatusCode::INVALID_ARGUMENT,
       "pki_cert_isser_name is required"},
      {"bundle missing", Conf::For(url).Set("supplemental_bundle_path", dir + "/absent.pem").HCL(),
       grpc::StatusCode::INVALID_ARGUMENT, "failed to load supplemental bundle: ", true},
      {"bundle without pem", Conf::For(url).Set("supplemental_bundle_path", dir + "/empty.pem").HCL(),
       grpc::StatusCode::INVALID_ARGUMENT, "failed to load supplemental bundle: no PEM blocks"},
      {"bundle a device", Conf::For(url).Set("supplemental_bundle_path", "/dev/zero").HCL(),
       grpc::StatusCode::INVALID_ARGUMENT,
       "failed to load supplemental bundle: supplemental_bundle_path \"/dev/zero\" is a character device, not a "
       "regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grpc::Status st = host->Configure(c.text, "example.org");
    EXPECT_EQ(st.error_code(), c.code) << st.error_message();
    if (c.prefix)
      EXPECT_EQ(st.error_message().rfind(c.message, 0), 0u) << st.error_message();
    else
      EXPECT_EQ(st.error_message(), c.message);
  }
  // Nothing was configured by any of them.
  auto mint = Mint(x509::MakeCSR("spire"));
  EXPECT_EQ(mint.status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(mint.status.error_message(), "not configured");
  EXPECT_FALSE(host->WaitExit(milliseconds(100)).has_value());
}

// A supplemental_bundle_path that names a FIFO fails Configure at once, and the host's calls
// made meanwhile go on: reading the FIFO held Configure, with the plugin's write lock, until
// something wrote to it, and every mint and publish waited with it.
TEST_F(PluginE2E, BundleThatIsAFIFOFailsAtOnceAndHoldsNoCall) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  const std::string fifo = home.Path("bundle.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // From the call on its own thread: the thread's start is the test's.
  std::optional<TimeBound> configured;
  std::chrono::steady_clock::time_point configure_returned{};
  auto configure = std::async(std::launch::async, [&] {
    configured.emplace(kHostCall).CountingRunDelayOf(host->pid());
    grpc::Status st = Configure(Conf::For(world->gw.URL()).Set("supplemental_bundle_path", fifo));
    configure_returned = std::chrono::steady_clock::now();
    return st;
  });
  // The mint and the publish go out once Configure has come to the bundle.
  EXPECT_TRUE(host->WaitForLog(
      [](const qv::standin::LogEntry& e) {
        return e.message == "Loading supplemental certificates for inclusion in the bundle";
      },
      milliseconds(5000)));
  const std::string csr = x509::MakeCSR("spire");
  // Each from its own call on its own thread to its answer: the threads' starts and the joins
  // are the test's.
  auto mint = AnsweredWithin(host->pid(), [&] { return Mint(csr).status; });
  auto publish = AnsweredWithin(host->pid(), [&] { return Publish("k1", "pub-1", 0).status; });
  // Both are answered before anything writes to the FIFO: a Configure still reading it would
  // hold them until their host deadlines passed. And they are answered as soon as calls that
  // wait for nothing else are: a Configure that held them a while, and then let them go, fails.
  ExpectAnsweredInTime(mint, "the mint during the Configure");
  ExpectAnsweredInTime(publish, "the publish during the Configure");
  const grpc::Status st = quorvane::testing::GetUnlessHeldByFIFO(configure, fifo, "Configure");
  // At once: a Configure that waited a while on the FIFO, however soon it gave up, fails.
  EXPECT_TRUE(configured->EndedAt(configure_returned)) << "the Configure whose bundle is a FIFO";
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(),
            "failed to load supplemental bundle: supplemental_bundle_path \"" + fifo + "\" is a FIFO, not a regular file");
}

// Credential files of the cloud identities that the plugin's environment names: a FIFO as the
// web identity token and /dev/zero as the Google key file. Read whole, the FIFO held Configure
// until something wrote to it, and /dev/zero took the memory; the detection then dropped the
// error. A Configure whose detection comes to them fails at once, holds no other call, and
// the log names each variable and file, while the Azure identity, which is simply not there,
// is logged no louder than before.
TEST_F(PluginE2E, CredentialFilesThatCannotBeReadFailTheDetectionAtOnceAndAreLogged) {
  const std::string fifo = home.Path("web-identity.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Launch(Build::kTestHooks, {{"AWS_WEB_IDENTITY_TOKEN_FILE", fifo},
                             {"AWS_ROLE_ARN", "arn:aws:iam::1:role/r"},
                             {"GOOGLE_APPLICATION_CREDENTIALS", "/dev/zero"}});
  // The access key works: no cloud identity is tried.
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  const std::string csr = x509::MakeCSR("spire");
  // From the call on its own thread: the thread's start is the test's.
  std::optional<TimeBound> configured;
  std::chrono::steady_clock::time_point configure_returned{};
  auto configure = std::async(std::launch::async, [&] {
    configured.emplace(kHostCall).CountingRunDelayOf(host->pid());
    grpc::Status st = Configure(Conf::For(world->gw.URL()).Set("access_key", "wrong-key-4242"));
    configure_returned = std::chrono::steady_clock::now();
    return st;
  });
  // The mint and the publish go out once the access key has failed: the detection comes to the
  // web identity token next.
  EXPECT_TRUE(host->WaitForLog(
      [](const qv::standin::LogEntry& e) { return e.message.rfind("authWithAccessKey ERR: ", 0) == 0; },
      milliseconds(5000)));
  // Each from its own call on its own thread to its answer: the threads' starts and the joins
  // are the test's.
  auto mint = AnsweredWithin(host->pid(), [&] { return Mint(csr).status; });
  auto publish = AnsweredWithin(host->pid(), [&] { return Publish("k1", "pub-1", 0).status; });
  // Both are answered before anything writes to the FIFO, and as soon as calls that wait for
  // nothing else are.
  ExpectAnsweredInTime(mint, "the mint during the Configure");
  ExpectAnsweredInTime(publish, "the publish during the Configure");
  const grpc::Status st = quorvane::testing::GetUnlessHeldByFIFO(configure, fifo, "Configure");
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "failed to connect client and detect access type");
  // At once: a detection that waited a while on the FIFO, however soon it gave up, fails.
  EXPECT_TRUE(configured->EndedAt(configure_returned)) << "the Configure whose detection meets the files";

  std::vector<std::string> warnings;
  for (const auto& e : host->Logs())
    if (e.level == "warn" && e.message.rfind("requested access type ", 0) == 0) warnings.push_back(e.message);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "requested access type aws_iam but failed to get cloud ID, error: aws: reading the web identity token: "
                "AWS_WEB_IDENTITY_TOKEN_FILE \"" + fifo + "\" is a FIFO, not a regular file",
                "requested access type gcp but failed to get cloud ID, error: failed to retrieve signed JWT: google: "
                "cannot read the credentials file: GOOGLE_APPLICATION_CREDENTIALS \"/dev/zero\" is a character device, "
                "not a regular file"}));
}

TEST_F(PluginE2E, HostCallsBeforeConfigureAreRefused) {
  Launch(Build::kReleased);
  auto mint = Mint(x509::MakeCSR("spire"));
  EXPECT_EQ(mint.status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(mint.status.error_message(), "not configured");
  EXPECT_EQ(mint.responses, 0);
  auto pub = Publish("k1", "pub", 0);
  EXPECT_EQ(pub.status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(pub.status.error_message(), "not configured");
  EXPECT_EQ(world->gw.AllRequests().size(), 0u);
}

// A failing Configure changes nothing: the gateway, token and bundle of the last successful
// one keep serving.
TEST_F(PluginE2E, FailingConfigureChangesNothing) {
  Launch();
  x509::TestCA extra = x509::TestCA::Root("Extra Root");
  const std::string bundle = home.Write("bundle.pem", extra.PEM());
  ConfigureOK(Conf::For(world->gw.URL()).Set("supplemental_bundle_path", bundle));
  const std::string first_token = world->gw.IssuedTokens().back();

  World other;  // a second gateway that would accept the login
  struct Step {
    std::string name;
    Conf conf;
  };
  const std::vector<Step> steps = {
      {"detection fails", Conf::For(other.gw.URL()).Set("access_key", "wrong-key-5555")},
      {"issuer missing", Conf::For(other.gw.URL()).Erase("pki_cert_issuer_name")},
      {"bundle fails", Conf::For(other.gw.URL()).Set("supplemental_bundle_path", home.Path("absent.pem"))},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_FALSE(Configure(s.conf).ok());
    const int before = world->gw.Count("/get-pki-certificate");
    auto r = Mint(x509::MakeCSR("spire"));
    ASSERT_TRUE(r.status.ok()) << r.status.error_message();
    // Served by the first gateway with the first token, and the first bundle is still there.
    EXPECT_EQ(world->gw.Count("/get-pki-certificate"), before + 1);
    EXPECT_EQ(other.gw.Count("/get-pki-certificate"), 0);
    EXPECT_EQ(world->gw.Requests("/get-pki-certificate").back().json.value("token", ""), first_token);
    auto roots = DERs(r.first->upstream_x509_roots());
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[1], extra.DER());
  }
  // The second gateway saw logins only.
  for (const auto& s : other.gw.AllRequests()) EXPECT_EQ(s.route, "/auth");
}

// The upstream roots are the issuer's root and the roots of the file the current configuration
// names: another file replaces the earlier roots, a configuration that names none has none (a
// root the operator removed is no longer trusted), and a later Configure with another gateway
// moves every request there.
TEST_F(PluginE2E, TheSupplementalRootsFollowTheConfiguration) {
  Launch();
  x509::TestCA extra = x509::TestCA::Root("Extra Root");
  x509::TestCA other = x509::TestCA::Root("Other Root");
  World second;
  // The roots of a mint, each named by what it is.
  auto roots = [&]() {
    std::vector<std::string> out;
    auto r = Mint(x509::MakeCSR("spire"));
    EXPECT_TRUE(r.status.ok()) << r.status.error_message();
    if (!r.first) return out;
    for (const auto& der : DERs(r.first->upstream_x509_roots())) {
      out.push_back(der == world->pki->Root().DER()  ? "first gateway's root"
                    : der == second.pki->Root().DER() ? "second gateway's root"
                    : der == extra.DER()              ? "extra"
                    : der == other.DER()              ? "other"
                                                      : "unknown");
    }
    return out;
  };
  using Names = std::vector<std::string>;
  ConfigureOK(Conf::For(world->gw.URL()).Set("supplemental_bundle_path", home.Write("b.pem", extra.PEM())));
  EXPECT_EQ(roots(), (Names{"first gateway's root", "extra"}));
  ConfigureOK(Conf::For(world->gw.URL()).Set("supplemental_bundle_path", home.Write("c.pem", other.PEM())));
  EXPECT_EQ(roots(), (Names{"first gateway's root", "other"})) << "another file";
  ConfigureOK(Conf::For(world->gw.URL()));
  EXPECT_EQ(roots(), (Names{"first gateway's root"})) << "no file";

  ConfigureOK(Conf::For(world->gw.URL()).Set("supplemental_bundle_path", home.Path("b.pem")));
  ConfigureOK(Conf::For(second.gw.URL()));
  const int before = world->gw.Count("/get-pki-certificate");
  EXPECT_EQ(roots(), (Names{"second gateway's root"})) << "another gateway, no file";
  EXPECT_EQ(second.gw.Count("/get-pki-certificate"), 1);
  EXPECT_EQ(world->gw.Count("/get-pki-certificate"), before);
}

// The old gateway hangs on logins while a read of its key store is inside a token refresh
// (the read was refused with 401). Configure to a healthy gateway neither waits for that
// refresh nor holds the host's calls behind it: it returns while the old gateway holds the
// login, a mint started
// while it runs reaches its issuer meanwhile and succeeds once the issuer answers, and a mint
// the host gave up on while it waited for that one is never sent to the issuer.
TEST_F(PluginE2E, ReconfiguringAwayFromAHungLoginStallsNoHostCall) {
  // The store reads the secret about every 0.2 s while it holds a key of its own: a read comes
  // after the faults below, however long the test takes to set them.
  Launch(Build::kTestHooks, {{"QV_TEST_RECHECK_UNIT_MS", "100"}, {"QV_TEST_READ_PERIOD_MS", "200"}});
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  ASSERT_TRUE(Publish("k1", "pub-1", 0).status.ok());
  // From now on the old gateway leaves every login unanswered until the test lets it go, and
  // each issuer holds its first certificate request: the first mint holds the mints' turn
  // meanwhile.
  world->gw.Hold([](const Gateway::Seen& s, int n) {
    return s.route == "/auth" || (s.route == "/get-pki-certificate" && n == 1);
  });
  world->gw.InjectFault("/get-secret-value", Gateway::Fault::Status(401, "access token expired"));
  ASSERT_TRUE(world->gw.WaitForHeld(1, milliseconds(10000))) << "a read's refresh hangs";

  World second;
  second.gw.Hold([](const Gateway::Seen& s, int n) { return s.route == "/get-pki-certificate" && n == 1; });
  auto issued = [&] { return world->gw.Count("/get-pki-certificate") + second.gw.Count("/get-pki-certificate"); };
  // Lets the held requests go, the old gateway's logins with them.
  auto release = [&] {
    world->gw.ReleaseHeld();
    second.gw.ReleaseHeld();
  };
  // The old gateway holds the login until Configure has returned: a Configure that waited for
  // it would wait for ever, so it has a deadline (the plugin's own work in it takes far less
  // on any machine).
  // The Configure is bounded by its own work, as the design allows it, and what the machine
  // added: one that waited for the old gateway's login, until a time-out of its own ended it or
  // the host's deadline did, fails. From the call on its own thread: the thread's start is the
  // test's.
  grpc::Status configure_status;
  std::optional<TimeBound> configured;
  std::chrono::steady_clock::time_point configure_returned{};
  TestThread configure(
      [&] {
        configured.emplace(kHostCall).CountingRunDelayOf(host->pid());
        configure_status = host->Configure(Conf::For(second.gw.URL()).HCL(), "example.org", milliseconds(20000));
        configure_returned = std::chrono::steady_clock::now();
      },
      release);
  ASSERT_TRUE(second.gw.WaitForCount("/auth", 1, milliseconds(10000))) << "Configure did not log in at the new gateway";
  MintResult first;
  const std::string csr = x509::MakeCSR("spire-ca");
  std::optional<TimeBound> reached;
  std::atomic<bool> minting{false};
  TestThread minter(
      [&] {
        reached.emplace(kHostCall).CountingRunDelayOf(host->pid());
        minting = true;
        first = Mint(csr);
      },
      release);
  // While the old gateway still holds the refresh's login, and as soon as a mint that waits
  // for nothing else does.
  ASSERT_TRUE(WaitUntil([&] { return issued() == 1; }, milliseconds(10000)))
      << "the mint did not reach an issuer: it waited for the old gateway";
  ASSERT_TRUE(minting.load());
  {
    // Up to the request's arrival at its issuer: the test's looks after it are none of the mint's.
    auto at_issuer = world->gw.Requests("/get-pki-certificate");
    if (at_issuer.empty()) at_issuer = second.gw.Requests("/get-pki-certificate");
    ASSERT_FALSE(at_issuer.empty());
    EXPECT_TRUE(reached->EndedAt(at_issuer.front().at)) << "the mint's request at its issuer";
  }
  // The host gives up on this one after half a second, while it waits for the first.
  auto given_up = host->MintX509CAAndSubscribe(x509::MakeCSR("spire-ca"), 3600, milliseconds(500));
  EXPECT_TRUE(given_up.left_open);
  EXPECT_EQ(given_up.responses, 0);
  // Configure is done while the old gateway still holds the login.
  configure.Join();
  EXPECT_TRUE(configure_status.ok()) << configure_status.error_code() << " " << configure_status.error_message()
                                      << ": Configure waited for the old gateway";
  EXPECT_TRUE(configured->EndedAt(configure_returned)) << "the Configure away from the hung login";
  release();
  minter.Join();
  ASSERT_TRUE(first.status.ok()) << first.status.error_message();

  // The next mint goes to the new gateway, and the one given up on went nowhere.
  auto next = Mint(x509::MakeCSR("spire-ca"));
  ASSERT_TRUE(next.status.ok()) << next.status.error_message();
  EXPECT_EQ(issued(), 2);
  const auto at_new = second.gw.Requests("/get-pki-certificate");
  ASSERT_FALSE(at_new.empty());
  EXPECT_TRUE(second.gw.IsValidToken(at_new.back().json.value("token", "")));
}

// A publish in flight when Configure moves to another gateway finishes with its own
// configuration: its requests, the repeat after a 401 included, carry only tokens of the old
// gateway, its token refresh logs in at the old gateway only, and it writes the old secret and
// answers the host. Its key then follows the configuration into the new gateway's secret.
TEST_F(PluginE2E, APublishInFlightAcrossAReconfigureFinishesWithItsOwnGateway) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  WaitForFirstPruneCycle();
  // The secret exists (a repeat's 404 would be an error of its own).
  ASSERT_TRUE(Publish("k0", "pub-0", 0).status.ok());
  const int describes = world->gw.Count("/describe-item");
  const int logins = world->gw.Count("/auth");
  // The publish's first request is held until its token has expired and the plugin has moved
  // to another gateway; then it is refused.
  world->gw.Hold([describes](const Gateway::Seen& s, int n) { return s.route == "/describe-item" && n == describes + 1; });
  PublishResult in_flight;
  TestThread publisher([&] { in_flight = Publish("k1", "pub-1", 0); }, [&] { world->gw.ReleaseHeld(); });
  ASSERT_TRUE(world->gw.WaitForHeld(1, milliseconds(10000)));
  world->gw.ExpireTokens();
  World second;
  // (With a deadline: a Configure that waited for the publish would wait for ever; and within
  // its own work, so that one that waited for it a while and then went on fails as well.)
  TimeBound configured(kHostCall);
  grpc::Status st = host->Configure(Conf::For(second.gw.URL()).HCL(), "example.org", milliseconds(20000));
  EXPECT_TRUE(configured.EndedNow()) << "the Configure while a publish of the old configuration is held";
  world->gw.ReleaseHeld();
  publisher.Join();
  ASSERT_TRUE(st.ok()) << st.error_code() << " " << st.error_message();

  const auto new_tokens = second.gw.IssuedTokens();
  for (const auto& seen : world->gw.AllRequests())
    EXPECT_EQ(std::count(new_tokens.begin(), new_tokens.end(), seen.json.value("token", "")), 0)
        << seen.route << " at the old gateway with the new gateway's token";
  const auto old_tokens = world->gw.IssuedTokens();
  for (const auto& seen : second.gw.AllRequests())
    EXPECT_EQ(std::count(old_tokens.begin(), old_tokens.end(), seen.json.value("token", "")), 0)
        << seen.route << " at the new gateway with the old gateway's token";
  EXPECT_EQ(second.gw.Count("/auth"), 1) << "a login at the new gateway besides Configure's";
  EXPECT_EQ(world->gw.Count("/auth"), logins + 1) << "the refresh logs in once, at its own gateway";
  ASSERT_TRUE(in_flight.status.ok()) << in_flight.status.error_message();
  ASSERT_TRUE(in_flight.first.has_value());
  ASSERT_EQ(in_flight.first->upstream_jwt_keys_size(), 2);
  EXPECT_EQ(in_flight.first->upstream_jwt_keys(1).key_id(), "k1");
  EXPECT_NE(world->secrets->Get(kSecretName).value_or("").find("\"k1\""), std::string::npos)
      << "the old configuration's publish wrote the old secret";
  // The key follows the configuration into the new secret, without a publish.
  EXPECT_TRUE(WaitUntil([&] { return second.secrets->Get(kSecretName).value_or("").find("\"k1\"") != std::string::npos; },
                        milliseconds(10000)));

  auto next = Publish("k2", "pub-2", 0);
  ASSERT_TRUE(next.status.ok()) << next.status.error_message();
  EXPECT_NE(second.secrets->Get(kSecretName).value_or("").find("\"k2\""), std::string::npos);
}

// Twenty publishes in flight while the host configures the plugin again with the same
// settings (as SPIRE does when its plugin_data_file is read again): every publish succeeds
// with the configuration it began with, and every key is stored.
TEST_F(PluginE2E, PublishesInFlightAcrossAConfigureWithTheSameSettingsAllSucceed) {
  Launch();
  // Room for every key: the pruning cycle of the new configuration runs at once.
  const Conf conf = Conf::For(world->gw.URL()).Set("jwt_keys_max_count", 50);
  ConfigureOK(conf);
  WaitForFirstPruneCycle();
  ASSERT_TRUE(Publish("k-first", "pub-first", 0).status.ok());
  // The next publish's first request is held until the Configure is done: the others wait for
  // the secret's lock meanwhile.
  const int describes = world->gw.Count("/describe-item");
  world->gw.Hold([describes](const Gateway::Seen& s, int n) { return s.route == "/describe-item" && n == describes + 1; });
  constexpr int kPublishes = 20;
  std::vector<PublishResult> results(kPublishes);
  std::vector<TestThread> publishers;
  publishers.reserve(kPublishes);
  for (int i = 0; i < kPublishes; ++i)
    publishers.emplace_back([&, i] { results[i] = Publish("k" + std::to_string(i), "pub-" + std::to_string(i), 0); },
                            [&] { world->gw.ReleaseHeld(); });
  ASSERT_TRUE(world->gw.WaitForHeld(1, milliseconds(10000)));
  // (With a deadline: a Configure that waited for the publishes would wait for ever; and within
  // its own work, so that one that waited for them a while and then went on fails as well.)
  TimeBound configured(kHostCall);
  const grpc::Status st = host->Configure(conf.HCL(), "example.org", milliseconds(20000));
  EXPECT_TRUE(configured.EndedNow()) << "the Configure while the publishes are held";
  EXPECT_TRUE(st.ok()) << st.error_code() << " " << st.error_message();
  world->gw.ReleaseHeld();
  for (auto& t : publishers) t.Join();
  const std::string doc = world->secrets->Get(kSecretName).value_or("");
  for (int i = 0; i < kPublishes; ++i) {
    EXPECT_TRUE(results[i].status.ok()) << i << ": " << results[i].status.error_message();
    EXPECT_NE(doc.find("\"k" + std::to_string(i) + "\""), std::string::npos) << "k" << i << " is not stored";
  }
}

// Two Configure calls that overlap, a slow one and then a fast one: the configuration in
// force is the last one the host sent. The slow one, which finishes last, is refused and
// changes nothing.
TEST_F(PluginE2E, OverlappingConfigureCallsTakeEffectInTheOrderTheyArrive) {
  Launch();
  World slow, fast;
  // The first one's login is held until the second has taken effect.
  slow.gw.Hold([](const Gateway::Seen& s, int n) { return s.route == "/auth" && n == 1; });
  grpc::Status slow_status;
  TestThread first([&] { slow_status = Configure(Conf::For(slow.gw.URL())); }, [&] { slow.gw.ReleaseHeld(); });
  ASSERT_TRUE(slow.gw.WaitForHeld(1, milliseconds(10000)));
  ConfigureOK(Conf::For(fast.gw.URL()));
  slow.gw.ReleaseHeld();
  first.Join();
  EXPECT_EQ(slow_status.error_code(), grpc::StatusCode::ABORTED) << slow_status.error_message();
  EXPECT_EQ(slow_status.error_message(), "configuration not applied: a Configure sent after it took effect first");

  auto r = Mint(x509::MakeCSR("spire-ca"));
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  EXPECT_EQ(fast.pki->Issued(), 1);
  EXPECT_EQ(slow.pki->Issued(), 0) << "the configuration sent first replaced the one sent after it";
  ASSERT_TRUE(Publish("k1", "pub-1", 0).status.ok());
  EXPECT_TRUE(fast.secrets->Get(kSecretName).has_value());
  EXPECT_FALSE(slow.secrets->Get(kSecretName).has_value());
}

// A Configure the host gives up on (its deadline passes while the plugin logs in) is not
// applied: the host keeps thinking the configuration it had is in force, and so does the plugin.
// The deadline must pass while the login is held at the gateway, whatever the plugin did before
// it: a loaded machine may take longer than any one deadline to bring the plugin to its login
// (then it sends none, and that Configure shows nothing here). So the host tries again with a
// deadline twice as long, each time at a gateway of its own, until one passes with the login
// held; on a machine that is not loaded the first one does.
TEST_F(PluginE2E, AConfigureTheHostGaveUpOnIsNotApplied) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  // Kept to the end: a login that set out as an earlier deadline passed may still come, and
  // none of them shares a port with a later one.
  std::vector<std::unique_ptr<World>> tried;
  World* other = nullptr;
  // From the host's deadline on: the plugin's passes a little later, as it counts from the
  // call's arrival, and the cut login's line follows at once.
  std::optional<TimeBound> cut;
  for (milliseconds deadline(500); deadline <= milliseconds(16000) && !other; deadline *= 2) {
    auto next = std::make_unique<World>();
    // The login is answered only once the plugin has given it up.
    next->gw.Hold([](const Gateway::Seen& s, int) { return s.route == "/auth"; });
    grpc::Status st = host->Configure(Conf::For(next->gw.URL()).HCL(), "example.org", deadline);
    cut.emplace(kCutAndLogged);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED) << st.error_message();
    // Held as the host's deadline passed (the plugin's passes a little later: it counts from
    // the call's arrival).
    if (next->gw.HeldCount() > 0) other = next.get();
    tried.push_back(std::move(next));
  }
  ASSERT_NE(other, nullptr) << "the plugin did not log in at the other gateway within a 16 s deadline";
  // The login ends with the host's deadline, and the detection with it: after that line the
  // Configure commits nothing. At once: a login that ran under a time-out of its own, not the
  // call's, ends later, whenever that time-out is.
  const std::string failed = "authWithAccessKey ERR: authentication failed " + other->gw.URL() + ", ";
  EXPECT_TRUE(host->WaitForLog([&](const qv::standin::LogEntry& e) { return e.message.rfind(failed, 0) == 0; },
                               milliseconds(10000)))
      << "the login did not end with the host's deadline";
  EXPECT_TRUE(cut->EndedNow()) << "the login's line after the host's deadline";
  for (auto& w : tried) w->gw.ReleaseHeld();
  auto r = Mint(x509::MakeCSR("spire-ca"));
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  EXPECT_EQ(world->pki->Issued(), 1) << "the configuration the host gave up on was applied";
  for (auto& w : tried) EXPECT_EQ(w->pki->Issued(), 0);
  EXPECT_EQ(other->gw.Count("/auth"), 1) << "the plugin went on logging in after the host gave up";
}

// The same when the host cancels the call (as a server that stops while it configures a
// plugin does), here only once the login is held: the login ends with the call, nothing of the
// Configure is applied, and the plugin logs in no more there.
TEST_F(PluginE2E, AConfigureTheHostCancelledIsNotApplied) {
  Launch();
  ConfigureOK(Conf::For(world->gw.URL()));
  World other;
  other.gw.Hold([](const Gateway::Seen& s, int) { return s.route == "/auth"; });
  grpc::ClientContext call;
  grpc::Status st;
  TestThread configure(
      [&] {
        auto stub = spire::service::common::config::v1::Config::NewStub(host->channel());
        spire::service::common::config::v1::ConfigureRequest req;
        req.mutable_core_configuration()->set_trust_domain("example.org");
        req.set_hcl_configuration(Conf::For(other.gw.URL()).HCL());
        spire::service::common::config::v1::ConfigureResponse resp;
        st = stub->Configure(&call, req, &resp);
      },
      [&] {
        call.TryCancel();
        other.gw.ReleaseHeld();
      });
  ASSERT_TRUE(other.gw.WaitForHeld(1, milliseconds(10000))) << "the plugin did not log in at the other gateway";
  // From the moment the host's cancellation returned: the cancel is the host's step.
  call.TryCancel();
  TimeBound cut(kCutAndLogged);
  cut.CountingRunDelayOf(host->pid());
  const std::string failed = "authWithAccessKey ERR: authentication failed " + other.gw.URL() + ", ";
  EXPECT_TRUE(host->WaitForLog([&](const qv::standin::LogEntry& e) { return e.message.rfind(failed, 0) == 0; },
                               milliseconds(10000)))
      << "the login did not end with the host's call";
  // At once, as with the deadline; the end of the host's thread is none of it.
  EXPECT_TRUE(cut.EndedNow()) << "the login's line after the host's cancellation";
  configure.Join();
  EXPECT_EQ(st.error_code(), grpc::StatusCode::CANCELLED) << st.error_message();
  other.gw.ReleaseHeld();
  auto r = Mint(x509::MakeCSR("spire-ca"));
  ASSERT_TRUE(r.status.ok()) << r.status.error_message();
  EXPECT_EQ(world->pki->Issued(), 1) << "the configuration the host cancelled was applied";
  EXPECT_EQ(other.pki->Issued(), 0);
  EXPECT_EQ(other.gw.Count("/auth"), 1) << "the plugin went on logging in after the host cancelled";
}

}  // namespace
}  // namespace e2e
