/*
 * Runs pruning cycles on the calling thread until the context ends. Store and logger are fetched
 * anew for each cycle, and the cycle hands the loop its next period, so a replaced store brings
 * its own.
 */
#include "common/utils/pruning_task.hpp"

#include "qv/core/status.hpp"

namespace qv::utils {
namespace {

// One cycle; the period until the next one.
qv::Clock::duration PruneOnce(const qv::Context& ctx, const PruneSources& sources) {
  qv::log::LoggerPtr log = sources.logger ? sources.logger() : nullptr;
  if (!log) log = qv::log::Default();
  qv::Result<std::shared_ptr<JWTKeyStore>> got;
  if (sources.get_store) {
    got = sources.get_store();
  } else {
    got.err = qv::StatusErr(qv::Code::kFailedPrecondition, "not configured");
  }
  // A null store without an error also skips the cycle, so got.value is not null below.
  if (!got.err && !got.value) got.err = qv::StatusErr(qv::Code::kFailedPrecondition, "not configured");
  if (got.err) {
    log->Warn("[pruneExpiredJWTKeys]: skipping cycle: plugin not configured", {{"error", got.err}});
    return DefaultJWTKeyCleanupPeriod;
  }
  got.value->Prune(ctx, *log);
  const auto period = got.value->options().prune_period;
  // A zero or negative period would leave the loop without a pause between cycles.
  return period > std::chrono::milliseconds::zero() ? qv::Clock::duration(period)
                                                    : qv::Clock::duration(DefaultJWTKeyCleanupPeriod);
}

}  // namespace

void pruneExpiredJWTKeys(const qv::Context& ctx, const PruneSources& sources) { (void)PruneOnce(ctx, sources); }

void jwtKeyCleanupTask(const qv::Context& ctx, const PruneSources& sources) {
  qv::Clock::duration period = PruneOnce(ctx, sources);
  qv::Clock::time_point next = qv::Clock::now() + period;
  for (;;) {
    auto wait = next - qv::Clock::now();
    if (wait < qv::Clock::duration::zero()) wait = qv::Clock::duration::zero();
    if (ctx.WaitFor(wait)) return;
    period = PruneOnce(ctx, sources);
    // Counts from the planned tick, not from now: with a 10 s period, a tick at 20 s and a 3 s
    // cycle, the next wait is 7 s.
    next += period;
    // A cycle that ran past one or more ticks: the next cycle comes at once, then the rhythm
    // continues from there.
    if (next < qv::Clock::now()) next = qv::Clock::now();
  }
}

}  // namespace qv::utils
