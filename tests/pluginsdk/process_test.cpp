// The plugin framework in a real plugin process, driven by the stand-in host.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "grpc/health/v1/health.grpc.pb.h"
#include "qv/core/unique_fd.hpp"
#include "qv/pluginsdk/serve.hpp"
#include "qv/standin/host.hpp"
#include "spire/plugin/server/upstreamauthority/v1/upstreamauthority.grpc.pb.h"
#include "spire/service/common/config/v1/config.grpc.pb.h"
#include "tests/support/machine_delay.hpp"
#include "tests/support/orphans.hpp"
#include "tests/support/plugin_end.hpp"
#include "tests/support/sanitizer_reports.hpp"
#include "tests/support/wait.hpp"

namespace {

namespace fs = std::filesystem;
namespace ua = spire::plugin::server::upstreamauthority::v1;
namespace cfg = spire::service::common::config::v1;
namespace health = grpc::health::v1;
using qv::standin::PluginHost;
using qv::standin::StartOptions;
using quorvane::testing::ChildrenOf;
using quorvane::testing::WaitChild;
using std::chrono::milliseconds;

// The host kills a plugin that has not exited 2 s after Shutdown; the plugin stops within
// 1.5 s of it, removing its socket. In the sanitizer builds its exit then includes the leak
// check, which a loaded machine can make last longer than the rest: the plugin is given this
// long to exit, still far below one that does not end at all.
constexpr milliseconds kExitGrace{10000};
// How long a test waits for a stop that does not come: only a fault outlasts it. What the
// plugin's design allows for its end bounds it more closely (tests/support/plugin_end.hpp).
constexpr milliseconds kStopsAfterItsParent{10000};
// Its exit after it stopped: the leak check, no promise of the plugin's (see kExitGrace).
constexpr milliseconds kExitsAfterItsStop{60000};

const char* kUA = "spire.plugin.server.upstreamauthority.v1.UpstreamAuthority";
const char* kConfig = "spire.service.common.config.v1.Config";

// A private directory for the plugin's socket, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "qv-pluginsdk-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class PluginProcessTest : public ::testing::Test {
 protected:
  StartOptions Options() {
    StartOptions o;
    o.plugin_path = QV_TEST_PLUGIN;
    o.env["PLUGIN_UNIX_SOCKET_DIR"] = dir_.path();
    o.env["PLUGIN_UNIX_SOCKET_GROUP"] = std::nullopt;
    o.handshake_timeout = milliseconds(20000);
    return o;
  }
  std::unique_ptr<PluginHost> Start(StartOptions o) {
    auto h = PluginHost::Start(std::move(o));
    EXPECT_EQ(h.err, nullptr) << qv::ErrorText(h.err);
    return std::move(h.value);
  }
  std::unique_ptr<PluginHost> StartAndInit(StartOptions o) {
    auto h = Start(std::move(o));
    if (!h) return h;
    auto names = h->Init();
    EXPECT_EQ(names.err, nullptr) << qv::ErrorText(names.err);
    return h;
  }
  // Launches a process that is to end by itself and waits until it has; the host keeps all it
  // read. Null (and the test failed) when it could not be launched or did not end in time.
  std::unique_ptr<PluginHost> LaunchUntilExit(StartOptions o, qv::standin::ExitStatus& ex) {
    auto launched = PluginHost::Launch(std::move(o));
    EXPECT_EQ(launched.err, nullptr) << qv::ErrorText(launched.err);
    if (launched.err) return nullptr;
    auto end = launched.value->WaitExit(milliseconds(10000));
    EXPECT_TRUE(end.has_value()) << "the process did not end";
    if (!end) return nullptr;
    ex = *end;
    return std::move(launched.value);
  }
  TempDir dir_;
};

// Fails the test for every log line the host could not read; declared after the host, so it
// looks at the host's lines before the host goes.
class LogCheck {
 public:
  explicit LogCheck(const PluginHost& h) : h_(h) {}
  ~LogCheck() {
    for (const auto& p : h_.LogProblems()) ADD_FAILURE() << "log line the host cannot read: " << p;
  }

 private:
  const PluginHost& h_;
};

health::HealthCheckResponse::ServingStatus Check(const std::shared_ptr<grpc::Channel>& ch, const std::string& service,
                                                 grpc::StatusCode* code = nullptr) {
  auto stub = health::Health::NewStub(ch);
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
  health::HealthCheckRequest req;
  req.set_service(service);
  health::HealthCheckResponse resp;
  grpc::Status st = stub->Check(&ctx, req, &resp);
  if (code) *code = st.error_code();
  return resp.status();
}

bool HasLog(const PluginHost& h, const std::string& message, bool json) {
  for (const auto& e : h.Logs())
    if (e.json == json && e.message.find(message) != std::string::npos) return true;
  return false;
}

// ---- handshake ----

TEST_F(PluginProcessTest, HandshakeLineAnnouncesAFreshOwnerOnlySocket) {
  auto launched = PluginHost::Launch(Options());
  ASSERT_EQ(launched.err, nullptr);
  auto& h = *launched.value;
  LogCheck log_check(h);
  ASSERT_EQ(h.ReadHandshake(), nullptr);
  std::smatch m;
  std::string raw = h.handshake().raw;
  ASSERT_TRUE(std::regex_match(raw, m, std::regex(R"(^1\|1\|unix\|([^|]+)\|grpc\|$)"))) << raw;
  fs::path sock = m[1].str();
  EXPECT_EQ(sock.parent_path().string(), dir_.path());
  EXPECT_EQ(sock.filename().string().rfind("plugin", 0), 0u) << sock;
  struct stat st {};
  ASSERT_EQ(::stat(sock.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(h.handshake().field_count, 6u);
  ASSERT_EQ(h.Connect(), nullptr);
  EXPECT_EQ(Check(h.channel(), "plugin"), health::HealthCheckResponse::SERVING);
  // Nothing but the handshake reached standard output.
  EXPECT_EQ(h.StdoutAfterHandshake(), "");
}

TEST_F(PluginProcessTest, ProtocolVersionFallsBackToOursWhenTheHostOffersNoneWeSpeak) {
  auto o = Options();
  o.env["PLUGIN_PROTOCOL_VERSIONS"] = "3,2";
  auto h = Start(o);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->handshake().app_version, 1);
}

TEST_F(PluginProcessTest, SocketDirectoryComesFromTheEnvironment) {
  TempDir other;
  struct Case {
    const char* name;
    std::optional<std::string> socket_dir;
    std::optional<std::string> tmpdir;
    std::string want_dir;
  };
  const Case cases[] = {
      {"socket dir wins", dir_.path(), other.path(), dir_.path()},
      {"TMPDIR without socket dir", std::nullopt, other.path(), other.path()},
      {"empty socket dir counts as unset", std::string(""), other.path(), other.path()},
      {"neither", std::nullopt, std::nullopt, "/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = Options();
    o.env["PLUGIN_UNIX_SOCKET_DIR"] = c.socket_dir;
    o.env["TMPDIR"] = c.tmpdir;
    auto h = Start(o);
    ASSERT_TRUE(h);
    EXPECT_EQ(fs::path(h->handshake().address).parent_path().string(), c.want_dir);
    auto stop = h->Stop(kExitGrace);
    EXPECT_TRUE(stop.exit.exited);
  }
}

TEST_F(PluginProcessTest, WrongOrMissingCookieGivesTheNoticeAndStatusOne) {
  struct Case {
    const char* name;
    bool cookie;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"missing", false, std::nullopt},
      {"other value", true, std::string("nope")},
      {"other case", true, std::string("upstreamauthority")},
      {"trailing space", true, std::string("UpstreamAuthority ")},
      {"empty", true, std::string("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = Options();
    o.cookie = c.cookie;
    if (c.cookie) o.env["UpstreamAuthority"] = c.value;
    qv::standin::ExitStatus ex;
    auto host = LaunchUntilExit(o, ex);
    ASSERT_NE(host, nullptr);
    auto& h = *host;
    EXPECT_TRUE(ex.exited);
    EXPECT_EQ(ex.code, 1);
    EXPECT_NE(h.ReadHandshake(), nullptr);
    // The notice, and before it only the default logger's start-up line.
    std::string err = h.RawStderr();
    ASSERT_GE(err.size(), std::strlen(qv::pluginsdk::kCookieNotice)) << err;
    EXPECT_EQ(err.substr(err.size() - std::strlen(qv::pluginsdk::kCookieNotice)), qv::pluginsdk::kCookieNotice);
    EXPECT_TRUE(fs::is_empty(dir_.path())) << "nothing may be served";
  }
}

// Once the host has seen the process end, it holds all that the process wrote: the output is
// read to the end of its pipes, which the process's children may hold open a while longer.
TEST_F(PluginProcessTest, OutputIsWholeOnceTheProcessHasEnded) {
  auto o = Options();
  o.plugin_path = "/bin/sh";
  o.args = {"-c", "echo first >&2; (sleep 0.2; echo last >&2) & exit 3"};
  qv::standin::ExitStatus ex;
  auto host = LaunchUntilExit(o, ex);
  ASSERT_NE(host, nullptr);
  auto& h = *host;
  EXPECT_EQ(ex.code, 3);
  EXPECT_EQ(h.RawStderr(), "first\nlast\n");
}

// ---- Init, the host logger and the log form ----

TEST_F(PluginProcessTest, InitHandsOverTheHostLoggerAndAnswersThePluginServices) {
  auto h = Start(Options());
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  auto names = h->Init();
  ASSERT_EQ(names.err, nullptr) << qv::ErrorText(names.err);
  EXPECT_EQ(names.value, (std::vector<std::string>{kUA, kConfig}));

  ASSERT_TRUE(h->Configure("log_levels\nlog_default", "example.org").ok());
  ASSERT_TRUE(h->WaitForLog([](const auto& e) { return e.raw.find("daemon refresh ended with an error. boom") != std::string::npos; },
                            milliseconds(5000)));
  auto logs = h->Logs();
  // Before Init: plain text from the default logger, with its level tag.
  auto start = std::find_if(logs.begin(), logs.end(), [](const auto& e) { return e.raw.find("test plugin starting") != std::string::npos; });
  ASSERT_NE(start, logs.end());
  EXPECT_FALSE(start->json);
  EXPECT_EQ(start->level, "info");
  // After Init: JSON lines from the host logger, every level down to trace, typed fields.
  auto find = [&](const std::string& msg) {
    auto it = std::find_if(logs.begin(), logs.end(), [&](const auto& e) { return e.json && e.message == msg; });
    EXPECT_NE(it, logs.end()) << msg;
    return it == logs.end() ? qv::standin::LogEntry{} : *it;
  };
  EXPECT_TRUE(find("test plugin received host logger").json);
  auto trace = find("level trace");
  EXPECT_EQ(trace.level, "trace");
  EXPECT_EQ(trace.fields["n"], 1);
  EXPECT_EQ(find("level debug").fields["flag"], true);
  auto info = find("level info");
  EXPECT_EQ(info.level, "info");
  EXPECT_EQ(info.fields["ratio"], 0.5);
  EXPECT_EQ(info.fields["names"], nlohmann::json::array({"a", "b"}));
  EXPECT_TRUE(find("level warn").fields["empty"].is_null());
  auto error = find("level error");
  EXPECT_EQ(error.level, "error");
  EXPECT_EQ(error.fields["error"], "it \"broke\"\nbadly");
  EXPECT_FALSE(error.fields.contains("@module"));
  // The default logger keeps writing plain text after Init.
  auto daemon = std::find_if(logs.begin(), logs.end(), [](const auto& e) { return e.message.find("daemon refresh") != std::string::npos; });
  EXPECT_FALSE(daemon->json);
  EXPECT_EQ(daemon->level, "error");
}

TEST_F(PluginProcessTest, ConfigureErrorsBecomeStatuses) {
  auto h = StartAndInit(Options());
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  struct Case {
    std::string hcl;
    grpc::StatusCode code;
    std::string message;
  };
  const Case cases[] = {
      {"", grpc::StatusCode::OK, ""},
      {"fail_status", grpc::StatusCode::INVALID_ARGUMENT, "bad config: fail_status"},
      {"fail_plain", grpc::StatusCode::UNKNOWN, "plain failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hcl);
    grpc::Status st = h->Configure(c.hcl, "example.org");
    EXPECT_EQ(st.error_code(), c.code);
    EXPECT_EQ(st.error_message(), c.message);
  }
}

TEST_F(PluginProcessTest, SecretsReachNeitherTheLogNorTheHostsStatus) {
  auto h = StartAndInit(Options());
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  const std::string secret = "s3cr3t-access-key-42";
  ASSERT_TRUE(h->Configure("secret = " + secret, "example.org").ok());
  grpc::Status st = h->Configure("fail_with_secret", "example.org");
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message(), "login failed for key [REDACTED]");
  ASSERT_TRUE(h->WaitForLog([](const auto& e) { return e.message.find("default logger sees") != std::string::npos; },
                            milliseconds(5000)));
  std::string err = h->RawStderr();
  EXPECT_EQ(err.find(secret), std::string::npos) << err;
  EXPECT_NE(err.find("logging in with [REDACTED]"), std::string::npos);
  EXPECT_NE(err.find("\"access_key\":\"[REDACTED]\""), std::string::npos);
  EXPECT_NE(err.find("default logger sees [REDACTED]"), std::string::npos);
}

// ---- framework services ----

TEST_F(PluginProcessTest, HealthReportsPluginServing) {
  auto h = StartAndInit(Options());
  ASSERT_TRUE(h);
  grpc::StatusCode code;
  EXPECT_EQ(Check(h->channel(), "plugin", &code), health::HealthCheckResponse::SERVING);
  EXPECT_EQ(code, grpc::StatusCode::OK);
  EXPECT_EQ(Check(h->channel(), "", &code), health::HealthCheckResponse::SERVING);
  Check(h->channel(), "no.such.Service", &code);
  EXPECT_EQ(code, grpc::StatusCode::NOT_FOUND);
}

TEST_F(PluginProcessTest, ReflectionListsEveryService) {
  auto h = StartAndInit(Options());
  ASSERT_TRUE(h);
  auto names = qv::standin::ListServicesByReflection(h->channel());
  ASSERT_EQ(names.err, nullptr) << qv::ErrorText(names.err);
  for (const char* want : {kUA, kConfig, "spire.service.private.init.v1.Init", "grpc.health.v1.Health", "plugin.GRPCBroker",
                           "plugin.GRPCController", "plugin.GRPCStdio", "grpc.reflection.v1alpha.ServerReflection"}) {
    EXPECT_NE(std::find(names.value.begin(), names.value.end(), want), names.value.end()) << want;
  }
}

TEST_F(PluginProcessTest, MethodsThePluginLeavesOutAnswerUnimplemented) {
  auto h = StartAndInit(Options());
  ASSERT_TRUE(h);
  {
    auto stub = ua::UpstreamAuthority::NewStub(h->channel());
    grpc::ClientContext ctx;
    auto reader = stub->SubscribeToLocalBundle(&ctx, ua::SubscribeToLocalBundleRequest{});
    ua::SubscribeToLocalBundleResponse resp;
    EXPECT_FALSE(reader->Read(&resp));
    EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::UNIMPLEMENTED);
  }
  {
    auto stub = cfg::Config::NewStub(h->channel());
    grpc::ClientContext ctx;
    cfg::ValidateResponse resp;
    EXPECT_EQ(stub->Validate(&ctx, cfg::ValidateRequest{}, &resp).error_code(), grpc::StatusCode::UNIMPLEMENTED);
  }
}

TEST_F(PluginProcessTest, UpstreamAuthorityCallsReachThePlugin) {
  auto h = StartAndInit(Options());
  ASSERT_TRUE(h);
  auto mint = h->MintX509CAAndSubscribe("csr-bytes", 86400);
  ASSERT_TRUE(mint.first.has_value());
  EXPECT_EQ(mint.first->x509_ca_chain(0).asn1(), "csr-bytes");
  EXPECT_EQ(mint.first->upstream_x509_roots(0).asn1(), "root:86400");
  EXPECT_TRUE(mint.status.ok());
  EXPECT_FALSE(mint.left_open);

  spire::plugin::types::JWTKey key;
  key.set_key_id("kid-1");
  key.set_public_key("pkix");
  key.set_expires_at(1700000000);
  auto pub = h->PublishJWTKeyAndSubscribe(key);
  ASSERT_TRUE(pub.first.has_value());
  ASSERT_EQ(pub.first->upstream_jwt_keys_size(), 1);
  EXPECT_EQ(pub.first->upstream_jwt_keys(0).key_id(), "kid-1");
  EXPECT_TRUE(pub.status.ok());
}

TEST_F(PluginProcessTest, LaterOutputGoesToTheStdioStream) {
  auto o = Options();
  o.env["QV_TEST_PRINT_EARLY"] = "1";  // buffered before the handshake, flushed after it
  auto h = StartAndInit(o);
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  ASSERT_TRUE(h->Configure("print_stdio", "example.org").ok());
  EXPECT_TRUE(std::regex_match(h->handshake().raw, std::regex(R"(^1\|1\|unix\|[^|]+\|grpc\|$)"))) << h->handshake().raw;
  EXPECT_TRUE(h->WaitForStdio(1, "early output\nto-stdout-after-handshake\n", milliseconds(5000))) << h->StdioData(1);
  EXPECT_TRUE(h->WaitForStdio(2, "to-stderr-after-handshake\n", milliseconds(5000))) << h->StdioData(2);
  EXPECT_EQ(h->StdoutAfterHandshake().find("to-stdout"), std::string::npos);
  EXPECT_EQ(h->RawStderr().find("to-stderr-after-handshake"), std::string::npos);
}

// ---- the socket ----

TEST_F(PluginProcessTest, SocketGroupMakesItGroupReadable) {
  // A group other than our own when we may use one.
  gid_t gid = ::getegid();
  if (::geteuid() == 0) {
    if (::getgrgid(1)) gid = 1;
  } else {
    std::vector<gid_t> groups(static_cast<size_t>(::getgroups(0, nullptr)) + 1);
    int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < n; ++i)
      if (groups[static_cast<size_t>(i)] != gid) {
        gid = groups[static_cast<size_t>(i)];
        break;
      }
  }
  struct group* gr = ::getgrgid(gid);
  ASSERT_NE(gr, nullptr);
  std::string group_name = gr->gr_name;

  struct Case {
    const char* name;
    std::optional<std::string> group;
    mode_t mode;
    gid_t gid;
  };
  const Case cases[] = {
      {"no group", std::nullopt, 0600, ::getegid()},
      {"group by name", group_name, 0660, gid},
      {"group by number", std::to_string(gid), 0660, gid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = Options();
    o.env["PLUGIN_UNIX_SOCKET_GROUP"] = c.group;
    auto h = Start(o);
    ASSERT_TRUE(h);
    struct stat st {};
    ASSERT_EQ(::stat(h->handshake().address.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode);
    EXPECT_EQ(st.st_gid, c.gid);
    h->Stop(kExitGrace);
  }
}

TEST_F(PluginProcessTest, StartFailuresEndWithStatusOneAndServeNothing) {
  std::string deep = dir_.path() + "/" + std::string(100, 'd');
  ASSERT_TRUE(fs::create_directory(deep));
  struct Case {
    const char* name;
    std::map<std::string, std::optional<std::string>> env;
    std::string want_in_stderr;
  };
  const Case cases[] = {
      {"unknown socket group", {{"PLUGIN_UNIX_SOCKET_GROUP", "qv-no-such-group"}}, "unknown group qv-no-such-group"},
      {"socket path too long", {{"PLUGIN_UNIX_SOCKET_DIR", deep}}, "longer than a Unix socket address allows"},
      {"missing socket directory", {{"PLUGIN_UNIX_SOCKET_DIR", dir_.path() + "/missing"}}, "creating a temporary file"},
      {"unreadable client certificate", {{"PLUGIN_CLIENT_CERT", "not a certificate"}}, "PLUGIN_CLIENT_CERT holds no PEM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = Options();
    for (const auto& [k, v] : c.env) o.env[k] = v;
    qv::standin::ExitStatus ex;
    auto host = LaunchUntilExit(o, ex);
    ASSERT_NE(host, nullptr);
    auto& h = *host;
    EXPECT_EQ(ex.code, 1);
    EXPECT_NE(h.ReadHandshake(), nullptr);
    EXPECT_NE(h.RawStderr().find(c.want_in_stderr), std::string::npos) << h.RawStderr();
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
      EXPECT_FALSE(entry.is_socket()) << "left behind: " << entry.path();
  }
}

// ---- mutual TLS ----

TEST_F(PluginProcessTest, ClientCertTurnsOnMutualTLS) {
  auto o = Options();
  o.auto_mtls = true;
  auto h = Start(o);
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  const std::string& cert = h->handshake().server_cert;
  EXPECT_GT(cert.size(), 50u);
  EXPECT_TRUE(std::regex_match(cert, std::regex("^[A-Za-z0-9+/]+$"))) << "unpadded standard Base64";
  EXPECT_EQ(qv::standin::ServerCertPem(cert).err, nullptr);
  // The stand-in host connected over TLS with its certificate, trusting only the announced one.
  auto names = h->Init();
  ASSERT_EQ(names.err, nullptr) << qv::ErrorText(names.err);
  EXPECT_EQ(Check(h->channel(), "plugin"), health::HealthCheckResponse::SERVING);

  auto dial = [&](std::shared_ptr<grpc::ChannelCredentials> creds) {
    grpc::ChannelArguments args;
    args.SetSslTargetNameOverride("localhost");
    return grpc::CreateCustomChannel("unix:" + h->handshake().address, creds, args);
  };
  grpc::StatusCode code;
  // Without TLS.
  Check(dial(grpc::InsecureChannelCredentials()), "plugin", &code);
  EXPECT_NE(code, grpc::StatusCode::OK);
  // With TLS but a certificate the plugin was not given.
  auto stranger = qv::standin::GenerateHostCert();
  ASSERT_EQ(stranger.err, nullptr);
  grpc::SslCredentialsOptions ssl;
  ssl.pem_root_certs = qv::standin::ServerCertPem(cert).value;
  ssl.pem_private_key = stranger.value.key_pem;
  ssl.pem_cert_chain = stranger.value.cert_pem;
  Check(dial(grpc::SslCredentials(ssl)), "plugin", &code);
  EXPECT_NE(code, grpc::StatusCode::OK);
  // With TLS and no client certificate.
  grpc::SslCredentialsOptions anonymous;
  anonymous.pem_root_certs = ssl.pem_root_certs;
  Check(dial(grpc::SslCredentials(anonymous)), "plugin", &code);
  EXPECT_NE(code, grpc::StatusCode::OK);

  auto stop = h->Stop(kExitGrace);
  EXPECT_TRUE(stop.shutdown.ok()) << stop.shutdown.error_message();
  EXPECT_EQ(stop.exit.code, 0);
}

// ---- lifetime ----

TEST_F(PluginProcessTest, ShutdownThroughTheControllerEndsTheProcess) {
  auto h = StartAndInit(Options());
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  std::string sock = h->handshake().address;
  // A long-lived stream stays open over the shutdown, as the host's streams do.
  auto stub = health::Health::NewStub(h->channel());
  grpc::ClientContext watch_ctx;
  health::HealthCheckRequest req;
  req.set_service("plugin");
  auto watch = stub->Watch(&watch_ctx, req);
  health::HealthCheckResponse resp;
  ASSERT_TRUE(watch->Read(&resp));

  // The host's unload (Deinit, then Shutdown), as Stop makes it: the plugin's stop begins at
  // once after the Shutdown and is over within its 1.5 s wait, before the host's 2 s grace
  // (which is waited out for the exit only, the leak check included). Timed from the
  // Shutdown's sending, as the host is about to send it: the Deinit and the broker's close
  // before it are the host's steps, and the watch's thread is started, and waiting to look,
  // before the span.
  EXPECT_TRUE(h->Deinit().ok());
  h->CloseBroker();
  std::optional<quorvane::testing::PluginEndBounds> bounds;
  std::atomic<bool> sent{false};
  bool stopped = false;
  std::thread end_watch([&] {
    while (!sent) std::this_thread::sleep_for(milliseconds(1));
    stopped = bounds->Watch(h->pid(), [&] { return !fs::exists(sock); }, kStopsAfterItsParent);
  });
  const grpc::Status shutdown = h->Shutdown([&] {
    bounds.emplace();
    sent = true;
  });
  const auto exit = h->WaitExit(kExitGrace);
  end_watch.join();
  EXPECT_TRUE(shutdown.ok()) << shutdown.error_message();
  ASSERT_TRUE(exit.has_value()) << "plugin failed to exit gracefully";
  EXPECT_TRUE(exit->exited);
  EXPECT_EQ(exit->code, 0);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(HasLog(*h, "test plugin deinit", true));
  EXPECT_FALSE(fs::exists(sock)) << "socket left behind";
  EXPECT_TRUE(h->BrokerStatus().has_value());
  watch_ctx.TryCancel();
  watch->Finish();
}

// A call whose handler does not look at its cancellation (here one blocked in a read) holds a
// gRPC server's shutdown up for as long as it runs. The plugin does not wait for it past its
// 1.5 s: it exits before the host kills it, 2 s after the Shutdown. (Its socket tells nothing
// here: the server removes it as it stops listening, at the start of its shutdown.)
TEST_F(PluginProcessTest, AShutdownEndsThePluginWhileACallIgnoresItsCancellation) {
  using std::chrono::steady_clock;

  auto o = Options();
  // The exit as a host sees it from the plugin as shipped: without the leak check that the
  // sanitizer builds add to it, which a loaded machine can make last seconds, and which the
  // other tests make.
  const char* asan = std::getenv("ASAN_OPTIONS");
  o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
  auto h = StartAndInit(o);
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  const std::string sock = h->handshake().address;

  // The held call reads a FIFO until this test closes its end (opened for reading and writing,
  // so that the open waits for nobody).
  TempDir hold_dir;
  const std::string fifo = hold_dir.path() + "/hold";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  struct Held {
    qv::UniqueFd writer;
    std::thread call;
    // Released and awaited on every way out of the test; should the plugin never read the
    // release, the call's deadline ends it.
    ~Held() {
      writer.reset();
      if (call.joinable()) call.join();
    }
  } held;
  held.writer = qv::UniqueFd(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(held.writer) << std::strerror(errno);
  held.call = std::thread([&h, fifo] { h->Configure("hold = " + fifo, "example.org", milliseconds(30000)); });
  ASSERT_TRUE(h->WaitForLog([](const auto& e) { return e.message == "holding the call"; }, milliseconds(20000)));

  // The host's unload: Deinit, the broker stream closed, then the Shutdown, from whose sending
  // the stop is timed, against the wait and what the machine added over the same span.
  EXPECT_TRUE(h->Deinit().ok());
  h->CloseBroker();
  // The plugin's stop waits 1.5 s for the held call (tests/support/plugin_end.hpp); one that lets
  // its calls run 3 s or more fails, as the host's kill would have ended it first. Timed from
  // the Shutdown's sending, as the host is about to send it on the thread that sends it (whose
  // start is the test's); the stop is the plugin's computation too, so what its threads waited
  // to run counts.
  using quorvane::testing::kAroundThePluginStop;
  using quorvane::testing::kPluginStopWait;
  std::optional<quorvane::testing::TimeBound> bound;
  std::atomic<bool> sending{false};
  grpc::Status shutdown;
  std::thread shutdown_call([&] {
    shutdown = h->Shutdown([&] {
      bound.emplace(kPluginStopWait + kAroundThePluginStop, quorvane::testing::kPluginEndAtMost)
          .CountingRunDelayOf(h->pid())
          .StartsAt(steady_clock::now());
      sending = true;
    });
  });
  std::optional<qv::standin::ExitStatus> ex;
  steady_clock::time_point exited{};
  // The host's grace, from the Shutdown on (a limit of the test's: the bound is judged below).
  while (!sending) std::this_thread::sleep_for(milliseconds(1));
  const auto grace_over = bound->Start() + kExitGrace;
  while (steady_clock::now() < grace_over) {
    if ((ex = h->WaitExit(milliseconds(0)))) {
      exited = steady_clock::now();
      break;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  shutdown_call.join();
  EXPECT_TRUE(shutdown.ok()) << shutdown.error_message();
  ASSERT_TRUE(ex.has_value()) << "the plugin was still running " << kExitGrace.count() << " ms after the Shutdown";
  EXPECT_TRUE(bound->EndedAt(exited)) << "the plugin's exit after the Shutdown (" << kPluginStopWait.count()
                                      << " ms wait, " << kAroundThePluginStop.count() << " ms around it)";
  EXPECT_TRUE(ex->exited);
  EXPECT_EQ(ex->code, 0);
  // Its output read to the end: the held call was never released in it.
  ASSERT_TRUE(h->WaitExit(kExitsAfterItsStop).has_value());
  EXPECT_FALSE(HasLog(*h, "the held call was released", true)) << "nothing held the stop";
  EXPECT_TRUE(HasLog(*h, "test plugin stopped", true));
  EXPECT_FALSE(fs::exists(sock)) << "socket left behind";
}

TEST_F(PluginProcessTest, APluginTheHostKillsLeavesNoSocketBehind) {
  for (bool killed_first : {false, true}) {
    SCOPED_TRACE(killed_first ? "killed, then the host goes" : "the host goes without a Shutdown");
    auto h = StartAndInit(Options());
    ASSERT_TRUE(h);
    std::string sock = h->handshake().address;
    ASSERT_TRUE(fs::is_socket(sock));
    if (killed_first) {
      h->Kill();
      ASSERT_TRUE(h->WaitExit(milliseconds(5000)));
      EXPECT_TRUE(fs::is_socket(sock)) << "a killed plugin cannot remove its socket";
    }
    h.reset();
    EXPECT_FALSE(fs::exists(sock)) << "socket left behind";
  }
}

// ---- the host gone ----

// The plugin's logged end: the reason its watch gave (empty when it logged none).
std::string GoneReason(const PluginHost& h) {
  for (const auto& e : h.Logs())
    if (e.json && e.message == "the host is gone, stopping the plugin") return e.fields.value("reason", "?");
  return "";
}

// A host that closes its connection, or only its broker stream, and lives on keeps the plugin,
// which serves the host's next connection on the same socket: the host dials the socket again
// for its next call, and never starts again a plugin that ended.
TEST_F(PluginProcessTest, AHostThatClosesItsConnectionOrBrokerStreamAndStaysKeepsThePlugin) {
  // Longer than a plugin that ended on it would take to be gone.
  const milliseconds kLonger(2000);
  struct Case {
    std::string name;
    std::function<void(PluginHost&)> leave;
  };
  for (const Case& c : std::vector<Case>{
           {"connection closed", [](PluginHost& h) { h.Disconnect(); }},
           {"broker stream closed, connection kept", [](PluginHost& h) { h.CloseBroker(); }},
       }) {
    SCOPED_TRACE(c.name);
    auto h = StartAndInit(Options());
    ASSERT_TRUE(h);
    LogCheck log_check(*h);
    const std::string sock = h->handshake().address;
    c.leave(*h);
    ASSERT_FALSE(h->WaitExit(kLonger).has_value()) << "the plugin ended while its host lives";
    EXPECT_TRUE(fs::is_socket(sock));
    if (h->channel()) {
      EXPECT_EQ(Check(h->channel(), "plugin"), health::HealthCheckResponse::SERVING) << "the connection kept";
    }

    // The host's next connection: its calls reach the plugin, and its unload ends it.
    h->Disconnect();
    ASSERT_EQ(h->Connect(), nullptr);
    EXPECT_EQ(Check(h->channel(), "plugin"), health::HealthCheckResponse::SERVING);
    EXPECT_TRUE(h->Configure("", "example.org").ok());
    auto minted = h->MintX509CAAndSubscribe("csr-bytes", 60);
    ASSERT_TRUE(minted.first.has_value()) << minted.status.error_message();
    EXPECT_EQ(minted.first->x509_ca_chain(0).asn1(), "csr-bytes");
    EXPECT_EQ(GoneReason(*h), "");
    auto stop = h->Stop(kExitGrace);
    EXPECT_TRUE(stop.deinit.ok()) << stop.deinit.error_message();
    EXPECT_FALSE(stop.killed);
    EXPECT_EQ(stop.exit.code, 0);
    EXPECT_FALSE(fs::exists(sock)) << "socket left behind";
  }
}

// The host's unload stops the plugin's own work (ServeOptions::stop) with the server: the stop
// begins at once after the Shutdown and is over within its 1.5 s wait for that work, before the
// host's 2 s grace. A stop that let the work run on 3 s more would be over after the host's kill.
TEST_F(PluginProcessTest, ShutdownStopsThePluginsWork) {
  auto h = StartAndInit(Options());
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  const std::string sock = h->handshake().address;

  // Timed from the Shutdown's sending, as the host is about to send it on the thread that sends
  // it (whose start is the test's, as are the Deinit and the broker's close before it); the stop
  // is the plugin's computation too, so what its threads waited to run counts
  // (tests/support/plugin_end.hpp).
  EXPECT_TRUE(h->Deinit().ok());
  h->CloseBroker();
  std::optional<quorvane::testing::PluginEndBounds> bounds;
  std::atomic<bool> sending{false};
  grpc::Status shutdown;
  std::thread shutdown_call([&] {
    shutdown = h->Shutdown([&] {
      bounds.emplace();
      sending = true;
    });
  });
  while (!sending) std::this_thread::sleep_for(milliseconds(1));
  const bool stopped = bounds->Watch(h->pid(), [&] { return !fs::exists(sock); }, kStopsAfterItsParent);
  shutdown_call.join();
  EXPECT_TRUE(shutdown.ok()) << shutdown.error_message();
  EXPECT_TRUE(stopped);
  const auto exit = h->WaitExit(kExitsAfterItsStop);
  ASSERT_TRUE(exit.has_value()) << "the plugin did not exit after its stop";
  EXPECT_TRUE(exit->exited);
  EXPECT_EQ(exit->code, 0);
  EXPECT_TRUE(HasLog(*h, "test plugin stopped", true));
  EXPECT_EQ(GoneReason(*h), "");
  EXPECT_FALSE(fs::exists(sock)) << "socket left behind";
}

// Kills the process the host started (a wrapper) and waits for the plugin it ran, which this
// process takes in (a subreaper): the plugin's wait status, or nullopt when it did not stop
// or end in time (it is then killed). The plugin's end is bounded from the moment the kill
// returned.
std::optional<int> KillTheWrapperAndWaitForThePlugin(PluginHost& h, pid_t plugin, const std::string& sock) {
  if (::kill(h.pid(), SIGKILL) != 0) return std::nullopt;
  quorvane::testing::PluginEndBounds bounds;
  const bool stopped = bounds.Watch(plugin, [&] { return !fs::exists(sock); }, kStopsAfterItsParent);
  // The wrapper's end (not the end of its output, which the plugin holds open until it exits).
  quorvane::testing::WaitUntil([&] { return h.WaitExit(milliseconds(0)).has_value(); }, kExitsAfterItsStop);
  auto status = stopped ? WaitChild(plugin, kExitsAfterItsStop) : std::nullopt;
  if (!status) {
    ::kill(plugin, SIGKILL);
    WaitChild(plugin, kExitsAfterItsStop);
  }
  return status;
}

// A wrapper script that starts the plugin without exec, as operators hand a plugin its
// credentials: when the wrapper dies, its plugin would be an orphan of the host's, serving
// nobody. This process takes in orphaned descendants, to see how the plugin ends.
TEST_F(PluginProcessTest, ThePluginEndsWithTheProcessThatStartedIt) {
  quorvane::testing::Subreaper subreaper;
  ASSERT_TRUE(subreaper.ok());
  auto o = Options();
  o.plugin_path = "/bin/sh";
  o.args = {"-c", "\"$0\"; exit $?", QV_TEST_PLUGIN};
  auto h = StartAndInit(o);
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  const std::string sock = h->handshake().address;
  const std::vector<pid_t> children = ChildrenOf(h->pid());
  ASSERT_EQ(children.size(), 1u) << "the wrapper runs the plugin as its child";
  const pid_t plugin = children[0];

  // The wrapper dies; the host and its connection stay.
  auto status = KillTheWrapperAndWaitForThePlugin(*h, plugin, sock);
  ASSERT_TRUE(status.has_value()) << "the plugin outlived the process that started it";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_FALSE(fs::exists(sock)) << "socket left behind";
  EXPECT_TRUE(h->WaitForLog([](const auto& e) { return e.message == "test plugin stopped"; }, milliseconds(5000)));
  EXPECT_EQ(GoneReason(*h), "the process that started the plugin ended");
}

// The watch ends no plugin whose host is there: one that connects late, whose connection
// never opens the broker stream, or that opens the stream again.
TEST_F(PluginProcessTest, AHostThatConnectsLateOrOpensTheBrokerAgainKeepsThePlugin) {
  // Longer than a plugin that ended on it would take to be gone.
  const milliseconds kLonger(2000);
  auto launched = PluginHost::Launch(Options());
  ASSERT_EQ(launched.err, nullptr);
  auto& h = *launched.value;
  LogCheck log_check(h);
  ASSERT_EQ(h.ReadHandshake(), nullptr);
  EXPECT_FALSE(h.WaitExit(kLonger).has_value()) << "ended before the host connected";

  // A connection that never opens the broker stream.
  auto bare = grpc::CreateChannel("unix:" + h.handshake().address, grpc::InsecureChannelCredentials());
  EXPECT_EQ(Check(bare, "plugin"), health::HealthCheckResponse::SERVING);
  EXPECT_FALSE(h.WaitExit(kLonger).has_value()) << "ended beside a connection without a broker stream";

  // The host's own connection, its broker stream closed and opened again, the bare one gone.
  ASSERT_EQ(h.Connect(), nullptr);
  bare.reset();
  h.CloseBroker();
  h.OpenBroker();
  EXPECT_FALSE(h.WaitExit(kLonger).has_value()) << "ended although the host opened its broker stream again";
  EXPECT_EQ(Check(h.channel(), "plugin"), health::HealthCheckResponse::SERVING);
  EXPECT_EQ(GoneReason(h), "");
  auto stop = h.Stop(kExitGrace);
  EXPECT_FALSE(stop.killed);
  EXPECT_EQ(stop.exit.code, 0);
}

TEST_F(PluginProcessTest, InterruptSignalsAreIgnoredAndLogged) {
  auto h = StartAndInit(Options());
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  ASSERT_EQ(::kill(h->pid(), SIGINT), 0);
  ASSERT_TRUE(h->WaitForLog([](const auto& e) { return e.message == "plugin received interrupt signal, ignoring"; },
                            milliseconds(5000)));
  ASSERT_EQ(::kill(h->pid(), SIGINT), 0);
  EXPECT_TRUE(h->WaitForLog(
      [](const auto& e) {
        return e.json && e.level == "trace" && e.message == "plugin received interrupt signal, ignoring" &&
               e.fields.value("count", 0) == 2;
      },
      milliseconds(5000)));
  EXPECT_FALSE(h->WaitExit(milliseconds(200)).has_value());
  EXPECT_EQ(Check(h->channel(), "plugin"), health::HealthCheckResponse::SERVING);
}

// SIGTERM or SIGHUP, as a service manager sends its whole group at a stop: the plugin stops as
// after a Shutdown (its own work stopped, its socket removed) and ends by the signal, as its
// sender expects of a process that does not stay for it. A signal that its launcher had it
// ignore (nohup) is ignored still.
TEST_F(PluginProcessTest, SIGTERMOrSIGHUPStopsThePluginAsAShutdownDoes) {
  struct Case {
    const char* name;
    int sig;
    std::vector<std::string> wrapper;  // empty: the plugin started directly
    bool stops;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, {}, true},
      {"SIGHUP", SIGHUP, {}, true},
      {"SIGHUP, ignored by the launcher", SIGHUP, {"/bin/sh", "-c", "trap '' HUP; exec \"$0\""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = Options();
    if (!c.wrapper.empty()) {
      o.plugin_path = c.wrapper[0];
      o.args.assign(c.wrapper.begin() + 1, c.wrapper.end());
      o.args.push_back(QV_TEST_PLUGIN);
    }
    auto h = StartAndInit(o);
    ASSERT_TRUE(h);
    LogCheck log_check(*h);
    const std::string sock = h->handshake().address;
    ASSERT_EQ(::kill(h->pid(), c.sig), 0);
    // From the moment the signal was sent.
    quorvane::testing::PluginEndBounds bounds;
    if (!c.stops) {
      EXPECT_FALSE(h->WaitExit(milliseconds(1000)).has_value()) << "the plugin stopped";
      EXPECT_EQ(Check(h->channel(), "plugin"), health::HealthCheckResponse::SERVING);
      auto stop = h->Stop(kExitGrace);
      EXPECT_EQ(stop.exit.code, 0);
      continue;
    }
    ASSERT_TRUE(bounds.Watch(h->pid(), [&] { return !fs::exists(sock); }, kStopsAfterItsParent)) << "the plugin did not stop";
    auto ex = h->WaitExit(kExitsAfterItsStop);
    ASSERT_TRUE(ex.has_value()) << "the plugin did not exit";
    EXPECT_FALSE(ex->exited) << "exit status " << ex->code;
    EXPECT_EQ(ex->signal, c.sig);
    EXPECT_FALSE(fs::exists(sock)) << "socket left behind";
    EXPECT_TRUE(HasLog(*h, "test plugin stopped", true));
    bool logged = false;
    for (const auto& e : h->Logs())
      logged = logged || (e.json && e.message == "stopping the plugin on a signal" && e.fields.value("signal", "") == c.name);
    EXPECT_TRUE(logged);
    EXPECT_EQ(GoneReason(*h), "");
  }
}

// A parent-death signal that the plugin's launcher asked for (setpriv --pdeathsig, unshare
// --kill-child) comes as its user expects once the process that started the plugin ends, here
// the launcher's parent killed while the host lives. A PID namespace gets a /proc of its own,
// as a container has (the sanitizer build's leak check at the plugin's exit reads its threads
// there).
TEST_F(PluginProcessTest, AParentDeathSignalTheLauncherAskedForComesWithTheParentsEnd) {
  quorvane::testing::Subreaper subreaper;
  ASSERT_TRUE(subreaper.ok());
  const bool pid_namespaces = std::system("/usr/bin/unshare --pid --fork --mount-proc /bin/true >/dev/null 2>&1") == 0;
  struct Case {
    const char* name;
    std::vector<std::string> command;  // the plugin's path follows
    int sig;                           // the signal the plugin is to end by
    bool pid_namespace;
  };
  const Case cases[] = {
      {"setpriv --pdeathsig KILL, behind sh", {"/bin/sh", "-c", "setpriv --pdeathsig KILL -- \"$0\"; exit $?"}, SIGKILL, false},
      {"setpriv --pdeathsig TERM, behind sh", {"/bin/sh", "-c", "setpriv --pdeathsig TERM -- \"$0\"; exit $?"}, SIGTERM, false},
      {"unshare --pid --fork --kill-child", {"/usr/bin/unshare", "--pid", "--fork", "--mount-proc", "--kill-child"}, SIGKILL, true},
      {"unshare --pid --fork --kill-child=TERM", {"/usr/bin/unshare", "--pid", "--fork", "--mount-proc", "--kill-child=TERM"}, SIGTERM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pid_namespace && !pid_namespaces) {
      std::cout << "skipped \"" << c.name << "\": this process cannot make PID namespaces\n";
      continue;
    }
    auto o = Options();
    o.plugin_path = c.command[0];
    o.args.assign(c.command.begin() + 1, c.command.end());
    o.args.push_back(QV_TEST_PLUGIN);
    auto h = StartAndInit(o);
    ASSERT_TRUE(h);
    const std::string sock = h->handshake().address;
    const std::vector<pid_t> children = ChildrenOf(h->pid());
    ASSERT_EQ(children.size(), 1u) << "the launcher's parent runs the plugin as its child";
    const pid_t plugin = children[0];

    auto status = KillTheWrapperAndWaitForThePlugin(*h, plugin, sock);
    ASSERT_TRUE(status.has_value()) << "the plugin outlived the process that started it";
    // The first process of a PID namespace cannot end by a signal of its own: it exits with the
    // status a shell gives such an end.
    const bool by_signal = (WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig) ||
                           (c.pid_namespace && WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + c.sig);
    EXPECT_TRUE(by_signal) << "wait status " << *status;
    if (c.sig == SIGTERM) {
      EXPECT_FALSE(fs::exists(sock)) << "socket left behind";
      EXPECT_TRUE(h->WaitForLog([](const auto& e) { return e.message == "test plugin stopped"; }, milliseconds(5000)));
    }
  }
}

// The kernel sends a process its parent-death signal also when only the thread of its parent
// that started it ends. The host's own (the stand-in host asks for SIGKILL, as the server
// does) must not end the plugin then: a host's threads come and go (Go's os/exec starts a
// process from any of them).
TEST_F(PluginProcessTest, AHostWhoseThreadThatStartedThePluginEndsKeepsIt) {
  // Longer than a plugin that ended on it would take to be gone (the signal comes at once).
  const milliseconds kLonger(1000);
  std::unique_ptr<PluginHost> h;
  std::thread([&] { h = StartAndInit(Options()); }).join();
  ASSERT_TRUE(h);
  LogCheck log_check(*h);
  EXPECT_FALSE(h->WaitExit(kLonger).has_value()) << "the plugin ended while its host lives";
  EXPECT_EQ(Check(h->channel(), "plugin"), health::HealthCheckResponse::SERVING);
  EXPECT_EQ(GoneReason(*h), "");
  auto stop = h->Stop(kExitGrace);
  EXPECT_FALSE(stop.killed);
  EXPECT_EQ(stop.exit.code, 0);
}

}  // namespace
