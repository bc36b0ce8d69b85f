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

}  // namespace

// The keys a process published, shared by the stores that replace each other. Each is
// defended in one place: the secret it was last written to by this process (or carried to and
// not yet written there). Bounded: a key is forgotten once no pruning would keep it among the
// own keys themselves, once a pruning cycle of this process dropped it, or once it was removed
// from its secret on purpose; the key published last is kept while it is within the retention.
struct JWTKeyStore::Own {
  struct Entry {
    JWTKey key;
    SecretPlace place;
    bool carried = false;                  // carried to place, and not yet written there
    qv::Clock::time_point defended_until;  // once written there
  };

  mutable std::mutex mu;
  std::vector<Entry> entries;  // in the order first published
  std::optional<std::string> latest;

  Entry* FindLocked(const std::string& id) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key.key_id == id; });
    return it == entries.end() ? nullptr : &*it;
  }
  JWTKeys KeysLocked() const {
    JWTKeys out;
    for (const auto& e : entries) out.push_back(e.key);
    return out;
  }

  // A key just written to place at `written`.
  void Add(const JWTKey& key, const SecretPlace& place, qv::Clock::time_point defended_until,
           SystemClock::time_point now, std::chrono::nanoseconds retention, std::int64_t max_count) {
    std::lock_guard<std::mutex> lk(mu);
    Entry* e = FindLocked(key.key_id);
    if (e == nullptr) {
      entries.push_back(Entry{key, place, false, defended_until});
    } else {
      *e = Entry{key, place, false, defended_until};
    }
    latest = key.key_id;
    RetainLocked(now, retention, max_count);
  }
  void Retain(SystemClock::time_point now, std::chrono::nanoseconds retention, std::int64_t max_count) {
    std::lock_guard<std::mutex> lk(mu);
    RetainLocked(now, retention, max_count);
  }
  void RetainLocked(SystemClock::time_point now, std::chrono::nanoseconds retention, std::int64_t max_count) {
    const JWTKeys all = KeysLocked();
    const JWTKeys kept = PruneJWTKeys(all, now, retention, max_count);
    if (kept.size() == all.size()) return;
    std::vector<Entry> out;
    for (const auto& e : entries)
      if (HasKeyID(kept, e.key.key_id)) out.push_back(e);
    if (latest && std::none_of(out.begin(), out.end(), [&](const Entry& e) { return e.key.key_id == *latest; })) {
      Entry* last = FindLocked(*latest);
      // Within the retention, the last key published stays whatever the count.
      if (last != nullptr && !PruneJWTKeys({last->key}, now, retention, 0).empty()) {
        out.push_back(*last);
      } else {
        latest.reset();
      }
    }
    entries = std::move(out);
  }
  // Forgets the keys of place that `pruned` (a document a pruning cycle wrote there) does not
  // hold.
  void KeepOnly(const SecretPlace& place, const JWTKeys& pruned) {
    std::lock_guard<std::mutex> lk(mu);
    std::erase_if(entries, [&](const Entry& e) { return e.place == place && !HasKeyID(pruned, e.key.key_id); });
    if (latest && FindLocked(*latest) == nullptr) latest.reset();
  }
  // Every key defended elsewhere is carried to place; whether there is any key to carry.
  bool CarryTo(const SecretPlace& place) {
    std::lock_guard<std::mutex> lk(mu);
    bool any = false;
    for (auto& e : entries) {
      if (e.place == place && !e.carried) continue;
      e.place = place;
      e.carried = true;
      any = true;
    }
    return any;
  }
  // `doc` was written to place: the keys carried there and held by it are defended from now.
  void Written(const SecretPlace& place, const JWTKeys& doc, qv::Clock::time_point defended_until) {
    std::lock_guard<std::mutex> lk(mu);
    for (auto& e : entries)
      if (e.carried && e.place == place && HasKeyID(doc, e.key.key_id)) {
        e.carried = false;
        e.defended_until = defended_until;
      }
  }
  // Whether keys carried to place wait for their first write there.
  bool Carried(const SecretPlace& place) const {
    std::lock_guard<std::mutex> lk(mu);
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.carried && e.place == place; });
  }
  JWTKeys Get() const {
    std::lock_guard<std::mutex> lk(mu);
    return KeysLocked();
  }
};

JWTKeyStore::JWTKeyStore(std::shared_ptr<const config::Config> cfg, ServiceAccess service,
                         std::shared_ptr<SecretLock> lock, JWTKeyStoreOptions options, qv::log::LoggerPtr log)
    : cfg_(std::move(cfg)),
      place_{cfg_->QuorvaneGatewayURL, cfg_->QuorvaneAccessID, cfg_->JWTKeysSecretName},
      service_(std::move(service)),
      lock_(lock ? std::move(lock) : SecretLock::Make()),
      own_(std::make_shared<Own>()),
      options_(std::move(options)),
      log_(log ? std::move(log) : qv::log::Default()),
      rng_(std::random_device{}()) {
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  recheck_ctx_ = ctx;
  cancel_rechecks_ = cancel;
}

JWTKeyStore::~JWTKeyStore() { Stop(); }

std::shared_ptr<JWTKeyStore> JWTKeyStore::Replacing(const std::shared_ptr<JWTKeyStore>& previous,
                                                    std::shared_ptr<const config::Config> cfg, ServiceAccess service,
                                                    JWTKeyStoreOptions options, qv::log::LoggerPtr log) {
  const SecretPlace place{cfg->QuorvaneGatewayURL, cfg->QuorvaneAccessID, cfg->JWTKeysSecretName};
  const bool same = previous && previous->place_ == place;
  auto store = std::make_shared<JWTKeyStore>(std::move(cfg), std::move(service), same ? previous->lock_ : nullptr,
                                             std::move(options), std::move(log));
  if (!previous) return store;
  store->own_ = previous->own_;
  {
    // Named before previous stops, so that a publish of previous that ends in between hands
    // its rechecks (or its key) on; those it added before the stop are taken over below.
    std::lock_guard<std::mutex> lk(previous->mu_);
    previous->successor_ = store;
  }
  previous->RequestStop();
  if (!same) {
    // The keys the pruning rules of the new configuration keep go into its secret at once.
    store->own_->Retain(SystemClock::now(), store->cfg_->GetJWTKeysRetentionDuration(),
                        store->cfg_->JWTKeysRetentionMaxCount);
    store->CarryIn();
    return store;
  }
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

qv::Clock::duration JWTKeyStore::DefendFor() const {
  std::chrono::milliseconds last{0};
  for (const auto& after : options_.recheck_after) last = std::max(last, after);
  // The last recheck comes up to a fifth late, and merged with a recheck of a publish close
  // by, up to a fifth of its delay later still.
  const auto schedule = std::chrono::duration_cast<qv::Clock::duration>(last * 36 / 25);
  return std::max<qv::Clock::duration>(options_.defend_for, schedule);
}

JWTKeys JWTKeyStore::MissingOwnKeys(const JWTKeys& doc, const PutBack& put_back, qv::Clock::time_point as_of) {
  JWTKeys out;
  std::vector<std::string> removed;
  {
    std::lock_guard<std::mutex> lk(own_->mu);
    auto& entries = own_->entries;
    if (entries.empty()) return out;
    const auto now = SystemClock::now();
    const std::optional<std::string> latest = put_back.latest ? own_->latest : std::nullopt;
    for (auto it = entries.begin(); it != entries.end();) {
      const JWTKey& k = it->key;
      // Keys defended elsewhere are that place's business.
      if (it->place != place_) {
        ++it;
        continue;
      }
      // A key the document holds (also one held with another public key: the document's)
      // needs nothing; one carried here is here.
      if (HasKeyID(doc, k.key_id)) {
        it->carried = false;
        ++it;
        continue;
      }
      if (!it->carried && as_of > it->defended_until) {
        // No write of this process can have lost it any more: it was removed on purpose.
        removed.push_back(k.key_id);
        if (own_->latest == k.key_id) own_->latest.reset();
        it = entries.erase(it);
        continue;
      }
      const bool just_published =
          (put_back.published != nullptr && k.key_id == put_back.published->key_id) || (latest && k.key_id == *latest);
      if (just_published) {
        if (Unexpired(k, now)) out.push_back(k);
      } else {
        JWTKeys with = doc;
        with.push_back(k);
        if (HasKeyID(PruneJWTKeys(with, now, cfg_->GetJWTKeysRetentionDuration(), cfg_->JWTKeysRetentionMaxCount),
                     k.key_id))
          out.push_back(k);
      }
      ++it;
    }
  }
  for (const auto& id : removed)
    log_->Info("JWT key of this server removed from the secret; not putting it back",
               {{"key_id", id}, {"secret", cfg_->JWTKeysSecretName}});
  return out;
}

qv::Err JWTKeyStore::Store(const qv::Context& ctx, const JWTKeys& keys) {
  qv::Err err = StoreJWTKeys(ctx, *cfg_, keys, service_);
  if (!err) own_->Written(place_, keys, qv::Clock::now() + DefendFor());
  return err;
}

JWTKeys JWTKeyStore::ReadBackAndMerge(const qv::Context& ctx, std::optional<JWTKeys> stored, const PutBack& put_back,
                                      qv::Clock::time_point as_of, bool* wrote) {
  for (int round = 0; round < options_.merge_rounds; ++round) {
    auto doc = ReadJWTKeys(ctx, *cfg_, service_);
    if (doc.err) break;
    JWTKeys missing = MissingOwnKeys(doc.value, put_back, as_of);
    if (missing.empty()) return std::move(doc.value);
    // Another writer may be writing at this moment too: a pause of random length, so that two
    // processes do not keep overwriting each other in step.
    if (ctx.WaitFor(Pause())) break;
    JWTKeys merged = Joined(std::move(doc.value), missing);
    if (Store(ctx, merged)) break;
    if (wrote != nullptr) *wrote = true;
    stored = std::move(merged);
  }
  return stored ? std::move(*stored) : JWTKeys{};
}

JWTKeyStore::Cycle JWTKeyStore::Reconcile(const qv::Context& ctx, const Change& change,
                                          const std::function<void(const JWTKeys&)>& on_stored,
                                          const PutBack& put_back, bool redo_lost_create, bool read_back) {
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
    qv::Err err = Store(ctx, to_store);
    if (!err) break;
    // With no document yet, another server may have created the secret between our look and
    // our create (which the service then refuses): once more, from its document.
    if (!redo_lost_create || attempt > 0 || !loaded.value.empty()) {
      c.failed = Cycle::Failed::kStore;
      c.err = err;
      return c;
    }
  }
  const qv::Clock::time_point written = qv::Clock::now();
  c.stored = true;
  if (on_stored) on_stored(to_store);
  // What this cycle wrote is defended through its own read-back.
  c.doc = read_back ? ReadBackAndMerge(ctx, std::move(to_store), put_back, written, nullptr) : std::move(to_store);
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
    JWTKeys missing = MissingOwnKeys(updated.value, put_back, qv::Clock::now());
    return {Joined(std::move(updated.value), missing), nullptr};
  };
  auto remember = [&](const JWTKeys&) {
    own_->Add(*key, place_, qv::Clock::now() + DefendFor(), SystemClock::now(), cfg_->GetJWTKeysRetentionDuration(),
              cfg_->JWTKeysRetentionMaxCount);
  };
  Cycle c = Reconcile(ctx, add, remember, put_back, true, true);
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
  auto prune = [&](const JWTKeys& loaded) -> qv::Result<std::optional<JWTKeys>> {
    // Own keys missing past their defence were removed on purpose: forgotten here too. Those
    // still defended are the rechecks' to put back.
    (void)MissingOwnKeys(loaded, PutBack{}, qv::Clock::now());
    if (loaded.empty()) {
      log.Debug("[pruneExpiredJWTKeys] skipping cycle: no keys found in secret " + qv::Quote(name));
      return {std::nullopt, nullptr};
    }
    JWTKeys pruned = PruneJWTKeys(loaded, now, retention, max_count);
    if (pruned.size() == loaded.size()) {
      log.Debug("[pruneExpiredJWTKeys] skipping cycle: no keys to prune", {{"total_keys", loaded.size()}});
      return {std::nullopt, nullptr};
    }
    log.Info("[pruneExpiredJWTKeys] pruning expired keys",
             {{"before", loaded.size()}, {"after", pruned.size()}, {"removed", loaded.size() - pruned.size()}});
    return {std::move(pruned), nullptr};
  };
  // Own keys that this pruning dropped are never put back.
  auto forget_pruned = [&](const JWTKeys& pruned) { own_->KeepOnly(place_, pruned); };
  Cycle c = Reconcile(ctx, prune, forget_pruned, PutBack{}, false, false);
  switch (c.failed) {
    case Cycle::Failed::kLoad:
      log.Warn("[pruneExpiredJWTKeys] skipping cycle: failed to load keys", {{"error", c.err}});
      break;
    case Cycle::Failed::kStore: log.Warn("[pruneExpiredJWTKeys] failed to store pruned keys", {{"error", c.err}}); break;
    case Cycle::Failed::kChange:
    case Cycle::Failed::kNone: break;
  }
}

bool JWTKeyStore::Recheck(const qv::Context& ctx) { return RecheckAsOf(ctx, qv::Clock::now()); }

bool JWTKeyStore::RecheckAsOf(const qv::Context& ctx, qv::Clock::time_point due) {
  if (cfg_->JWTKeysSecretName.empty()) return false;
  if (own_->Carried(place_)) {
    // Keys carried here from another secret: this secret may not exist yet, so a whole cycle
    // (which creates it when it does not), its change the keys that go in.
    auto carry = [&](const JWTKeys& loaded) -> qv::Result<std::optional<JWTKeys>> {
      JWTKeys missing = MissingOwnKeys(loaded, PutBack{nullptr, true}, due);
      if (missing.empty()) return {std::nullopt, nullptr};
      return {Joined(loaded, missing), nullptr};
    };
    return Reconcile(ctx, carry, nullptr, PutBack{nullptr, true}, true, true).stored;
  }
  auto held = lock_->Acquire(ctx);
  if (held.err) return false;
  bool wrote = false;
  ReadBackAndMerge(ctx, std::nullopt, PutBack{nullptr, true}, due, &wrote);
  return wrote;
}

// ---- the rechecks ----

void JWTKeyStore::ScheduleRechecks(qv::Clock::time_point from) {
  std::shared_ptr<JWTKeyStore> successor;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (stopped_) successor = successor_.lock();
  }
  // A publish that ended on a replaced store: its key is the successor's to defend, in the
  // successor's secret.
  if (successor) {
    if (successor->place_ == place_) return successor->ScheduleRechecks(from);
    return successor->CarryIn();
  }
  if (options_.recheck_after.empty()) return;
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

void JWTKeyStore::CarryIn() {
  std::shared_ptr<JWTKeyStore> successor;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (stopped_) successor = successor_.lock();
  }
  if (successor) return successor->CarryIn();
  if (!own_->CarryTo(place_)) return;
  const auto now = qv::Clock::now();
  AddDue(now, qv::Clock::duration::zero());
  ScheduleRechecks(now);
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
    // As of the moment it was due: a recheck that waited for the lock still defends what the
    // write before it may have lost.
    RecheckAsOf(recheck_ctx_, next);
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
