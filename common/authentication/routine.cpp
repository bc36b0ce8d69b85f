// The plugin's authentication state, the sessions of committed configurations, and the
// authentication routine.
//
// Each committed configuration is a session: its client, its access method and its token. The
// requests of a configuration hold its session (through its Credentials) for as long as they
// run, so that a configuration committed meanwhile changes nothing under them.
//
// The routine is one thread per session. An outer ticker (the tick) runs the refresh loop; the
// loop waits the interval, renews the session's token with its access method and client, and
// repeats. A failed renewal ends the loop: it is logged ("Failed to run authenticator", then
// the routine's own line on the default logger), and the renewal is tried again 1 s later,
// then 2, 4 and 8 s, then every 10 s, until one succeeds, which is logged once with how many
// attempts failed and for how long; the attempts in between log at debug level only, so an
// outage of the gateway is one failure line and one recovery line however long it lasts. The
// loop then starts again from that success. A new configuration stops the routine and starts
// another one for its own session; a renewal still in flight then finishes into the session it
// was made for.
#include <algorithm>
#include <utility>

#include "common/authentication/authentication.hpp"
#include "qv/core/status.hpp"

namespace qv::authentication {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// The next tick of a ticker whose tick at `due` was just taken. A ticker keeps at most one
// tick while its reader is busy, so a reader that took longer than a period gets one tick at
// once and then goes on with the period.
Clock::time_point NextTick(Clock::time_point due, nanoseconds period) {
  const Clock::time_point now = Clock::now();
  Clock::time_point next = due + period;
  if (next <= now) return now;
  return next;
}

nanoseconds Positive(std::chrono::milliseconds v, nanoseconds otherwise) {
  return v.count() > 0 ? nanoseconds(v) : otherwise;
}

// A logger that writes every record of another at debug level: the lines of a retried
// renewal's access method, which would otherwise say at error level, once per attempt, what
// the first failure already said.
class AtDebugLevel final : public qv::log::Logger {
 public:
  explicit AtDebugLevel(qv::log::LoggerPtr to) : to_(std::move(to)) {}
  void Log(qv::log::Level, std::string_view message, const qv::log::Fields& fields) override {
    to_->Log(qv::log::Level::kDebug, message, fields);
  }
  bool Enabled(qv::log::Level) const override { return to_->Enabled(qv::log::Level::kDebug); }
  qv::log::LoggerPtr With(qv::log::Fields fields) const override {
    return std::make_shared<AtDebugLevel>(to_->With(std::move(fields)));
  }

 private:
  qv::log::LoggerPtr to_;
};

}  // namespace

std::string getFunctionName() { return "qv::authentication::Authentication::refreshLoop"; }

struct Session {
  std::shared_ptr<quorvane::APIClient> client;
  std::shared_ptr<const Authenticator> authenticator;
  CloudIdentitySources cloud;

  mutable std::shared_mutex mu;  // guards token: held only while it is copied or replaced
  std::string token;

  std::string Token() const {
    std::shared_lock<std::shared_mutex> lk(mu);
    return token;
  }
  void Store(std::string t) {
    std::unique_lock<std::shared_mutex> lk(mu);
    token = std::move(t);
  }
};

struct Authentication::Routine {
  std::shared_ptr<Session> session;
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
  std::atomic<bool> finished{false};
  std::thread thread;
  nanoseconds interval{authenticationInterval};
  nanoseconds tick{kRoutineTick};
  nanoseconds retry_first{kRenewalRetryFirst};
  nanoseconds retry_max{kRenewalRetryMax};

  void RequestStop() {
    {
      std::lock_guard<std::mutex> lk(mu);
      stop = true;
    }
    cv.notify_all();
  }
  bool Stopped() {
    std::lock_guard<std::mutex> lk(mu);
    return stop;
  }
  // Waits until t; true when told to stop first.
  bool WaitUntil(Clock::time_point t) {
    std::unique_lock<std::mutex> lk(mu);
    return cv.wait_until(lk, t, [this] { return stop; });
  }
};

// ---- the credentials of a session ----

const std::shared_ptr<quorvane::APIClient>& Credentials::client() const {
  static const std::shared_ptr<quorvane::APIClient> none;
  return session_ ? session_->client : none;
}

qv::Result<std::string> Credentials::Token() const {
  if (!session_) return {"", qv::MakeError("no credentials: the plugin is not configured")};
  return {session_->Token(), nullptr};
}

void Credentials::RefreshToken(const qv::Context& ctx) const {
  if (!session_) return;
  const Session& s = *session_;
  const Authenticator& a = *s.authenticator;
  qv::log::Logger& log = *a.log;
  log.Info("refreshing quorvane token");
  // The method that worked when the configuration was committed is the one most likely to
  // work now, and the detection may take long (the Azure identity's retries alone, 15 s):
  // the detection runs only when the method fails.
  auto again = a.method(ctx, *s.client->V2Api, *a.config, s.cloud, log);
  if (!again.err) {
    session_->Store(std::move(again.value));
    return;
  }
  if (ctx.Done()) return;
  auto detected = ClientAuth(ctx, *s.client->V2Api, *a.config, s.cloud, log);
  if (detected.err) return;
  session_->Store(std::move(detected.value.token));
}

// ---- the authentication state ----

Authentication::Authentication(AuthenticationOptions options) : options_(std::move(options)) {}

Authentication::~Authentication() { Stop(); }

Credentials Authentication::CurrentCredentials() const {
  Credentials c;
  std::shared_lock<std::shared_mutex> lk(mu_);
  c.session_ = current_session_;
  return c;
}

std::shared_ptr<const Authenticator> Authentication::CurrentAuthenticator() const {
  std::shared_lock<std::shared_mutex> lk(mu_);
  return current_session_ ? current_session_->authenticator : nullptr;
}

qv::Err Authentication::StartAuthentication(std::shared_ptr<quorvane::APIClient> client, const config::Config& cfg,
                                            std::string token, qv::log::LoggerPtr log) {
  if (!client) return qv::StatusErr(qv::Code::kInvalidArgument, "no REST client to authenticate with");
  AccessMethod method = AccessMethodFor(cfg.QuorvaneAccessType);
  if (!method)
    return qv::StatusErr(qv::Code::kInvalidArgument, "unknown access type \"" + cfg.QuorvaneAccessType + "\"");
  if (!log) log = qv::log::Default();
  auto authenticator = std::make_shared<Authenticator>();
  authenticator->access_type = cfg.QuorvaneAccessType;
  authenticator->method = method;
  authenticator->config = std::make_shared<const config::Config>(cfg);
  authenticator->log = log;
  qv::log::RegisterSecret(token);
  auto session = std::make_shared<Session>();
  session->client = std::move(client);
  session->authenticator = std::move(authenticator);
  session->cloud = options_.cloud;
  session->token = std::move(token);
  {
    std::unique_lock<std::shared_mutex> lk(mu_);
    current_session_ = session;
  }

  log->Info("Starting runForeverWithContext");
  auto routine = std::make_shared<Routine>();
  routine->session = std::move(session);
  routine->interval = Positive(options_.interval, authenticationInterval);
  routine->tick = Positive(options_.tick, kRoutineTick);
  routine->retry_first = Positive(options_.retry_first, kRenewalRetryFirst);
  routine->retry_max = std::max(routine->retry_first, Positive(options_.retry_max, kRenewalRetryMax));
  std::lock_guard<std::mutex> lk(routines_mu_);
  if (current_) {
    current_->RequestStop();
    retired_.push_back(std::move(current_));
  }
  reapLocked();
  current_ = routine;
  routine->thread = std::thread([this, routine, log] { runRoutine(routine, log); });
  return nullptr;
}

void Authentication::reapLocked() {
  auto done = std::stable_partition(retired_.begin(), retired_.end(),
                                    [](const std::shared_ptr<Routine>& r) { return !r->finished.load(); });
  for (auto it = done; it != retired_.end(); ++it)
    if ((*it)->thread.joinable()) (*it)->thread.join();
  retired_.erase(done, retired_.end());
}

void Authentication::Stop() {
  std::vector<std::shared_ptr<Routine>> all;
  {
    std::lock_guard<std::mutex> lk(routines_mu_);
    if (current_) all.push_back(std::move(current_));
    for (auto& r : retired_) all.push_back(std::move(r));
    retired_.clear();
  }
  for (auto& r : all) r->RequestStop();
  for (auto& r : all)
    if (r->thread.joinable()) r->thread.join();
}

int Authentication::RunningRoutines() const {
  std::lock_guard<std::mutex> lk(routines_mu_);
  int n = 0;
  if (current_ && !current_->finished.load()) ++n;
  for (const auto& r : retired_)
    if (!r->finished.load()) ++n;
  return n;
}

qv::Err Authentication::renew(Session& session, const qv::Context& ctx, qv::log::Logger& log) {
  const Authenticator& a = *session.authenticator;
  auto r = a.method(ctx, *session.client->V2Api, *a.config, session.cloud, log);
  if (r.err) return r.err;
  session.Store(std::move(r.value));
  return nullptr;
}

qv::Err Authentication::refreshLoop(Routine& routine, const qv::log::LoggerPtr& log) {
  Clock::time_point due = Clock::now() + routine.interval;
  for (;;) {
    if (routine.WaitUntil(due)) return nullptr;
    due = NextTick(due, routine.interval);
    log->Info("retrieving new token");
    // Never cancelled: the login is bounded by the client's own time-out.
    qv::Err err = renew(*routine.session, qv::Context::Background(), *routine.session->authenticator->log);
    // A routine replaced meanwhile has nothing more to say: its renewal was for a
    // configuration that is gone.
    if (routine.Stopped()) return nullptr;
    if (err) {
      err = ExtractQuorvaneError(err);
      log->Error("Failed to run authenticator", {{"error", err}});
      return err;
    }
    log->Info("successfully retrieved new token");
  }
}

void Authentication::runRoutine(const std::shared_ptr<Routine>& routine, qv::log::LoggerPtr log) {
  Clock::time_point due = Clock::now() + routine->tick;
  for (;;) {
    if (routine->WaitUntil(due)) break;
    qv::Err err = refreshLoop(*routine, log);
    if (routine->Stopped()) break;
    due = NextTick(due, routine->tick);
    if (err) {
      // Always the process's default logger, whatever logger the routine was given.
      qv::log::Default()->Error("daemon " + getFunctionName() + " ended with an error. " + err->Error());
      if (!retryUntilRenewed(*routine, log)) break;
    }
  }
  routine->finished = true;
}

bool Authentication::retryUntilRenewed(Routine& routine, const qv::log::LoggerPtr& log) {
  const Clock::time_point failed = Clock::now();
  AtDebugLevel quiet(routine.session->authenticator->log);
  nanoseconds wait = routine.retry_first;
  for (int failures = 1;; ++failures) {
    if (routine.WaitUntil(Clock::now() + wait)) return false;
    wait = std::min(wait * 2, routine.retry_max);
    log->Debug("retrieving new token", {{"attempt", failures + 1}});
    // Never cancelled, as the renewal it repeats.
    qv::Err err = renew(*routine.session, qv::Context::Background(), quiet);
    if (routine.Stopped()) return false;
    if (err) {
      log->Debug("Failed to run authenticator", {{"error", ExtractQuorvaneError(err)}, {"attempt", failures + 1}});
      continue;
    }
    log->Info("successfully retrieved new token",
              {{"failed_attempts", failures}, {"failing_for", std::chrono::duration_cast<nanoseconds>(Clock::now() - failed)}});
    return true;
  }
}

}  // namespace qv::authentication
