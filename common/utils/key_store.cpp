#include "common/utils/key_store.hpp"

#include <algorithm>
#include <deque>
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

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::int64_t UnixSeconds(SystemClock::time_point t) {
  return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

bool Unexpired(std::int64_t expires_at, SystemClock::time_point now) {
  return expires_at == 0 || expires_at > UnixSeconds(now);
}

// doc, and after it the keys of `more` it does not hold yet.
JWTKeys Joined(JWTKeys doc, const JWTKeys& more) {
  for (const auto& k : more)
    if (!HasKeyID(doc, k.key_id)) doc.push_back(k);
  return doc;
}

// keys without those whose ID is in `ids`.
JWTKeys Without(JWTKeys keys, const std::set<std::string>& ids) {
  std::erase_if(keys, [&](const JWTKey& k) { return ids.count(k.key_id) != 0; });
  return keys;
}

std::string IdList(const JWTKeys& keys) {
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : ",") + k.key_id;
  return out;
}

}  // namespace

struct JWTKeyStore::Verdict {
  JWTKeys doc;                        // the document, without the removed keys back in it
  std::vector<std::string> taken_out;  // those keys
  JWTKeys put_back;                   // own keys lost by accident: they go back into it
  std::vector<std::string> removed;   // own keys removed on purpose: forgotten
  std::vector<std::string> seen;      // own keys not written here before that it holds
  std::set<std::string> judged;       // the own keys judged by it
  bool Writes() const { return !put_back.empty() || !taken_out.empty(); }
};

// What this process wrote to one place: the own keys written there (by key ID). Own keys found
// in a document read there that no write of this process put there are kept apart: they are
// never taken for the newest key written there while a key this process wrote there is kept.
// Shared by every store of the place, with the place's lock, and changed under that lock by the
// cycle that wrote or read.
struct JWTKeyStore::Place {
  explicit Place(std::shared_ptr<SecretLock> l) : lock(std::move(l)) {}
  const std::shared_ptr<SecretLock> lock;

  // The IDs of the own keys written here (the others are dropped), in the order the witness is
  // chosen by: those only found here first, then those written here, each in the order they
  // were published (`own`'s order), whatever the order in which they were written here.
  std::vector<std::string> Written(const JWTKeys& own) {
    std::lock_guard<std::mutex> lk(mu);
    std::erase_if(found, [&](const std::string& id) { return !HasKeyID(own, id); });
    std::erase_if(wrote, [&](const std::string& id) { return !HasKeyID(own, id); });
    std::vector<std::string> out;
    for (const auto* group : {&found, &wrote})
      for (const auto& k : own)
        if (group->count(k.key_id)) out.push_back(k.key_id);
    return out;
  }
  // The own keys in `doc`, a document just written here, are written here.
  void Wrote(const JWTKeys& own, const JWTKeys& doc) {
    std::lock_guard<std::mutex> lk(mu);
    for (const auto& k : own)
      if (HasKeyID(doc, k.key_id) && !found.count(k.key_id)) wrote.insert(k.key_id);
  }
  // Own keys found in a document read here that were not written here.
  void Found(const std::vector<std::string>& ids) {
    std::lock_guard<std::mutex> lk(mu);
    for (const auto& id : ids)
      if (!wrote.count(id)) found.insert(id);
  }
  // Whether some own key was not written here.
  bool Lacks(const JWTKeys& own) {
    std::lock_guard<std::mutex> lk(mu);
    return std::any_of(own.begin(), own.end(),
                       [&](const JWTKey& k) { return !wrote.count(k.key_id) && !found.count(k.key_id); });
  }

 private:
  std::mutex mu;
  std::set<std::string> found, wrote;
};

// The keys a process published, shared by the stores that replace each other, in the order
// they were first published, the keys it removed on purpose, and what it wrote to each place.
struct JWTKeyStore::Own {
  struct Removed {
    std::string key_id;
    std::int64_t expires_at;
  };
  struct State {
    JWTKeys keys;
    std::set<std::string> removed;
  };

  mutable std::mutex mu;
  JWTKeys keys;
  std::deque<Removed> removed;  // removed last at the back
  // The places written to, or being written to: a place is forgotten once it holds no own key
  // and no store of it is left.
  std::vector<std::pair<SecretPlace, std::shared_ptr<Place>>> places;

  // The record of `at`; a new one with `lock` (a new lock when null) where there is none.
  std::shared_ptr<Place> PlaceOf(const SecretPlace& at, std::shared_ptr<SecretLock> lock) {
    std::lock_guard<std::mutex> lk(mu);
    std::erase_if(places, [&](const auto& p) { return p.second.use_count() == 1 && p.second->Written(keys).empty(); });
    for (const auto& p : places)
      if (p.first == at) return p.second;
    places.emplace_back(at, std::make_shared<Place>(lock ? std::move(lock) : SecretLock::Make()));
    return places.back().second;
  }

  // The rule (see the top of key_store.hpp), a query only: `keys` the own keys, `written` those
  // of them written to this place, the witness last (Place::Written; the others say nothing of
  // its document; with `carry`, they are keys to carry in), `removed` the keys removed on
  // purpose.
  static Verdict Judge(const JWTKeys& keys, const std::vector<std::string>& written, bool carry,
                       const std::set<std::string>& removed, const JWTKeys& doc, SystemClock::time_point now,
                       std::chrono::nanoseconds retention, std::int64_t max_count) {
    Verdict v;
    for (const auto& k : doc) {
      if (removed.count(k.key_id)) {
        v.taken_out.push_back(k.key_id);
      } else {
        v.doc.push_back(k);
      }
    }
    JWTKeys here, carried;
    for (const auto& k : keys) (Contains(written, k.key_id) ? here : carried).push_back(k);
    // The witness: the newest own key written here.
    const std::string* witness = nullptr;
    for (auto it = written.rbegin(); it != written.rend() && !witness; ++it)
      if (HasKeyID(here, *it)) witness = &*it;
    for (const auto& k : carried)
      if (HasKeyID(v.doc, k.key_id)) v.seen.push_back(k.key_id);
    for (const auto& k : here) v.judged.insert(k.key_id);
    if (carry)
      for (const auto& k : carried) v.judged.insert(k.key_id);
    // The keys of `group` the document lacks that go back: the last of them unless it has
    // expired, the others where a pruning of the document with the key added keeps it.
    auto put_back = [&](const JWTKeys& group) {
      for (const auto& k : group) {
        if (HasKeyID(v.doc, k.key_id)) continue;
        if (&k == &group.back()) {
          if (Unexpired(k.expires_at, now)) v.put_back.push_back(k);
          continue;
        }
        JWTKeys with = v.doc;
        with.push_back(k);
        if (HasKeyID(PruneJWTKeys(with, now, retention, max_count), k.key_id)) v.put_back.push_back(k);
      }
    };
    if (witness) {
      if (HasKeyID(v.doc, *witness)) {
        for (const auto& k : here)
          if (!HasKeyID(v.doc, k.key_id)) v.removed.push_back(k.key_id);
      } else {
        put_back(here);
      }
    }
    if (carry) put_back(carried);
    return v;
  }

  State Get(SystemClock::time_point now) {
    std::lock_guard<std::mutex> lk(mu);
    TrimLocked(now);
    State s{keys, {}};
    for (const auto& r : removed) s.removed.insert(r.key_id);
    return s;
  }
  // The own keys of `ids` are removed on purpose: no longer own keys, remembered as removed.
  void Forget(const std::vector<std::string>& ids, SystemClock::time_point now) {
    std::lock_guard<std::mutex> lk(mu);
    for (const auto& id : ids) {
      auto it = std::find_if(keys.begin(), keys.end(), [&](const JWTKey& k) { return k.key_id == id; });
      if (it == keys.end()) continue;
      removed.push_back(Removed{it->key_id, it->expires_at});
      keys.erase(it);
    }
    TrimLocked(now);
  }
  // A key just published and written: a new one goes last, one published before is replaced
  // in its place; one removed before is an own key again.
  void Published(const JWTKey& key, SystemClock::time_point now, std::chrono::nanoseconds retention,
                 std::int64_t max_count) {
    std::lock_guard<std::mutex> lk(mu);
    std::erase_if(removed, [&](const Removed& r) { return r.key_id == key.key_id; });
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
  // A removed key is remembered while it has not expired, and only the last ones.
  void TrimLocked(SystemClock::time_point now) {
    std::erase_if(removed, [&](const Removed& r) { return !Unexpired(r.expires_at, now); });
    while (removed.size() > kRemovedKeysRemembered) removed.pop_front();
  }
  bool Idle(SystemClock::time_point now) {
    std::lock_guard<std::mutex> lk(mu);
    TrimLocked(now);
    return keys.empty() && removed.empty();
  }
  bool Empty() const {
    std::lock_guard<std::mutex> lk(mu);
    return keys.empty();
  }
  JWTKeys Keys() const {
    std::lock_guard<std::mutex> lk(mu);
    return keys;
  }
  std::vector<std::string> RemovedIDs() const {
    std::lock_guard<std::mutex> lk(mu);
    std::vector<std::string> out;
    for (const auto& r : removed) out.push_back(r.key_id);
    return out;
  }
};

JWTKeyStore::JWTKeyStore(std::shared_ptr<const config::Config> cfg, ServiceAccess service,
                         std::shared_ptr<SecretLock> lock, JWTKeyStoreOptions options, qv::log::LoggerPtr log)
    : cfg_(std::move(cfg)),
      place_{cfg_->QuorvaneGatewayURL, cfg_->QuorvaneAccessID, cfg_->JWTKeysSecretName},
      service_(std::move(service)),
      own_(std::make_shared<Own>()),
      options_(std::move(options)),
      log_(log ? std::move(log) : qv::log::Default()),
      rng_(std::random_device{}()) {
  here_ = own_->PlaceOf(place_, std::move(lock));
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  thread_ctx_ = ctx;
  cancel_thread_ = cancel;
}

JWTKeyStore::~JWTKeyStore() { Stop(); }

std::shared_ptr<JWTKeyStore> JWTKeyStore::Replacing(const std::shared_ptr<JWTKeyStore>& previous,
                                                    std::shared_ptr<const config::Config> cfg, ServiceAccess service,
                                                    JWTKeyStoreOptions options, qv::log::LoggerPtr log) {
  const SecretPlace place{cfg->QuorvaneGatewayURL, cfg->QuorvaneAccessID, cfg->JWTKeysSecretName};
  const bool same = previous && previous->place_ == place;
  auto store = std::make_shared<JWTKeyStore>(std::move(cfg), std::move(service), nullptr, std::move(options),
                                             std::move(log));
  if (!previous) return store;
  // The record of the place, and its lock: those of previous's place, or of a place written to
  // before and returned to.
  store->own_ = previous->own_;
  store->here_ = store->own_->PlaceOf(place, nullptr);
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
    JWTKeys own_then = store->own_->Keys();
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
    std::lock_guard<std::mutex> lk2(store->mu_);
    store->move_ = previous->move_;
  }
  for (const auto& t : due) store->AddDue(t, qv::Clock::duration::zero());
  // A carry that previous had not finished.
  bool moving;
  {
    std::lock_guard<std::mutex> lk(store->mu_);
    moving = store->move_ != nullptr;
  }
  if (moving || store->here_->Lacks(store->own_->Keys())) store->CarryIn();
  return store;
}

const std::shared_ptr<SecretLock>& JWTKeyStore::lock() const { return here_->lock; }

JWTKeys JWTKeyStore::OwnKeys() const { return own_->Keys(); }

std::vector<std::string> JWTKeyStore::RemovedKeyIDs() const { return own_->RemovedIDs(); }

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

qv::Clock::duration JWTKeyStore::Jittered(std::chrono::milliseconds d) {
  double f;
  {
    std::lock_guard<std::mutex> lk(rng_mu_);
    f = std::uniform_real_distribution<double>(0.8, 1.2)(rng_);
  }
  return std::chrono::duration_cast<qv::Clock::duration>(d * f);
}

JWTKeyStore::Verdict JWTKeyStore::JudgeAndForget(const JWTKeys& doc) {
  const auto now = SystemClock::now();
  bool carry;
  {
    // Only the store in force carries keys in, once the place it left has been read. Looked at
    // before the own keys are: a move settles by forgetting the keys removed at the place left
    // and then ending, so a carry never sees those keys as own keys.
    std::lock_guard<std::mutex> lk(mu_);
    carry = move_ == nullptr && !stopped_;
  }
  Own::State own = own_->Get(now);
  Verdict v = Own::Judge(own.keys, here_->Written(own.keys), carry, own.removed, doc, now,
                         cfg_->GetJWTKeysRetentionDuration(), cfg_->JWTKeysRetentionMaxCount);
  Forget(v.removed);
  here_->Found(v.seen);
  return v;
}

void JWTKeyStore::Forget(const std::vector<std::string>& removed) {
  if (removed.empty()) return;
  own_->Forget(removed, SystemClock::now());
  for (const auto& id : removed)
    log_->Info("JWT key of this server removed from the secret; not putting it back",
               {{"key_id", id}, {"secret", cfg_->JWTKeysSecretName}});
}

void JWTKeyStore::WrittenHere(const JWTKeys& written) { here_->Wrote(own_->Keys(), written); }

void JWTKeyStore::LogWrite(const Verdict& v, const JWTKeys& written) {
  JWTKeys back;
  for (const auto& k : v.put_back)
    if (HasKeyID(written, k.key_id)) back.push_back(k);
  if (!back.empty())
    log_->Info("JWT keys of this server missing from the secret; putting them back",
               {{"key_ids", IdList(back)}, {"secret", cfg_->JWTKeysSecretName}});
  for (const auto& id : v.taken_out)
    if (!HasKeyID(written, id))
      log_->Info("JWT key of this server removed from the secret is back in it; taking it out",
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

qv::Result<SecretLock::Held> JWTKeyStore::SettleMoveAndLock(const qv::Context& ctx) {
  SettleMove(ctx);
  // Held from the load to the end of the read-back, so that no other publish or cycle of this
  // process writes the document in between.
  return here_->lock->Acquire(ctx);
}

void JWTKeyStore::SettleMove(const qv::Context& ctx) {
  std::shared_ptr<Move> move;
  {
    std::lock_guard<std::mutex> lk(mu_);
    move = move_;
  }
  if (!move) return;
  JWTKeyStore& from = *move->from;
  from.SettleMove(ctx);
  {
    // Under the lock of the place left, so that a publish still running there has written
    // what it writes, and said which own keys it wrote there.
    auto held = from.here_->lock->Acquire(ctx);
    if (held.err) return;
    const std::vector<std::string> written_there = from.here_->Written(from.own_->Keys());
    // The own keys as they were at the move, judged by the document of the place left, as far
    // as they were written there (nothing read, the old gateway refusing say: they go on as
    // remembered).
    const bool any_there = std::any_of(move->own_then.begin(), move->own_then.end(),
                                       [&](const JWTKey& k) { return Contains(written_there, k.key_id); });
    auto doc = any_there ? from.LoadDocument(ctx, Load::kValueOnly) : qv::Result<Read>{{}, nullptr};
    if (ctx.Done()) return;
    if (any_there && !doc.err && doc.value.exists)
      from.Forget(Own::Judge(move->own_then, written_there, false, {}, doc.value.keys, SystemClock::now(),
                             from.cfg_->GetJWTKeysRetentionDuration(), from.cfg_->JWTKeysRetentionMaxCount)
                      .removed);
  }
  std::lock_guard<std::mutex> lk(mu_);
  if (move_ == move) move_.reset();
}

JWTKeys JWTKeyStore::ReadBackAndMerge(const qv::Context& ctx, std::optional<JWTKeys> stored, bool* wrote) {
  for (int round = 0; round < options_.merge_rounds; ++round) {
    auto doc = LoadDocument(ctx, Load::kValueOnly);
    if (doc.err) break;
    Verdict v = JudgeAndForget(doc.value.keys);
    if (!v.Writes()) return std::move(v.doc);
    // Another writer may be writing at this moment too: a pause of random length, so that two
    // processes do not keep overwriting each other in step.
    if (ctx.WaitFor(Pause())) break;
    JWTKeys merged = Joined(v.doc, v.put_back);
    if (Write(ctx, merged, doc.value.exists)) {
      if (doc.value.exists) break;
      continue;  // a creation refused, or the secret there after all: read it again
    }
    LogWrite(v, merged);
    WrittenHere(merged);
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
    const Verdict v = JudgeAndForget(loaded.value.keys);
    auto changed = change(v);
    if (changed.err) {
      c.failed = Cycle::Failed::kChange;
      c.err = changed.err;
      return c;
    }
    if (!changed.value) {
      c.doc = v.doc;
      return c;
    }
    qv::Err err = Write(ctx, *changed.value, loaded.value.exists);
    if (!err) {
      LogWrite(v, *changed.value);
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
  // The key a publish adds is an own key from here on, and written here.
  if (on_stored) on_stored(*c.stored);
  WrittenHere(*c.stored);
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
  // Not SettleMoveAndLock: a publish does not wait for the place a move left (its gateway may
  // be slow to answer). Until the move is settled, the own keys not written here are neither
  // judged nor written; the store's thread carries them in.
  auto held = here_->lock->Acquire(ctx);
  if (held.err) {
    r.err = LoadFailed(cfg_->JWTKeysSecretName, held.err);
    return r;
  }
  auto add = [&](const Verdict& v) -> qv::Result<std::optional<JWTKeys>> {
    auto updated = UpsertJWTKey(v.doc, key);
    if (updated.err) return {std::nullopt, updated.err};
    return {Joined(std::move(updated.value), v.put_back), nullptr};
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
  // What this cycle wrote is judged again at once.
  const JWTKeys doc = ReadBackAndMerge(ctx, std::move(c.stored), nullptr);
  held.value.Release();
  ScheduleRechecks(qv::Clock::now());
  const auto now = SystemClock::now();
  r.value = Without(FilterExpiredJWTKeys(doc, now), own_->Get(now).removed);
  return r;
}

void JWTKeyStore::Prune(const qv::Context& ctx, qv::log::Logger& log) {
  const std::string& name = cfg_->JWTKeysSecretName;
  if (name.empty()) return;
  const auto now = SystemClock::now();
  const auto retention = cfg_->GetJWTKeysRetentionDuration();
  const std::int64_t max_count = cfg_->JWTKeysRetentionMaxCount;
  own_->Retain(now, retention, max_count);
  std::set<std::string> judged;
  auto prune = [&](const Verdict& v) -> qv::Result<std::optional<JWTKeys>> {
    judged = v.judged;
    const JWTKeys merged = Joined(v.doc, v.put_back);
    if (merged.empty() && v.taken_out.empty()) {
      log.Debug("[pruneExpiredJWTKeys] skipping cycle: no keys found in secret " + qv::Quote(name));
      return {std::nullopt, nullptr};
    }
    JWTKeys pruned = PruneJWTKeys(merged, now, retention, max_count);
    if (pruned.size() == merged.size()) {
      if (v.Writes()) return {merged, nullptr};
      log.Debug("[pruneExpiredJWTKeys] skipping cycle: no keys to prune", {{"total_keys", v.doc.size()}});
      return {std::nullopt, nullptr};
    }
    log.Info("[pruneExpiredJWTKeys] pruning expired keys",
             {{"before", merged.size()}, {"after", pruned.size()}, {"removed", merged.size() - pruned.size()}});
    return {std::move(pruned), nullptr};
  };
  // Own keys that this pruning judged and dropped are removed on purpose: never put back, taken
  // out should they come back.
  auto forget_pruned = [&](const JWTKeys& pruned) {
    std::vector<std::string> dropped;
    for (const auto& id : judged)
      if (!HasKeyID(pruned, id)) dropped.push_back(id);
    own_->Forget(dropped, now);
  };
  auto held = SettleMoveAndLock(ctx);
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
  auto held = SettleMoveAndLock(ctx);
  if (held.err) return false;
  bool wrote = false;
  ReadBackAndMerge(ctx, std::nullopt, &wrote);
  return wrote;
}

// ---- the schedule ----

std::shared_ptr<JWTKeyStore> JWTKeyStore::Successor() const {
  std::shared_ptr<JWTKeyStore> s;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (stopped_) s = successor_.lock();
  }
  while (s) {
    std::shared_ptr<JWTKeyStore> next;
    {
      std::lock_guard<std::mutex> lk(s->mu_);
      if (s->stopped_) next = s->successor_.lock();
    }
    if (!next) break;
    s = std::move(next);
  }
  return s;
}

bool JWTKeyStore::HasKeysToJudge() const { return !own_->Idle(SystemClock::now()); }

void JWTKeyStore::ScheduleRechecks(qv::Clock::time_point from) {
  // A publish that ended on a replaced store: its key is the successor's to keep, in the
  // successor's secret.
  if (auto successor = Successor()) {
    if (successor->place_ == place_) return successor->ScheduleRechecks(from);
    return successor->CarryIn();
  }
  if (options_.recheck_after.empty()) return;
  for (const auto& after : options_.recheck_after) {
    // Rechecks of publishes that come close together are one recheck.
    AddDue(from + Jittered(after), std::chrono::duration_cast<qv::Clock::duration>(after) / 5);
  }
}

void JWTKeyStore::CarryIn() {
  if (auto successor = Successor()) return successor->CarryIn();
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

void JWTKeyStore::RunOnSchedule() {
  const auto now = qv::Clock::now();
  const auto read_period =
      options_.read_period > std::chrono::milliseconds::zero() ? options_.read_period
                                                               : std::chrono::milliseconds(DefaultJWTKeyReadPeriod);
  const auto first_read = now + Jittered(read_period);
  std::lock_guard<std::mutex> lk(mu_);
  if (stopped_) return;
  next_prune_ = now;
  next_read_ = first_read;
  StartThreadLocked();
  cv_.notify_all();
}

void JWTKeyStore::StartThreadLocked() {
  if (!thread_.joinable()) thread_ = std::thread([this] { RunSchedule(); });
}

void JWTKeyStore::RunSchedule() {
  const auto prune_period = options_.prune_period > std::chrono::milliseconds::zero()
                                ? qv::Clock::duration(options_.prune_period)
                                : qv::Clock::duration(DefaultJWTKeyCleanupPeriod);
  const auto read_period = options_.read_period > std::chrono::milliseconds::zero()
                               ? options_.read_period
                               : std::chrono::milliseconds(DefaultJWTKeyReadPeriod);
  std::unique_lock<std::mutex> lk(mu_);
  while (!stopped_) {
    // The soonest of the rechecks, the read and the pruning cycle; of those due together a
    // recheck first, then the read, so that keys carried here go in before a pruning cycle
    // reads the document.
    enum class Kind { kRecheck, kRead, kPrune };
    std::optional<qv::Clock::time_point> next;
    Kind kind = Kind::kRecheck;
    if (!due_.empty()) next = *due_.begin();
    if (next_read_ && (!next || *next_read_ < *next)) {
      next = next_read_;
      kind = Kind::kRead;
    }
    if (next_prune_ && (!next || *next_prune_ < *next)) {
      next = next_prune_;
      kind = Kind::kPrune;
    }
    if (!next) {
      cv_.wait(lk);
      continue;
    }
    if (qv::Clock::now() < *next) {
      cv_.wait_until(lk, *next);
      continue;
    }
    switch (kind) {
      case Kind::kPrune:
        // At a fixed rate; a cycle that ran past one or more periods is followed by the next at
        // once, and the rhythm continues from there.
        *next_prune_ += prune_period;
        lk.unlock();
        Prune(thread_ctx_, *log_);
        lk.lock();
        if (*next_prune_ < qv::Clock::now()) next_prune_ = qv::Clock::now();
        break;
      case Kind::kRead:
        next_read_ = qv::Clock::now() + Jittered(read_period);
        lk.unlock();
        if (HasKeysToJudge()) Recheck(thread_ctx_);
        lk.lock();
        break;
      case Kind::kRecheck:
        due_.erase(due_.begin());
        lk.unlock();
        Recheck(thread_ctx_);
        lk.lock();
        break;
    }
  }
}

void JWTKeyStore::RequestStop() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    stopped_ = true;
  }
  if (cancel_thread_) cancel_thread_();
  cv_.notify_all();
}

void JWTKeyStore::Stop() {
  RequestStop();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lk(mu_);
    thread.swap(thread_);
  }
  // Never this store's own thread: it holds no reference to the store.
  if (thread.joinable()) thread.join();
}

}  // namespace qv::utils
