#include "common/utils/publish.hpp"

#include <atomic>
#include <utility>

#include "common/utils/secret_lock.hpp"
#include "qv/quote.hpp"
#include "qv/status.hpp"

namespace qv::utils {
namespace {

std::atomic<std::int64_t> g_cleanup_period_ms{0};  // 0: DefaultJWTKeyCleanupPeriod

qv::Clock::duration CleanupPeriod() {
  std::int64_t ms = g_cleanup_period_ms.load();
  if (ms > 0) return std::chrono::milliseconds(ms);
  return DefaultJWTKeyCleanupPeriod;
}

qv::Err LoadFailed(const std::string& name, const qv::Err& cause) {
  return qv::StatusErr(qv::Code::kInternal,
                       "[PublishJWTKeyAndSubscribe] could not load JWT keys from Quorvane secret " + qv::Quote(name) +
                           ": " + qv::ErrorText(cause),
                       cause);
}

qv::log::LoggerPtr LoggerOf(const PruneSources& sources) {
  qv::log::LoggerPtr log = sources.logger ? sources.logger() : nullptr;
  return log ? log : qv::log::Default();
}

}  // namespace

namespace testing {
void SetJWTKeyCleanupPeriodForTesting(std::chrono::milliseconds period) {
  g_cleanup_period_ms.store(period.count() > 0 ? period.count() : 0);
}
}  // namespace testing

JWTKeys FilterExpiredJWTKeys(const JWTKeys& keys, std::chrono::system_clock::time_point now) {
  const std::int64_t unix_now = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
  JWTKeys out;
  for (const auto& k : keys)
    if (k.expires_at == 0 || k.expires_at > unix_now) out.push_back(k);
  return out;
}

qv::Result<JWTKeys> PublishJWTKey(const qv::Context& ctx, const config::Config& cfg, const JWTKey* key,
                                  const ServiceAccess& service) {
  qv::Result<JWTKeys> r;
  if (key == nullptr) {
    r.err = qv::StatusErr(qv::Code::kInvalidArgument, "[PublishJWTKeyAndSubscribe] jwt_key is required");
    return r;
  }
  if (key->key_id.empty()) {
    r.err = qv::StatusErr(qv::Code::kInvalidArgument, "[PublishJWTKeyAndSubscribe] jwt_key.key_id is required");
    return r;
  }
  if (key->public_key.empty()) {
    r.err = qv::StatusErr(qv::Code::kInvalidArgument, "[PublishJWTKeyAndSubscribe] jwt_key.public_key is required");
    return r;
  }
  const std::string& name = cfg.JWTKeysSecretName;
  // Held from the load to the end of the store, so that no other publish or pruning cycle of
  // this process writes the document in between.
  auto lock = SecretLock::Acquire(ctx, name);
  if (lock.err) {
    r.err = LoadFailed(name, lock.err);
    return r;
  }
  auto loaded = LoadJWTKeys(ctx, cfg, service);
  if (loaded.err) {
    r.err = LoadFailed(name, loaded.err);
    return r;
  }
  auto updated = UpsertJWTKey(loaded.value, key);
  if (updated.err) {
    r.err = updated.err;
    return r;
  }
  if (auto err = StoreJWTKeys(ctx, cfg, updated.value, service)) {
    r.err = err;
    return r;
  }
  r.value = FilterExpiredJWTKeys(updated.value, std::chrono::system_clock::now());
  return r;
}

void pruneExpiredJWTKeys(const qv::Context& ctx, const PruneSources& sources) {
  qv::log::LoggerPtr log = LoggerOf(sources);
  qv::Result<std::shared_ptr<const config::Config>> got;
  if (sources.get_config) {
    got = sources.get_config();
  } else {
    got.err = qv::StatusErr(qv::Code::kFailedPrecondition, "not configured");
  }
  if (!got.err && !got.value) got.err = qv::StatusErr(qv::Code::kFailedPrecondition, "not configured");
  if (got.err) {
    log->Warn("[pruneExpiredJWTKeys]: skipping cycle: plugin not configured", {{"error", got.err}});
    return;
  }
  const config::Config& cfg = *got.value;
  const std::string& name = cfg.JWTKeysSecretName;
  if (name.empty()) return;

  auto lock = SecretLock::Acquire(ctx, name);
  if (lock.err) {
    log->Warn("[pruneExpiredJWTKeys] skipping cycle: failed to load keys", {{"error", lock.err}});
    return;
  }
  auto keys = LoadJWTKeys(ctx, cfg, sources.service);
  if (keys.err) {
    log->Warn("[pruneExpiredJWTKeys] skipping cycle: failed to load keys", {{"error", keys.err}});
    return;
  }
  if (keys.value.empty()) {
    log->Debug("[pruneExpiredJWTKeys] skipping cycle: no keys found in secret " + qv::Quote(name));
    return;
  }
  JWTKeys pruned = PruneJWTKeys(keys.value, std::chrono::system_clock::now(), cfg.GetJWTKeysRetentionDuration(),
                                cfg.JWTKeysRetentionMaxCount);
  if (pruned.size() == keys.value.size()) {
    log->Debug("[pruneExpiredJWTKeys] skipping cycle: no keys to prune", {{"total_keys", keys.value.size()}});
    return;
  }
  log->Info("[pruneExpiredJWTKeys] pruning expired keys", {{"before", keys.value.size()},
                                                          {"after", pruned.size()},
                                                          {"removed", keys.value.size() - pruned.size()}});
  if (auto err = StoreJWTKeys(ctx, cfg, pruned, sources.service))
    log->Warn("[pruneExpiredJWTKeys] failed to store pruned keys", {{"error", err}});
}

void jwtKeyCleanupTask(const qv::Context& ctx, const PruneSources& sources) {
  pruneExpiredJWTKeys(ctx, sources);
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
