#pragma once
// Publishing the host's JWT keys into the key store and pruning it in the background. The
// work of both is the key store's (key_store.hpp); here are the reply filter and the pruning
// task, which reads the plugin's current store at every cycle.
#include <chrono>
#include <functional>
#include <memory>

#include "common/utils/jwt_keys.hpp"
#include "common/utils/key_store.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "qv/log.hpp"

namespace qv::utils {

// How often the pruning task prunes.
inline constexpr std::chrono::hours DefaultJWTKeyCleanupPeriod{6};

// The keys, in order, whose expires_at is 0 or later than now in Unix seconds.
JWTKeys FilterExpiredJWTKeys(const JWTKeys& keys, std::chrono::system_clock::time_point now);

// What the pruning task reads at every cycle.
struct PruneSources {
  // The plugin's key store, that of its current configuration: an error while not configured.
  std::function<qv::Result<std::shared_ptr<JWTKeyStore>>()> get_store;
  // The plugin's logger.
  std::function<qv::log::LoggerPtr()> logger;
};

// One pruning cycle; reports only through the log: not configured: warn
// "[pruneExpiredJWTKeys]: skipping cycle: plugin not configured" (error); otherwise the
// store's cycle (JWTKeyStore::Prune).
void pruneExpiredJWTKeys(const qv::Context& ctx, const PruneSources& sources);

// The pruning task: one cycle at once, then one every DefaultJWTKeyCleanupPeriod (at a fixed
// rate; a cycle that overran its period is followed by the next at once), until ctx is done.
// Blocks its caller; run it on a thread of its own.
void jwtKeyCleanupTask(const qv::Context& ctx, const PruneSources& sources);

namespace testing {
// Replaces the period of pruning tasks that start afterwards (process-wide); a non-positive
// value restores DefaultJWTKeyCleanupPeriod.
void SetJWTKeyCleanupPeriodForTesting(std::chrono::milliseconds period);
}  // namespace testing

}  // namespace qv::utils
