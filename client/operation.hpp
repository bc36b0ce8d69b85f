#pragma once
// The operation template. An area declares its operations in one table, one line each:
//
//   #define QV_OPS_AUTH(X)
//     X(Auth,         "/auth",          Auth,         Record(AuthOutput), Post)
//     X(AliasDetails, "/alias-details", AliasDetails, MapAny,             Post)
//
// columns: operation name, path, request record (the typed setter's name), response kind,
// variant. Response kinds: Record(R), MapAny, MapText, AnyValue, ListOf(R), ListText, None.
// Variants: Post (required body), PostOptional (body optional), NoBody (no body at all;
// request column `_`), DeleteOptional (DELETE, body optional), PostList (a list of request
// records sent as one JSON array).
//
// The area header expands the table with QV_DECLARE_OPERATIONS (the request builders) and
// the area source with QV_DEFINE_OPERATIONS (the two V2ApiService methods of each
// operation); every call then runs through ExecuteOperation (client/api_client.cpp).
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/api_client.hpp"
#include "client/record.hpp"

namespace quorvane {

namespace detail {

enum class Variant { kPost, kPostOptional, kNoBody, kDeleteOptional, kPostList };

struct OperationSpec {
  const char* key;   // "V2ApiService.<Operation>"
  const char* path;  // appended to the base URL
  Variant variant;
};

// A body to send: a value of the record template, or nothing.
struct BodyRef {
  const codec::TypeDesc* type = nullptr;  // null: no body given
  const void* value = nullptr;
};

// Where the answer goes: a value of the record template, or nowhere.
struct ResultRef {
  const codec::TypeDesc* type = nullptr;  // null: the operation has no result
  void* value = nullptr;
};

// The one execute routine behind every operation.
qv::http::ResponsePtr ExecuteOperation(APIClient* client, const qv::Context& ctx, const OperationSpec& op,
                                       BodyRef body, ResultRef result, qv::Err& err);

// The request builder every operation's builder derives from: the context, the service, the
// typed field and the body. Each setter returns a new builder.
template <class Self, class Req>
class RequestBuilder {
 public:
  RequestBuilder(qv::Context ctx, V2ApiService* service) : ctx_(std::move(ctx)), ApiService(service) {}
  Self Body(Req body) const {
    Self s = static_cast<const Self&>(*this);
    s.body_ = std::move(body);
    return s;
  }
  const qv::Context& ctx() const { return ctx_; }
  const std::optional<Req>& body() const { return body_; }
  const std::optional<Req>& typed() const { return typed_; }

 protected:
  Self WithTyped(Req v) const {
    Self s = static_cast<const Self&>(*this);
    s.typed_ = std::move(v);
    return s;
  }
  qv::Context ctx_;

 public:
  V2ApiService* ApiService;

 protected:
  std::optional<Req> typed_;
  std::optional<Req> body_;
};

// Builders of the no-body operations hold only the context and the service.
template <class Self>
class NoBodyBuilder {
 public:
  NoBodyBuilder(qv::Context ctx, V2ApiService* service) : ctx_(std::move(ctx)), ApiService(service) {}
  const qv::Context& ctx() const { return ctx_; }

 protected:
  qv::Context ctx_;

 public:
  V2ApiService* ApiService;
};

template <class T>
BodyRef BodyOf(const std::optional<T>& b) {
  return b ? BodyRef{&codec::TypeOf<T>::get(), &*b} : BodyRef{};
}

// ---- the catalogue of operations ----
// Every operation of the client described at run time, with a call through its builder: what
// the generic operation test walks, so that it needs no code of its own per operation.

enum class ResultKind : std::uint8_t { kRecord, kMapAny, kMapText, kAnyValue, kListOf, kListText, kNone };

// How a catalogue call fills the builder.
enum class CallWith : std::uint8_t {
  kBody,       // Body() with an empty request record (a list of one, for PostList)
  kTypedOnly,  // only the typed setter, with an empty request record
  kNothing,    // neither
};

struct OperationOutcome {
  qv::Err err;
  qv::http::ResponsePtr response;
  bool has_result = false;  // a result value came back
};

struct OperationEntry {
  const char* name;
  const char* path;
  Variant variant;
  ResultKind result;
  const codec::TypeDesc* request;   // the request record (each element's, for PostList); null: none
  const codec::TypeDesc* response;  // the result's type; null: no result
  OperationOutcome (*call)(V2ApiService*, const qv::Context&, CallWith);
};

struct OperationArea {
  const OperationEntry* entries;
  std::size_t size;
};

template <class T>
bool HasResult(const std::optional<T>& v) { return v.has_value(); }
inline bool HasResult(const Any& v) { return !v.is_null(); }
template <class T>
OperationOutcome Outcome(ApiResponse<T>&& r) { return {std::move(r.err), std::move(r.response), HasResult(r.result)}; }
inline OperationOutcome Outcome(ApiStatus&& r) { return {std::move(r.err), std::move(r.response), false}; }

}  // namespace detail
}  // namespace quorvane

// ---- macro machinery ----

#define QV_HASRESULT_None 0
#define QV_HASRESULT_Record(R) 1
#define QV_HASRESULT_MapAny 1
#define QV_HASRESULT_MapText 1
#define QV_HASRESULT_AnyValue 1
#define QV_HASRESULT_ListOf(R) 1
#define QV_HASRESULT_ListText 1

#define QV_VARIANT_Post ::quorvane::detail::Variant::kPost
#define QV_VARIANT_PostOptional ::quorvane::detail::Variant::kPostOptional
#define QV_VARIANT_NoBody ::quorvane::detail::Variant::kNoBody
#define QV_VARIANT_DeleteOptional ::quorvane::detail::Variant::kDeleteOptional
#define QV_VARIANT_PostList ::quorvane::detail::Variant::kPostList

// The type the builder's Body takes, per variant.
#define QV_BODY_T_Post(Req) ::quorvane::Req
#define QV_BODY_T_PostOptional(Req) ::quorvane::Req
#define QV_BODY_T_DeleteOptional(Req) ::quorvane::Req
#define QV_BODY_T_PostList(Req) std::optional<::quorvane::List<::quorvane::Req>>

// Builder class, per variant.
#define QV_BUILDER_WITH_BODY(Op, Req, Resp, BodyT)                                                              \
  class Api##Op##Request : public ::quorvane::detail::RequestBuilder<Api##Op##Request, BodyT> {                 \
   public:                                                                                                      \
    using RequestBuilder::RequestBuilder;                                                                       \
    Api##Op##Request Req(BodyT v) const { return WithTyped(std::move(v)); }                                     \
    QV_RETURN_T(Resp) Execute() const { return ApiService->Op##Execute(*this); }                                \
  };
#define QV_BUILDER_Post(Op, Req, Resp) QV_BUILDER_WITH_BODY(Op, Req, Resp, QV_BODY_T_Post(Req))
#define QV_BUILDER_PostOptional(Op, Req, Resp) QV_BUILDER_WITH_BODY(Op, Req, Resp, QV_BODY_T_PostOptional(Req))
#define QV_BUILDER_DeleteOptional(Op, Req, Resp) QV_BUILDER_WITH_BODY(Op, Req, Resp, QV_BODY_T_DeleteOptional(Req))
#define QV_BUILDER_PostList(Op, Req, Resp) QV_BUILDER_WITH_BODY(Op, Req, Resp, QV_BODY_T_PostList(Req))
#define QV_BUILDER_NoBody(Op, Req, Resp)                                                       \
  class Api##Op##Request : public ::quorvane::detail::NoBodyBuilder<Api##Op##Request> {        \
   public:                                                                                     \
    using NoBodyBuilder::NoBodyBuilder;                                                        \
    QV_RETURN_T(Resp) Execute() const { return ApiService->Op##Execute(*this); }               \
  };
#define QV_OP_BUILDER(Op, path, Req, Resp, Var) QV_BUILDER_##Var(Op, Req, Resp)

// Body reference, per variant.
#define QV_BODYREF_Post(r) ::quorvane::detail::BodyOf(r.body())
#define QV_BODYREF_PostOptional(r) ::quorvane::detail::BodyOf(r.body())
#define QV_BODYREF_DeleteOptional(r) ::quorvane::detail::BodyOf(r.body())
#define QV_BODYREF_PostList(r) ::quorvane::detail::BodyOf(r.body())
#define QV_BODYREF_NoBody(r) ::quorvane::detail::BodyRef{}

#define QV_EXEC_BODY_0(Op, path, Resp, Var)                                                             \
  ::quorvane::ApiStatus out;                                                                            \
  static const ::quorvane::detail::OperationSpec op{"V2ApiService." #Op, path, QV_VARIANT_##Var};     \
  out.response = ::quorvane::detail::ExecuteOperation(client, r.ctx(), op, QV_BODYREF_##Var(r),       \
                                                      ::quorvane::detail::ResultRef{}, out.err);        \
  return out;
#define QV_EXEC_BODY_1(Op, path, Resp, Var)                                                               \
  QV_RETURN_T(Resp) out;                                                                                  \
  static const ::quorvane::detail::OperationSpec op{"V2ApiService." #Op, path, QV_VARIANT_##Var};       \
  out.response = ::quorvane::detail::ExecuteOperation(                                                    \
      client, r.ctx(), op, QV_BODYREF_##Var(r),                                                         \
      ::quorvane::detail::ResultRef{&::quorvane::codec::TypeOf<QV_RESULT_T(Resp)>::get(), &out.result}, out.err); \
  return out;
#define QV_EXEC_SELECT(has) QV_EXEC_SELECT_(has)
#define QV_EXEC_SELECT_(has) QV_EXEC_BODY_##has

#define QV_OP_DEFINE(Op, path, Req, Resp, Var)                                                     \
  Api##Op##Request V2ApiService::Op(qv::Context ctx) { return Api##Op##Request(std::move(ctx), this); } \
  QV_RETURN_T(Resp) V2ApiService::Op##Execute(const Api##Op##Request& r) {                        \
    QV_EXEC_SELECT(QV_HASRESULT_##Resp)(Op, path, Resp, Var)                                       \
  }

// The catalogue entry of an operation.
#define QV_RESULTKIND_Record(R) ::quorvane::detail::ResultKind::kRecord
#define QV_RESULTKIND_MapAny ::quorvane::detail::ResultKind::kMapAny
#define QV_RESULTKIND_MapText ::quorvane::detail::ResultKind::kMapText
#define QV_RESULTKIND_AnyValue ::quorvane::detail::ResultKind::kAnyValue
#define QV_RESULTKIND_ListOf(R) ::quorvane::detail::ResultKind::kListOf
#define QV_RESULTKIND_ListText ::quorvane::detail::ResultKind::kListText
#define QV_RESULTKIND_None ::quorvane::detail::ResultKind::kNone
#define QV_RESULTDESC_0(Resp) nullptr
#define QV_RESULTDESC_1(Resp) &::quorvane::codec::TypeOf<QV_RESULT_T(Resp)>::get()
#define QV_REQDESC_Post(Req) &::quorvane::codec::TypeOf<::quorvane::Req>::get()
#define QV_REQDESC_PostOptional(Req) QV_REQDESC_Post(Req)
#define QV_REQDESC_DeleteOptional(Req) QV_REQDESC_Post(Req)
#define QV_REQDESC_PostList(Req) QV_REQDESC_Post(Req)
#define QV_REQDESC_NoBody(Req) nullptr
#define QV_EMPTYBODY_Post(Req) ::quorvane::Req{}
#define QV_EMPTYBODY_PostOptional(Req) ::quorvane::Req{}
#define QV_EMPTYBODY_DeleteOptional(Req) ::quorvane::Req{}
#define QV_EMPTYBODY_PostList(Req) ::quorvane::List<::quorvane::Req>{::quorvane::Req{}}
#define QV_ENTRYCALL_WITH_BODY(Op, Req, Var)                                                        \
  if (with == ::quorvane::detail::CallWith::kBody)                                                  \
    return ::quorvane::detail::Outcome(s->Op(c).Body(QV_EMPTYBODY_##Var(Req)).Execute());          \
  if (with == ::quorvane::detail::CallWith::kTypedOnly)                                             \
    return ::quorvane::detail::Outcome(s->Op(c).Req(QV_EMPTYBODY_##Var(Req)).Execute());           \
  return ::quorvane::detail::Outcome(s->Op(c).Execute());
#define QV_ENTRYCALL_Post(Op, Req) QV_ENTRYCALL_WITH_BODY(Op, Req, Post)
#define QV_ENTRYCALL_PostOptional(Op, Req) QV_ENTRYCALL_WITH_BODY(Op, Req, PostOptional)
#define QV_ENTRYCALL_DeleteOptional(Op, Req) QV_ENTRYCALL_WITH_BODY(Op, Req, DeleteOptional)
#define QV_ENTRYCALL_PostList(Op, Req) QV_ENTRYCALL_WITH_BODY(Op, Req, PostList)
#define QV_ENTRYCALL_NoBody(Op, Req) \
  (void)with;                        \
  return ::quorvane::detail::Outcome(s->Op(c).Execute());
#define QV_OP_ENTRY(Op, path, Req, Resp, Var)                                                             \
  ::quorvane::detail::OperationEntry{                                                                     \
      #Op, path, QV_VARIANT_##Var, QV_RESULTKIND_##Resp, QV_REQDESC_##Var(Req),                          \
      QV_EXEC_SELECT_DESC(QV_HASRESULT_##Resp)(Resp),                                                     \
      [](::quorvane::V2ApiService* s, const qv::Context& c,                                               \
         ::quorvane::detail::CallWith with) -> ::quorvane::detail::OperationOutcome { QV_ENTRYCALL_##Var(Op, Req) }},
#define QV_EXEC_SELECT_DESC(has) QV_EXEC_SELECT_DESC_(has)
#define QV_EXEC_SELECT_DESC_(has) QV_RESULTDESC_##has

// In an area header, inside namespace quorvane.
#define QV_DECLARE_OPERATIONS(TABLE) TABLE(QV_OP_BUILDER)
// In the area source, inside namespace quorvane: the operations and the area's catalogue.
#define QV_DEFINE_OPERATIONS(TABLE)                                                              \
  TABLE(QV_OP_DEFINE)                                                                            \
  namespace detail {                                                                             \
  static const OperationEntry kEntries_##TABLE[] = {TABLE(QV_OP_ENTRY)};                         \
  extern const OperationArea kArea_##TABLE;                                                      \
  const OperationArea kArea_##TABLE{kEntries_##TABLE, std::size(kEntries_##TABLE)};              \
  }
