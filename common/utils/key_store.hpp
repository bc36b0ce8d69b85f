#pragma once
// The JWT key store of one gateway and secret: the object through which the plugin publishes
// the host's JWT keys and prunes the document (jwt_keys.hpp has the document and its
// requests). The plugin owns one store and replaces it on every successful Configure, as it
// replaces the configuration. This is the one description of how servers sharing a secret keep
// their keys in it; the README and docs/architecture.md point here.
//
// Several processes (SPIRE servers) may share one secret, and the service offers no
// compare-and-swap: a write of one can land between the read and the write of another and
// lose a key. Every cycle of the store (a publish, a read-back, a pruning cycle) reads the
// document and judges this server's own keys, the keys this process published, by one rule:
//
//   This server publishes its keys one after another, and each of its writes holds every own
//   key it still keeps, so a document made from an older one lacks the key it published last.
//   A document that holds that key lacks the others on purpose (a pruning, or an operator who
//   deleted them): they are forgotten and never written again. A document that lacks it too
//   was made from an older one (a write that raced with ours however late it landed, a secret
//   answered 404 once, deleted, or restored from a backup): the own keys the pruning rules keep
//   go back into it.
//
// "The key published last" is the own key first published last: publishing an older key again
// does not change it. The key the host just published is always written, and the host is
// always answered with it. An operator who revokes a key therefore deletes it once a newer key
// of the server is in the document, as SPIRE's forced rotation publishes one first; the
// newest key itself, deleted, comes back.
//
// Putting keys back never undoes a pruning: an own key goes back only where a pruning of the
// document with that key added keeps it (the key published last goes back whatever the count,
// unless it has expired), and keys this process's pruning cycle dropped are forgotten.
//
// A publish runs one reconcile cycle:
//
//   lock -> load (DescribeItem, GetSecretValue) -> judge, upsert the key, put back -> store
//   (DescribeItem, UpdateSecretVal or CreateSecret) -> read back (GetSecretValue) -> while own
//   keys go back: a short random pause, merge them in, store and read back again (a few rounds)
//
// and afterwards the store reads the document back again on a schedule that ends (1 s, 3 s,
// 10 s and 30 s, each with jitter; rechecks of publishes close together are one), putting back
// what the rule says the same way. A pruning cycle loads, judges, puts back, prunes and
// stores. A document read as absent is written by a creation only: where the secret is found
// after all, or the creation is refused (another server created it meanwhile), the cycle runs
// once more from a new load rather than write over what is there.
//
// Own keys are shared by the stores that replace each other, and bounded: they are the keys
// that a pruning of the own keys among themselves keeps (the key published last while it is
// within the retention). A store that replaces one of another place (another gateway, access ID
// or secret name) first reads the secret of the place it leaves, so that keys removed there on
// purpose are forgotten even when nothing read that secret since, and then puts the own keys
// into its own secret at once (a recheck now, then the schedule): under the rule, a secret
// that lacks the key published last takes them all. Until it has read the old secret, it puts
// back nothing. The old secret is left as it is. A publish still running on the replaced store
// finishes with its own configuration and secret, and hands its rechecks, or its key, over.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/config/config.hpp"
#include "common/utils/jwt_keys.hpp"
#include "common/utils/secret_lock.hpp"
#include "common/utils/service_access.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "qv/log/log.hpp"

namespace qv::utils {

// Where a key document lives: the gateway, the access ID it is reached with and the secret's
// name.
struct SecretPlace {
  std::string gateway;
  std::string access_id;
  std::string secret;
  bool operator==(const SecretPlace&) const = default;
};

// How often the pruning cycle runs.
inline constexpr std::chrono::hours DefaultJWTKeyCleanupPeriod{6};

struct JWTKeyStoreOptions {
  // How long after a publish the document is read back again; each delay is stretched or
  // shrunk at random by up to a fifth. Empty: no rechecks.
  std::vector<std::chrono::milliseconds> recheck_after{std::chrono::seconds(1), std::chrono::seconds(3),
                                                       std::chrono::seconds(10), std::chrono::seconds(30)};
  // The pause before each re-write of a cycle, at random between the two.
  std::chrono::milliseconds pause_min{5};
  std::chrono::milliseconds pause_max{50};
  // How often a cycle merges and writes again at most, after its first write.
  int merge_rounds = 4;
  // The period of the pruning cycles of PruneOnSchedule (zero or less: the default).
  std::chrono::milliseconds prune_period{DefaultJWTKeyCleanupPeriod};
};

class JWTKeyStore {
 public:
  // A store of its own: a new lock unless one is given, no own keys. log: where the store says
  // what it forgot, what it put back, and its scheduled pruning cycles (null: the default
  // logger).
  JWTKeyStore(std::shared_ptr<const config::Config> cfg, ServiceAccess service,
              std::shared_ptr<SecretLock> lock = nullptr, JWTKeyStoreOptions options = {},
              qv::log::LoggerPtr log = nullptr);
  // Stops the rechecks and the pruning (see Stop).
  ~JWTKeyStore();
  JWTKeyStore(const JWTKeyStore&) = delete;
  JWTKeyStore& operator=(const JWTKeyStore&) = delete;

  // The store that replaces `previous` (may be null) for a new configuration. It is given
  // previous's own keys. Of the same place, it is also given previous's lock and takes over its
  // rechecks; of another place, it has a lock of its own, reads previous's secret once and
  // carries the own keys into its own secret at once (see the top of this file). previous is
  // told to stop without being waited for (its running cycle is cancelled): the caller calls
  // previous's Stop once it holds nothing that others wait for. A publish still running on
  // previous ends as its requests do, and the rechecks it asks for go to the new store.
  static std::shared_ptr<JWTKeyStore> Replacing(const std::shared_ptr<JWTKeyStore>& previous,
                                                std::shared_ptr<const config::Config> cfg, ServiceAccess service,
                                                JWTKeyStoreOptions options = {}, qv::log::LoggerPtr log = nullptr);

  const config::Config& config() const { return *cfg_; }
  const JWTKeyStoreOptions& options() const { return options_; }
  const SecretPlace& place() const { return place_; }
  const std::shared_ptr<SecretLock>& lock() const { return lock_; }

  // The work of PublishJWTKeyAndSubscribe once the configuration is read: checks the key
  // (null key, empty key_id, empty public_key, in this order: InvalidArgument
  // "[PublishJWTKeyAndSubscribe] jwt_key is required", "... jwt_key.key_id is required",
  // "... jwt_key.public_key is required"), then one reconcile cycle whose change adds the key.
  // A failed load, or a context that ends while waiting for the lock: Internal
  // "[PublishJWTKeyAndSubscribe] could not load JWT keys from Quorvane secret %q: %v";
  // UpsertJWTKey's error unchanged (nothing is stored); the store's error unchanged. Returns
  // the unexpired keys of the document as last read back (or written), in its order; the
  // key published is among them unless it has expired. Schedules the rechecks.
  qv::Result<JWTKeys> Publish(const qv::Context& ctx, const JWTKey* key);

  // One pruning cycle with this store's configuration, reporting only through log:
  //   no secret name: nothing;
  //   lock or load failed: warn "[pruneExpiredJWTKeys] skipping cycle: failed to load keys" (error);
  //   no keys, and none to put back: debug "[pruneExpiredJWTKeys] skipping cycle: no keys found in secret %q";
  //   nothing pruned, none put back: debug "[pruneExpiredJWTKeys] skipping cycle: no keys to prune" (total_keys);
  //   pruned: info "[pruneExpiredJWTKeys] pruning expired keys" (before, after, removed: counted
  //   over the document with the own keys put back);
  //   then the store; its failure: warn "[pruneExpiredJWTKeys] failed to store pruned keys" (error).
  void Prune(const qv::Context& ctx, qv::log::Logger& log);

  // One recheck, now: reads the document back (GetSecretValue; a secret answered 404 is
  // created) and puts back the own keys that go back, as a cycle does after its write.
  // Reports nothing; true when it wrote.
  bool Recheck(const qv::Context& ctx);

  // From now on the store also runs its pruning cycle, at once and then every prune_period (at
  // a fixed rate; a cycle that overran its period is followed by the next at once), on its own
  // thread and its own log, until it is stopped.
  void PruneOnSchedule();

  // Ends the rechecks and the pruning: the rechecks due are dropped (or taken over by a store
  // that replaces this one) and a cycle running on the store's thread is cancelled, its token
  // refresh included; waits for it. Publishing and pruning by call still work.
  void Stop();

  // The keys this store remembers as its own, in the order they were first published.
  JWTKeys OwnKeys() const;
  // The rechecks due, soonest first.
  std::vector<qv::Clock::time_point> DueRechecks() const;

  // The own keys: shared by the stores that replace each other.
  struct Own;

 private:
  // What a change makes of the loaded document and the own keys that go back into it: the
  // document to store, or nothing to store.
  using Change =
      std::function<qv::Result<std::optional<JWTKeys>>(const JWTKeys& loaded, const JWTKeys& put_back)>;
  struct Cycle {
    enum class Failed { kNone, kLoad, kChange, kStore };
    Failed failed = Failed::kNone;
    qv::Err err;
    std::optional<JWTKeys> stored;  // what the cycle wrote, when it wrote
    JWTKeys doc;                    // as loaded, or as written
  };
  // The document as this secret holds it, and whether the secret exists.
  struct Read {
    JWTKeys keys;
    bool exists = true;
  };

  // The lock of this place, once any move to it is settled.
  qv::Result<SecretLock::Held> Hold(const qv::Context& ctx);
  // The document, whole (DescribeItem, then GetSecretValue) or by its value alone (a 404
  // answer: no secret).
  enum class Load { kWhole, kValueOnly };
  qv::Result<Read> LoadDocument(const qv::Context& ctx, Load how);
  // load -> judge -> change -> store; the lock held by the caller. on_stored gets the document
  // of the store.
  Cycle Reconcile(const qv::Context& ctx, const Change& change, const std::function<void(const JWTKeys&)>& on_stored);
  // After `stored` was written (or with nothing written): reads the document back and, while
  // own keys go back into it, merges them in and writes it again, pausing a little before each
  // re-write. Returns the document as last read back, or written. *wrote: whether it wrote.
  JWTKeys ReadBackAndMerge(const qv::Context& ctx, std::optional<JWTKeys> stored, bool* wrote);
  // Judges doc by the rule at the top of this file: forgets (and logs) the own keys removed on
  // purpose; returns those that go back into it (none while a move is not settled).
  JWTKeys JudgeAndForget(const JWTKeys& doc);
  void Forget(const std::vector<std::string>& removed);
  // Writes keys as the whole document, as a creation where the document was read as absent.
  qv::Err Write(const qv::Context& ctx, const JWTKeys& keys, bool exists);
  std::chrono::milliseconds Pause();
  // What the secret of the place this store left says of the own keys; once.
  void SettleMove(const qv::Context& ctx);

  // Stop without the wait.
  void RequestStop();
  void ScheduleRechecks(qv::Clock::time_point from);
  // The own keys put into this secret: a recheck now, then the schedule.
  void CarryIn();
  void AddDue(qv::Clock::time_point t, qv::Clock::duration window);
  void StartThreadLocked();
  void RunSchedule();

  std::shared_ptr<const config::Config> cfg_;
  SecretPlace place_;
  ServiceAccess service_;
  std::shared_ptr<SecretLock> lock_;
  std::shared_ptr<Own> own_;
  JWTKeyStoreOptions options_;
  qv::log::LoggerPtr log_;

  mutable std::mutex rng_mu_;
  std::minstd_rand rng_;

  // The rechecks, the pruning schedule and the move.
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::multiset<qv::Clock::time_point> due_;
  std::optional<qv::Clock::time_point> next_prune_;
  bool stopped_ = false;
  std::weak_ptr<JWTKeyStore> successor_;
  // A move from another place, until the document there was read: the store of that place, and
  // the own keys as they were at the move.
  struct Move {
    std::shared_ptr<JWTKeyStore> from;
    JWTKeys own_then;
  };
  std::shared_ptr<Move> move_;
  qv::Context recheck_ctx_;
  qv::CancelFunc cancel_rechecks_;
  std::thread thread_;
};

}  // namespace qv::utils
