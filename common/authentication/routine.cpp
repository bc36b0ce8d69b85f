// The plugin's authentication state, the credentials of a committed configuration, and the
// authentication routine.
//
// The routine is one thread per configuration. An outer ticker (kRoutineTick) runs the
// refresh loop; the loop waits authenticationInterval, renews the token with the current
// access method and client, and repeats. A failed renewal ends the loop: it is logged, and
// the outer ticker starts the loop again at once, so the next attempt comes one interval
// after the failure. A new configuration stops the routine and starts another one; a renewal
// still in flight then finishes but cannot store its token, since every commit moves the
// state to a new generation.
#include <algorithm>
#include <utility>

#include "common/authentication/authentication.hpp"
#include "qv/core/status.hpp"

namespace qv::authentication {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

std::atomic<std::int64_t> g_interval_ns{0};  // 0: authenticationInterval
std::atomic<std::int64_t> g_tick_ns{0};      // 0: kRoutineTick

nanoseconds CurrentInterval() {
  const std::int64_t v = g_interval_ns.load();
  return v > 0 ? nanoseconds(v) : nanoseconds(authenticationInterval);
}
nanoseconds CurrentTick() {
  const std::int64_t v = g_tick_ns.load();
  return v > 0 ? nanoseconds(v) : nanoseconds(kRoutineTick);
}

// The next tick of a ticker whose tick at `due` was just taken. A ticker keeps at most one
// tick while its reader is busy, so a reader that took longer than a period gets one tick at
// once and then goes on with the period.
Clock::time_point NextTick(Clock::time_point due, nanoseconds period) {
  const Clock::time_point now = Clock::now();
  Clock::time_point next = due + period;
  if (next <= now) return now;
  return next;
}

}  // namespace

namespace testing {
void SetIntervalsForTesting(milliseconds interval, milliseconds tick) {
  g_interval_ns = interval.count() > 0 ? nanoseconds(interval).count() : 0;
  g_tick_ns = tick.count() > 0 ? nanoseconds(tick).count() : 0;
}
void ResetIntervals() { SetIntervalsForTesting(milliseconds(0), milliseconds(0)); }
}  // namespace testing

std::string getFunctionName() { return "qv::authentication::Authentication::refreshLoop"; }

struct Authentication::Routine {
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
  std::atomic<bool> finished{false};
  std::thread thread;
  nanoseconds interval{CurrentInterval()};
  nanoseconds tick{CurrentTick()};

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

Authentication::Authentication() = default;

Authentication::~Authentication() { Stop(); }

Credentials Authentication::CurrentCredentials() {
  Credentials c;
  std::shared_lock<std::shared_mutex> lk(mu_);
  if (!client_) return c;
  c.auth_ = this;
  c.generation_ = generation_;
  c.client_ = client_;
  return c;
}

qv::Result<std::string> Authentication::tokenFor(std::uint64_t generation) const {
  std::shared_lock<std::shared_mutex> lk(mu_);
  if (generation != generation_) return {"", qv::MakeError(std::string(kReplaced))};
  return {token_, nullptr};
}

qv::Result<std::string> Credentials::Token() const {
  if (!auth_) return {"", qv::MakeError(std::string(kReplaced))};
  return auth_->tokenFor(generation_);
}

void Credentials::RefreshToken(const qv::Context& ctx) const {
  if (auth_) auth_->refreshTokenFor(ctx, generation_);
}

std::shared_ptr<const Authenticator> Authentication::CurrentAuthenticator() const {
  std::shared_lock<std::shared_mutex> lk(mu_);
  return authenticator_;
}

Authentication::Snapshot Authentication::snapshot() const {
  std::shared_lock<std::shared_mutex> lk(mu_);
  return Snapshot{client_, authenticator_, generation_};
}

bool Authentication::storeTokenIf(std::uint64_t generation, const std::string& token) {
  std::unique_lock<std::shared_mutex> lk(mu_);
  if (generation != generation_) return false;
  token_ = token;
  return true;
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
  {
    std::unique_lock<std::shared_mutex> lk(mu_);
    client_ = std::move(client);
    authenticator_ = std::move(authenticator);
    token_ = std::move(token);
    ++generation_;
  }

  log->Info("Starting runForeverWithContext");
  auto routine = std::make_shared<Routine>();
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

qv::Err Authentication::renew() {
  const Snapshot s = snapshot();
  if (!s.client || !s.authenticator) return nullptr;  // nothing committed: nothing to renew
  auto r = s.authenticator->method(qv::Context::Background(), *s.client->V2Api, *s.authenticator->config,
                                   *s.authenticator->log);
  if (r.err) return r.err;
  storeTokenIf(s.generation, r.value);
  return nullptr;
}

qv::Err Authentication::refreshLoop(Routine& routine, const qv::log::LoggerPtr& log) {
  Clock::time_point due = Clock::now() + routine.interval;
  for (;;) {
    if (routine.WaitUntil(due)) return nullptr;
    due = NextTick(due, routine.interval);
    log->Info("retrieving new token");
    qv::Err err = renew();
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
    }
  }
  routine->finished = true;
}

void Authentication::refreshTokenFor(const qv::Context& ctx, std::uint64_t generation) {
  const Snapshot s = snapshot();
  // A replaced configuration logs in nowhere: not at its own gateway, which the operator moved
  // away from, and not at the current one, whose token it must not carry.
  if (!s.client || !s.authenticator || s.generation != generation) return;
  qv::log::Logger& log = *s.authenticator->log;
  log.Info("refreshing quorvane token");
  auto detected = ClientAuth(ctx, *s.client->V2Api, *s.authenticator->config, log);
  if (detected.err) return;
  storeTokenIf(generation, detected.value.token);
}

}  // namespace qv::authentication
