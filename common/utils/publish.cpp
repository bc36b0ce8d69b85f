/*
 * Selects the JWT keys that have not expired, and runs the store's pruning at a fixed rate on the
 * calling thread. Store and logger are fetched anew through the sources in each cycle, but the
 * loop takes its period once, from a process-wide value that tests can set.
 */
#include "common/utils/publish.hpp"

#include <atomic>

#include "qv/status.hpp"

namespace qv::utils {
namespace {

std::atomic<std::int64_t> g_cleanup_period_ms{0};  // 0: DefaultJWTKeyCleanupPeriod

qv::Clock::duration CleanupPeriod() {
  std::int64_t ms = g_cleanup_period_ms.load();
  if (ms > 0) return std::chrono::milliseconds(ms);
  return DefaultJWTKeyCleanupPeriod;
}

}  // namespace

namespace testing {
void SetJWTKeyCleanupPeriodForTesting(std::chrono::milliseconds period) {
  g_cleanup_period_ms.store(period.count() > 0 ? period.count() : 0);
}
}  // namespace testing

JWTKeys FilterExpiredJWTKeys(const JWTKeys& keys, std::chrono::system_clock::time_point now) {
  // Rounds down to whole seconds: at 100.9 s unix_now is 100, so a key with expires_at 100 is
  // dropped and one with 101 stays.
  const std::int64_t unix_now = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
  JWTKeys out;
  for (const auto& k : keys)
    if (k.expires_at == 0 || k.expires_at > unix_now) out.push_back(k);
  return out;
}

void pruneExpiredJWTKeys(const qv::Context& ctx, const PruneSources& sources) {
  qv::log::LoggerPtr log = sources.logger ? sources.logger() : nullptr;
  if (!log) log = qv::log::Default();
  qv::Result<std::shared_ptr<JWTKeyStore>> got;
  if (sources.get_store) {
    got = sources.get_store();
  } else {
    got.err = qv::StatusErr(qv::Code::kFailedPrecondition, "not configured");
  }
  // Prune is called through got.value, so a null store must end the cycle here, as an error does.
  if (!got.err && !got.value) got.err = qv::StatusErr(qv::Code::kFailedPrecondition, "not configured");
  if (got.err) {
    log->Warn("[pruneExpiredJWTKeys]: skipping cycle: plugin not configured", {{"error", got.err}});
    return;
  }
  got.value->Prune(ctx, *log);
}

void jwtKeyCleanupTask(const qv::Context& ctx, const PruneSources& sources) {
  pruneExpiredJWTKeys(ctx, sources);
  // Read after the first cycle and then kept: a later change does not reach this loop.
  const qv::Clock::duration period = CleanupPeriod();
  qv::Clock::time_point next = qv::Clock::now() + period;
  for (;;) {
    auto wait = next - qv::Clock::now();
    if (wait < qv::Clock::duration::zero()) wait = qv::Clock::duration::zero();
    if (ctx.WaitFor(wait)) return;
    pruneExpiredJWTKeys(ctx, sources);
    next += period;
    // A cycle that ran past one or more ticks: the next cycle comes at once, then the rhythm
    // continues from there.
    if (next < qv::Clock::now()) next = qv::Clock::now();
  }
}

}  // namespace qv::utils
