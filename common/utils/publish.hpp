#pragma once
// Publishing the host's JWT keys into the key store and pruning it in the background.
//
// Publishing and pruning each load the whole document, change it and store it back. Within
// the process these sequences are serialised per secret name (SecretLock), so that two
// overlapping publishes, or a publish and a pruning cycle, never write a list that lacks the
// other's change. Several processes (SPIRE servers) may share one secret, and the service
// offers no compare-and-swap: each process remembers the keys it published, reads the
// document back after each write and merges its missing keys in again (a few times at most),
// and every publish and every pruning cycle puts back its own keys that the pruning rules
// keep. Once every process has run a pruning cycle after the last writes, the document holds
// every unexpired key that any of them published.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/config/config.hpp"
#include "common/utils/jwt_keys.hpp"
#include "common/utils/service_access.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "qv/log.hpp"

namespace qv::utils {

// How often the pruning task prunes.
inline constexpr std::chrono::hours DefaultJWTKeyCleanupPeriod{6};

// The keys, in order, whose expires_at is 0 or later than now in Unix seconds.
JWTKeys FilterExpiredJWTKeys(const JWTKeys& keys, std::chrono::system_clock::time_point now);

// The work of PublishJWTKeyAndSubscribe once the configuration is read: checks the key
// (null key, empty key_id, empty public_key, in this order: InvalidArgument
// "[PublishJWTKeyAndSubscribe] jwt_key is required", "... jwt_key.key_id is required",
// "... jwt_key.public_key is required"), loads the stored keys (failure: Internal
// "[PublishJWTKeyAndSubscribe] could not load JWT keys from Quorvane secret %q: %v"), adds the
// key (UpsertJWTKey's error unchanged; nothing is stored), stores the whole list (its error
// unchanged) and returns the keys of the list that have not expired, in its order.
// Load, change and store run under the secret's SecretLock; a context that ends while waiting
// for it fails like a load.
qv::Result<JWTKeys> PublishJWTKey(const qv::Context& ctx, const config::Config& cfg, const JWTKey* key,
                                  const ServiceAccess& service);

// What the pruning task reads at every cycle.
struct PruneSources {
  // The plugin's configuration (getConfig): an error while not configured.
  std::function<qv::Result<std::shared_ptr<const config::Config>>()> get_config;
  // The plugin's logger.
  std::function<qv::log::LoggerPtr()> logger;
  ServiceAccess service;
};

// One pruning cycle; reports only through the log:
//   not configured: warn "[pruneExpiredJWTKeys]: skipping cycle: plugin not configured" (error);
//   no secret name: nothing;
//   load failed: warn "[pruneExpiredJWTKeys] skipping cycle: failed to load keys" (error);
//   no keys: debug "[pruneExpiredJWTKeys] skipping cycle: no keys found in secret %q";
//   nothing pruned: debug "[pruneExpiredJWTKeys] skipping cycle: no keys to prune" (total_keys);
//   pruned: info "[pruneExpiredJWTKeys] pruning expired keys" (before, after, removed), then the
//   store; its failure: warn "[pruneExpiredJWTKeys] failed to store pruned keys" (error).
// Prunes with the configuration's retention period and maximum count, under the secret's
// SecretLock.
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
