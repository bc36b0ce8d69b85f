#include "qv/pluginsdk/status.hpp"

#include "qv/log/log.hpp"

namespace qv::pluginsdk {

grpc::Status ToGrpcStatus(const qv::Err& err) {
  if (!err) return grpc::Status::OK;
  auto code = static_cast<grpc::StatusCode>(static_cast<int>(qv::CodeOf(err)));
  if (code == grpc::StatusCode::OK) code = grpc::StatusCode::UNKNOWN;  // an error is never OK
  return grpc::Status(code, qv::log::Redact(err->Error()));
}

qv::Err FromGrpcStatus(const grpc::Status& status) {
  if (status.ok()) return nullptr;
  return qv::StatusErr(static_cast<qv::Code>(static_cast<int>(status.error_code())), status.error_message());
}

}  // namespace qv::pluginsdk
