#pragma once
// What the declarations of V2ApiService need of the operation template: the result types of
// Execute and the macros that declare each operation's builder and methods.
#include <optional>

#include "client/record.hpp"
#include "qv/errors.hpp"
#include "qv/http.hpp"

namespace quorvane {

// What an operation's Execute returns: the result, the HTTP response (status code and
// text, headers, the whole body, readable again) and the error.
template <class T>
struct ApiResponse {
  T result{};
  qv::http::ResponsePtr response;
  qv::Err err;
};
// Operations without a result.
struct ApiStatus {
  qv::http::ResponsePtr response;
  qv::Err err;
};

}  // namespace quorvane

// Result type of each response kind.
#define QV_RT_Record(R) std::optional<::quorvane::R>
#define QV_RT_MapAny std::optional<::quorvane::Map<::quorvane::Any>>
#define QV_RT_MapText std::optional<::quorvane::Map<::quorvane::Text>>
#define QV_RT_AnyValue ::quorvane::Any
#define QV_RT_ListOf(R) std::optional<::quorvane::List<::quorvane::R>>
#define QV_RT_ListText std::optional<::quorvane::List<::quorvane::Text>>
#define QV_RESULT_T(kind) QV_RT_##kind

#define QV_RET_Record(R) ::quorvane::ApiResponse<QV_RT_Record(R)>
#define QV_RET_MapAny ::quorvane::ApiResponse<QV_RT_MapAny>
#define QV_RET_MapText ::quorvane::ApiResponse<QV_RT_MapText>
#define QV_RET_AnyValue ::quorvane::ApiResponse<QV_RT_AnyValue>
#define QV_RET_ListOf(R) ::quorvane::ApiResponse<QV_RT_ListOf(R)>
#define QV_RET_ListText ::quorvane::ApiResponse<QV_RT_ListText>
#define QV_RET_None ::quorvane::ApiStatus
#define QV_RETURN_T(kind) QV_RET_##kind

// Forward declarations of the builders (used by V2ApiService).
#define QV_FWDRESP_Record(R) class R;
#define QV_FWDRESP_ListOf(R) class R;
#define QV_FWDRESP_MapAny
#define QV_FWDRESP_MapText
#define QV_FWDRESP_AnyValue
#define QV_FWDRESP_ListText
#define QV_FWDRESP_None
#define QV_OP_FWD(Op, path, Req, Resp, Var) class Api##Op##Request; QV_FWDRESP_##Resp
// The two methods of V2ApiService.
#define QV_OP_METHODS(Op, path, Req, Resp, Var) \
  Api##Op##Request Op(qv::Context ctx);         \
  QV_RETURN_T(Resp) Op##Execute(const Api##Op##Request& r);

