// The access methods and the detection of a working one, against the stand-in gateway through
// the real REST client.
#include "fixture.hpp"
#include "qv/core/status.hpp"
#include "tests/support/closed_port.hpp"
#include "tests/support/cloud_stand_in.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/stalled_call.hpp"

namespace authtest {
namespace {

const std::set<std::string> kAccessKeyKeys = {"access-id",  "access-key",   "access-type",
                                              "gcp-audience", "json", "oci-auth-type"};
const std::set<std::string> kCloudKeys = {"access-id", "access-type", "cloud-id", "gcp-audience", "json", "oci-auth-type"};
const std::set<std::string> kK8sKeys = {"access-id",    "access-key", "access-type",          "gateway-url",
                                        "gcp-audience", "json",       "k8s-auth-config-name", "k8s-service-account-token",
                                        "oci-auth-type"};

class Detection : public AuthTest {
 protected:
  Gateway gw;
  Captured log;
  qv::config::Config cfg = ConfigFor(gw);
  std::shared_ptr<quorvane::APIClient> client = ClientFor(cfg, gw);

  qv::Result<auth::Detection> Detect() {
    return auth::ClientAuth(qv::Context::Background(), *client->V2Api, cfg, cloud, *log.logger);
  }
  void AcceptK8s() { gw.AddK8s({kAccessID, kSAToken, kK8sConfig, gw.URL()}); }
};

TEST_F(Detection, AccessKeyWinsWhateverAccessTypeSays) {
  gw.AddAccessKey(kAccessID, kAccessKey);
  AcceptK8s();
  for (const char* configured : {"gcp", "k8s", "aws_iam", ""}) {
    SCOPED_TRACE(configured);
    gw.ClearRequests();
    cfg.QuorvaneAccessType = configured;
    auto d = Detect();
    ASSERT_FALSE(d.err) << d.err->Error();
    EXPECT_EQ(d.value.access_type, "access_key");
    EXPECT_TRUE(gw.IsValidToken(d.value.token));
    ASSERT_EQ(gw.Count("/auth"), 1) << "one login when the access key works";
    const nlohmann::json body = gw.Requests("/auth")[0].json;
    EXPECT_EQ(Keys(body), kAccessKeyKeys);
    EXPECT_EQ(body["access-type"], "access_key");
    EXPECT_EQ(body["access-id"], kAccessID);
    EXPECT_EQ(body["access-key"], kAccessKey);
    EXPECT_EQ(body["gcp-audience"], quorvane::kDefaultAudience);
    EXPECT_EQ(body["json"], false);
    EXPECT_EQ(body["oci-auth-type"], "apikey");
  }
  EXPECT_EQ(log.With("trying to detect privileged credentials for p-7hq2ld").size(), 4u);
}

TEST_F(Detection, OnlyKubernetesWorkingTriesTheAccessKeyFirst) {
  AcceptK8s();
  auto d = Detect();
  ASSERT_FALSE(d.err) << d.err->Error();
  EXPECT_EQ(d.value.access_type, "k8s");
  EXPECT_TRUE(gw.IsValidToken(d.value.token));
  // Without cloud identities the cloud methods send nothing.
  EXPECT_EQ(LoginTypes(gw), (std::vector<std::string>{"access_key", "k8s"}));
  const nlohmann::json body = gw.Requests("/auth")[1].json;
  EXPECT_EQ(Keys(body), kK8sKeys);
  EXPECT_EQ(body["access-key"], kAccessKey);
  EXPECT_EQ(body["gateway-url"], gw.URL());
  EXPECT_EQ(body["k8s-service-account-token"], kSAToken);
  EXPECT_EQ(body["k8s-auth-config-name"], kK8sConfig);
  EXPECT_EQ(log.With("authWithAccessKey ERR: authentication failed " + gw.URL() + ", 401 Unauthorized").size(), 1u);
}

TEST_F(Detection, CloudMethodsComeBetweenInTheirOrderAndSendTheirProofs) {
  CloudStubs::Get().Reset(true);
  cfg.QuorvaneAzureObjectID = "obj-42";
  cfg.QuorvaneGCPAudience = "my-audience";
  AcceptK8s();
  std::vector<std::string> cloud_ids;
  for (const char* type : {"aws_iam", "azure_ad", "gcp"}) {
    gw.SetCloudChecker(type, [&cloud_ids](const Gateway::AuthAttempt& a) {
      cloud_ids.push_back(a.body.value("cloud-id", ""));
      return false;
    });
  }
  auto d = Detect();
  ASSERT_FALSE(d.err) << d.err->Error();
  EXPECT_EQ(d.value.access_type, "k8s");
  EXPECT_EQ(LoginTypes(gw), (std::vector<std::string>{"access_key", "aws_iam", "azure_ad", "gcp", "k8s"}));
  const auto seen = gw.Requests("/auth");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Keys(seen[i].json), kCloudKeys) << i;
    EXPECT_EQ(seen[i].json["access-id"], kAccessID);
  }
  EXPECT_EQ(cloud_ids, (std::vector<std::string>{"aws-proof-Qm9vYmFy", "azure-proof-YXp1cmU", "gcp-proof-Z2NwZ2Nw"}));
  // The configured audience goes into the identity token only; the request keeps the default.
  EXPECT_EQ(CloudStubs::Get().gcp_audiences, std::vector<std::string>{"my-audience"});
  EXPECT_EQ(seen[3].json["gcp-audience"], quorvane::kDefaultAudience);
  EXPECT_EQ(CloudStubs::Get().azure_object_ids, std::vector<std::string>{"obj-42"});
  // The cloud methods do not log their failures.
  EXPECT_TRUE(log.With("ERR").size() == 1u) << "only the access key's line";
}

TEST_F(Detection, EachCloudMethodCanBeTheOneThatWorks) {
  CloudStubs::Get().Reset(true);
  AcceptK8s();
  for (const char* type : {"aws_iam", "azure_ad", "gcp"}) {
    SCOPED_TRACE(type);
    gw.ClearRequests();
    gw.SetCloudChecker(type, [](const Gateway::AuthAttempt& a) { return a.access_id == kAccessID; });
    auto d = Detect();
    ASSERT_FALSE(d.err) << d.err->Error();
    EXPECT_EQ(d.value.access_type, type);
    EXPECT_TRUE(gw.IsValidToken(d.value.token));
    EXPECT_EQ(LoginTypes(gw).back(), type);
    gw.SetCloudChecker(type, nullptr);
  }
}

TEST_F(Detection, NothingWorkingIsTheInvalidArgumentStatus) {
  auto d = Detect();
  ASSERT_TRUE(d.err);
  EXPECT_EQ(qv::CodeOf(d.err), qv::Code::kInvalidArgument);
  EXPECT_EQ(d.err->Error(), "failed to connect client and detect access type");
  EXPECT_EQ(d.value.token, "");
  EXPECT_EQ(LoginTypes(gw), (std::vector<std::string>{"access_key", "k8s"}));
  EXPECT_EQ(log.With("authWithAccessKey ERR: ").size(), 1u);
  EXPECT_EQ(log.With("authWithK8S ERR: ").size(), 1u);
}

TEST_F(Detection, AnAnswerWithoutTokenIsAFailedLogin) {
  gw.AddAccessKey(kAccessID, kAccessKey);
  AcceptK8s();
  gw.InjectFault("/auth", Gateway::Fault::NoToken(), 1);
  auto d = Detect();
  ASSERT_FALSE(d.err) << d.err->Error();
  EXPECT_EQ(d.value.access_type, "k8s") << "the access key's empty answer does not count";
  EXPECT_NE(d.value.token, "");
  EXPECT_EQ(log.With("authWithAccessKey ERR: authentication failed " + gw.URL() +
                     ", no token in authentication response")
                .size(),
            1u);
}

TEST_F(Detection, WorksOverHTTPS) {
  Gateway tls(Gateway::Options{true, "/v2"});
  tls.AddAccessKey(kAccessID, kAccessKey);
  qv::config::Config c = ConfigFor(tls);
  auto cl = ClientFor(c, tls);
  auto d = auth::ClientAuth(qv::Context::Background(), *cl->V2Api, c, cloud, *log.logger);
  ASSERT_FALSE(d.err) << d.err->Error();
  EXPECT_EQ(d.value.access_type, "access_key");
  EXPECT_TRUE(tls.IsValidToken(d.value.token));
}

// ---- one login's failures ----

struct LoginFailure {
  const char* name;
  Gateway::Fault fault;
  std::string cause;  // the text after "authentication failed <url>, " (prefix)
  bool client_error;  // the cause is the client's GenericOpenAPIError
  std::string extracted;  // ExtractQuorvaneError of the cause; "" when unchanged
};

TEST_F(Detection, EveryFailedLoginIsAuthenticationFailedWithItsCause) {
  gw.AddAccessKey(kAccessID, kAccessKey);
  // The slow answer (a minute) against a client that gives up long before; the other answers
  // come at once, and are read by the fixture's client, whose time-out (a minute too) a busy
  // machine does not outlast. A login that waited for a time-out it should not need, or for
  // the slow answer, would take a minute: each must end within half of it. Each ends as soon
  // as its answer (or the lack of one) tells: the slow one with the quick client's time-out,
  // the others within one exchange on loopback (a dropped one may be sent once more), each
  // with what the machine added over the same span. A time-out stretched by half, or a failed
  // login tried again after a pause, comes hundreds of milliseconds later.
  constexpr std::chrono::milliseconds kMinute = 60s;
  constexpr std::chrono::milliseconds kQuickTimeout = 700ms;
  // What the transport's end of an exchange takes on loopback: its answer read and judged, or,
  // after its time-out, the transfer cut.
  constexpr std::chrono::milliseconds kExchange = 150ms;
  auto quick = ClientFor(cfg, gw, kQuickTimeout);
  const std::vector<LoginFailure> cases = {
      {"refused", Gateway::Fault::Status(401, "access denied"), "401 Unauthorized", true,
       "Quorvnane error: access denied"},
      {"server error", Gateway::Fault::Status(500, "boom"), "500 Internal Server Error", true, "Quorvnane error: boom"},
      {"malformed JSON", Gateway::Fault::MalformedJSON(), "", true, ""},
      {"no token", Gateway::Fault::NoToken(), "no token in authentication response", false, ""},
      {"dropped", Gateway::Fault::Drop(), "Post \"" + gw.URL() + "/auth\": ", false, ""},
      {"slow", Gateway::Fault::Slow(kMinute), "Post \"" + gw.URL() + "/auth\": ", false, ""},
  };
  for (const LoginFailure& c : cases) {
    SCOPED_TRACE(c.name);
    // Until cleared: the transport may try a dropped request once more on a new connection.
    gw.InjectFault("/auth", c.fault);
    Captured l;
    const bool slow = c.fault.kind == Gateway::Fault::Kind::kSlow;
    const auto& through = slow ? quick : client;
    quorvane::testing::TimeBound bound(slow ? kQuickTimeout + kExchange : kExchange, 2 * kQuickTimeout);
    // The login is this process's computation (and the gateway's, in this process too).
    bound.CountingRunDelayOf();
    auto r = auth::authWithAccessKey(qv::Context::Background(), *through->V2Api, cfg, cloud, *l.logger);
    const auto took = bound.Elapsed();
    EXPECT_TRUE(bound.EndedNow()) << (slow ? "the quick client's time-out did not end the login" : "the failed login");
    gw.ClearFaults();
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.value, "");
    const std::string prefix = "authentication failed " + gw.URL() + ", ";
    EXPECT_EQ(r.err->Error().rfind(prefix + c.cause, 0), 0u) << r.err->Error();
    ASSERT_TRUE(r.err->Unwrap()) << "the cause is kept";
    auto api = qv::ErrorAs<quorvane::GenericOpenAPIError>(r.err);
    EXPECT_EQ(api != nullptr, c.client_error);
    // The wrapping error itself passes ExtractQuorvaneError unchanged; its cause is shortened
    // when it carries the service's error body.
    EXPECT_EQ(auth::ExtractQuorvaneError(r.err), r.err);
    if (!c.extracted.empty()) EXPECT_EQ(auth::ExtractQuorvaneError(r.err->Unwrap())->Error(), c.extracted);
    else EXPECT_EQ(auth::ExtractQuorvaneError(r.err->Unwrap()), r.err->Unwrap());
    EXPECT_EQ(l.With("authWithAccessKey ERR: " + r.err->Error()).size(), 1u);
    EXPECT_LT(took, kMinute / 2) << "bounded by the client's time-out";
  }
  // And the next login goes through again.
  auto ok = auth::authWithAccessKey(qv::Context::Background(), *client->V2Api, cfg, cloud, *log.logger);
  EXPECT_FALSE(ok.err);
}

// The tests that wait out a time-out of the product's own, tens of seconds long, are in suites
// whose names end in "Waits": scripts/test.sh runs those beside the others, since they only wait.
class DetectionWaits : public Detection {};

// A login that the gateway takes in and never answers ends with the plugin's client's own
// request time-out, 55 s (a renewal runs under a context that is never cancelled, and only this
// time-out ends it); the method fails with its cause, as for any other transport error.
TEST_F(DetectionWaits, ALoginTheGatewayNeverAnswersEndsWithTheClientsOwnTimeOut) {
  gw.AddAccessKey(kAccessID, kAccessKey);
  qv::http::TransportSettings settings = qv::config::ClientTransportSettings();
  settings.ca_file = gw.CAFile();
  auto plugins = quorvane::NewAPIClient(qv::config::NewClientConfiguration(cfg, qv::http::NewCurlClient(settings)));
  gw.Hold([](const Gateway::Seen& seen, int) { return seen.route == "/auth"; });
  const quorvane::testing::StalledPeer held{[this](std::chrono::milliseconds timeout) {
                                              std::optional<std::chrono::steady_clock::time_point> at;
                                              if (gw.WaitForHeld(1, timeout)) at = gw.Requests("/auth").back().at;
                                              return at;
                                            },
                                            [this] { gw.ReleaseHeld(); }};
  // The design's, not read from the settings: a time-out stretched there is what this must fail.
  constexpr std::chrono::milliseconds kClientRequestTimeout = 55s;
  auto r = quorvane::testing::EndsWithItsOwnBound(held, kClientRequestTimeout, [&] {
    return auth::authWithAccessKey(qv::Context::Background(), *plugins->V2Api, cfg, cloud, *log.logger);
  });
  gw.ReleaseHeld();
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("authentication failed " + gw.URL() + ", Post \"" + gw.URL() + "/auth\": ", 0), 0u)
      << r.err->Error();
  EXPECT_EQ(gw.Count("/auth"), 1) << "the login was not sent again";
}

TEST_F(Detection, AnUnreachableGatewayFailsEveryMethod) {
  int port;
  {
    Gateway gone;
    port = gone.Port();
  }
  cfg.QuorvaneGatewayURL = "http://127.0.0.1:" + std::to_string(port);
  auto cl = ClientFor(cfg, gw);
  auto r = auth::authWithK8S(qv::Context::Background(), *cl->V2Api, cfg, cloud, *log.logger);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("authentication failed " + cfg.QuorvaneGatewayURL + ", Post ", 0), 0u)
      << r.err->Error();
  EXPECT_EQ(log.With("authWithK8S ERR: authentication failed").size(), 1u);
  auto d = auth::ClientAuth(qv::Context::Background(), *cl->V2Api, cfg, cloud, *log.logger);
  EXPECT_EQ(qv::CodeOf(d.err), qv::Code::kInvalidArgument);
}

TEST_F(Detection, AnUnavailableCloudIdentitySendsNothing) {
  struct Case {
    auth::AccessMethod method;
    const char* type;
    const char* cause;
  };
  for (const Case& c : {Case{&auth::authWithAWS, "aws_iam", "no AWS credentials in this test"},
                        Case{&auth::authWithAzure, "azure_ad", "no Azure metadata service in this test"},
                        Case{&auth::authWithGCP, "gcp", "no Google credentials in this test"}}) {
    SCOPED_TRACE(c.type);
    auto r = c.method(qv::Context::Background(), *client->V2Api, cfg, cloud, *log.logger);
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err->Error(), std::string("requested access type ") + c.type +
                                  " but failed to get cloud ID, error: " + c.cause);
    EXPECT_EQ(r.err->Unwrap()->Error(), c.cause);
  }
  EXPECT_EQ(gw.Count("/auth"), 0);
  EXPECT_TRUE(log.Lines().empty()) << "the cloud methods log nothing";

  // A source that is not there at all fails the same way.
  auto r = auth::authWithGCP(qv::Context::Background(), *client->V2Api, cfg, auth::CloudIdentitySources{}, *log.logger);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error(), "requested access type gcp but failed to get cloud ID, error: cloud identity is not available");
  EXPECT_EQ(gw.Count("/auth"), 0);
}

// The detection with the platform's cloud identities on a machine whose instance metadata
// service takes the AWS identity's first request in and never answers it, and where no other
// cloud answers: the AWS method ends with that exchange's own 2 s, and the detection goes on at
// once through the other methods to the Kubernetes login that works. Bounded from the stalled
// request's arrival by the 2 s, the cut and the rest of the detection (two refused connections
// and a login on loopback), never 2 s past the 2 s.
TEST_F(Detection, AMetadataServiceThatNeverAnswersHoldsTheDetectionForItsTimeOutAlone) {
  AcceptK8s();
  quorvane::testing::ScopedEnv env;
  for (const auto& v : quorvane::testing::CloudVariables()) env.Unset(v);
  quorvane::testing::TempDir home;
  env.Set("HOME", home.path().string());
  quorvane::testing::StandIn imds;
  quorvane::testing::Stall stall;  // after the stand-in: releases its handlers before it stops
  imds.server().Put("/latest/api/token", stall.Handler());
  imds.Start();
  env.Set("AWS_EC2_METADATA_SERVICE_ENDPOINT", imds.Base());
  env.Set("GCE_METADATA_HOST", quorvane::testing::ClosedPortBase().substr(7));
  quorvane::cloudprovider::azure::Options azure;
  azure.endpoint = quorvane::testing::ClosedPortBase();
  const auth::CloudIdentitySources platform = auth::PlatformCloudIdentitySources(azure);
  // The instance metadata exchange's own time-out, and what the detection does after it.
  constexpr std::chrono::milliseconds kMetadataExchange = 2s;
  constexpr std::chrono::milliseconds kRest = 150ms;
  auto d = quorvane::testing::EndsWithItsOwnBound(
      stall, kMetadataExchange,
      [&] { return auth::ClientAuth(qv::Context::Background(), *client->V2Api, cfg, platform, *log.logger); }, kRest);
  ASSERT_FALSE(d.err) << d.err->Error();
  EXPECT_EQ(d.value.access_type, "k8s");
  EXPECT_EQ(LoginTypes(gw), (std::vector<std::string>{"access_key", "k8s"})) << "no cloud identity was had";
  EXPECT_EQ(stall.Count(), 1u);
}

// ---- no secret in a message ----

TEST_F(Detection, MessagesCarryNoSecret) {
  CloudStubs::Get().Reset(true);
  const std::string password = "gw-pass-Hk2P9";
  int port;
  {
    Gateway gone;
    port = gone.Port();
  }
  std::vector<std::string> texts;
  // A refused login, an answer without token and an unreachable gateway whose URL holds a
  // password; each method.
  for (const std::string& url : {gw.URL(), "http://user:" + password + "@127.0.0.1:" + std::to_string(port)}) {
    qv::config::Config c = cfg;
    c.QuorvaneGatewayURL = url;
    auto cl = ClientFor(c, gw);
    for (auto fault : {Gateway::Fault::Status(401, "denied"), Gateway::Fault::NoToken(), Gateway::Fault::MalformedJSON()}) {
      gw.InjectFault("/auth", fault, 5);
      for (std::string_view type : {auth::kAccessKey, auth::kAWSIAM, auth::kAzureAD, auth::kGCP, auth::kK8S}) {
        auto r = auth::AccessMethodFor(type)(qv::Context::Background(), *cl->V2Api, c, cloud, *log.logger);
        ASSERT_TRUE(r.err);
        texts.push_back(r.err->Error());
      }
      gw.ClearFaults();
    }
  }
  auto d = auth::ClientAuth(qv::Context::Background(), *client->V2Api, cfg, cloud, *log.logger);
  if (d.err) texts.push_back(d.err->Error());
  for (const std::string& l : log.Lines()) texts.push_back(l);
  const std::vector<std::string> secrets = {kAccessKey, kSAToken, password, "aws-proof-Qm9vYmFy", "azure-proof-YXp1cmU",
                                            "gcp-proof-Z2NwZ2Nw"};
  bool saw_redacted_url = false;
  for (const std::string& t : texts) {
    for (const std::string& s : secrets) EXPECT_EQ(t.find(s), std::string::npos) << s << " in: " << t;
    saw_redacted_url = saw_redacted_url || t.find("user:xxxxx@127.0.0.1") != std::string::npos;
  }
  EXPECT_TRUE(saw_redacted_url) << "the URL is named, without its password";
}

// ---- ExtractQuorvaneError ----

TEST(ExtractQuorvaneError, KeepsOnlyTheServicesMessage) {
  EXPECT_EQ(auth::ExtractQuorvaneError(nullptr), nullptr);

  quorvane::JSONError body;
  body.SetError("item not found");
  qv::Err api = std::make_shared<quorvane::GenericOpenAPIError>("{\"error\":\"item not found\"}", "404 Not Found",
                                                                std::any(body));
  qv::Err e = auth::ExtractQuorvaneError(api);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Error(), "Quorvnane error: item not found");
  EXPECT_EQ(e->Unwrap(), nullptr) << "the client error is not kept";

  qv::Err empty = std::make_shared<quorvane::GenericOpenAPIError>("", "500 Internal Server Error",
                                                                  std::any(quorvane::JSONError()));
  EXPECT_EQ(auth::ExtractQuorvaneError(empty)->Error(), "Quorvnane error: ");

  // Unchanged: a client error without the service's body, a transport error, a wrapper.
  qv::Err undecoded = std::make_shared<quorvane::GenericOpenAPIError>("<html>", "undefined response type", std::any());
  EXPECT_EQ(auth::ExtractQuorvaneError(undecoded), undecoded);
  qv::Err transport = qv::MakeError("Post \"http://127.0.0.1:1/auth\": connection refused");
  EXPECT_EQ(auth::ExtractQuorvaneError(transport), transport);
  qv::Err wrapped = qv::WrapError("authentication failed x, 404 Not Found", api);
  EXPECT_EQ(auth::ExtractQuorvaneError(wrapped), wrapped);
}

}  // namespace
}  // namespace authtest
