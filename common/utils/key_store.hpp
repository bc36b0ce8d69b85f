#pragma once
// The JWT key store of one gateway and secret: the object through which the plugin publishes
// the host's JWT keys and prunes the document (jwt_keys.hpp has the document and its
// requests; pruning_task.hpp the task that prunes it periodically). The plugin owns one store
// and replaces it on every successful Configure, as it replaces the configuration.
//
// A store holds
//   - its configuration (the secret's name, the retention period and the maximum count) and its
//     service access (the configuration's REST client, token and token refresh: a store that
//     was replaced sends nothing more with another configuration's token);
//   - the secret's lock, which serialises the read-change-write sequences of this process on
//     the secret; the store that replaces another one of the same gateway and secret is given
//     the same lock;
//   - its own keys: the keys this process published (passed on to a store of the same gateway
//     and secret that replaces it), so that it can put back those that another process's write
//     lost;
//   - the rechecks due: the delayed read-backs after each publish.
//
// Several processes (SPIRE servers) may share one secret, and the service offers no
// compare-and-swap: a write of one can land between the read and the write of another and
// lose a key. Publishing and pruning therefore run one reconcile cycle, each with its own
// change:
//
//   lock -> load (DescribeItem, GetSecretValue) -> change (upsert the key, or prune), own keys
//   the pruning rules keep put back -> store (DescribeItem, UpdateSecretVal or CreateSecret)
//   -> read the value back (GetSecretValue) -> while own keys are missing: a short random
//   pause, merge them in, store and read back again (a few rounds at most)
//
// and after each publish the store reads the document back again on a schedule that ends
// (1 s, 3 s, 10 s and 30 s, each with jitter) and puts back what is missing the same way;
// after that, the next publish or pruning cycle does.
//
// An own key goes back into a document that lacks it when a pruning of that document with the
// key added would keep it, so putting keys back never undoes a pruning. The key just published
// goes back whatever the count (unless it has expired): the publish itself added it whatever
// the count, and the host is answered with it. Own keys are forgotten once no pruning would
// keep them among themselves (past the retention, or beyond the maximum count).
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

// Where a key document lives: the gateway and the secret's name.
struct SecretPlace {
  std::string gateway;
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
};

class JWTKeyStore {
 public:
  // A store of its own: a new lock unless one is given, no own keys.
  JWTKeyStore(std::shared_ptr<const config::Config> cfg, ServiceAccess service,
              std::shared_ptr<SecretLock> lock = nullptr, JWTKeyStoreOptions options = {});
  // Stops the rechecks (see Stop).
  ~JWTKeyStore();
  JWTKeyStore(const JWTKeyStore&) = delete;
  JWTKeyStore& operator=(const JWTKeyStore&) = delete;

  // The store that replaces `previous` (may be null) for a new configuration. Of the same
  // gateway and secret, it is given previous's lock and own keys and takes over its rechecks;
  // otherwise it starts with its own. previous is told to stop without being waited for (its
  // running recheck is cancelled): the caller calls previous's Stop once it holds nothing that
  // others wait for. A publish still running on previous ends as its requests do, and the
  // rechecks it asks for go to the new store.
  static std::shared_ptr<JWTKeyStore> Replacing(const std::shared_ptr<JWTKeyStore>& previous,
                                                std::shared_ptr<const config::Config> cfg, ServiceAccess service,
                                                JWTKeyStoreOptions options = {});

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
  //   nothing pruned or put back: debug "[pruneExpiredJWTKeys] skipping cycle: no keys to prune"
  //   (total_keys);
  //   own keys put back: info "[pruneExpiredJWTKeys] putting back keys another writer lost" (restored);
  //   pruned: info "[pruneExpiredJWTKeys] pruning expired keys" (before, after, removed);
  //   then the store; its failure: warn "[pruneExpiredJWTKeys] failed to store pruned keys" (error).
  void Prune(const qv::Context& ctx, qv::log::Logger& log);

  // One recheck, now: reads the document back (GetSecretValue) and puts back the own keys it
  // lacks, as a cycle does after its write. Reports nothing; true when it wrote.
  bool Recheck(const qv::Context& ctx);

  // Ends the rechecks: those due are dropped (or taken over by a store that replaces this one)
  // and one running is cancelled, its token refresh included; waits for it. Publishing and
  // pruning still work.
  void Stop();

  // The keys this store remembers as its own, in the order they were first published.
  JWTKeys OwnKeys() const;
  // The rechecks due, soonest first.
  std::vector<qv::Clock::time_point> DueRechecks() const;

  // What the own keys of one place are: shared by the stores that replace each other.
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
  // lock -> load -> change -> store -> read back and merge. on_stored gets the document of the
  // first successful store, before the read-back. redo_lost_create: a create that fails on an
  // empty document is done once more from a new load.
  Cycle Reconcile(const qv::Context& ctx, const Change& change, const std::function<void(const JWTKeys&)>& on_stored,
                  const PutBack& put_back, bool redo_lost_create);
  // After `stored` was written (or with nothing written): reads the document back and, while
  // it lacks own keys that go back, merges them in and writes it again, pausing a little
  // before each re-write. Returns the document as last read back, or written. *wrote: whether
  // it wrote.
  JWTKeys ReadBackAndMerge(const qv::Context& ctx, std::optional<JWTKeys> stored, const PutBack& put_back,
                           bool* wrote);
  // The own keys that `doc` lacks and that go back into it (see the top of this file).
  JWTKeys MissingOwnKeys(const JWTKeys& doc, const JWTKey* published, bool keep_latest) const;
  std::chrono::milliseconds Pause();

  // Stop without the wait.
  void RequestStop();
  void ScheduleRechecks(qv::Clock::time_point from);
  void AddDue(qv::Clock::time_point t, qv::Clock::duration window);
  void RunRechecks();

  std::shared_ptr<const config::Config> cfg_;
  SecretPlace place_;
  ServiceAccess service_;
  std::shared_ptr<SecretLock> lock_;
  std::shared_ptr<Own> own_;
  JWTKeyStoreOptions options_;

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
