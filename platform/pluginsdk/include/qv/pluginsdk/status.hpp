#pragma once
// Errors as gRPC statuses, for the answers to the host.
#include <grpcpp/support/status.h>

#include "quorvane/qv/errors.hpp"
#include "qv/core/status.hpp"

namespace qv::pluginsdk {

// No error: OK. A qv::StatusError: its code and message. Any other error: UNKNOWN with the
// error's text. Registered secrets (qv::log::RegisterSecret) are scrubbed from the message,
// since the host logs it.
grpc::Status ToGrpcStatus(const qv::Err& err);

// OK: no error; otherwise a qv::StatusError with the status's code and message.
qv::Err FromGrpcStatus(const grpc::Status& status);

}  // namespace qv::pluginsdk
