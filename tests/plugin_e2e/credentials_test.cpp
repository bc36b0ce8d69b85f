// The password of the gateway URL under gateway faults: every path that can fail names the
// gateway in its error or log line, and none of them may show the password, whatever the
// letter case of the scheme.
#include "tests/plugin_e2e/fixture.hpp"
#include "tests/support/closed_port.hpp"

namespace e2e {
namespace {

constexpr char kPassword[] = "gw-pass-Qm41zX";
constexpr char kK8sToken[] = "sa-token-cred-90ab";
constexpr char kAWSSecret[] = "cred-aws-secret-key-1111";
constexpr char kAzureToken[] = "azure-mi-token-cred";

// How the gateway fails.
enum class Fault {
  kDrop,    // it closes the connection without answering
  kRefuse,  // nothing listens at its port
};

// One run of a path: what the host was told, and whether the fault was met at all.
struct Outcome {
  std::vector<std::string> messages;  // status messages the host received
  bool reached = false;               // the path failed as the fault makes it fail
};

class GatewayPassword : public PluginE2E {
 protected:
  // The gateway URL at port with a user and the password, the scheme written as `scheme`.
  static std::string URLOf(const std::string& scheme, int port) {
    return scheme + "://gwuser:" + kPassword + "@127.0.0.1:" + std::to_string(port) + "/v2";
  }

  // Starts a plugin of the test build whose every access method reaches the gateway: AWS
  // credentials in its environment, an Azure token and a GCP identity at the stand-ins.
  void LaunchWithEveryIdentity(const std::map<std::string, std::optional<std::string>>& extra) {
    std::map<std::string, std::optional<std::string>> env = {{"AWS_ACCESS_KEY_ID", "AKIDCREDTEST"},
                                                             {"AWS_SECRET_ACCESS_KEY", kAWSSecret}};
    for (const auto& [k, v] : extra) env[k] = v;
    cloud.SetAzureToken(kAzureToken);
    cloud.EnableGcp();
    Launch(Build::kTestHooks, env);
  }

  // A configuration whose five access methods all send a login: a wrong access key comes
  // first, the Kubernetes method last.
  static Conf EveryMethod(const std::string& url) {
    return Conf::For(url)
        .Set("access_key", "wrong-key-4242")
        .Set("azure_object_id", "obj-cred")
        .Set("k8s_service_account_token", kK8sToken)
        .Set("k8s_auth_config_name", "k8s-cred");
  }

  // Whether a log line's message holds `part` (waiting for it).
  bool WaitForMessage(const std::string& part, milliseconds timeout = milliseconds(10000)) const {
    return host->WaitForLog([&](const qv::standin::LogEntry& e) { return e.message.find(part) != std::string::npos; },
                            timeout);
  }

  // The gateway fails from now on: every request to `routes` is dropped, or the gateway
  // stops listening.
  void Fail(Fault fault, std::unique_ptr<World>& gateway, const std::vector<std::string>& routes) {
    if (fault == Fault::kRefuse) {
      for (const auto& t : gateway->gw.IssuedTokens()) extra_secrets.push_back(t);
      gateway.reset();
      return;
    }
    for (const auto& r : routes) gateway->gw.InjectFault(r, Gateway::Fault::Drop());
  }
};

struct PathCase {
  std::string name;
  bool refusal_applies;  // false: with nothing listening the path cannot be reached (its earlier steps need the gateway)
  std::map<std::string, std::optional<std::string>> env;
  // Runs the path against `gateway` (reached at `url`) with the fault; Outcome says what came of it.
  std::function<Outcome(std::unique_ptr<World>& gateway, const std::string& url, Fault fault)> run;
};

TEST_F(GatewayPassword, NoPathShowsThePassword) {
  extra_secrets = {kPassword, kK8sToken, kAWSSecret, kAzureToken};
  const std::vector<PathCase> paths = {
      {"login at each access method", true, {},
       [this](std::unique_ptr<World>& gateway, const std::string& url, Fault fault) {
         Outcome o;
         std::string target = url;
         if (fault == Fault::kRefuse) {
           // The same URL, with a port where nothing listens.
           const std::string closed = quorvane::testing::ClosedPortBase();
           target = url.substr(0, url.find("127.0.0.1")) + closed.substr(closed.find("127.0.0.1")) + "/v2";
         } else {
           Fail(fault, gateway, {"/auth"});
         }
         grpc::Status st = Configure(EveryMethod(target));
         o.messages.push_back(st.error_message());
         o.reached = st.error_code() == grpc::StatusCode::INVALID_ARGUMENT &&
                     WaitForMessage("authWithAccessKey ERR: ") && WaitForMessage("authWithK8S ERR: ");
         if (fault == Fault::kDrop)
           o.reached = o.reached && LoginTypes(gateway->gw) ==
                                        std::vector<std::string>{"access_key", "aws_iam", "azure_ad", "gcp", "k8s"};
         return o;
       }},
      {"renewal", true, {{"QV_TEST_AUTH_INTERVAL_MS", "300"}},
       [this](std::unique_ptr<World>& gateway, const std::string& url, Fault fault) {
         Outcome o;
         ConfigureOK(Conf::For(url));
         Fail(fault, gateway, {"/auth"});
         o.reached = WaitForMessage("Failed to run authenticator") && WaitForMessage("daemon ");
         return o;
       }},
      {"mint", true, {},
       [this](std::unique_ptr<World>& gateway, const std::string& url, Fault fault) {
         Outcome o;
         ConfigureOK(Conf::For(url));
         Fail(fault, gateway, {"/get-pki-certificate"});
         auto r = Mint(x509::MakeCSR("spire"));
         o.messages.push_back(r.status.error_message());
         // The transport's error names the request's URL, with the password written as xxxxx.
         o.reached = !r.status.ok() && r.status.error_message().find("gwuser:xxxxx@127.0.0.1") != std::string::npos;
         return o;
       }},
      {"publish", true, {},
       [this](std::unique_ptr<World>& gateway, const std::string& url, Fault fault) {
         Outcome o;
         ConfigureOK(Conf::For(url));
         WaitForFirstPruneCycle();
         Fail(fault, gateway, {"/describe-item"});
         auto r = Publish("k1", "pub-1", 0);
         o.messages.push_back(r.status.error_message());
         o.reached = r.status.error_code() == grpc::StatusCode::INTERNAL &&
                     r.status.error_message().find("gwuser:xxxxx@127.0.0.1") != std::string::npos;
         return o;
       }},
      {"pruning cycle", true, {{"QV_TEST_PRUNE_PERIOD_MS", "200"}},
       [this](std::unique_ptr<World>& gateway, const std::string& url, Fault fault) {
         Outcome o;
         ConfigureOK(Conf::For(url));
         WaitForFirstPruneCycle();
         Fail(fault, gateway, {"/describe-item"});
         o.reached = host->WaitForLog(
             [](const qv::standin::LogEntry& e) {
               return e.message == "[pruneExpiredJWTKeys] skipping cycle: failed to load keys" &&
                      e.fields.value("error", "").find("gwuser:xxxxx@127.0.0.1") != std::string::npos;
             },
             milliseconds(10000));
         return o;
       }},
      // The read-back of a publish is answered 401, and the token refresh it runs meets the
      // fault at every login: the committed access method's, then the detection's.
      {"read-back", false, {},
       [this](std::unique_ptr<World>& gateway, const std::string& url, Fault fault) {
         Outcome o;
         ConfigureOK(EveryMethod(url).Set("access_key", kAccessKey));
         WaitForFirstPruneCycle();
         gateway->gw.ClearRequests();
         gateway->gw.InjectFault("/get-secret-value", Gateway::Fault::Status(401, "token expired"), 1);
         Fail(fault, gateway, {"/auth"});
         auto r = Publish("k1", "pub-1", 0);
         o.messages.push_back(r.status.error_message());
         o.reached = r.status.ok() && WaitForMessage("refreshing quorvane token") &&
                     WaitForMessage("authWithAccessKey ERR: ") && WaitForMessage("authWithK8S ERR: ") &&
                     LoginTypes(gateway->gw) ==
                         std::vector<std::string>{"access_key", "access_key", "aws_iam", "azure_ad", "gcp", "k8s"};
         return o;
       }},
  };

  for (const char* scheme : {"http", "HTTP"}) {
    for (Fault fault : {Fault::kDrop, Fault::kRefuse}) {
      for (const auto& path : paths) {
        if (fault == Fault::kRefuse && !path.refusal_applies) continue;
        SCOPED_TRACE(std::string(scheme) + ", " + (fault == Fault::kDrop ? "dropped" : "refused") + ": " + path.name);
        auto gateway = std::make_unique<World>();
        gateway->gw.AddK8s({kAccessID, kK8sToken, "k8s-cred", ""});
        LaunchWithEveryIdentity(path.env);
        if (HasFatalFailure()) return;
        const Outcome o = path.run(gateway, URLOf(scheme, gateway->gw.Port()), fault);
        EXPECT_TRUE(o.reached) << "the path did not fail as the fault makes it fail";
        for (const auto& m : o.messages) EXPECT_EQ(m.find(kPassword), std::string::npos) << m;
        // The whole standard error: log lines, the default logger's lines, anything else.
        const std::string raw = host->RawStderr();
        EXPECT_EQ(raw.find(kPassword), std::string::npos) << raw;
        if (gateway) {
          for (const auto& tok : gateway->gw.IssuedTokens()) EXPECT_EQ(raw.find(tok), std::string::npos);
        }
        EXPECT_TRUE(host->LogProblems().empty());
        host->Kill();
        host.reset();
      }
    }
  }
}

}  // namespace
}  // namespace e2e
