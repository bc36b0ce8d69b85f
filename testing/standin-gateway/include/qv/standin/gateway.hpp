#pragma once
// A stand-in for the Quorvane gateway, for tests and for trying the plugin by hand. It
// serves the gateway's REST API on 127.0.0.1 at an ephemeral port (plain HTTP, or HTTPS with
// a self-signed certificate it makes), every route a POST of one JSON body under an optional
// base path ("/v2"):
//
//   - POST /auth logs in with the access-key method ("access-id", "access-key") or the
//     Kubernetes method ("access-id", "k8s-service-account-token", "k8s-auth-config-name",
//     "gateway-url"); the cloud methods ("aws_iam", "azure_ad", "gcp") are accepted by a
//     checker that a test plugs in. A login answers {"token": ...}; the token expires after
//     the configured lifetime. A refused login answers 401 {"error": ...}.
//   - Every other route first checks the "token" of its body: an absent, unknown or expired
//     token answers 401 {"error": ...}. Routes are added with Route(); a route nobody added
//     answers 404 {"error": ...} to a valid token.
//
// Faults can be injected per route (a status, a slow answer, a dropped connection, a body that
// is not JSON, an answer without a token), tokens can be expired or forgotten (a restart), and
// every request is recorded and counted per route. A request is recorded, counted and given its
// route's next fault in one step, so that whoever waits for a route's Nth request knows that
// this request took the Nth fault, whatever the threads do afterwards; and a test can hold
// requests between that step and their answer (Hold), as many at once as it likes: each
// connection is served by a thread of its own, so held requests never keep another from being
// counted. A held request records when it went on after its release (WaitForLetGo), and every
// request when its answer was made (Seen::answered). Only loopback is ever served.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace quorvane::testing {
class ServerThread;
}

namespace qv::standin {

class Gateway {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    bool https = false;
    // Prefix of every route: with "/v2", the login is POST /v2/auth.
    std::string base_path;
    // How long an issued token is valid.
    std::chrono::milliseconds token_lifetime = std::chrono::minutes(30);
    // Issued tokens are this prefix followed by 32 hexadecimal digits.
    std::string token_prefix = "t-";
  };

  // A request as it arrived.
  struct Seen {
    std::string route;  // the path without the base path ("/auth")
    std::string body;
    nlohmann::json json;  // the body parsed, or null when it is not JSON
    httplib::Headers headers;
    Clock::time_point at;
    // Which request held it was (1 for the first, as HeldCount counts them); 0: not held.
    int held_as = 0;
    // When its answer was made, just before it went out (for a dropped connection, just after
    // the drop): the moment the gateway's own work on it ended. None while it is in progress.
    std::optional<Clock::time_point> answered;
  };

  // A login request, as a cloud checker sees it.
  struct AuthAttempt {
    std::string access_type;
    std::string access_id;
    nlohmann::json body;
  };
  // Accepts (true) or refuses a cloud login.
  using CloudChecker = std::function<bool(const AuthAttempt&)>;

  struct K8sIdentity {
    std::string access_id;
    std::string service_account_token;
    std::string auth_config_name;
    std::string gateway_url;  // empty: any "gateway-url" is accepted
  };

  struct TokenCheck {
    bool ok = false;
    std::string access_id;  // whom the token was issued to
    std::string reason;     // why it was refused
  };

  // The answer of a route.
  struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    static Reply Json(const nlohmann::json& body, int status = 200);
    // {"error": message}
    static Reply Error(int status, const std::string& message);
  };

  // A request handed to a route's handler.
  struct Call {
    const httplib::Request& http;
    const nlohmann::json& body;  // the parsed body (null when not JSON)
    std::string access_id;       // the token's owner, for routes that require a token
  };
  using Handler = std::function<Reply(const Call&)>;

  struct Fault {
    enum class Kind { kStatus, kSlow, kDrop, kMalformedJSON, kNoToken };
    Kind kind = Kind::kStatus;
    int status = 500;
    std::string message;  // kStatus: the "error" of the body
    std::chrono::milliseconds delay{0};

    // Answers status with {"error": message}.
    static Fault Status(int status, std::string message = "injected failure");
    // Waits delay, then answers as usual.
    static Fault Slow(std::chrono::milliseconds delay);
    // Closes the connection without answering.
    static Fault Drop();
    // Answers 200 with a JSON content type and a body that is not JSON.
    static Fault MalformedJSON();
    // Answers 200 {} (for /auth: a login answer without a token).
    static Fault NoToken();
  };

  Gateway();
  explicit Gateway(Options options);
  // Stops serving; slow answers in progress are cut short.
  ~Gateway();
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  // The gateway URL for a client: scheme, 127.0.0.1, the port and the base path.
  std::string URL() const;
  int Port() const { return port_; }
  // HTTPS: a PEM file holding the gateway's certificate (to trust it); "" for plain HTTP.
  const std::string& CAFile() const { return ca_file_; }

  // ---- logins ----
  // The one access key of access_id (replacing any other).
  void AddAccessKey(const std::string& access_id, const std::string& access_key);
  // One more access key for access_id, as during a rotation; and one no longer accepted.
  void AlsoAcceptAccessKey(const std::string& access_id, const std::string& access_key);
  void RefuseAccessKey(const std::string& access_id, const std::string& access_key);
  void AddK8s(const K8sIdentity& identity);
  // access_type: "aws_iam", "azure_ad" or "gcp". A null checker refuses that type again.
  void SetCloudChecker(const std::string& access_type, CloudChecker checker);

  // ---- tokens ----
  void SetTokenLifetime(std::chrono::milliseconds lifetime);  // for tokens issued afterwards
  void ExpireTokens();                                        // every token issued so far expires now
  // Every token issued so far is forgotten, as a gateway that restarted forgets them: a request
  // that carries one is refused with "unauthorized: unknown token" (IssuedTokens still has them).
  void ForgetTokens();
  // Checks the "token" key of a request body.
  TokenCheck CheckToken(const nlohmann::json& body) const;
  bool IsValidToken(const std::string& token) const;
  // Every token issued so far, oldest first.
  std::vector<std::string> IssuedTokens() const;

  // ---- routes ----
  // Adds (or replaces) POST <base path><route>. With require_token, a body without a valid
  // "token" answers 401 {"error": ...} and the handler is not called.
  void Route(const std::string& route, Handler handler, bool require_token = true);

  // ---- faults ----
  // The next `times` requests of route get the fault (times < 0: until cleared). Faults of a
  // route queue up in the order they were injected; a request takes its fault as it is counted.
  void InjectFault(const std::string& route, Fault fault, int times = -1);
  void ClearFaults();
  // Ends the waits of the slow answers of every request counted so far, whether it waits
  // already or has yet to start waiting: each answers at once, as usual.
  void ReleaseSlowAnswers();

  // ---- holding requests ----
  // Picks the requests to hold: `seen` as recorded, `n` the route's count with it. Called
  // under the gateway's lock, as the request is counted: it must not call the gateway.
  using HoldPicker = std::function<bool(const Seen& seen, int n)>;
  // From now on, each request that `pick` picks waits, once it is counted and has taken its
  // fault, until ReleaseHeld() or the gateway stops; then it goes on (a slow answer then waits
  // for its delay, or not at all when released meanwhile). A null picker holds none from now on.
  void Hold(HoldPicker pick);
  // Lets every request held so far go on, and holds none afterwards until Hold() is called again.
  void ReleaseHeld();
  // Lets every request held so far go on, and goes on holding those the picker picks.
  void ReleaseHeldSoFar();
  // Lets the requests of route held so far go on; those of other routes stay held, and the
  // picker goes on holding those it picks.
  void ReleaseHeldOf(const std::string& route);
  // How many requests have been held so far (those released included).
  int HeldCount() const;
  // Waits until at least n requests have been held so far; false on time-out.
  bool WaitForHeld(int n, std::chrono::milliseconds timeout) const;
  // Waits until the nth request held (1 for the first) has gone on after its release; the moment
  // it went on, or none on time-out. That moment is where the release took effect, on the
  // request's own thread, however late after ReleaseHeld() it came: a test times what follows a
  // release from there.
  std::optional<Clock::time_point> WaitForLetGo(int nth, std::chrono::milliseconds timeout) const;

  // ---- what arrived ----
  int Count(const std::string& route) const;
  std::vector<Seen> Requests(const std::string& route) const;
  std::vector<Seen> AllRequests() const;  // in arrival order
  void ClearRequests();
  // Waits until route has had at least n requests; false on time-out.
  bool WaitForCount(const std::string& route, int n, std::chrono::milliseconds timeout) const;

 private:
  struct IssuedToken {
    std::string access_id;
    Clock::time_point expires;
  };
  struct PendingFault {
    Fault fault;
    int remaining;  // < 0: forever
  };
  struct RouteEntry {
    Handler handler;
    bool require_token = true;
  };

  void Dispatch(const httplib::Request& req, httplib::Response& res);
  Reply Login(const Seen& seen);
  std::string IssueLocked(const std::string& access_id);
  TokenCheck CheckTokenLocked(const nlohmann::json& body) const;
  // The route's next fault, if any; under the lock.
  bool TakeFaultLocked(const std::string& route, Fault& out);
  // Sleeps d unless the gateway stops first or ReleaseSlowAnswers() is called after the
  // request was counted (`releases`: the count of releases then).
  void Sleep(std::chrono::milliseconds d, unsigned releases);
  // Waits until the hold of generation `holds` ends (ReleaseHeld), the requests of route held
  // in its release generation `route_holds` are let go (ReleaseHeldOf) or the gateway stops.
  void WaitWhileHeld(unsigned holds, const std::string& route, unsigned route_holds);
  void DropConnection(const httplib::Request& req, httplib::Response& res);

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<quorvane::testing::ServerThread> serving_;  // server_'s thread
  int port_ = -1;
  std::string ca_file_;

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;  // new requests; stopping
  bool stopping_ = false;
  unsigned releases_ = 0;  // ReleaseSlowAnswers calls so far
  HoldPicker hold_;
  unsigned hold_generation_ = 0;  // ReleaseHeld calls so far
  std::map<std::string, unsigned> route_releases_;  // ReleaseHeldOf calls so far, per route
  int held_ = 0;                  // requests held so far
  std::vector<std::optional<Clock::time_point>> let_go_;  // per request held: when it went on
  std::map<std::string, std::set<std::string>> access_keys_;  // access id -> the access keys accepted
  std::vector<K8sIdentity> k8s_;
  std::map<std::string, CloudChecker> cloud_;
  std::map<std::string, IssuedToken> tokens_;
  std::vector<std::string> issued_order_;
  std::map<std::string, RouteEntry> routes_;
  std::map<std::string, std::vector<PendingFault>> faults_;
  std::vector<Seen> seen_;
  size_t cleared_ = 0;  // requests recorded before seen_[0] (ClearRequests)
  std::map<std::string, int> counts_;
};

}  // namespace qv::standin
