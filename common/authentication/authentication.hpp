#pragma once
// Logging in to the Quorvane service and keeping the access token fresh.
//
//   - The five access methods (access key, AWS IAM, Azure AD, GCP, Kubernetes), each one
//     Auth call that returns the token it was given.
//   - ClientAuth: tries them in that fixed order and returns the first that worked, with its
//     token, without storing anything; the configured access_type plays no part.
//   - Authentication: the plugin's authentication state: the session of the last committed
//     configuration (its REST client, the chosen access method, the access token) and the one
//     authentication routine that renews that session's token every interval; a renewal that
//     fails is tried again within seconds, with growing waits, until one succeeds.
//     StartAuthentication commits a successful detection as a new session, and the routine of
//     the previous one is stopped and replaced by a new one.
//   - Credentials: what the requests of one committed configuration use: its client, its token
//     and a refresh that logs in at its own gateway, for as long as a request of that
//     configuration runs, whether or not another configuration was committed meanwhile. A
//     session runs one login at a time: refreshes and the routine's renewals that come while
//     one is in flight wait for it (each within its own context) and take its outcome, and a
//     refresh for a token that was renewed meanwhile logs in not at all.
//   - ExtractQuorvaneError: the service's own message of a failed call, for messages.
//
// Every login runs under the context of the call it is made for: the detection of Configure
// under the host call's, a refresh under the request's that was refused; a renewal under one
// that is never cancelled, bounded by the client's own time-out. The cloud identities end with
// that context too. Secrets
// (access key, service-account token, the password of the gateway URL, cloud proofs, tokens)
// never go into a message or a log line; they are also registered with the logger's
// redaction, before every login, so that a text that carries one by accident is scrubbed. A
// session keeps its configuration's credentials and its live token in the redaction for as
// long as it lives (qv::log::KeptSecret), however many proofs the logins of an outage register.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quorvane/api_client.hpp"
#include "quorvane/records/auth/model_auth.hpp"
#include "cloudprovider/azure/cloud_id.hpp"
#include "common/config/config.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "qv/log/log.hpp"

namespace qv::authentication {

// The access types, in the order in which detection tries them.
inline constexpr std::string_view kAccessKey = "access_key";
inline constexpr std::string_view kAWSIAM = "aws_iam";
inline constexpr std::string_view kAzureAD = "azure_ad";
inline constexpr std::string_view kGCP = "gcp";
inline constexpr std::string_view kK8S = "k8s";

// How often the authentication routine renews the token.
inline constexpr std::chrono::seconds authenticationInterval{870};
// The period of the routine's outer ticker, which restarts the refresh loop after a failure.
inline constexpr std::chrono::seconds kRoutineTick{1};
// A failed renewal is tried again this long after the failure, then after twice as long each
// time, at most kRenewalRetryMax apart, until one succeeds: a gateway that was away for a
// while is logged in to again within seconds of its return, long before the token expires.
inline constexpr std::chrono::seconds kRenewalRetryFirst{1};
inline constexpr std::chrono::seconds kRenewalRetryMax{10};

// The message of a failed detection (an InvalidArgument status).
inline constexpr std::string_view kDetectionFailed = "failed to connect client and detect access type";
// The cause of a failed login whose answer carried no token.
inline constexpr std::string_view kNoTokenInResponse = "no token in authentication response";
// The error of a login of a session that ended with an exception (a failed allocation in a
// cloud identity's source, say), followed by ": " and what the exception says; the login
// failed, and the line is logged at error level as an access method's failure is.
inline constexpr std::string_view kLoginThrew = "login ended with an exception";

// ---- cloud identities ----

// Where the cloud access methods get the proof they send as "cloud-id": the platform routines
// of cloudprovider/ by default (the AWS signed STS request, the Azure managed-identity token,
// the GCP ID token). Each runs under the context of the login that needs it and ends with it.
// An empty entry makes that method fail as if the identity were unavailable, without sending
// anything.
struct CloudIdentitySources {
  std::function<qv::Result<std::string>(const qv::Context&)> aws;
  std::function<qv::Result<std::string>(const qv::Context&, const std::string& object_id)> azure;
  std::function<qv::Result<std::string>(const qv::Context&, const std::string& audience)> gcp;
};
// The platform routines; azure: where the Azure identity is asked for, and its retries.
CloudIdentitySources PlatformCloudIdentitySources(const quorvane::cloudprovider::azure::Options& azure = {});

// What the authentication state is built with.
struct AuthenticationOptions {
  // How often the authentication routine renews the token, and its outer ticker's period.
  std::chrono::milliseconds interval{authenticationInterval};
  std::chrono::milliseconds tick{kRoutineTick};
  // The waits before the first retry of a failed renewal, and the longest between two retries.
  std::chrono::milliseconds retry_first{kRenewalRetryFirst};
  std::chrono::milliseconds retry_max{kRenewalRetryMax};
  // The cloud identities of the detection, the renewals and the refreshes.
  CloudIdentitySources cloud = PlatformCloudIdentitySources();
};

// ---- one login ----

// The configuration's secrets: the access key, the service-account token and the password of
// the gateway URL (each possibly empty).
std::vector<std::string_view> ConfigSecrets(const config::Config& cfg);

// Sets "access-id" to the configuration's access ID and sends the record with Auth under
// ctx. Returns the token of the answer. Failures (the client's error, or an answer without a
// token): "authentication failed <gateway URL>, <cause>", keeping the cause; the gateway URL
// is written without its password.
qv::Result<std::string> authenticate(const qv::Context& ctx, quorvane::V2ApiService& client,
                                     const config::Config& cfg, quorvane::Auth record);

// The access methods. Each starts from NewAuthWithDefaults, sets its own access type and
// properties and calls authenticate. The access-key and Kubernetes methods log their failure
// at error level ("authWithAccessKey ERR: <error>", "authWithK8S ERR: <error>"); the cloud
// methods first get their identity from cloud, under ctx, and, when that fails, return
// "requested access type <type> but failed to get cloud ID, error: <cause>" without sending a
// request.
qv::Result<std::string> authWithAccessKey(const qv::Context& ctx, quorvane::V2ApiService& client,
                                          const config::Config& cfg, const CloudIdentitySources& cloud,
                                          qv::log::Logger& log);
qv::Result<std::string> authWithAWS(const qv::Context& ctx, quorvane::V2ApiService& client, const config::Config& cfg,
                                    const CloudIdentitySources& cloud, qv::log::Logger& log);
qv::Result<std::string> authWithAzure(const qv::Context& ctx, quorvane::V2ApiService& client,
                                      const config::Config& cfg, const CloudIdentitySources& cloud,
                                      qv::log::Logger& log);
qv::Result<std::string> authWithGCP(const qv::Context& ctx, quorvane::V2ApiService& client, const config::Config& cfg,
                                    const CloudIdentitySources& cloud, qv::log::Logger& log);
qv::Result<std::string> authWithK8S(const qv::Context& ctx, quorvane::V2ApiService& client, const config::Config& cfg,
                                    const CloudIdentitySources& cloud, qv::log::Logger& log);

using AccessMethod = qv::Result<std::string> (*)(const qv::Context&, quorvane::V2ApiService&, const config::Config&,
                                                 const CloudIdentitySources&, qv::log::Logger&);
// The method of an access type; null for any other text.
AccessMethod AccessMethodFor(std::string_view access_type);

// ---- detection ----

struct Detection {
  std::string access_type;  // the first method that worked
  std::string token;        // the token it was given
};

// Logs "trying to detect privileged credentials for <access ID>" at info level, then tries
// the five methods in order under ctx and returns the first that worked with its token.
// Stores nothing. When none worked: the InvalidArgument status kDetectionFailed (the
// attempts' own errors are only logged by the methods). Once ctx is done no further method is
// tried: its error.
qv::Result<Detection> ClientAuth(const qv::Context& ctx, quorvane::V2ApiService& client, const config::Config& cfg,
                                 const CloudIdentitySources& cloud, qv::log::Logger& log);

// ---- errors ----

// A client error (GenericOpenAPIError) that carries the service's error body: a new error
// "Quorvnane error: <the service's message>" without the cause. Any other error (a
// transport error, an error that only wraps a client error) unchanged; null for null.
qv::Err ExtractQuorvaneError(const qv::Err& err);

// ---- the authentication state and the authentication routine ----

// The access method of a committed configuration, bound to it.
struct Authenticator {
  std::string access_type;
  AccessMethod method = nullptr;
  std::shared_ptr<const config::Config> config;
  qv::log::LoggerPtr log;  // the logger the configuration was committed with
};

// The name under which the routine's failure line names the refresh loop.
std::string getFunctionName();

// One committed configuration's login state: its client, its access method and its token.
struct Session;

// What the requests of one committed configuration use: its REST client, its access token and
// a token refresh that logs in at its own gateway. They stay those of that configuration after
// another one was committed, so that a request in flight across a Configure finishes with the
// gateway and token it began with: it never carries a token another gateway issued and never
// logs in at another gateway. Copies share the session.
class Credentials {
 public:
  // None: no client, and no token.
  Credentials() = default;

  const std::shared_ptr<quorvane::APIClient>& client() const;
  // The configuration's current access token; an error when there are no credentials.
  qv::Result<std::string> Token() const;
  // Logs "refreshing quorvane token", then logs in again at the configuration's gateway under
  // ctx: with its committed access method first and, when that fails, by running the
  // detection. A success stores its token for the configuration's requests; the access type
  // found is dropped, failures are only logged. One login of the configuration runs at a time:
  // while another is in flight (a refresh, or the routine's renewal), this one waits for it
  // within ctx and takes its outcome, and logs in itself only when that one could not tell
  // (it ended with its own caller's context, or it was a renewal, which runs no detection).
  // A login that throws is a failed one (kLoginThrew): nothing is thrown, and the next login
  // runs as if it had failed in any other way.
  void RefreshToken(const qv::Context& ctx) const;
  // The refresh of a request whose token `refused` was refused: none when the current token is
  // no longer that one (another request or the routine renewed it meanwhile), nor after a login
  // it waited for; else as RefreshToken(ctx).
  void RefreshToken(const qv::Context& ctx, const std::string& refused) const;

 private:
  friend class Authentication;
  std::shared_ptr<Session> session_;
};

class Authentication {
 public:
  explicit Authentication(AuthenticationOptions options = {});
  // Stops the routine and waits for it (and for any routine it replaced).
  ~Authentication();
  Authentication(const Authentication&) = delete;
  Authentication& operator=(const Authentication&) = delete;

  const AuthenticationOptions& options() const { return options_; }

  // The credentials of the last committed configuration (none until the first commit).
  Credentials CurrentCredentials() const;
  // The current access method (null until the first commit).
  std::shared_ptr<const Authenticator> CurrentAuthenticator() const;

  // Commits a successful configuration as the current session: the client, the detected access
  // type's method bound to cfg, and the token. Then logs "Starting runForeverWithContext" at
  // info level on log and replaces the authentication routine by a new one that renews the
  // new session (the old routine is told to stop and is not waited for; a renewal of it still
  // in flight can only store into its own session). The access type is
  // cfg.QuorvaneAccessType; an unknown one (or a null client) changes nothing and gives an
  // InvalidArgument error.
  qv::Err StartAuthentication(std::shared_ptr<quorvane::APIClient> client, const config::Config& cfg,
                              std::string token, qv::log::LoggerPtr log);

  // Stops the routine and waits for it. A later StartAuthentication starts a new one.
  void Stop();

  // Number of authentication routines still running (the current one and replaced ones
  // that have not ended yet).
  int RunningRoutines() const;

 private:
  struct Routine;

  // One renewal of session with its access method, which logs on log.
  qv::Err renew(Session& session, const qv::Context& ctx, qv::log::Logger& log);
  // The refresh loop (the routine's function): waits an interval, renews, repeats; returns the
  // error of a failed renewal, or null when told to stop.
  qv::Err refreshLoop(Routine& routine, const qv::log::LoggerPtr& log);
  // After a failed renewal: tries again with growing waits (retry_first, doubling, at most
  // retry_max) until a renewal succeeds, which is logged once; the attempts between log at
  // debug level only. False when told to stop first.
  bool retryUntilRenewed(Routine& routine, const qv::log::LoggerPtr& log);
  void runRoutine(const std::shared_ptr<Routine>& routine, qv::log::LoggerPtr log);
  void reapLocked();

  const AuthenticationOptions options_;

  // Guards current_session_.
  mutable std::shared_mutex mu_;
  std::shared_ptr<Session> current_session_;

  // Guards the routines.
  mutable std::mutex routines_mu_;
  std::shared_ptr<Routine> current_;
  std::vector<std::shared_ptr<Routine>> retired_;
};

}  // namespace qv::authentication
