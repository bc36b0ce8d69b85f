#include "qv/pluginsdk/status.hpp"

#include "qv/log/log.hpp"

namespace qv::pluginsdk {

namespace {

// What a byte of a status message takes on the wire: gRPC percent-encodes the rest.
size_t SentSize(unsigned char c) { return c < 0x20 || c > 0x7E || c == '%' ? 3 : 1; }

// The message scrubbed first, so that a cut never leaves part of a secret, then cut to fit.
std::string StatusMessage(const qv::Err& err) {
  std::string message = qv::log::Redact(err->Error());
  size_t sent = 0;
  for (unsigned char c : message) sent += SentSize(c);
  if (sent <= kMaxStatusMessageBytes) return message;
  size_t keep = 0;
  for (size_t room = kMaxStatusMessageBytes - qv::log::kCutMark.size(); keep < message.size(); ++keep) {
    const size_t size = SentSize(static_cast<unsigned char>(message[keep]));
    if (size > room) break;
    room -= size;
  }
  return qv::log::CutText(std::move(message), keep);
}

}  // namespace

grpc::Status ToGrpcStatus(const qv::Err& err) {
  if (!err) return grpc::Status::OK;
  auto code = static_cast<grpc::StatusCode>(static_cast<int>(qv::CodeOf(err)));
  if (code == grpc::StatusCode::OK) code = grpc::StatusCode::UNKNOWN;  // an error is never OK
  return grpc::Status(code, StatusMessage(err));
}

qv::Err FromGrpcStatus(const grpc::Status& status) {
  if (status.ok()) return nullptr;
  return qv::StatusErr(static_cast<qv::Code>(static_cast<int>(status.error_code())), status.error_message());
}

}  // namespace qv::pluginsdk
