#include "common/utils/publish.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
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

// The keys this process published, per secret (of one gateway). Several SPIRE servers may share one secret,
// and each writes the whole document: a write of one can land between the read and the write
// of another and lose a key. Each process puts its own keys back where it finds them missing.
class OwnKeys {
 public:
  void Add(const std::string& secret, const JWTKey& key) {
    std::lock_guard<std::mutex> lk(mu_);
    JWTKeys& keys = keys_[secret];
    for (auto& k : keys)
      if (k.key_id == key.key_id) {
        k = key;
        return;
      }
    keys.push_back(key);
  }
  JWTKeys Get(const std::string& secret) const {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = keys_.find(secret);
    return it == keys_.end() ? JWTKeys{} : it->second;
  }
  // Forgets the keys that no pruning keeps any more (expired longer than the retention).
  void Retain(const std::string& secret, std::chrono::system_clock::time_point now, std::chrono::nanoseconds retention) {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = keys_.find(secret);
    if (it == keys_.end()) return;
    it->second = PruneJWTKeys(it->second, now, retention, 0);
  }

 private:
  mutable std::mutex mu_;
  std::map<std::string, JWTKeys> keys_;
};

OwnKeys& Own() {
  static OwnKeys* own = new OwnKeys();  // never destroyed: publishes may run during exit
  return *own;
}

// Where a secret lives: the gateway the client calls, and the secret's name.
std::string SecretPlace(const config::Config& cfg, const ServiceAccess& service) {
  std::string gateway = cfg.QuorvaneGatewayURL;
  if (auto client = service.client ? service.client() : nullptr)
    if (!client->GetConfig()->Servers.empty()) gateway = client->GetConfig()->Servers.front().URL;
  return gateway + "\n" + cfg.JWTKeysSecretName;
}

bool HasKeyID(const JWTKeys& keys, const std::string& id) {
  return std::any_of(keys.begin(), keys.end(), [&](const JWTKey& k) { return k.key_id == id; });
}

// This process's keys that `doc` lacks and that the pruning rules keep once they are added
// (so that putting keys back never undoes a pruning). A key ID that the document holds with
// another public key is left to the document.
JWTKeys MissingOwnKeys(const JWTKeys& doc, const config::Config& cfg, const ServiceAccess& service) {
  JWTKeys missing;
  for (const auto& k : Own().Get(SecretPlace(cfg, service)))
    if (!HasKeyID(doc, k.key_id)) missing.push_back(k);
  if (missing.empty()) return missing;
  JWTKeys all = doc;
  all.insert(all.end(), missing.begin(), missing.end());
  const JWTKeys kept = PruneJWTKeys(all, std::chrono::system_clock::now(), cfg.GetJWTKeysRetentionDuration(),
                                    cfg.JWTKeysRetentionMaxCount);
  JWTKeys out;
  for (const auto& k : missing)
    if (HasKeyID(kept, k.key_id)) out.push_back(k);
  return out;
}

JWTKeys Joined(JWTKeys doc, const JWTKeys& more) {
  doc.insert(doc.end(), more.begin(), more.end());
  return doc;
}

// How often a process that finds its keys lost right after its write merges and writes again.
constexpr int kMergeRounds = 4;

// After `stored` was written: reads the document back and, while it lacks keys of this
// process that the pruning rules keep, merges them in and writes it again, a few times at
// most, pausing a little before each write so that two processes do not keep overwriting
// each other in step. What is still lost then, the next publish or pruning cycle puts back.
// Returns the document as last written (or read).
JWTKeys PutBackOwnKeys(const qv::Context& ctx, const config::Config& cfg, const ServiceAccess& service,
                       JWTKeys stored) {
  thread_local std::minstd_rand rng(std::random_device{}());
  for (int round = 0; round < kMergeRounds; ++round) {
    auto doc = LoadJWTKeys(ctx, cfg, service);
    if (doc.err) return stored;
    JWTKeys missing = MissingOwnKeys(doc.value, cfg, service);
    if (missing.empty()) return doc.value;
    if (ctx.WaitFor(std::chrono::milliseconds(5 + rng() % 45))) return stored;
    JWTKeys merged = Joined(std::move(doc.value), missing);
    if (StoreJWTKeys(ctx, cfg, merged, service)) return stored;
    stored = std::move(merged);
  }
  return stored;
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
  JWTKeys to_store;
  for (int attempt = 0;; ++attempt) {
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
    // This process's earlier keys that another process's write lost go back in as well.
    to_store = Joined(updated.value, MissingOwnKeys(updated.value, cfg, service));
    qv::Err err = StoreJWTKeys(ctx, cfg, to_store, service);
    if (!err) break;
    // With no document yet, another server may have created the secret between our look and
    // our create (which the service then refuses): once more, from its document.
    if (attempt > 0 || !loaded.value.empty()) {
      r.err = err;
      return r;
    }
  }
  Own().Add(SecretPlace(cfg, service), *key);
  JWTKeys stored = PutBackOwnKeys(ctx, cfg, service, std::move(to_store));
  r.value = FilterExpiredJWTKeys(stored, std::chrono::system_clock::now());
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
  const auto now = std::chrono::system_clock::now();
  Own().Retain(SecretPlace(cfg, sources.service), now, cfg.GetJWTKeysRetentionDuration());
  // Keys of this process that another process's write lost are put back, then all are pruned.
  const JWTKeys restored = MissingOwnKeys(keys.value, cfg, sources.service);
  if (keys.value.empty() && restored.empty()) {
    log->Debug("[pruneExpiredJWTKeys] skipping cycle: no keys found in secret " + qv::Quote(name));
    return;
  }
  const JWTKeys all = Joined(keys.value, restored);
  JWTKeys pruned = PruneJWTKeys(all, now, cfg.GetJWTKeysRetentionDuration(), cfg.JWTKeysRetentionMaxCount);
  if (pruned.size() == all.size() && restored.empty()) {
    log->Debug("[pruneExpiredJWTKeys] skipping cycle: no keys to prune", {{"total_keys", keys.value.size()}});
    return;
  }
  if (!restored.empty())
    log->Info("[pruneExpiredJWTKeys] putting back keys another writer lost", {{"restored", restored.size()}});
  if (pruned.size() != all.size())
    log->Info("[pruneExpiredJWTKeys] pruning expired keys", {{"before", all.size()},
                                                            {"after", pruned.size()},
                                                            {"removed", all.size() - pruned.size()}});
  if (auto err = StoreJWTKeys(ctx, cfg, pruned, sources.service)) {
    log->Warn("[pruneExpiredJWTKeys] failed to store pruned keys", {{"error", err}});
    return;
  }
  PutBackOwnKeys(ctx, cfg, sources.service, std::move(pruned));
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
