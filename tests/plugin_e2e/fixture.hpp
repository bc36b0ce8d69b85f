#pragma once
// End-to-end fixture: the plugin binary started by the stand-in host, against the stand-in
// gateway (logins, PKI issuer, static secrets) and loopback stand-ins for the cloud metadata
// endpoints, all on 127.0.0.1.
//
// Two builds of the plugin are used: the released binary, and the same sources with test
// hooks (QV_UA_TEST_HOOKS) that read QV_TEST_* variables to shorten the renewal interval and
// to point the Azure identity at loopback. Every test that can reach a cloud access method
// (any detection in which the access key fails) runs the hooks build, so that no request ever
// leaves the machine: the AWS chain is confined (no credentials, instance metadata disabled),
// GCP's metadata host and Azure's endpoint are the loopback stand-in.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "qv/core/base64.hpp"
#include "qv/standin/gateway.hpp"
#include "qv/standin/host.hpp"
#include "qv/standin/pki_secrets.hpp"
#include "qv/standin/x509.hpp"
#include "spire/plugin/server/upstreamauthority/v1/upstreamauthority.grpc.pb.h"
#include "spire/service/common/config/v1/config.grpc.pb.h"
#include "tests/support/sanitizer_reports.hpp"
#include "tests/support/server_thread.hpp"

namespace e2e {

using qv::standin::Gateway;
using qv::standin::PKIService;
using qv::standin::PluginHost;
using qv::standin::SecretStore;
using std::chrono::milliseconds;
namespace x509 = qv::standin::x509;

inline constexpr char kAccessID[] = "p-e2e-0001";
inline constexpr char kAccessKey[] = "ak-e2e-Zq8x0p3Lm7";
inline constexpr char kIssuer[] = "ca1";
inline constexpr char kSecretName[] = "ca1-jwt-keys";

// A temporary directory, removed with its content.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/qv-e2e-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Loopback stand-ins for Azure's managed-identity endpoint and GCP's metadata server. By
// default both refuse (Azure 400, GCP 404), so that the cloud methods fail at once.
class CloudMetadata {
 public:
  CloudMetadata() {
    server_.Get("/metadata/identity/oauth2/token", [this](const httplib::Request&, httplib::Response& res) {
      ++azure_requests;
      std::lock_guard<std::mutex> l(mu_);
      if (azure_token_.empty()) {
        res.status = azure_refusal_;
        res.set_content(R"({"error":"invalid_request"})", "application/json");
        return;
      }
      res.set_content(nlohmann::json{{"access_token", azure_token_}}.dump(), "application/json");
    });
    server_.Get("/computeMetadata/v1/instance/service-accounts/default/identity",
                [this](const httplib::Request& req, httplib::Response& res) {
                  ++gcp_requests;
                  std::lock_guard<std::mutex> l(mu_);
                  res.set_header("Metadata-Flavor", "Google");
                  if (!gcp_enabled_) {
                    res.status = 404;
                    res.set_content("not found", "text/plain");
                    return;
                  }
                  gcp_audience_ = req.get_param_value("audience");
                  res.set_content(GcpToken(), "text/plain");
                });
    server_.set_keep_alive_max_count(1);
    running_.Start(server_);
  }
  std::string HostPort() const { return running_.HostPort(); }
  std::string Base() const { return running_.Origin(); }

  void SetAzureToken(const std::string& t) {
    std::lock_guard<std::mutex> l(mu_);
    azure_token_ = t;
  }
  // The status of the Azure stand-in's refusal (400, which ends the identity at once, unless
  // changed; 404 is retried, as a metadata service without the identity endpoint answers).
  void SetAzureRefusal(int status) {
    std::lock_guard<std::mutex> l(mu_);
    azure_refusal_ = status;
  }
  void EnableGcp() {
    std::lock_guard<std::mutex> l(mu_);
    gcp_enabled_ = true;
  }
  std::string GcpAudience() const {
    std::lock_guard<std::mutex> l(mu_);
    return gcp_audience_;
  }
  // The ID token the GCP stand-in hands out (valid for an hour).
  std::string GcpToken() const {
    const auto exp = std::chrono::duration_cast<std::chrono::seconds>(
                         (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch())
                         .count();
    return qv::EncodeBase64URL(R"({"alg":"RS256","typ":"JWT"})") + "." +
           qv::EncodeBase64URL(nlohmann::json{{"aud", "quorvane"}, {"exp", exp}, {"iss", "https://accounts.google.com"}}.dump()) +
           ".c2lnbmF0dXJl";
  }

  std::atomic<int> azure_requests{0};
  std::atomic<int> gcp_requests{0};

 private:
  httplib::Server server_;
  mutable std::mutex mu_;
  std::string azure_token_;
  int azure_refusal_ = 400;
  bool gcp_enabled_ = false;
  std::string gcp_audience_;
  quorvane::testing::ServerThread running_;  // last: stopped before the state its handlers use
};

// A stand-in gateway at /v2 that knows the test's access key and serves issuer ca1 and the
// secret routes.
struct World {
  explicit World(bool intermediate = false)
      : gw(Gateway::Options{false, "/v2", std::chrono::minutes(30), "t-"}),
        pki(std::make_shared<PKIService>(intermediate)),
        secrets(std::make_shared<SecretStore>()) {
    gw.AddAccessKey(kAccessID, kAccessKey);
    pki->SetIssuerName(kIssuer);
    qv::standin::AddPKIAndSecretRoutes(gw, pki, secrets);
  }
  Gateway gw;
  std::shared_ptr<PKIService> pki;
  std::shared_ptr<SecretStore> secrets;
};

// A plugin configuration: keys and their values, written as HCL or as JSON text.
struct Conf {
  nlohmann::ordered_json values = nlohmann::ordered_json::object();

  static Conf For(const std::string& gateway_url) {
    Conf c;
    c.values["pki_cert_issuer_name"] = kIssuer;
    c.values["quorvane_gateway_url"] = gateway_url;
    c.values["access_id"] = kAccessID;
    c.values["access_key"] = kAccessKey;
    return c;
  }
  Conf& Set(const std::string& key, nlohmann::ordered_json value) {
    values[key] = std::move(value);
    return *this;
  }
  Conf& Erase(const std::string& key) {
    values.erase(key);
    return *this;
  }
  std::string HCL() const {
    std::string out;
    for (const auto& [k, v] : values.items()) out += k + " = " + v.dump() + "\n";
    return out;
  }
  std::string JSON() const { return values.dump(2); }
};

// The variables every plugin process gets: no Quorvane fallbacks, and cloud identity sources
// that can only reach loopback.
inline std::map<std::string, std::optional<std::string>> SafeEnv(const CloudMetadata& cloud, const TempDir& home) {
  std::map<std::string, std::optional<std::string>> env;
  for (const char* name :
       {"QUORVANE_TARGET_FOLDER", "QUORVANE_GATEWAY_URL", "QUORVANE_ACCESS_TYPE", "QUORVANE_ACCESS_ID",
        "QUORVANE_ACCESS_KEY", "CREDENTIALS", "QUORVANE_AZURE_OBJECT_ID", "QUORVANE_GCP_AUDIENCE",
        "QUORVANE_K8S_SERVICE_ACCOUNT_TOKEN", "QUORVANE_K8S_AUTH_CONFIG_NAME", "QUORVANE_JWT_KEYS_SECRET_NAME",
        "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_PROFILE", "AWS_ROLE_ARN",
        "AWS_WEB_IDENTITY_TOKEN_FILE", "AWS_CONTAINER_CREDENTIALS_RELATIVE_URI", "AWS_CONTAINER_CREDENTIALS_FULL_URI",
        "AWS_CONTAINER_AUTHORIZATION_TOKEN", "AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE",
        "AWS_EC2_METADATA_SERVICE_ENDPOINT", "GOOGLE_APPLICATION_CREDENTIALS", "http_proxy", "https_proxy",
        "HTTP_PROXY", "HTTPS_PROXY", "QV_TEST_AUTH_INTERVAL_MS", "QV_TEST_AUTH_RETRY_MS", "QV_TEST_PRUNE_PERIOD_MS",
        "QV_TEST_READ_PERIOD_MS"})
    env[name] = std::nullopt;
  env["HOME"] = home.path();
  env["AWS_EC2_METADATA_DISABLED"] = "true";
  env["AWS_SHARED_CREDENTIALS_FILE"] = home.Path("no-aws-credentials");
  env["AWS_CONFIG_FILE"] = home.Path("no-aws-config");
  env["GCE_METADATA_HOST"] = cloud.HostPort();
  env["QV_TEST_AZURE_ENDPOINT"] = cloud.Base();
  env["QV_TEST_AZURE_RETRY_UNIT_MS"] = "10";
  return env;
}

enum class Build { kReleased, kTestHooks };

class PluginE2E : public ::testing::Test {
 protected:
  void SetUp() override { world = std::make_unique<World>(); }

  void TearDown() override {
    if (!host) return;
    // Nothing secret reaches the log: the access key and every token the gateway handed out.
    const std::string raw = host->RawStderr();
    EXPECT_EQ(raw.find(kAccessKey), std::string::npos) << "access key in the plugin's log";
    for (const auto& t : world->gw.IssuedTokens()) EXPECT_EQ(raw.find(t), std::string::npos) << "token in the log";
    for (const auto& s : extra_secrets) EXPECT_EQ(raw.find(s), std::string::npos) << s << " in the log";
    EXPECT_TRUE(host->LogProblems().empty()) << host->LogProblems().front();
    Unload(*host);
  }

  // Unloads the plugin as the host does, unless it has ended: it then ends by its own exit,
  // which in the sanitizer builds checks for leaks (a plugin killed is not checked).
  static void Unload(PluginHost& p) {
    if (!p.WaitExit(milliseconds(0))) p.Stop();
  }

  // Starts the plugin and runs the host's Init.
  void Launch(Build build = Build::kTestHooks, const std::map<std::string, std::optional<std::string>>& extra = {}) {
    qv::standin::StartOptions o;
    o.plugin_path = build == Build::kReleased ? QV_UA_PLUGIN_RELEASED : QV_UA_PLUGIN_TESTHOOKS;
    o.env = SafeEnv(cloud, home);
    for (const auto& [k, v] : extra) o.env[k] = v;
    auto started = PluginHost::Start(o);
    ASSERT_EQ(started.err, nullptr) << started.err->Error();
    host = std::move(started.value);
    auto names = host->Init();
    ASSERT_EQ(names.err, nullptr) << names.err->Error();
    ASSERT_EQ(names.value, (std::vector<std::string>{"spire.plugin.server.upstreamauthority.v1.UpstreamAuthority",
                                                     "spire.service.common.config.v1.Config"}));
  }

  // One more plugin process of the test build, beside `host` (as another server would run it),
  // with `extra` in its environment, initialised and configured with `conf`; null when it could
  // not be started (the failure is reported).
  std::unique_ptr<PluginHost> StartAnother(const Conf& conf, const std::map<std::string, std::optional<std::string>>& extra) {
    qv::standin::StartOptions o;
    o.plugin_path = QV_UA_PLUGIN_TESTHOOKS;
    o.env = SafeEnv(cloud, home);
    for (const auto& [k, v] : extra) o.env[k] = v;
    auto started = PluginHost::Start(o);
    EXPECT_EQ(started.err, nullptr) << started.err->Error();
    if (started.err) return nullptr;
    auto p = std::move(started.value);
    EXPECT_EQ(p->Init().err, nullptr);
    grpc::Status st = p->Configure(conf.HCL(), "example.org");
    EXPECT_TRUE(st.ok()) << st.error_message();
    return p;
  }

  grpc::Status Configure(const Conf& conf) { return host->Configure(conf.HCL(), "example.org"); }
  void ConfigureOK(const Conf& conf) {
    grpc::Status st = Configure(conf);
    ASSERT_TRUE(st.ok()) << st.error_code() << " " << st.error_message();
  }

  // Waits for the first pruning cycle that Configure starts to finish (it ends with a line of
  // its own whatever it found), so that its requests do not mix with a test's. The cycle starts
  // at once and makes a request or two: the bound is only for a loaded machine to end it.
  void WaitForFirstPruneCycle() {
    ASSERT_TRUE(host->WaitForLog(
        [](const qv::standin::LogEntry& e) { return e.message.rfind("[pruneExpiredJWTKeys]", 0) == 0; },
        milliseconds(30000)));
  }

  using MintResult = qv::standin::StreamResult<spire::plugin::server::upstreamauthority::v1::MintX509CAResponse>;
  using PublishResult = qv::standin::StreamResult<spire::plugin::server::upstreamauthority::v1::PublishJWTKeyResponse>;

  // The host waits for the plugin to end the stream after its answer (kStreamEndWait): one
  // the plugin leaves open is cancelled, and its status is not OK.
  MintResult Mint(const std::string& csr_der) {
    return host->MintX509CAAndSubscribe(csr_der, 3600, milliseconds(60000));
  }
  PublishResult Publish(const std::string& id, const std::string& pub, int64_t expires_at) {
    spire::plugin::types::JWTKey k;
    k.set_key_id(id);
    k.set_public_key(pub);
    k.set_expires_at(expires_at);
    return host->PublishJWTKeyAndSubscribe(k, milliseconds(20000));
  }

  // The messages of the plugin's log, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& e : host->Logs()) out.push_back(e.message);
    return out;
  }
  // Whether the plugin logged message (waiting a while: its standard error is read as it comes,
  // by a reader of the host's that a loaded machine slows; the lines asked for are written
  // before the call that caused them returns).
  bool Logged(const std::string& message) const {
    return host->WaitForLog([&](const qv::standin::LogEntry& e) { return e.message == message; }, milliseconds(10000));
  }
  // When the last write of the secret (a create or an update) that arrived at the gateway from
  // `from` to `by` arrived; none where none did. A test that waited until the secret held what
  // it looked for ends its span there: its own looks after that write are none of the plugin's.
  std::optional<std::chrono::steady_clock::time_point> LastWriteOfTheSecret(std::chrono::steady_clock::time_point from,
                                                                            std::chrono::steady_clock::time_point by) const {
    std::optional<std::chrono::steady_clock::time_point> last;
    for (const auto& seen : world->gw.AllRequests())
      if ((seen.route == "/update-secret-val" || seen.route == "/create-secret") && seen.at >= from && seen.at <= by &&
          (!last || seen.at > *last))
        last = seen.at;
    return last;
  }
  // The access types of the gateway's login requests, in order.
  std::vector<std::string> LoginTypes(const Gateway& gw) const {
    std::vector<std::string> out;
    for (const auto& s : gw.Requests("/auth")) out.push_back(s.json.value("access-type", ""));
    return out;
  }

  std::unique_ptr<World> world;
  CloudMetadata cloud;
  TempDir home;
  std::unique_ptr<PluginHost> host;
  std::vector<std::string> extra_secrets;
};

inline std::vector<std::string> DERs(const google::protobuf::RepeatedPtrField<spire::plugin::types::X509Certificate>& certs) {
  std::vector<std::string> out;
  for (const auto& c : certs) out.push_back(c.asn1());
  return out;
}

inline int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace e2e
