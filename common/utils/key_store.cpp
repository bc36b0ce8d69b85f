#include "common/utils/key_store.hpp"

#include <algorithm>
#include <utility>

#include "qv/textparse/quote.hpp"
#include "qv/core/status.hpp"

namespace qv::utils {
namespace {

using SystemClock = std::chrono::system_clock;

qv::Err LoadFailed(const std::string& name, const qv::Err& cause) {
  return qv::StatusErr(qv::Code::kInternal,
                       "[PublishJWTKeyAndSubscribe] could not load JWT keys from Quorvane secret " + qv::Quote(name) +
                           ": " + qv::ErrorText(cause),
                       cause);
}

bool HasKeyID(const JWTKeys& keys, const std::string& id) {
  return std::any_of(keys.begin(), keys.end(), [&](const JWTKey& k) { return k.key_id == id; });
}

bool Unexpired(const JWTKey& k, SystemClock::time_point now) {
  return k.expires_at == 0 ||
         k.expires_at > std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
}

JWTKeys Joined(JWTKeys doc, const JWTKeys& more) {
  doc.insert(doc.end(), more.begin(), more.end());
  return doc;
}

// The keys of `keys` whose ID is in `kept`, in the order of `keys`.
JWTKeys Only(const JWTKeys& keys, const JWTKeys& kept) {
  JWTKeys out;
  for (const auto& k : keys)
    if (HasKeyID(kept, k.key_id)) out.push_back(k);
  return out;
}

}  // namespace

// The keys a process published to one place, shared by the stores that replace each other.
// Bounded: a key is forgotten once no pruning would keep it among the own keys themselves, or
// once a pruning cycle of this process dropped it; the key published last is kept while it is
// within the retention.
struct JWTKeyStore::Own {
  mutable std::mutex mu;
  JWTKeys keys;  // in the order first published
  std::optional<std::string> latest;

  void Add(const JWTKey& key, SystemClock::time_point now, std::chrono::nanoseconds retention,
           std::int64_t max_count) {
    std::lock_guard<std::mutex> lk(mu);
    auto it = std::find_if(keys.begin(), keys.end(), [&](const JWTKey& k) { return k.key_id == key.key_id; });
    if (it != keys.end()) {
      *it = key;
    } else {
      keys.push_back(key);
    }
    latest = key.key_id;
    RetainLocked(now, retention, max_count);
  }
  void Retain(SystemClock::time_point now, std::chrono::nanoseconds retention, std::int64_t max_count) {
    std::lock_guard<std::mutex> lk(mu);
    RetainLocked(now, retention, max_count);
  }
  void RetainLocked(SystemClock::time_point now, std::chrono::nanoseconds retention, std::int64_t max_count) {
    const JWTKeys kept = PruneJWTKeys(keys, now, retention, max_count);
    if (kept.size() == keys.size()) return;
    JWTKeys out = Only(keys, kept);
    if (latest && !HasKeyID(out, *latest)) {
      auto it = std::find_if(keys.begin(), keys.end(), [&](const JWTKey& k) { return k.key_id == *latest; });
      // Within the retention, the last key published stays whatever the count.
      if (it != keys.end() && !PruneJWTKeys({*it}, now, retention, 0).empty()) {
        out.push_back(*it);
      } else {
        latest.reset();
      }
    }
    keys = std::move(out);
  }
  // Forgets the keys that `pruned` (a document a pruning cycle wrote) does not hold.
  void KeepOnly(const JWTKeys& pruned) {
    std::lock_guard<std::mutex> lk(mu);
    keys = Only(keys, pruned);
    if (latest && !HasKeyID(keys, *latest)) latest.reset();
  }
  JWTKeys Get() const {
    std::lock_guard<std::mutex> lk(mu);
    return keys;
  }
  std::optional<std::string> Latest() const {
    std::lock_guard<std::mutex> lk(mu);
    return latest;
  }
};

JWTKeyStore::JWTKeyStore(std::shared_ptr<const config::Config> cfg, ServiceAccess service,
                         std::shared_ptr<SecretLock> lock, JWTKeyStoreOptions options)
    : cfg_(std::move(cfg)),
      place_{cfg_->QuorvaneGatewayURL, cfg_->JWTKeysSecretName},
      service_(std::move(service)),
      lock_(lock ? std::move(lock) : SecretLock::Make()),
      own_(std::make_shared<Own>()),
      options_(std::move(options)),
      rng_(std::random_device{}()) {
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  recheck_ctx_ = ctx;
  cancel_rechecks_ = cancel;
}

JWTKeyStore::~JWTKeyStore() { Stop(); }

std::shared_ptr<JWTKeyStore> JWTKeyStore::Replacing(const std::shared_ptr<JWTKeyStore>& previous,
                                                    std::shared_ptr<const config::Config> cfg, ServiceAccess service,
                                                    JWTKeyStoreOptions options) {
  const bool same = previous && previous->place_ == SecretPlace{cfg->QuorvaneGatewayURL, cfg->JWTKeysSecretName};
  auto store = std::make_shared<JWTKeyStore>(std::move(cfg), std::move(service), same ? previous->lock_ : nullptr,
                                             std::move(options));
  if (!previous) return store;
  if (same) {
    store->own_ = previous->own_;
    // Named before previous stops, so that a publish of previous that ends in between hands
    // its rechecks on; those it added before the stop are taken over below.
    std::lock_guard<std::mutex> lk(previous->mu_);
    previous->successor_ = store;
  }
  previous->RequestStop();
  if (!same) return store;
  std::multiset<qv::Clock::time_point> due;
  {
    std::lock_guard<std::mutex> lk(previous->mu_);
    due.swap(previous->due_);
  }
  for (const auto& t : due) store->AddDue(t, qv::Clock::duration::zero());
  return store;
}

JWTKeys JWTKeyStore::OwnKeys() const { return own_->Get(); }

std::vector<qv::Clock::time_point> JWTKeyStore::DueRechecks() const {
  std::lock_guard<std::mutex> lk(mu_);
  return {due_.begin(), due_.end()};
}

std::chrono::milliseconds JWTKeyStore::Pause() {
  const auto lo = options_.pause_min.count();
  const auto hi = std::max(lo, options_.pause_max.count());
  if (hi <= 0) return std::chrono::milliseconds(0);
  std::lock_guard<std::mutex> lk(rng_mu_);
  return std::chrono::milliseconds(std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_));
}

JWTKeys JWTKeyStore::MissingOwnKeys(const JWTKeys& doc, const JWTKey* published, bool keep_latest) const {
  JWTKeys out;
  const JWTKeys own = own_->Get();
  if (own.empty()) return out;
  const auto now = SystemClock::now();
  const std::optional<std::string> latest = keep_latest ? own_->Latest() : std::nullopt;
  for (const auto& k : own) {
    if (HasKeyID(doc, k.key_id)) continue;  // also one held with another public key: the document's
    const bool just_published = (published != nullptr && k.key_id == published->key_id) || (latest && k.key_id == *latest);
    if (just_published) {
      if (Unexpired(k, now)) out.push_back(k);
      continue;
    }
    JWTKeys with = doc;
    with.push_back(k);
    if (HasKeyID(PruneJWTKeys(with, now, cfg_->GetJWTKeysRetentionDuration(), cfg_->JWTKeysRetentionMaxCount),
                 k.key_id))
      out.push_back(k);
  }
  return out;
}

JWTKeys JWTKeyStore::ReadBackAndMerge(const qv::Context& ctx, std::optional<JWTKeys> stored, const PutBack& put_back,
                                      bool* wrote) {
  for (int round = 0; round < options_.merge_rounds; ++round) {
    auto doc = ReadJWTKeys(ctx, *cfg_, service_);
    if (doc.err) break;
    JWTKeys missing = MissingOwnKeys(doc.value, put_back.published, put_back.latest);
    if (missing.empty()) return std::move(doc.value);
    // Another writer may be writing at this moment too: a pause of random length, so that two
    // processes do not keep overwriting each other in step.
    if (ctx.WaitFor(Pause())) break;
    JWTKeys merged = Joined(std::move(doc.value), missing);
    if (StoreJWTKeys(ctx, *cfg_, merged, service_)) break;
    if (wrote != nullptr) *wrote = true;
    stored = std::move(merged);
  }
  return stored ? std::move(*stored) : JWTKeys{};
}

JWTKeyStore::Cycle JWTKeyStore::Reconcile(const qv::Context& ctx, const Change& change,
                                          const std::function<void(const JWTKeys&)>& on_stored,
                                          const PutBack& put_back, bool redo_lost_create) {
  Cycle c;
  // Held from the load to the end of the read-back, so that no other publish or pruning cycle
  // of this process writes the document in between.
  auto held = lock_->Acquire(ctx);
  if (held.err) {
    c.failed = Cycle::Failed::kLoad;
    c.err = held.err;
    return c;
  }
  JWTKeys to_store;
  for (int attempt = 0;; ++attempt) {
    auto loaded = LoadJWTKeys(ctx, *cfg_, service_);
    if (loaded.err) {
      c.failed = Cycle::Failed::kLoad;
      c.err = loaded.err;
      return c;
    }
    auto changed = change(loaded.value);
    if (changed.err) {
      c.failed = Cycle::Failed::kChange;
      c.err = changed.err;
      return c;
    }
    if (!changed.value) {
      c.doc = std::move(loaded.value);
      return c;
    }
    to_store = std::move(*changed.value);
    qv::Err err = StoreJWTKeys(ctx, *cfg_, to_store, service_);
    if (!err) break;
    // With no document yet, another server may have created the secret between our look and
    // our create (which the service then refuses): once more, from its document.
    if (!redo_lost_create || attempt > 0 || !loaded.value.empty()) {
      c.failed = Cycle::Failed::kStore;
      c.err = err;
      return c;
    }
  }
  c.stored = true;
  if (on_stored) on_stored(to_store);
  c.doc = ReadBackAndMerge(ctx, std::move(to_store), put_back, nullptr);
  return c;
}

qv::Result<JWTKeys> JWTKeyStore::Publish(const qv::Context& ctx, const JWTKey* key) {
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
  const PutBack put_back{key, true};
  auto add = [&](const JWTKeys& loaded) -> qv::Result<std::optional<JWTKeys>> {
    auto updated = UpsertJWTKey(loaded, key);
    if (updated.err) return {std::nullopt, updated.err};
    // This process's earlier keys that another process's write lost go back in as well.
    JWTKeys missing = MissingOwnKeys(updated.value, key, put_back.latest);
    return {Joined(std::move(updated.value), missing), nullptr};
  };
  auto remember = [&](const JWTKeys&) {
    own_->Add(*key, SystemClock::now(), cfg_->GetJWTKeysRetentionDuration(), cfg_->JWTKeysRetentionMaxCount);
  };
  Cycle c = Reconcile(ctx, add, remember, put_back, true);
  switch (c.failed) {
    case Cycle::Failed::kLoad: r.err = LoadFailed(cfg_->JWTKeysSecretName, c.err); return r;
    case Cycle::Failed::kChange:
    case Cycle::Failed::kStore: r.err = c.err; return r;
    case Cycle::Failed::kNone: break;
  }
  ScheduleRechecks(qv::Clock::now());
  r.value = FilterExpiredJWTKeys(c.doc, SystemClock::now());
  return r;
}

void JWTKeyStore::Prune(const qv::Context& ctx, qv::log::Logger& log) {
  const std::string& name = cfg_->JWTKeysSecretName;
  if (name.empty()) return;
  const auto now = SystemClock::now();
  const auto retention = cfg_->GetJWTKeysRetentionDuration();
  const std::int64_t max_count = cfg_->JWTKeysRetentionMaxCount;
  own_->Retain(now, retention, max_count);
  // A pruning puts back no key for being the last published: it may be the one the count drops.
  const PutBack put_back{nullptr, false};
  auto prune = [&](const JWTKeys& loaded) -> qv::Result<std::optional<JWTKeys>> {
    // Keys of this process that another process's write lost are put back, then all are pruned.
    const JWTKeys restored = MissingOwnKeys(loaded, nullptr, false);
    if (loaded.empty() && restored.empty()) {
      log.Debug("[pruneExpiredJWTKeys] skipping cycle: no keys found in secret " + qv::Quote(name));
      return {std::nullopt, nullptr};
    }
    const JWTKeys all = Joined(loaded, restored);
    JWTKeys pruned = PruneJWTKeys(all, now, retention, max_count);
    if (pruned.size() == all.size() && restored.empty()) {
      log.Debug("[pruneExpiredJWTKeys] skipping cycle: no keys to prune", {{"total_keys", loaded.size()}});
      return {std::nullopt, nullptr};
    }
    if (!restored.empty())
      log.Info("[pruneExpiredJWTKeys] putting back keys another writer lost", {{"restored", restored.size()}});
    if (pruned.size() != all.size())
      log.Info("[pruneExpiredJWTKeys] pruning expired keys",
               {{"before", all.size()}, {"after", pruned.size()}, {"removed", all.size() - pruned.size()}});
    return {std::move(pruned), nullptr};
  };
  // Own keys that this pruning dropped are never put back.
  auto forget_pruned = [&](const JWTKeys& pruned) { own_->KeepOnly(pruned); };
  Cycle c = Reconcile(ctx, prune, forget_pruned, put_back, false);
  switch (c.failed) {
    case Cycle::Failed::kLoad:
      log.Warn("[pruneExpiredJWTKeys] skipping cycle: failed to load keys", {{"error", c.err}});
      break;
    case Cycle::Failed::kStore: log.Warn("[pruneExpiredJWTKeys] failed to store pruned keys", {{"error", c.err}}); break;
    case Cycle::Failed::kChange:
    case Cycle::Failed::kNone: break;
  }
}

bool JWTKeyStore::Recheck(const qv::Context& ctx) {
  if (cfg_->JWTKeysSecretName.empty()) return false;
  auto held = lock_->Acquire(ctx);
  if (held.err) return false;
  bool wrote = false;
  ReadBackAndMerge(ctx, std::nullopt, PutBack{nullptr, true}, &wrote);
  return wrote;
}

// ---- the rechecks ----

void JWTKeyStore::ScheduleRechecks(qv::Clock::time_point from) {
  if (options_.recheck_after.empty()) return;
  std::shared_ptr<JWTKeyStore> successor;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (stopped_) successor = successor_.lock();
  }
  if (successor) return successor->ScheduleRechecks(from);
  for (const auto& after : options_.recheck_after) {
    double f;
    {
      std::lock_guard<std::mutex> lk(rng_mu_);
      f = std::uniform_real_distribution<double>(0.8, 1.2)(rng_);
    }
    const auto d = std::chrono::duration_cast<qv::Clock::duration>(after * f);
    // Rechecks of publishes that come close together are one recheck.
    AddDue(from + d, std::chrono::duration_cast<qv::Clock::duration>(after) / 5);
  }
}

void JWTKeyStore::AddDue(qv::Clock::time_point t, qv::Clock::duration window) {
  std::lock_guard<std::mutex> lk(mu_);
  if (stopped_) return;
  auto near = due_.lower_bound(t - window);
  if (window > qv::Clock::duration::zero() && near != due_.end() && *near <= t + window) return;
  due_.insert(t);
  if (!thread_.joinable()) thread_ = std::thread([this] { RunRechecks(); });
  cv_.notify_all();
}

void JWTKeyStore::RunRechecks() {
  std::unique_lock<std::mutex> lk(mu_);
  while (!stopped_) {
    if (due_.empty()) {
      cv_.wait(lk);
      continue;
    }
    const auto next = *due_.begin();
    if (qv::Clock::now() < next) {
      cv_.wait_until(lk, next);
      continue;
    }
    due_.erase(due_.begin());
    lk.unlock();
    Recheck(recheck_ctx_);
    lk.lock();
  }
}

void JWTKeyStore::RequestStop() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    stopped_ = true;
  }
  if (cancel_rechecks_) cancel_rechecks_();
  cv_.notify_all();
}

void JWTKeyStore::Stop() {
  RequestStop();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lk(mu_);
    thread.swap(thread_);
  }
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
  if (thread.joinable()) thread.detach();
}

}  // namespace qv::utils
