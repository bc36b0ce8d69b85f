#pragma once
// The JWT key store of one gateway and secret: the object through which the plugin publishes
// the host's JWT keys and prunes the document (jwt_keys.hpp has the document and its
// requests; pruning_task.hpp the task that prunes it periodically). The plugin owns one store
// and replaces it on every successful Configure, as it replaces the configuration. This is
// the one description of how servers sharing a secret keep their keys in it; the README and
// docs/architecture.md point here.
//
// A store holds
//   - its configuration (the secret's name, the retention period and the maximum count) and its
//     service access (the configuration's REST client, token and token refresh);
//   - the secret's lock, which serialises the read-change-write sequences of this process on
//     the secret; the store that replaces another one of the same place (gateway, access ID and
//     secret) is given the same lock;
//   - its own keys: the keys this process published, shared by every store that replaces
//     another, so that it can put back those that another process's write lost, and carry them
//     to the secret of a configuration that moves elsewhere;
//   - the rechecks due: the delayed read-backs after each publish.
//
// Several processes (SPIRE servers) may share one secret, and the service offers no
// compare-and-swap: a write of one can land between the read and the write of another and
// lose a key. A publish therefore runs one reconcile cycle:
//
//   lock -> load (DescribeItem, GetSecretValue) -> upsert the key, own keys that a write may
//   have lost put back -> store (DescribeItem, UpdateSecretVal or CreateSecret) -> read the
//   value back (GetSecretValue) -> while own keys are missing: a short random pause, merge
//   them in, store and read back again (a few rounds at most)
//
// and afterwards the store reads the document back again on a schedule that ends (1 s, 3 s,
// 10 s and 30 s, each with jitter; rechecks of publishes close together are one) and puts
// back what is missing the same way. A pruning cycle loads, prunes and stores: it puts
// nothing back.
//
// An own key is defended only while a write of this process may have lost it: from the write
// that put it into the document (its publish, or its carrying to a new secret) through the
// last read-back after that write (JWTKeyStoreOptions::defend_for, at least the whole schedule
// of rechecks). Missing from the document within that window, another server's concurrent
// read-modify-write lost it, and it goes back. Missing after the window, it was removed on
// purpose (an operator revoking it, or the pruning of a server with a smaller maximum count):
// the store logs it once at info level ("JWT key of this server removed from the secret; not
// putting it back", key_id) and forgets it, so that it is never written back.
//
// Within the window an own key goes back into a document that lacks it when a pruning of that
// document with the key added would keep it, so putting keys back never undoes a pruning. The
// key just published (and in a recheck, the key published last) goes back whatever the count
// unless it has expired: the publish itself added it whatever the count, and the host is
// always answered with the key it just published. Own keys are forgotten once no pruning would
// keep them among themselves (past the retention, or beyond the maximum count), once this
// process's pruning cycle dropped them, or once they were removed on purpose.
//
// A store that replaces one of another place (another gateway, access ID or secret name)
// starts with the same own keys, those the pruning rules keep, and puts them into its own
// secret at once (a recheck now, then the schedule): each counts as not yet written there, and
// goes back whenever missing, until a write of it has succeeded; from that write on, it is
// defended as after a publish. The old secret is left as it is. A publish still running on the
// replaced store finishes with its own configuration and secret, and its key is carried over
// the same way.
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

// How often the pruning task prunes.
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
  // The period of the pruning task, which takes it from the store it pruned last.
  std::chrono::milliseconds prune_period{DefaultJWTKeyCleanupPeriod};
  // How long after the write that put an own key into the document a missing one is taken as
  // lost to another server's concurrent write, and put back; after that, as removed on purpose.
  // Never shorter than the whole schedule of rechecks: its last delay, stretched by the jitter
  // and by its merging with a recheck of a publish close by (six fifths twice).
  std::chrono::milliseconds defend_for{std::chrono::seconds(45)};
};

class JWTKeyStore {
 public:
  // A store of its own: a new lock unless one is given, no own keys. log: where the store says
  // what it did not put back (null: the default logger).
  JWTKeyStore(std::shared_ptr<const config::Config> cfg, ServiceAccess service,
              std::shared_ptr<SecretLock> lock = nullptr, JWTKeyStoreOptions options = {},
              qv::log::LoggerPtr log = nullptr);
  // Stops the rechecks (see Stop).
  ~JWTKeyStore();
  JWTKeyStore(const JWTKeyStore&) = delete;
  JWTKeyStore& operator=(const JWTKeyStore&) = delete;

  // The store that replaces `previous` (may be null) for a new configuration. It is given
  // previous's own keys. Of the same place, it is also given previous's lock and takes over its
  // rechecks; of another place, it has a lock of its own and carries the own keys into its
  // secret at once (see the top of this file). previous is told to stop without being waited
  // for (its running recheck is cancelled): the caller calls previous's Stop once it holds
  // nothing that others wait for. A publish still running on previous ends as its requests do,
  // and the rechecks it asks for go to the new store.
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
  //   no keys: debug "[pruneExpiredJWTKeys] skipping cycle: no keys found in secret %q";
  //   nothing pruned: debug "[pruneExpiredJWTKeys] skipping cycle: no keys to prune" (total_keys);
  //   pruned: info "[pruneExpiredJWTKeys] pruning expired keys" (before, after, removed);
  //   then the store; its failure: warn "[pruneExpiredJWTKeys] failed to store pruned keys" (error).
  // It puts back no key (the rechecks do).
  void Prune(const qv::Context& ctx, qv::log::Logger& log);

  // One recheck, now: reads the document back (GetSecretValue) and puts back the own keys it
  // lacks that are still defended, as a cycle does after its write. Reports nothing; true when
  // it wrote.
  bool Recheck(const qv::Context& ctx);

  // Ends the rechecks: those due are dropped (or taken over by a store that replaces this one)
  // and one running is cancelled, its token refresh included; waits for it. Publishing and
  // pruning still work.
  void Stop();

  // The keys this store remembers as its own, in the order they were first published.
  JWTKeys OwnKeys() const;
  // The rechecks due, soonest first.
  std::vector<qv::Clock::time_point> DueRechecks() const;

  // The own keys: shared by the stores that replace each other.
  struct Own;

 private:
  // What a change makes of the loaded document: the document to store, or nothing to store.
  using Change = std::function<qv::Result<std::optional<JWTKeys>>(const JWTKeys& loaded)>;
  // Which own keys go back whatever the count: the key being published, and the key
  // published last.
  struct PutBack {
    const JWTKey* published = nullptr;
    bool latest = false;
  };
  struct Cycle {
    enum class Failed { kNone, kLoad, kChange, kStore };
    Failed failed = Failed::kNone;
    qv::Err err;
    bool stored = false;
    JWTKeys doc;  // as last read back, or written
  };
  // lock -> load -> change -> store -> (read_back) read back and merge. on_stored gets the
  // document of the first successful store, before the read-back. redo_lost_create: a create
  // that fails on an empty document is done once more from a new load.
  Cycle Reconcile(const qv::Context& ctx, const Change& change, const std::function<void(const JWTKeys&)>& on_stored,
                  const PutBack& put_back, bool redo_lost_create, bool read_back);
  // After `stored` was written at `written` (or with nothing written, as of `as_of`): reads the
  // document back and, while it lacks own keys that go back, merges them in and writes it
  // again, pausing a little before each re-write. Returns the document as last read back, or
  // written. *wrote: whether it wrote.
  JWTKeys ReadBackAndMerge(const qv::Context& ctx, std::optional<JWTKeys> stored, const PutBack& put_back,
                           qv::Clock::time_point as_of, bool* wrote);
  // The own keys of this place that `doc` lacks and that go back into it, as of the moment
  // as_of (see the top of this file); those removed on purpose are forgotten and logged.
  JWTKeys MissingOwnKeys(const JWTKeys& doc, const PutBack& put_back, qv::Clock::time_point as_of);
  // Stores keys as the whole document; on success, the own keys it carried here for the first
  // time are defended from now on.
  qv::Err Store(const qv::Context& ctx, const JWTKeys& keys);
  // How long an own key is defended after its write.
  qv::Clock::duration DefendFor() const;
  std::chrono::milliseconds Pause();
  // A recheck due at `due` (its as_of).
  bool RecheckAsOf(const qv::Context& ctx, qv::Clock::time_point due);

  // Stop without the wait.
  void RequestStop();
  void ScheduleRechecks(qv::Clock::time_point from);
  // The own keys carried here from elsewhere: a recheck now, then the schedule.
  void CarryIn();
  void AddDue(qv::Clock::time_point t, qv::Clock::duration window);
  void RunRechecks();

  std::shared_ptr<const config::Config> cfg_;
  SecretPlace place_;
  ServiceAccess service_;
  std::shared_ptr<SecretLock> lock_;
  std::shared_ptr<Own> own_;
  JWTKeyStoreOptions options_;
  qv::log::LoggerPtr log_;

  mutable std::mutex rng_mu_;
  std::minstd_rand rng_;

  // The rechecks.
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::multiset<qv::Clock::time_point> due_;
  bool stopped_ = false;
  std::weak_ptr<JWTKeyStore> successor_;
  qv::Context recheck_ctx_;
  qv::CancelFunc cancel_rechecks_;
  std::thread thread_;
};

}  // namespace qv::utils
