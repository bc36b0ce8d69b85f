#pragma once
// Logging in to the Quorvane service and keeping the access token fresh.
//
//   - The five access methods (access key, AWS IAM, Azure AD, GCP, Kubernetes), each one
//     Auth call that returns the token it was given.
//   - ClientAuth: tries them in that fixed order and returns the first that worked, with its
//     token, without storing anything; the configured access_type plays no part.
//   - Authentication: the plugin's authentication state (REST client, the chosen access
//     method, the access token) and the one authentication routine that renews the token
//     every authenticationInterval. StartAuthentication commits a successful detection: client,
//     token and access method are replaced together, and the routine of the previous
//     configuration is stopped and replaced by a new one.
//   - Credentials: what the requests of one committed configuration use (its client, the token
//     while that configuration is the current one, a refresh that logs in at its gateway).
//   - ExtractQuorvaneError: the service's own message of a failed call, for messages.
//
// The detection of Configure and the renewals run under a context that is never cancelled: a
// request is bounded by the REST client's own time-out. A refresh runs under the context of
// the request that asked for it. Secrets (access key, service-account token, the password of
// the gateway URL, cloud proofs, tokens) never go into a message or a log line; they are also
// registered with the logger's redaction, before every login, so that a text that carries one
// by accident is scrubbed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quorvane/api_client.hpp"
#include "quorvane/records/auth/model_auth.hpp"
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

// The message of a failed detection (an InvalidArgument status).
inline constexpr std::string_view kDetectionFailed = "failed to connect client and detect access type";
// The error of a token asked for by a configuration that another one has replaced.
inline constexpr std::string_view kReplaced =
    "credentials withdrawn: the plugin was configured anew while this request was in progress";
// The cause of a failed login whose answer carried no token.
inline constexpr std::string_view kNoTokenInResponse = "no token in authentication response";

// ---- cloud identities ----

// Where the cloud access methods get the proof they send as "cloud-id". By default the
// platform routines of cloudprovider/ (the AWS signed STS request, the Azure managed-identity
// token, the GCP ID token); a null entry makes that method fail as if the identity were
// unavailable, without sending anything.
struct CloudIdentitySources {
  qv::Result<std::string> (*aws)() = nullptr;
  qv::Result<std::string> (*azure)(const std::string& object_id) = nullptr;
  qv::Result<std::string> (*gcp)(const std::string& audience) = nullptr;
};
// The platform routines.
CloudIdentitySources PlatformCloudIdentitySources();

namespace testing {
// Replaces the sources the cloud methods use (process-wide); Reset restores the platform's.
// Tests never reach a real cloud endpoint through these.
void SetCloudIdentitySources(const CloudIdentitySources& sources);
void ResetCloudIdentitySources();
}  // namespace testing

// ---- one login ----

// Sets "access-id" to the configuration's access ID and sends the record with Auth under
// ctx. Returns the token of the answer. Failures (the client's error, or an answer without a
// token): "authentication failed <gateway URL>, <cause>", keeping the cause; the gateway URL
// is written without its password.
qv::Result<std::string> authenticate(const qv::Context& ctx, quorvane::V2ApiService& client,
                                     const config::Config& cfg, quorvane::Auth record);

// The access methods. Each starts from NewAuthWithDefaults, sets its own access type and
// properties and calls authenticate. The access-key and Kubernetes methods log their failure
// at error level ("authWithAccessKey ERR: <error>", "authWithK8S ERR: <error>"); the cloud
// methods first get their identity and, when that fails, return "requested access type <type>
// but failed to get cloud ID, error: <cause>" without sending a request.
qv::Result<std::string> authWithAccessKey(const qv::Context& ctx, quorvane::V2ApiService& client,
                                          const config::Config& cfg, qv::log::Logger& log);
qv::Result<std::string> authWithAWS(const qv::Context& ctx, quorvane::V2ApiService& client,
                                    const config::Config& cfg, qv::log::Logger& log);
qv::Result<std::string> authWithAzure(const qv::Context& ctx, quorvane::V2ApiService& client,
                                      const config::Config& cfg, qv::log::Logger& log);
qv::Result<std::string> authWithGCP(const qv::Context& ctx, quorvane::V2ApiService& client,
                                    const config::Config& cfg, qv::log::Logger& log);
qv::Result<std::string> authWithK8S(const qv::Context& ctx, quorvane::V2ApiService& client,
                                    const config::Config& cfg, qv::log::Logger& log);

using AccessMethod = qv::Result<std::string> (*)(const qv::Context&, quorvane::V2ApiService&, const config::Config&,
                                                 qv::log::Logger&);
// The method of an access type; null for any other text.
AccessMethod AccessMethodFor(std::string_view access_type);

// ---- detection ----

struct Detection {
  std::string access_type;  // the first method that worked
  std::string token;        // the token it was given
};

// Logs "trying to detect privileged credentials for <access ID>" at info level, then tries
// the five methods in order under ctx (Configure passes one that is never cancelled) and
// returns the first that worked with its token. Stores nothing. When none worked: the
// InvalidArgument status kDetectionFailed (the attempts' own errors are only logged by the
// methods). Once ctx is done no further method is tried: its error.
qv::Result<Detection> ClientAuth(const qv::Context& ctx, quorvane::V2ApiService& client, const config::Config& cfg,
                                 qv::log::Logger& log);

// ---- errors ----

// A client error (GenericOpenAPIError) that carries the service's error body: a new error
// "Quorvnane error: <the service's message>" without the cause. Any other error (a
// transport error, an error that only wraps a client error) unchanged; null for null.
qv::Err ExtractQuorvaneError(const qv::Err& err);

// ---- the authentication state and the authentication routine ----

// The access method of the last committed configuration, bound to it.
struct Authenticator {
  std::string access_type;
  AccessMethod method = nullptr;
  std::shared_ptr<const config::Config> config;
  qv::log::LoggerPtr log;  // the logger the configuration was committed with
};

// The name under which the routine's failure line names the refresh loop.
std::string getFunctionName();

class Authentication;

// What the requests of one committed configuration use: its REST client, the access token
// while that configuration is the current one, and a token refresh that logs in at its own
// gateway. Once another configuration has been committed the token is refused (kReplaced) and
// the refresh does nothing, so that a request of a replaced configuration never carries a
// token another gateway issued and never logs in anywhere. The Authentication it comes from
// must outlive it.
class Credentials {
 public:
  // None: no client, and every token refused.
  Credentials() = default;

  const std::shared_ptr<quorvane::APIClient>& client() const { return client_; }
  // The current access token, or kReplaced once another configuration was committed.
  qv::Result<std::string> Token() const;
  // Logs "refreshing quorvane token" and runs the detection again with this configuration's
  // client under ctx; a success stores its token unless another configuration was committed
  // meanwhile. The access type found is dropped; failures are only logged. Nothing happens
  // once the configuration was replaced.
  void RefreshToken(const qv::Context& ctx) const;

 private:
  friend class Authentication;
  Authentication* auth_ = nullptr;
  std::uint64_t generation_ = 0;
  std::shared_ptr<quorvane::APIClient> client_;
};

class Authentication {
 public:
  Authentication();
  // Stops the routine and waits for it (and for any routine it replaced).
  ~Authentication();
  Authentication(const Authentication&) = delete;
  Authentication& operator=(const Authentication&) = delete;

  // The credentials of the last committed configuration (none until the first commit).
  Credentials CurrentCredentials();
  // The current access method (null until the first commit).
  std::shared_ptr<const Authenticator> CurrentAuthenticator() const;

  // Commits a successful configuration: the client, the detected access type's method bound
  // to cfg, and the token replace the current ones together; renewals and refreshes that were
  // started for an earlier configuration can no longer store their token. Then logs
  // "Starting runForeverWithContext" at info level on log and replaces the authentication
  // routine by a new one (the old routine is told to stop and does not wait for it). The
  // access type is cfg.QuorvaneAccessType; an unknown one (or a null client) changes nothing
  // and gives an InvalidArgument error.
  qv::Err StartAuthentication(std::shared_ptr<quorvane::APIClient> client, const config::Config& cfg,
                              std::string token, qv::log::LoggerPtr log);

  // Stops the routine and waits for it. A later StartAuthentication starts a new one.
  void Stop();

  // Number of authentication routines still running (the current one and replaced ones
  // that have not ended yet).
  int RunningRoutines() const;

 private:
  struct Snapshot {
    std::shared_ptr<quorvane::APIClient> client;
    std::shared_ptr<const Authenticator> authenticator;
    std::uint64_t generation = 0;
  };
  struct Routine;
  friend class Credentials;

  Snapshot snapshot() const;
  // The token while generation is the current one; kReplaced otherwise.
  qv::Result<std::string> tokenFor(std::uint64_t generation) const;
  // Credentials::RefreshToken.
  void refreshTokenFor(const qv::Context& ctx, std::uint64_t generation);
  // Stores token when no other configuration was committed since generation; true if stored.
  bool storeTokenIf(std::uint64_t generation, const std::string& token);
  // One renewal with the current authenticator and client.
  qv::Err renew();
  // The refresh loop (the routine's function): waits an interval, renews, repeats; returns the
  // error of a failed renewal, or null when told to stop.
  qv::Err refreshLoop(Routine& routine, const qv::log::LoggerPtr& log);
  void runRoutine(const std::shared_ptr<Routine>& routine, qv::log::LoggerPtr log);
  void reapLocked();

  // Guards client_, authenticator_, token_ and generation_ (the token store's lock).
  mutable std::shared_mutex mu_;
  std::shared_ptr<quorvane::APIClient> client_;
  std::shared_ptr<const Authenticator> authenticator_;
  std::string token_;
  std::uint64_t generation_ = 0;

  // Guards the routines.
  mutable std::mutex routines_mu_;
  std::shared_ptr<Routine> current_;
  std::vector<std::shared_ptr<Routine>> retired_;
};

namespace testing {
// Shortens the renewal interval and the routine's outer tick for routines started afterwards
// (process-wide). Non-positive values restore authenticationInterval and kRoutineTick.
void SetIntervalsForTesting(std::chrono::milliseconds interval, std::chrono::milliseconds tick);
void ResetIntervals();
}  // namespace testing

}  // namespace qv::authentication
