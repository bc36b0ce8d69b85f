// A tiny UpstreamAuthority plugin for the framework's process tests. Its Configure takes
// commands from the HCL text, one per line:
//   fail_status            answer InvalidArgument "bad config: fail_status"
//   fail_plain             answer a plain error
//   secret = VALUE         register VALUE as a secret, then log it three ways
//   fail_with_secret       answer Internal with the registered secret in the message
//   print_stdio            write to standard output and standard error directly, flushing
//                          what was buffered before
//   log_levels             log one line per level with typed fields
//   log_default            log through the process's default logger
//   hold = PATH            open the FIFO at PATH, log "holding the call", and read it until
//                          its writers close it, never looking at the call's cancellation
//                          (as a handler stuck in a blocking call); then log "the held call
//                          was released"
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "qv/log/log.hpp"
#include "qv/pluginsdk/serve.hpp"
#include "qv/pluginsdk/status.hpp"
#include "spire/plugin/server/upstreamauthority/v1/upstreamauthority.grpc.pb.h"
#include "spire/service/common/config/v1/config.grpc.pb.h"

namespace ua = spire::plugin::server::upstreamauthority::v1;
namespace cfg = spire::service::common::config::v1;

namespace {

class TestPlugin final : public ua::UpstreamAuthority::Service, public cfg::Config::Service {
 public:
  void SetLogger(qv::log::LoggerPtr logger) { logger_ = std::move(logger); }
  qv::log::LoggerPtr logger() const { return logger_; }

  grpc::Status Configure(grpc::ServerContext*, const cfg::ConfigureRequest* req, cfg::ConfigureResponse*) override {
    const std::string& hcl = req->hcl_configuration();
    logger_->Info("configure called", {{"trust_domain", req->core_configuration().trust_domain()}});
    std::istringstream lines(hcl);
    std::string line;
    while (std::getline(lines, line)) {
      if (line == "fail_status") return qv::pluginsdk::ToGrpcStatus(qv::StatusErr(qv::Code::kInvalidArgument, "bad config: fail_status"));
      if (line == "fail_plain") return qv::pluginsdk::ToGrpcStatus(qv::MakeError("plain failure"));
      if (line.rfind("secret = ", 0) == 0) {
        secret_ = line.substr(9);
        qv::log::RegisterSecret(secret_);
        logger_->Info("logging in with " + secret_, {{"access_key", qv::log::Secret(secret_)}, {"echo", secret_}});
        qv::log::Default()->Warn("default logger sees " + secret_);
      }
      if (line == "fail_with_secret")
        return qv::pluginsdk::ToGrpcStatus(qv::StatusErr(qv::Code::kInternal, "login failed for key " + secret_));
      if (line == "print_stdio") {
        std::printf("to-stdout-after-handshake\n");
        std::fflush(stdout);
        std::fprintf(stderr, "to-stderr-after-handshake\n");
      }
      if (line == "log_levels") {
        logger_->Trace("level trace", {{"n", 1}});
        logger_->Debug("level debug", {{"flag", true}});
        logger_->Info("level info", {{"ratio", 0.5}, {"names", std::vector<std::string>{"a", "b"}}});
        logger_->Warn("level warn", {{"empty", nullptr}});
        logger_->Error("level error", {{"error", qv::MakeError("it \"broke\"\nbadly")}});
      }
      if (line == "log_default") qv::log::Default()->Error("daemon refresh ended with an error. boom");
      if (line.rfind("hold = ", 0) == 0) {
        const std::string path = line.substr(7);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return qv::pluginsdk::ToGrpcStatus(qv::MakeError("open " + path + " failed"));
        logger_->Info("holding the call", {{"path", path}});
        char buf[64];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;)
          if (n < 0 && errno != EINTR) break;
        ::close(fd);
        logger_->Info("the held call was released");
      }
    }
    return grpc::Status::OK;
  }

  grpc::Status MintX509CAAndSubscribe(grpc::ServerContext*, const ua::MintX509CARequest* req,
                                      grpc::ServerWriter<ua::MintX509CAResponse>* writer) override {
    ua::MintX509CAResponse resp;
    resp.add_x509_ca_chain()->set_asn1(req->csr());
    resp.add_upstream_x509_roots()->set_asn1("root:" + std::to_string(req->preferred_ttl()));
    writer->Write(resp);
    return grpc::Status::OK;
  }

  grpc::Status PublishJWTKeyAndSubscribe(grpc::ServerContext*, const ua::PublishJWTKeyRequest* req,
                                         grpc::ServerWriter<ua::PublishJWTKeyResponse>* writer) override {
    ua::PublishJWTKeyResponse resp;
    *resp.add_upstream_jwt_keys() = req->jwt_key();
    writer->Write(resp);
    return grpc::Status::OK;
  }

 private:
  qv::log::LoggerPtr logger_ = qv::log::Default();
  std::string secret_;
};

}  // namespace

int main() {
  // Buffered output from before the handshake (flushed by print_stdio).
  if (std::getenv("QV_TEST_PRINT_EARLY")) std::printf("early output\n");
  qv::log::Default()->Info("test plugin starting", {{"pid", static_cast<int64_t>(getpid())}});
  static TestPlugin plugin;
  qv::pluginsdk::ServeOptions options;
  options.services = {qv::pluginsdk::Register<ua::UpstreamAuthority>(&plugin),
                      qv::pluginsdk::Register<cfg::Config>(&plugin)};
  options.set_logger = [](qv::log::LoggerPtr logger) {
    plugin.SetLogger(logger);
    logger->Debug("test plugin received host logger");
  };
  options.deinit = [] { plugin.logger()->Info("test plugin deinit"); };
  options.stop = [] { plugin.logger()->Info("test plugin stopped"); };
  return qv::pluginsdk::Serve(std::move(options));
}
