#pragma once
// The plugin object the SPIRE server talks to: the UpstreamAuthority service
// (MintX509CAAndSubscribe, PublishJWTKeyAndSubscribe), the Config service (Configure) and the
// receiver of the host's logger (SetLogger).
//
// The plugin owns its authentication state (client, token, access method, renewal routine)
// and its JWT key store (common/utils/key_store.hpp), one per configuration: Configure
// replaces the store with the configuration (see JWTKeyStore::Replacing for what the new store
// takes over). Every request goes out with the credentials of the configuration it belongs
// to: a request still in flight when a Configure commits finishes with its own gateway, token
// and secret, so that no token ever reaches another gateway than the one that issued it.
//
// Locking: mu_ guards committed_, config_, access_, keyStore_ and supplementalBundle_.
// getConfig takes the read lock only while it copies the configuration
// reference. Configure takes the write lock for its commit only: everything before it
// (parsing, the detection, the supplemental bundle) is done without the lock, and the replaced
// key store is stopped after it, so that no host call waits for work of a configuration being
// replaced. A mint takes the configuration, credentials and bundle of one configuration under
// the read lock and keeps them for its whole exchange with the service, as a publish keeps its
// own: no lock of the plugin is held while the issuer answers, so a slow issuer holds back no
// publish, pruning cycle or Configure. Mints go to the issuer one at a time (mint_mu_); a mint
// the host gave up on while it waited for its turn ends without sending anything.
// Publishing and pruning take no lock of the plugin beyond getConfig (the key store
// serialises their read-change-write sequences itself).
//
// A Configure that fails changes nothing: the new configuration is parsed, its REST client
// built, the access method detected (under the host call's context: a Configure the host gave
// up on ends there) and the supplemental bundle loaded into local values, and only when all of
// that succeeded are the client, token, access method, configuration, bundle, authentication
// routine and key store (with its pruning cycles) replaced together. The supplemental roots
// are those of the file the configuration names: none when it names none. Configure calls take
// effect in the order in which they reach the handler (DoConfigure takes each one's place as it
// begins): one that is still being prepared when a later one has taken effect is refused
// (Aborted) rather than replace it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/grpcpp.h>

#include "common/authentication/authentication.hpp"
#include "common/config/config.hpp"
#include "common/utils/key_store.hpp"
#include "common/utils/service_access.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "qv/log/log.hpp"
#include "server/upstream-authority/pem.hpp"
#include "spire/plugin/server/upstreamauthority/v1/upstreamauthority.grpc.pb.h"
#include "spire/service/common/config/v1/config.grpc.pb.h"

namespace qv::ua {

namespace uapb = spire::plugin::server::upstreamauthority::v1;
namespace cfgpb = spire::service::common::config::v1;

struct PluginOptions {
  // The key stores' schedule of rechecks and pauses, and the pruning period.
  utils::JWTKeyStoreOptions key_store;
  // The renewal's interval and tick, and where the cloud identities come from.
  authentication::AuthenticationOptions authentication;
};

class Plugin final : public uapb::UpstreamAuthority::Service, public cfgpb::Config::Service {
 public:
  explicit Plugin(qv::log::LoggerPtr logger, PluginOptions options = {});
  // Stop().
  ~Plugin() override;
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // ---- UpstreamAuthority ----
  grpc::Status MintX509CAAndSubscribe(grpc::ServerContext* context, const uapb::MintX509CARequest* request,
                                      grpc::ServerWriter<uapb::MintX509CAResponse>* stream) override;
  grpc::Status PublishJWTKeyAndSubscribe(grpc::ServerContext* context, const uapb::PublishJWTKeyRequest* request,
                                         grpc::ServerWriter<uapb::PublishJWTKeyResponse>* stream) override;

  // ---- Config ----
  grpc::Status Configure(grpc::ServerContext* context, const cfgpb::ConfigureRequest* request,
                         cfgpb::ConfigureResponse* response) override;

  // ---- the framework's logger receiver ----
  void SetLogger(qv::log::LoggerPtr logger);
  qv::log::LoggerPtr logger() const;

  // The configuration of the last successful Configure. Not configured yet: FailedPrecondition
  // "not configured".
  qv::Result<std::shared_ptr<const config::Config>> getConfig() const;
  // The key store of that configuration; FailedPrecondition "not configured" likewise.
  qv::Result<std::shared_ptr<utils::JWTKeyStore>> getKeyStore() const;

  // Configure as an error value (the gRPC method converts it with ToGrpcStatus), its logins
  // under ctx (the host call's).
  qv::Err DoConfigure(const qv::Context& ctx, const cfgpb::ConfigureRequest& request);

  // Ends the background work, as the process ends: stops the key store (its rechecks and its
  // pruning cycles, waiting for a cycle that runs) and the authentication routine.
  void Stop();

 private:
  const PluginOptions options_;
  // Destroyed last: the stores and tasks use it.
  std::unique_ptr<authentication::Authentication> auth_;

  // Every Configure's place in the order in which they reached the handler: one that began
  // before another that has already taken effect does not take effect after it.
  std::atomic<std::uint64_t> configures_{0};

  // Held by the mint in flight, not taken by any other call.
  std::timed_mutex mint_mu_;

  mutable std::shared_mutex mu_;
  std::uint64_t committed_ = 0;  // the place of the Configure in force
  std::shared_ptr<const config::Config> config_;
  utils::ServiceAccess access_;  // the credentials of config_
  std::shared_ptr<utils::JWTKeyStore> keyStore_;
  Certificates supplementalBundle_;

  mutable std::mutex logger_mu_;
  qv::log::LoggerPtr logger_;
};

}  // namespace qv::ua
