#include "server/upstream-authority/pca.hpp"

#include <chrono>
#include <utility>

#include "common/authentication/authentication.hpp"
#include "common/config/client.hpp"
#include "common/utils/service_access.hpp"
#include "qv/pluginsdk/status.hpp"
#include "qv/textparse/quote.hpp"
#include "qv/core/status.hpp"
#include "server/upstream-authority/mint.hpp"

namespace qv::ua {
namespace {

// The host call's context as a qv::Context: cancelled when the host cancels the call or its
// deadline passes, so that a service request made for the call is aborted with it. A watcher
// thread polls the call's cancellation while the handler runs.
class CallContext {
 public:
  explicit CallContext(grpc::ServerContext* server) : server_(server) {
    qv::Context base = qv::Context::Background();
    if (server != nullptr) {
      const auto deadline = server->deadline();
      if (deadline != std::chrono::system_clock::time_point::max()) {
        auto remaining = deadline - std::chrono::system_clock::now();
        auto [d, cancel_d] = qv::WithTimeout(base, std::chrono::duration_cast<qv::Clock::duration>(remaining));
        base = d;
        cancel_deadline_ = std::move(cancel_d);
      }
    }
    auto [ctx, cancel] = qv::WithCancel(base);
    ctx_ = ctx;
    cancel_ = cancel;
    if (server != nullptr) {
      watcher_ = std::thread([this, server] {
        std::unique_lock<std::mutex> lk(mu_);
        while (!done_) {
          if (server->IsCancelled()) {
            cancel_();
            return;
          }
          cv_.wait_for(lk, std::chrono::milliseconds(50));
        }
      });
    }
  }
  ~CallContext() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      done_ = true;
    }
    cv_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    cancel_();
    if (cancel_deadline_) cancel_deadline_();
  }
  const qv::Context& ctx() const { return ctx_; }
  // Whether the host gave up on the call (cancelled it, or its deadline passed), asked now.
  bool GivenUp() const { return ctx_.Done() || (server_ != nullptr && server_->IsCancelled()); }

 private:
  grpc::ServerContext* server_;
  qv::Context ctx_;
  qv::CancelFunc cancel_;
  qv::CancelFunc cancel_deadline_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watcher_;
};

// How often a mint waiting for its turn looks whether the host gave up on it.
constexpr std::chrono::milliseconds kMintTurnPoll{50};

qv::Err SendFailed() { return qv::MakeError("failed to send response: the stream is closed"); }

// The status of a host call that ended with its context: Canceled, or DeadlineExceeded.
qv::Err GivenUp(const qv::Context& ctx) {
  const qv::Err err = ctx.Error();
  const bool deadline = qv::ErrorIs(err, qv::ContextDeadlineExceeded());
  return qv::StatusErr(deadline ? qv::Code::kDeadlineExceeded : qv::Code::kCanceled,
                       err ? err->Error() : std::string("context canceled"));
}

}  // namespace

Plugin::Plugin(qv::log::LoggerPtr logger, PluginOptions options)
    : options_(std::move(options)),
      auth_(std::make_unique<authentication::Authentication>(options_.authentication)),
      logger_(logger ? std::move(logger) : qv::log::Default()) {}

Plugin::~Plugin() { Stop(); }

void Plugin::Stop() {
  std::shared_ptr<utils::JWTKeyStore> store;
  {
    std::unique_lock<std::shared_mutex> lock(mu_);
    store.swap(keyStore_);
  }
  if (store) store->Stop();
  auth_->Stop();
}

void Plugin::SetLogger(qv::log::LoggerPtr logger) {
  if (!logger) return;
  std::lock_guard<std::mutex> lk(logger_mu_);
  logger_ = std::move(logger);
}

qv::log::LoggerPtr Plugin::logger() const {
  std::lock_guard<std::mutex> lk(logger_mu_);
  return logger_;
}

qv::Result<std::shared_ptr<const config::Config>> Plugin::getConfig() const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  if (!config_) return {nullptr, qv::StatusErr(qv::Code::kFailedPrecondition, "not configured")};
  return {config_, nullptr};
}

qv::Result<std::shared_ptr<utils::JWTKeyStore>> Plugin::getKeyStore() const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  if (!config_ || !keyStore_) return {nullptr, qv::StatusErr(qv::Code::kFailedPrecondition, "not configured")};
  return {keyStore_, nullptr};
}

// ---- Configure ----

qv::Err Plugin::DoConfigure(const qv::Context& ctx, const cfgpb::ConfigureRequest& request) {
  const std::uint64_t place = ++configures_;
  const qv::log::LoggerPtr log = logger();

  // 1. Decode, load the server ID, fill and validate.
  config::ParseOptions options;
  // A request without core configuration has no trust domain.
  if (request.has_core_configuration()) options.trust_domain = request.core_configuration().trust_domain();
  options.on_server_id = [log](const std::string& id) { log->Debug("Loaded server id", {{"server_id", id}}); };
  auto parsed = config::ParseAndValidate(request.hcl_configuration(), options);
  if (parsed.err) return parsed.err;
  config::Config cfg = std::move(parsed.value);

  // 2. The new REST client and the access-method detection, kept local until the commit.
  auto client = config::BuildClient(cfg);
  if (client.err)
    return qv::StatusErr(qv::Code::kInternal, "failed to create the REST client: " + client.err->Error(), client.err);
  // Under the host call's context: a Configure the host gave up on logs in no further (each
  // login is bounded by the client's own time-out besides).
  auto detected =
      authentication::ClientAuth(ctx, *client.value->V2Api, cfg, auth_->options().cloud, *log);
  if (detected.err) return ctx.Done() ? GivenUp(ctx) : detected.err;
  cfg.QuorvaneAccessType = detected.value.access_type;
  log->Info("successfully connected using " + cfg.QuorvaneAccessType + " access type");

  // 3. The issuer is required.
  if (cfg.PKICertIssuerName.empty())
    return qv::StatusErr(qv::Code::kInvalidArgument, "pki_cert_isser_name is required");

  // 4. The JWT key secret's default name.
  if (cfg.JWTKeysSecretName.empty()) {
    cfg.JWTKeysSecretName = cfg.PKICertIssuerName + "-jwt-keys";
    log->Warn("jwt_keys_secret_name not specified, using default " + qv::Quote(cfg.JWTKeysSecretName) + "...");
  }

  // 5. The supplemental bundle of this configuration (none when it names no file), read before
  // the lock and committed with the rest; a failing load changes nothing.
  Certificates bundle;
  if (!cfg.SupplementalBundlePath.empty()) {
    log->Info("Loading supplemental certificates for inclusion in the bundle",
              {{"supplemental_bundle_path", cfg.SupplementalBundlePath}});
    auto loaded = LoadCertificates(cfg.SupplementalBundlePath);
    if (loaded.err)
      return qv::StatusErr(qv::Code::kInvalidArgument, "failed to load supplemental bundle: " + loaded.err->Error(),
                           loaded.err);
    bundle = std::move(loaded.value);
  }

  // 6. The commit, under the write lock.
  std::shared_ptr<utils::JWTKeyStore> replaced;
  {
    std::unique_lock<std::shared_mutex> lock(mu_);
    // A Configure that reached the handler later has taken effect while this one was
    // prepared: the configuration in force stays the later one.
    if (place < committed_)
      return qv::StatusErr(qv::Code::kAborted,
                           "configuration not applied: a Configure sent after it took effect first");
    // The host gave up on this Configure: it thinks the configuration it had stays.
    if (ctx.Done()) return GivenUp(ctx);
    committed_ = place;
    // The client, token and access method, and the authentication routine.
    log->Info("starting authentication routine to " + config::RedactURL(cfg.QuorvaneGatewayURL));
    auto committed = std::make_shared<const config::Config>(cfg);
    if (qv::Err err = auth_->StartAuthentication(client.value, *committed, detected.value.token, log)) return err;
    // The configuration with its credentials and key store (which prunes at once and then
    // periodically, and reads the secret every minute, in place of the replaced one), and the
    // bundle.
    access_ = utils::AuthenticationAccess(auth_->CurrentCredentials());
    replaced = keyStore_;
    keyStore_ = utils::JWTKeyStore::Replacing(replaced, committed, access_, options_.key_store, log);
    keyStore_->RunOnSchedule();
    config_ = std::move(committed);
    supplementalBundle_ = std::move(bundle);
  }
  // 7. The replaced store stops. Its cycles were cancelled with their token refresh, so waiting
  // for them holds up no host call.
  if (replaced) replaced->Stop();
  return nullptr;
}

grpc::Status Plugin::Configure(grpc::ServerContext* context, const cfgpb::ConfigureRequest* request,
                               cfgpb::ConfigureResponse*) {
  CallContext call(context);
  return qv::pluginsdk::ToGrpcStatus(DoConfigure(call.ctx(), *request));
}

// ---- MintX509CAAndSubscribe ----

grpc::Status Plugin::MintX509CAAndSubscribe(grpc::ServerContext* context, const uapb::MintX509CARequest* request,
                                            grpc::ServerWriter<uapb::MintX509CAResponse>* stream) {
  auto cfg = getConfig();
  if (cfg.err) return qv::pluginsdk::ToGrpcStatus(cfg.err);
  auto csr = ParseCSR(request->csr());
  if (csr.err) return qv::pluginsdk::ToGrpcStatus(csr.err);

  CallContext call(context);
  // One mint at a time. A mint the host gave up on while it waited for its turn (behind a slow
  // issuer's answer to another) is not sent.
  std::unique_lock<std::timed_mutex> turn(mint_mu_, std::defer_lock);
  while (!turn.try_lock_for(kMintTurnPoll))
    if (call.GivenUp()) return qv::pluginsdk::ToGrpcStatus(GivenUp(call.ctx()));
  if (call.GivenUp()) return qv::pluginsdk::ToGrpcStatus(GivenUp(call.ctx()));
  // The issuer, credentials and bundle of the configuration current now, kept for the whole
  // exchange; the lock is not held while the issuer answers, so that no publish, pruning cycle
  // or Configure waits for it.
  std::shared_ptr<const config::Config> committed;
  utils::ServiceAccess access;
  Certificates bundle;
  {
    std::shared_lock<std::shared_mutex> lock(mu_);
    committed = config_;
    access = access_;
    bundle = supplementalBundle_;
  }
  const qv::log::LoggerPtr log = logger();
  auto minted = MintX509CA(call.ctx(), access, committed->PKICertIssuerName, csr.value, bundle, *log);
  if (minted.err) return qv::pluginsdk::ToGrpcStatus(minted.err);

  uapb::MintX509CAResponse response;
  for (const auto& der : minted.value.x509_ca_chain) response.add_x509_ca_chain()->set_asn1(der);
  for (const auto& der : minted.value.upstream_x509_roots) response.add_upstream_x509_roots()->set_asn1(der);
  if (!stream->Write(response)) return qv::pluginsdk::ToGrpcStatus(SendFailed());
  return grpc::Status::OK;
}

// ---- PublishJWTKeyAndSubscribe ----

grpc::Status Plugin::PublishJWTKeyAndSubscribe(grpc::ServerContext* context, const uapb::PublishJWTKeyRequest* request,
                                               grpc::ServerWriter<uapb::PublishJWTKeyResponse>* stream) {
  auto store = getKeyStore();
  if (store.err) return qv::pluginsdk::ToGrpcStatus(store.err);

  utils::JWTKey key;
  const utils::JWTKey* key_ptr = nullptr;
  if (request->has_jwt_key()) {
    key.key_id = request->jwt_key().key_id();
    key.public_key = request->jwt_key().public_key();
    key.expires_at = request->jwt_key().expires_at();
    key_ptr = &key;
  }
  CallContext call(context);
  auto published = store.value->Publish(call.ctx(), key_ptr);
  if (published.err) return qv::pluginsdk::ToGrpcStatus(published.err);

  uapb::PublishJWTKeyResponse response;
  for (const auto& k : published.value) {
    auto* out = response.add_upstream_jwt_keys();
    out->set_key_id(k.key_id);
    out->set_public_key(k.public_key);
    out->set_expires_at(k.expires_at);
  }
  if (!stream->Write(response)) return qv::pluginsdk::ToGrpcStatus(SendFailed());
  return grpc::Status::OK;
}

}  // namespace qv::ua
