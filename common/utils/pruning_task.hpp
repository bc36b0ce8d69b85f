#pragma once
// The pruning task: the background task that prunes the plugin's JWT key document once at
// once and then periodically, through the key store of the plugin's current configuration
// (the pruning cycle itself is the store's: JWTKeyStore::Prune).
#include <functional>
#include <memory>

#include "common/utils/key_store.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "qv/log/log.hpp"

namespace qv::utils {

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

// The pruning task: one cycle at once, then one every period (at a fixed rate; a cycle that
// overran its period is followed by the next at once), until ctx is done. The period is the
// prune_period of the store the last cycle pruned (DefaultJWTKeyCleanupPeriod while not
// configured). Blocks its caller; run it on a thread of its own.
void jwtKeyCleanupTask(const qv::Context& ctx, const PruneSources& sources);

}  // namespace qv::utils
