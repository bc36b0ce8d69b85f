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

// doc, and after it the keys of `more` it does not hold yet.
JWTKeys Joined(JWTKeys doc, const JWTKeys& more) {
  for (const auto& k : more)
    if (!HasKeyID(doc, k.key_id)) doc.push_back(k);
  return doc;
}

std::string IdList(const JWTKeys& keys) {
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : ",") + k.key_id;
  return out;
}

}  // namespace

// The keys a process published, shared by the stores that replace each other, in the order
// they were first published: the last is the key published last, the rule's witness.
struct JWTKeyStore::Own {
  // What a document says of the own keys.
  struct Verdict {
    JWTKeys put_back;                  // lost by accident: they go back into it
    std::vector<std::string> removed;  // removed on purpose: forgotten
  };

  mutable std::mutex mu;
  JWTKeys keys;

  // The rule (see the top of key_store.hpp) for the own keys `keys`, a query only. With
  // put_back false, none goes back.
  static Verdict Judge(const JWTKeys& keys, const JWTKeys& doc, SystemClock::time_point now,
                       std::chrono::nanoseconds retention, std::int64_t max_count, bool put_back) {
    Verdict v;
    if (keys.empty()) return v;
    const JWTKey& last = keys.back();
    if (HasKeyID(doc, last.key_id)) {
      for (const auto& k : keys)
        if (!HasKeyID(doc, k.key_id)) v.removed.push_back(k.key_id);
      return v;
    }
    if (!put_back) return v;
    for (const auto& k : keys) {
      if (HasKeyID(doc, k.key_id)) continue;
      if (&k == &last) {
        if (Unexpired(k, now)) v.put_back.push_back(k);
        continue;
      }
      JWTKeys with = doc;
      with.push_back(k);
      if (HasKeyID(PruneJWTKeys(with, now, retention, max_count), k.key_id)) v.put_back.push_back(k);
    }
    return v;
  }
  Verdict Judge(const JWTKeys& doc, SystemClock::time_point now, std::chrono::nanoseconds retention,
                std::int64_t max_count, bool put_back) const {
    std::lock_guard<std::mutex> lk(mu);
    return Judge(keys, doc, now, retention, max_count, put_back);
  }
  void Forget(const std::vector<std::string>& ids) {
    std::lock_guard<std::mutex> lk(mu);
    std::erase_if(keys, [&](const JWTKey& k) { return std::find(ids.begin(), ids.end(), k.key_id) != ids.end(); });
  }
  // A key just published and written: a new one goes last, one published before is replaced
  // in its place.
  void Published(const JWTKey& key, SystemClock::time_point now, std::chrono::nanoseconds retention,
                 std::int64_t max_count) {
    std::lock_guard<std::mutex> lk(mu);
    auto it = std::find_if(keys.begin(), keys.end(), [&](const JWTKey& k) { return k.key_id == key.key_id; });
    if (it == keys.end()) {
      keys.push_back(key);
    } else {
      *it = key;
    }
    RetainLocked(now, retention, max_count);
  }
  void Retain(SystemClock::time_point now, std::chrono::nanoseconds retention, std::int64_t max_count) {
    std::lock_guard<std::mutex> lk(mu);
    RetainLocked(now, retention, max_count);
  }
  // The keys a pruning of the own keys among themselves keeps, and the key published last while
  // it is within the retention, in their order.
  void RetainLocked(SystemClock::time_point now, std::chrono::nanoseconds retention, std::int64_t max_count) {
    if (keys.empty()) return;
    const JWTKeys kept = PruneJWTKeys(keys, now, retention, max_count);
    if (kept.size() == keys.size()) return;
    const JWTKey last = keys.back();
    const bool last_stays = !PruneJWTKeys({last}, now, retention, 0).empty();
    std::erase_if(keys, [&](const JWTKey& k) {
      return !HasKeyID(kept, k.key_id) && !(last_stays && k.key_id == last.key_id);
    });
  }
  // Forgets the own keys that `pruned` (a document this process's pruning cycle wrote) does not
  // hold.
  void KeepOnly(const JWTKeys& pruned) {
    std::lock_guard<std::mutex> lk(mu);
    std::erase_if(keys, [&](const JWTKey& k) { return !HasKeyID(pruned, k.key_id); });
  }
  bool Empty() const {
    std::lock_guard<std::mutex> lk(mu);
    return keys.empty();
  }
  JWTKeys Get() const {
    std::lock_guard<std::mutex> lk(mu);
    return keys;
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
    // The keys the pruning rules of the new configuration keep go into its secret at once, once
    // the secret left behind has said which of them were removed there.
    store->own_->Retain(SystemClock::now(), store->cfg_->GetJWTKeysRetentionDuration(),
                        store->cfg_->JWTKeysRetentionMaxCount);
    JWTKeys own_then = store->own_->Get();
    if (!own_then.empty()) {
      std::lock_guard<std::mutex> lk(store->mu_);
      store->move_ = std::make_shared<Move>(Move{previous, std::move(own_then)});
    }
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

JWTKeys JWTKeyStore::JudgeAndForget(const JWTKeys& doc) {
  bool settled;
  {
    std::lock_guard<std::mutex> lk(mu_);
    settled = move_ == nullptr;
  }
  Own::Verdict v = own_->Judge(doc, SystemClock::now(), cfg_->GetJWTKeysRetentionDuration(),
                               cfg_->JWTKeysRetentionMaxCount, settled);
  Forget(v.removed);
  return std::move(v.put_back);
}

void JWTKeyStore::Forget(const std::vector<std::string>& removed) {
  if (removed.empty()) return;
  own_->Forget(removed);
  for (const auto& id : removed)
    log_->Info("JWT key of this server removed from the secret; not putting it back",
               {{"key_id", id}, {"secret", cfg_->JWTKeysSecretName}});
}

qv::Result<JWTKeyStore::Read> JWTKeyStore::LoadDocument(const qv::Context& ctx, Load how) {
  bool absent = false;
  auto keys = how == Load::kWhole ? LoadJWTKeys(ctx, *cfg_, service_, &absent)
                                  : ReadJWTKeys(ctx, *cfg_, service_, &absent);
  if (keys.err) return {{}, keys.err};
  return {Read{std::move(keys.value), !absent}, nullptr};
}

qv::Err JWTKeyStore::Write(const qv::Context& ctx, const JWTKeys& keys, bool exists) {
  return StoreJWTKeys(ctx, *cfg_, keys, service_, exists ? StoreMode::kUpdateOrCreate : StoreMode::kCreateOnly);
}

qv::Result<SecretLock::Held> JWTKeyStore::Hold(const qv::Context& ctx) {
  // Held from the load to the end of the read-back, so that no other publish or pruning cycle
  // of this process writes the document in between.
  auto held = lock_->Acquire(ctx);
  if (!held.err) SettleMove(ctx);
  return held;
}

void JWTKeyStore::SettleMove(const qv::Context& ctx) {
  std::shared_ptr<Move> move;
  {
    std::lock_guard<std::mutex> lk(mu_);
    move = move_;
  }
  if (!move) return;
  JWTKeyStore& from = *move->from;
  // A chain of moves that no cycle ran between: the oldest place first.
  from.SettleMove(ctx);
  {
    auto held = from.lock_->Acquire(ctx);
    if (held.err) return;
    // The own keys as they were at the move, judged by the document of the place left (nothing
    // read, the old gateway refusing say: they go on as remembered).
    auto doc = from.LoadDocument(ctx, Load::kValueOnly);
    if (!doc.err && doc.value.exists)
      from.Forget(Own::Judge(move->own_then, doc.value.keys, SystemClock::now(),
                             from.cfg_->GetJWTKeysRetentionDuration(), from.cfg_->JWTKeysRetentionMaxCount, false)
                      .removed);
  }
  std::lock_guard<std::mutex> lk(mu_);
  move_.reset();
}

JWTKeys JWTKeyStore::ReadBackAndMerge(const qv::Context& ctx, std::optional<JWTKeys> stored, bool* wrote) {
  for (int round = 0; round < options_.merge_rounds; ++round) {
    auto doc = LoadDocument(ctx, Load::kValueOnly);
    if (doc.err) break;
    JWTKeys missing = JudgeAndForget(doc.value.keys);
    if (missing.empty()) return std::move(doc.value.keys);
    // Another writer may be writing at this moment too: a pause of random length, so that two
    // processes do not keep overwriting each other in step.
    if (ctx.WaitFor(Pause())) break;
    JWTKeys merged = Joined(std::move(doc.value.keys), missing);
    if (Write(ctx, merged, doc.value.exists)) {
      if (doc.value.exists) break;
      continue;  // a creation refused, or the secret there after all: read it again
    }
    log_->Info("JWT keys of this server missing from the secret; putting them back",
               {{"key_ids", IdList(missing)}, {"secret", cfg_->JWTKeysSecretName}});
    if (wrote != nullptr) *wrote = true;
    stored = std::move(merged);
  }
  return stored ? std::move(*stored) : JWTKeys{};
}

JWTKeyStore::Cycle JWTKeyStore::Reconcile(const qv::Context& ctx, const Change& change,
                                          const std::function<void(const JWTKeys&)>& on_stored) {
  Cycle c;
  for (int attempt = 0;; ++attempt) {
    auto loaded = LoadDocument(ctx, Load::kWhole);
    if (loaded.err) {
      c.failed = Cycle::Failed::kLoad;
      c.err = loaded.err;
      return c;
    }
    const JWTKeys put_back = JudgeAndForget(loaded.value.keys);
    auto changed = change(loaded.value.keys, put_back);
    if (changed.err) {
      c.failed = Cycle::Failed::kChange;
      c.err = changed.err;
      return c;
    }
    if (!changed.value) {
      c.doc = std::move(loaded.value.keys);
      return c;
    }
    qv::Err err = Write(ctx, *changed.value, loaded.value.exists);
    if (!err) {
      JWTKeys back;
      for (const auto& k : put_back)
        if (HasKeyID(*changed.value, k.key_id)) back.push_back(k);
      if (!back.empty())
        log_->Info("JWT keys of this server missing from the secret; putting them back",
                   {{"key_ids", IdList(back)}, {"secret", cfg_->JWTKeysSecretName}});
      c.doc = *changed.value;
      c.stored = std::move(*changed.value);
      break;
    }
    // Read as absent, the secret was there after all, or another server created it between our
    // look and our creation (which the service then refuses): once more, from its document.
    if (attempt > 0 || loaded.value.exists) {
      c.failed = Cycle::Failed::kStore;
      c.err = err;
      return c;
    }
  }
  if (on_stored) on_stored(*c.stored);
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
  // A publish does not wait for a move to be settled (the old gateway may be slow to answer):
  // until then it puts back nothing, and the store's carrying cycle does.
  auto held = lock_->Acquire(ctx);
  if (held.err) {
    r.err = LoadFailed(cfg_->JWTKeysSecretName, held.err);
    return r;
  }
  auto add = [&](const JWTKeys& loaded, const JWTKeys& put_back) -> qv::Result<std::optional<JWTKeys>> {
    auto updated = UpsertJWTKey(loaded, key);
    if (updated.err) return {std::nullopt, updated.err};
    return {Joined(std::move(updated.value), put_back), nullptr};
  };
  auto remember = [&](const JWTKeys&) {
    own_->Published(*key, SystemClock::now(), cfg_->GetJWTKeysRetentionDuration(), cfg_->JWTKeysRetentionMaxCount);
  };
  Cycle c = Reconcile(ctx, add, remember);
  switch (c.failed) {
    case Cycle::Failed::kLoad: r.err = LoadFailed(cfg_->JWTKeysSecretName, c.err); return r;
    case Cycle::Failed::kChange:
    case Cycle::Failed::kStore: r.err = c.err; return r;
    case Cycle::Failed::kNone: break;
  }
  // What this cycle wrote is judged again at once, with the key just published as the witness.
  const JWTKeys doc = ReadBackAndMerge(ctx, std::move(c.stored), nullptr);
  held.value.Release();
  ScheduleRechecks(qv::Clock::now());
  r.value = FilterExpiredJWTKeys(doc, SystemClock::now());
  return r;
}

void JWTKeyStore::Prune(const qv::Context& ctx, qv::log::Logger& log) {
  const std::string& name = cfg_->JWTKeysSecretName;
  if (name.empty()) return;
  const auto now = SystemClock::now();
  const auto retention = cfg_->GetJWTKeysRetentionDuration();
  const std::int64_t max_count = cfg_->JWTKeysRetentionMaxCount;
  own_->Retain(now, retention, max_count);
  auto prune = [&](const JWTKeys& loaded, const JWTKeys& put_back) -> qv::Result<std::optional<JWTKeys>> {
    const JWTKeys merged = Joined(loaded, put_back);
    if (merged.empty()) {
      log.Debug("[pruneExpiredJWTKeys] skipping cycle: no keys found in secret " + qv::Quote(name));
      return {std::nullopt, nullptr};
    }
    JWTKeys pruned = PruneJWTKeys(merged, now, retention, max_count);
    if (pruned.size() == merged.size()) {
      if (!put_back.empty()) return {merged, nullptr};
      log.Debug("[pruneExpiredJWTKeys] skipping cycle: no keys to prune", {{"total_keys", loaded.size()}});
      return {std::nullopt, nullptr};
    }
    log.Info("[pruneExpiredJWTKeys] pruning expired keys",
             {{"before", merged.size()}, {"after", pruned.size()}, {"removed", merged.size() - pruned.size()}});
    return {std::move(pruned), nullptr};
  };
  // Own keys that this pruning dropped are never put back.
  auto forget_pruned = [&](const JWTKeys& pruned) { own_->KeepOnly(pruned); };
  auto held = Hold(ctx);
  Cycle c;
  if (held.err) {
    c.failed = Cycle::Failed::kLoad;
    c.err = held.err;
  } else {
    c = Reconcile(ctx, prune, forget_pruned);
  }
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
  auto held = Hold(ctx);
  if (held.err) return false;
  bool wrote = false;
  ReadBackAndMerge(ctx, std::nullopt, &wrote);
  return wrote;
}

// ---- the schedule ----

void JWTKeyStore::ScheduleRechecks(qv::Clock::time_point from) {
  std::shared_ptr<JWTKeyStore> successor;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (stopped_) successor = successor_.lock();
  }
  // A publish that ended on a replaced store: its key is the successor's to keep, in the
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
  if (own_->Empty()) return;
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
  StartThreadLocked();
  cv_.notify_all();
}

void JWTKeyStore::PruneOnSchedule() {
  std::lock_guard<std::mutex> lk(mu_);
  if (stopped_) return;
  next_prune_ = qv::Clock::now();
  StartThreadLocked();
  cv_.notify_all();
}

void JWTKeyStore::StartThreadLocked() {
  if (!thread_.joinable()) thread_ = std::thread([this] { RunSchedule(); });
}

void JWTKeyStore::RunSchedule() {
  std::unique_lock<std::mutex> lk(mu_);
  while (!stopped_) {
    // The soonest of the rechecks and the pruning cycle; a recheck first when both are due, so
    // that keys carried here go in before a pruning cycle reads the document.
    std::optional<qv::Clock::time_point> next;
    if (!due_.empty()) next = *due_.begin();
    const bool prune = next_prune_ && (!next || *next_prune_ < *next);
    if (prune) next = next_prune_;
    if (!next) {
      cv_.wait(lk);
      continue;
    }
    if (qv::Clock::now() < *next) {
      cv_.wait_until(lk, *next);
      continue;
    }
    if (prune) {
      const auto period = options_.prune_period > std::chrono::milliseconds::zero()
                              ? qv::Clock::duration(options_.prune_period)
                              : qv::Clock::duration(DefaultJWTKeyCleanupPeriod);
      // At a fixed rate; a cycle that ran past one or more periods is followed by the next at
      // once, and the rhythm continues from there.
      *next_prune_ += period;
      lk.unlock();
      Prune(recheck_ctx_, *log_);
      lk.lock();
      if (*next_prune_ < qv::Clock::now()) next_prune_ = qv::Clock::now();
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
