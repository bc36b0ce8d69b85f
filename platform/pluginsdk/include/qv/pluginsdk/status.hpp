#pragma once
// Errors as gRPC statuses, for the answers to the host.
#include <cstddef>

#include <grpcpp/support/status.h>

#include "quorvane/qv/errors.hpp"
#include "qv/core/status.hpp"

namespace qv::pluginsdk {

// The longest status message sent to the host, counted as gRPC sends it (a byte outside
// printable ASCII, or '%', takes three). A gRPC client takes 8 KiB of a call's trailing
// metadata by default, and reports a status that does not fit as RESOURCE_EXHAUSTED, without
// its code or its message; a client without the limit would log all of it.
inline constexpr size_t kMaxStatusMessageBytes = 4096;

// No error: OK. A qv::StatusError: its code and message. Any other error: UNKNOWN with the
// error's text. Registered secrets (qv::log::RegisterSecret) are scrubbed from the message,
// since the host logs it, and a message longer than kMaxStatusMessageBytes is cut to fit,
// marked as cut (qv::log::kCutMark) as the log marks its long texts: the service's text of a
// failed call comes after the message's own words, and its start is kept.
grpc::Status ToGrpcStatus(const qv::Err& err);

// OK: no error; otherwise a qv::StatusError with the status's code and message.
qv::Err FromGrpcStatus(const grpc::Status& status);

}  // namespace qv::pluginsdk
