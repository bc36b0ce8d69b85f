// The plugin's authentication state, the sessions of committed configurations, and the
// authentication routine.
//
// Each committed configuration is a session: its client, its access method and its token. The
// requests of a configuration hold its session (through its Credentials) for as long as they
// run, so that a configuration committed meanwhile changes nothing under them. A session runs
// one login at a time (Session::LoginOnce): a refresh or renewal that comes while another is in
// flight waits for it and takes its outcome.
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

// kLoginThrew alone, made before any login: what ThrownLoginError says without the memory to
// say more.
const qv::Err kBareLoginThrew = qv::MakeError(std::string(kLoginThrew));

// The error of a login that ended with the exception being handled: kLoginThrew and what the
// exception says.
qv::Err ThrownLoginError() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      return qv::MakeError(std::string(kLoginThrew) + ": " + e.what());
    } catch (...) {
      return qv::MakeError(std::string(kLoginThrew) + ": an exception of unknown type");
    }
  } catch (...) {
  }
  return kBareLoginThrew;
}

}  // namespace

std::string getFunctionName() { return "qv::authentication::Authentication::refreshLoop"; }

// One login of a session, as the callers that waited for it learn how it ended.
struct Login {
  bool ended = false;
  bool renewed = false;    // it stored a new token
  bool detection = false;  // a refresh, which runs the detection when the method fails
  bool given_up = false;   // it ended with the context of the caller that ran it
  qv::Err err;             // the access method's error, when it failed
};

struct Session {
  std::shared_ptr<quorvane::APIClient> client;
  std::shared_ptr<const Authenticator> authenticator;
  CloudIdentitySources cloud;
  // The configuration's credentials, hidden from every text for as long as the session lives.
  std::vector<qv::log::KeptSecret> credentials;

  mutable std::shared_mutex mu;  // guards token and kept_token: held only while copied or replaced
  std::string token;
  qv::log::KeptSecret kept_token;  // the live token, hidden from every text while it is the one

  // At most one login of the session runs at a time: the one in flight, if any.
  std::mutex login_mu;
  std::condition_variable login_cv;
  std::shared_ptr<Login> login;

  std::string Token() const {
    std::shared_lock<std::shared_mutex> lk(mu);
    return token;
  }
  void Store(std::string t) {
    qv::log::KeptSecret kept(t);
    std::unique_lock<std::shared_mutex> lk(mu);
    token = std::move(t);
    std::swap(kept_token, kept);
  }

  // The session's one login at a time. A caller finds none in flight: it runs `run` (which
  // fills in how the login went) under its own context, and the callers that came meanwhile
  // wait for it, each within its own context (one whose context ends stops waiting; the login
  // goes on for the others). A waiter takes the outcome of the login it waited for, unless that
  // one could not tell: it was given up with its runner's context (the login ends with the
  // context of the caller that runs it), or it was a renewal without the detection a refresh
  // asks for; then it runs a login of its own, still one at a time. However `run` ends, with a
  // return or an exception, the login ends with it and its waiters are woken; one that throws
  // failed, with the error kLoginThrew (logged on log, as an access method logs its failure),
  // and the exception goes no further.
  // `done` (under login_mu) ends the wait at once: the token is already what the caller needs.
  // The outcome: the login's error (null when a token was stored, or done), or the context's.
  template <class Run, class Done>
  qv::Err LoginOnce(const qv::Context& ctx, bool detection, qv::log::Logger& log, const Run& run, const Done& done) {
    // A cancellation wakes the waiters (registered before login_mu is taken, since an already
    // cancelled context runs the callback at once); a deadline bounds the wait below.
    auto wake = ctx.OnCancel([this] {
      std::lock_guard<std::mutex> lk(login_mu);
      login_cv.notify_all();
    });
    const auto deadline = ctx.Deadline();
    std::unique_lock<std::mutex> lk(login_mu);
    for (;;) {
      if (done()) return nullptr;
      if (!login) break;
      const std::shared_ptr<Login> other = login;
      while (!other->ended) {
        if (ctx.Done()) return ctx.Error();
        if (deadline) {
          login_cv.wait_until(lk, *deadline);
        } else {
          login_cv.wait(lk);
        }
      }
      if (other->renewed) return nullptr;
      if (!other->given_up && (other->detection || !detection)) return other->err;
    }
    auto own = std::make_shared<Login>();
    own->detection = detection;
    login = own;
    lk.unlock();
    {
      // However run ends, the login ends with it: no later login waits for one that is over.
      const Ending ending{*this, *own, ctx, lk};
      try {
        run(*own);
      } catch (...) {
        // A login that throws (a failed allocation in a cloud identity's source, say) failed:
        // its callers learn it as the error of any failed login, and no exception leaves the
        // session (a renewal's would end the process).
        own->err = ThrownLoginError();
        try {
          log.Error(own->err->Error());
        } catch (...) {
        }
      }
    }
    return own->renewed ? nullptr : own->err;
  }

 private:
  // The end of the login in flight (own), whatever way run leaves: how it went is settled, the
  // session has no login in flight any more, and the callers waiting for it are woken.
  struct Ending {
    Session& s;
    Login& own;
    const qv::Context& ctx;
    std::unique_lock<std::mutex>& lk;
    ~Ending() {
      if (!own.renewed) own.given_up = ctx.Done();
      lk.lock();
      own.ended = true;
      s.login.reset();
      s.login_cv.notify_all();
    }
  };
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

namespace {

// A refresh of s under ctx (see Credentials::RefreshToken), unless done() says, before it or
// after a login it waited for, that the token is already what the caller needs.
template <class Done>
void Refresh(Session& s, const qv::Context& ctx, const Done& done) {
  qv::log::Logger& log = *s.authenticator->log;
  (void)s.LoginOnce(ctx, true, log, [&s, &ctx, &log](Login& login) {
    const Authenticator& a = *s.authenticator;
    log.Info("refreshing quorvane token");
    // The method that worked when the configuration was committed is the one most likely to
    // work now, and the detection may take long (the Azure identity's retries alone, 15 s):
    // the detection runs only when the method fails.
    auto again = a.method(ctx, *s.client->V2Api, *a.config, s.cloud, log);
    if (!again.err) {
      s.Store(std::move(again.value));
      login.renewed = true;
      return;
    }
    login.err = again.err;
    if (ctx.Done()) return;
    auto detected = ClientAuth(ctx, *s.client->V2Api, *a.config, s.cloud, log);
    if (detected.err) return;
    s.Store(std::move(detected.value.token));
    login.renewed = true;
  }, done);
}

}  // namespace

void Credentials::RefreshToken(const qv::Context& ctx) const {
  if (session_) Refresh(*session_, ctx, [] { return false; });
}

void Credentials::RefreshToken(const qv::Context& ctx, const std::string& refused) const {
  if (!session_) return;
  Session& s = *session_;
  Refresh(s, ctx, [&s, &refused] { return s.Token() != refused; });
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
  session->cloud = options_.cloud;
  for (std::string_view secret : ConfigSecrets(*authenticator->config))
    session->credentials.emplace_back(std::string(secret));
  session->authenticator = std::move(authenticator);
  session->Store(std::move(token));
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
  return session.LoginOnce(ctx, false, log, [&](Login& login) {
    const Authenticator& a = *session.authenticator;
    auto r = a.method(ctx, *session.client->V2Api, *a.config, session.cloud, log);
    if (r.err) {
      login.err = r.err;
      return;
    }
    session.Store(std::move(r.value));
    login.renewed = true;
  }, [] { return false; });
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
