#pragma once
// The JWT key store of one gateway and secret: the object through which the plugin publishes
// the host's JWT keys, reads the document on a schedule and prunes it (jwt_keys.hpp has the
// document and its requests). The plugin owns one store and replaces it on every successful
// Configure, as it replaces the configuration. This is the one description of how servers
// sharing a secret keep their keys in it; the README and docs/architecture.md point here.
//
// Several processes (SPIRE servers) may share one secret, and the service offers no
// compare-and-swap: a write of one can land between the read and the write of another and
// lose a key. Every cycle of the store (a publish, a read, a pruning cycle) reads the document
// and judges it by one rule about this server's own keys, the keys this process published, in
// the order each was first published:
//
//   Each write of this server to a secret holds every own key it keeps that it wrote there
//   before, the newest of them (the witness) included. So, of a document:
//   - one that holds the witness lacks the other own keys it lacks on purpose: an operator
//     deleted them once a newer key was in (a revocation), or a pruning dropped them. They are
//     forgotten as own keys, and remembered as removed;
//   - one that lacks the witness too was made from an older one: a write that raced with ours
//     however late it landed, a secret answered 404 once, deleted whole, or restored from a
//     backup. The own keys the pruning rules keep go back into it;
//   - one that holds a key remembered as removed got it back from a write made before the
//     removal, or from a restored backup: the key is taken out again, and no answer to the
//     host holds it. A key is remembered as removed until it expires, and only the last
//     kRemovedKeysRemembered of them (a key without expiry until it is the oldest of those);
//   - own keys never written to this secret say nothing of it: those a move from another place
//     brought are judged by the secret of the place left and then carried in (below); those a
//     publish still running on a store of another place wrote there are carried in as well.
//
// The witness is the newest own key written there, newest by publication: a key the host
// publishes is written at once, so it is the witness from then on, and publishing an older key
// again does not change it. Older keys written there after it (carried in by a move after the
// host published at the new place, or put back) never take its place, so an older key deleted
// there stays out whatever moves came before, however late the carry. The price: a write made
// from the document as it was before such a carry that lands after it lacks the carried keys,
// and is taken for their deletion, since nothing in a document tells the two apart; they do not
// come back (the newest key still does). The key the host just published is always written (publishing a key
// remembered as removed makes it an own key again), and the host is always answered with it.
// An operator who revokes a key therefore deletes it once a newer key of the server is in the
// document, as SPIRE's forced rotation publishes one first; the newest key itself, deleted,
// comes back. Putting keys back never undoes a pruning: an own key goes back only where a
// pruning of the document with that key added keeps it (the key published last goes back
// whatever the count, unless it has expired), and keys this process's pruning cycle dropped
// are removed keys like the others.
//
// A publish runs one reconcile cycle:
//
//   lock -> load (DescribeItem, GetSecretValue) -> judge, take out, upsert the key, put back
//   -> store (DescribeItem, UpdateSecretVal or CreateSecret) -> read back (GetSecretValue) ->
//   while own keys go back or removed ones come back: a short random pause, merge, store and
//   read back again (a few rounds)
//
// and afterwards the store reads the document back again on a schedule that ends (1 s, 3 s,
// 10 s and 30 s, each with jitter; rechecks of publishes close together are one), acting on
// what the rule says the same way. Besides, once the plugin runs the store on schedule, it
// reads the document about once a minute (with jitter; one GetSecretValue, when it has own or
// removed keys to judge) and prunes it at once and every 6 hours. A pruning cycle loads,
// judges, takes out, puts back, prunes and stores. A document read as absent is written by a
// creation only: where the secret is found after all, or the creation is refused (another
// server created it meanwhile), the cycle runs once more from a new load rather than write
// over what is there.
//
// Own keys, and the keys remembered as removed, are shared by the stores that replace each
// other, and bounded: the own keys are those that a pruning of the own keys among themselves
// keeps (the key published last while it is within the retention). What the process wrote to
// a place (another gateway, access ID or secret name is another place) is one record, kept with
// the place's lock: which own keys were written there (own keys only found there are kept apart,
// and are never the witness while a key written there is kept). Every store of the place shares
// it, a store that returns to the place after moves away included, and it changes only under
// that lock, by the cycle that wrote or read.
// Own keys not written to a place are carried in by a store of it: its own thread first reads
// the secret of the place it leaves, without holding the lock of its own place, so that keys
// removed there on purpose are forgotten even when nothing read that secret since; then it
// carries the rest into its own secret (a recheck now, then the schedule). A publish never waits
// for that read: until it is done, a cycle at the new place judges and writes only the keys
// written there, and the carry adds the others, whether a publish came before, during or after
// it. If the old secret cannot be read, the keys go on as remembered. The old secret is left as
// it is. A publish still running on the replaced store finishes with its own configuration and
// secret, and hands its rechecks, or its key, over.
#include <chrono>
#include <condition_variable>
#include <cstddef>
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

// How often the pruning cycle runs, and the document is read, on the store's schedule.
inline constexpr std::chrono::hours DefaultJWTKeyCleanupPeriod{6};
inline constexpr std::chrono::minutes DefaultJWTKeyReadPeriod{1};
// How many keys removed on purpose a process remembers at most (see the top of this file).
inline constexpr std::size_t kRemovedKeysRemembered = 64;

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
  // The period of the pruning cycles of RunOnSchedule (zero or less: the default).
  std::chrono::milliseconds prune_period{DefaultJWTKeyCleanupPeriod};
  // The pause between the reads of RunOnSchedule, each stretched or shrunk at random by up to a
  // fifth (zero or less: the default).
  std::chrono::milliseconds read_period{DefaultJWTKeyReadPeriod};
};

class JWTKeyStore {
 public:
  // A store of its own: a new lock unless one is given, no own keys. log: where the store says
  // what it forgot, what it put back or took out, and its scheduled pruning cycles (null: the
  // default logger).
  JWTKeyStore(std::shared_ptr<const config::Config> cfg, ServiceAccess service,
              std::shared_ptr<SecretLock> lock = nullptr, JWTKeyStoreOptions options = {},
              qv::log::LoggerPtr log = nullptr);
  // Stops the rechecks, the reads and the pruning (see Stop).
  ~JWTKeyStore();
  JWTKeyStore(const JWTKeyStore&) = delete;
  JWTKeyStore& operator=(const JWTKeyStore&) = delete;

  // The store that replaces `previous` (may be null) for a new configuration. It is given
  // previous's own keys, the keys it remembers as removed and the record and lock of its place
  // (those of previous, or of a place written to before). Of the same place, it also takes over
  // previous's rechecks and a move it has not finished; of another place, it reads previous's
  // secret once and carries the own keys into its own secret (see the top of this file). previous is told to stop without being
  // waited for (its running cycle is cancelled): the caller calls previous's Stop once it holds
  // nothing that others wait for. A publish still running on previous ends as its requests do,
  // and the rechecks it asks for, or its key, go to the new store.
  static std::shared_ptr<JWTKeyStore> Replacing(const std::shared_ptr<JWTKeyStore>& previous,
                                                std::shared_ptr<const config::Config> cfg, ServiceAccess service,
                                                JWTKeyStoreOptions options = {}, qv::log::LoggerPtr log = nullptr);

  const config::Config& config() const { return *cfg_; }
  const JWTKeyStoreOptions& options() const { return options_; }
  const SecretPlace& place() const { return place_; }
  const std::shared_ptr<SecretLock>& lock() const;

  // The work of PublishJWTKeyAndSubscribe once the configuration is read: checks the key
  // (null key, empty key_id, empty public_key, in this order: InvalidArgument
  // "[PublishJWTKeyAndSubscribe] jwt_key is required", "... jwt_key.key_id is required",
  // "... jwt_key.public_key is required"), then one reconcile cycle whose change adds the key.
  // It waits for this place's lock only, never for the place a move left. A failed load, or a
  // context that ends while waiting for the lock: Internal
  // "[PublishJWTKeyAndSubscribe] could not load JWT keys from Quorvane secret %q: %v";
  // UpsertJWTKey's error unchanged (nothing is stored); the store's error unchanged. Returns
  // the unexpired keys of the document as last read back (or written), in its order, without
  // the keys remembered as removed; the key published is among them unless it has expired.
  // Schedules the rechecks.
  qv::Result<JWTKeys> Publish(const qv::Context& ctx, const JWTKey* key);

  // One pruning cycle with this store's configuration, reporting only through log (a move to
  // this place is settled first, see SettleMove):
  //   no secret name: nothing;
  //   lock or load failed: warn "[pruneExpiredJWTKeys] skipping cycle: failed to load keys" (error);
  //   no keys, and none to put back or take out: debug "[pruneExpiredJWTKeys] skipping cycle: no keys found in secret %q";
  //   nothing pruned, none put back or taken out: debug "[pruneExpiredJWTKeys] skipping cycle: no keys to prune" (total_keys);
  //   pruned: info "[pruneExpiredJWTKeys] pruning expired keys" (before, after, removed: counted
  //   over the document with the own keys put back and the removed ones taken out);
  //   then the store; its failure: warn "[pruneExpiredJWTKeys] failed to store pruned keys" (error).
  void Prune(const qv::Context& ctx, qv::log::Logger& log);

  // One read, now, as the rechecks and the scheduled reads run it: settles a move to this place
  // (see SettleMove), reads the document (GetSecretValue; a secret answered 404 is created),
  // and puts back the own keys that go back and takes out the removed ones that came back, as
  // a cycle does after its write. Reports nothing; true when it wrote.
  bool Recheck(const qv::Context& ctx);

  // From now on the store also runs, on its own thread and its own log until it is stopped,
  // its pruning cycle at once and then every prune_period (at a fixed rate; a cycle that
  // overran its period is followed by the next at once), and a read (Recheck) every
  // read_period (each with jitter), skipped while it has no own or removed keys to judge.
  void RunOnSchedule();

  // Ends the rechecks, the reads and the pruning: the rechecks due are dropped (or taken over
  // by a store that replaces this one) and a cycle running on the store's thread is cancelled,
  // its token refresh included; waits for it. Publishing, pruning and rechecks by call still
  // work.
  void Stop();

  // The keys this store remembers as its own, in the order they were first published.
  JWTKeys OwnKeys() const;
  // The key IDs it remembers as removed on purpose, removed last at the end.
  std::vector<std::string> RemovedKeyIDs() const;
  // The rechecks due, soonest first.
  std::vector<qv::Clock::time_point> DueRechecks() const;

  // The own keys and the removed ones: shared by the stores that replace each other.
  struct Own;
  // What this process wrote to one place, and the place's lock: shared by its stores.
  struct Place;
  // What a document says by the rule (see the top of this file).
  struct Verdict;

 private:
  // What a change makes of the judged document: the document to store, or nothing to store.
  using Change = std::function<qv::Result<std::optional<JWTKeys>>(const Verdict& judged)>;
  struct Cycle {
    enum class Failed { kNone, kLoad, kChange, kStore };
    Failed failed = Failed::kNone;
    qv::Err err;
    std::optional<JWTKeys> stored;  // what the cycle wrote, when it wrote
    JWTKeys doc;                    // as loaded (removed keys taken out), or as written
  };
  // The document as this secret holds it, and whether the secret exists.
  struct Read {
    JWTKeys keys;
    bool exists = true;
  };

  // The lock of this place for a cycle of the store's own (a recheck, a read, a pruning
  // cycle), taken once a move to this place is settled.
  qv::Result<SecretLock::Held> SettleMoveAndLock(const qv::Context& ctx);
  // The document, whole (DescribeItem, then GetSecretValue) or by its value alone (a 404
  // answer: no secret).
  enum class Load { kWhole, kValueOnly };
  qv::Result<Read> LoadDocument(const qv::Context& ctx, Load how);
  // load -> judge -> change -> store; the lock held by the caller. on_stored gets the document
  // of the store.
  Cycle Reconcile(const qv::Context& ctx, const Change& change, const std::function<void(const JWTKeys&)>& on_stored);
  // After `stored` was written (or with nothing written): reads the document back and, while
  // own keys go back into it or removed ones are back in it, merges and writes it again,
  // pausing a little before each re-write. Returns the document as last read back (removed
  // keys taken out), or written. *wrote: whether it wrote.
  JWTKeys ReadBackAndMerge(const qv::Context& ctx, std::optional<JWTKeys> stored, bool* wrote);
  // Judges doc by the rule at the top of this file: forgets (and logs) the own keys removed on
  // purpose and notes the own keys it holds that were not written here before. The verdict.
  Verdict JudgeAndForget(const JWTKeys& doc);
  void Forget(const std::vector<std::string>& removed);
  // The own keys in `written`, a document of this place, are written here from now on.
  void WrittenHere(const JWTKeys& written);
  // After a write of `written`: says what went back and what was taken out.
  void LogWrite(const Verdict& v, const JWTKeys& written);
  // Writes keys as the whole document, as a creation where the document was read as absent.
  qv::Err Write(const qv::Context& ctx, const JWTKeys& keys, bool exists);
  std::chrono::milliseconds Pause();
  // A delay stretched or shrunk at random by up to a fifth.
  qv::Clock::duration Jittered(std::chrono::milliseconds d);
  // What the secret of the place this store left says of the own keys: read once, without
  // this place's lock (a chain of moves that no cycle ran between: the oldest place first).
  // Cancelled, it is done again at the next cycle.
  void SettleMove(const qv::Context& ctx);

  // The store that replaced this one and is not replaced itself; null while this one is not
  // replaced.
  std::shared_ptr<JWTKeyStore> Successor() const;
  // Whether a scheduled read has anything to judge.
  bool HasKeysToJudge() const;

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
  std::shared_ptr<Own> own_;
  std::shared_ptr<Place> here_;
  JWTKeyStoreOptions options_;
  qv::log::LoggerPtr log_;

  mutable std::mutex rng_mu_;
  std::minstd_rand rng_;

  // The rechecks, the schedule and the move.
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::multiset<qv::Clock::time_point> due_;
  std::optional<qv::Clock::time_point> next_prune_;
  std::optional<qv::Clock::time_point> next_read_;
  bool stopped_ = false;
  std::weak_ptr<JWTKeyStore> successor_;
  // A move from another place, until the document there was read: the store of that place, and
  // the own keys as they were at the move.
  struct Move {
    std::shared_ptr<JWTKeyStore> from;
    JWTKeys own_then;
  };
  std::shared_ptr<Move> move_;
  // The context of the cycles on the store's own thread: cancelled when the store stops.
  qv::Context thread_ctx_;
  qv::CancelFunc cancel_thread_;
  // Holds no reference to any store but through move_, so that no store is destroyed, nor
  // stopped, on its own thread.
  std::thread thread_;
};

}  // namespace qv::utils
