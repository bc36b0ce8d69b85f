#pragma once
// The operation template. An area declares its operations in one table, one line each
// (client/operations/<area>.def, rows of their own):
//
//   X(Auth,         "/auth",          Auth,         Record(AuthOutput), Post)
//   X(AliasDetails, "/alias-details", AliasDetails, MapAny,             Post)
//
// columns: operation name, path, request record (the typed setter's name), response kind,
// variant. Response kinds: Record(R), MapAny, MapText, AnyValue, ListOf(R), ListText, None.
// Variants: Post (required body), PostOptional (body optional), NoBody (no body at all;
// request column `_`, which names nothing: such a builder has neither Body nor a typed
// setter), DeleteOptional (DELETE, body optional), PostList (a list of request
// records sent as one JSON array). A line of another number of columns, an operation given
// twice, a path that does not start with /, and a line whose columns do not fit together (a
// NoBody line naming a record, a line of another variant with `_`, a response kind of no form
// above) do not compile, and the error is at the line (QV_OP_FWD).
//
// Every column is a C++ name: the variant one of detail::variant, the response kind one of
// detail::kind, the request record a record of namespace quorvane (through detail::request).
// V2ApiService's header (client/api_client.hpp) turns each line into one type with QV_OP_FWD,
// detail::Line<Api<Operation>Request>::line, an Op (client/operation_decl.hpp), and declares the
// two methods with QV_OP_METHODS; everything below is built from that Op by ordinary templates.
//
// The area header (client/operations/<area>.hpp) expands the table with QV_OP_BUILDER
// (client/area_header.def): one builder per operation, derived from detail::Builder, whose
// members are only declared. The area source (client/operations/<area>.cpp) expands it with
// QV_OP_DEFINE and QV_OP_ENTRY (client/area_unit.def): the builders' members, V2ApiService's
// two methods of each operation and the area's part of the catalogue. A call runs
//   Api<Operation>Request::Execute -> V2ApiService::<Operation>Execute -> detail::Execute
//   -> detail::ExecuteOperation (client/execute.cpp).
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorvane/api_client.hpp"
#include "quorvane/record.hpp"

namespace quorvane {

namespace detail {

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

template <class T>
BodyRef BodyOf(const std::optional<T>& b) {
  return b ? BodyRef{&codec::TypeOf<T>::get(), &*b} : BodyRef{};
}

// The request builder every operation's builder derives from: the context, the service, the
// typed field and the body. Each setter returns a new builder; the setters of an operation are
// defined with its methods (QV_OP_DEFINE), in the area's unit.
template <class Self, class Shape = ShapeOf<Self>, Variant = Shape::variant>
class Builder : public Shape {
 public:
  static constexpr bool kHasBody = true;
  // What Body and the typed setter take: the request record, or a list of them for PostList.
  using Typed = std::conditional_t<Shape::variant == Variant::kPostList, std::optional<List<typename Shape::Request>>,
                                   typename Shape::Request>;

  Builder(qv::Context ctx, V2ApiService* service) : ctx_(std::move(ctx)), ApiService(service) {}
  const qv::Context& ctx() const { return ctx_; }
  const std::optional<Typed>& body() const { return body_; }
  const std::optional<Typed>& typed() const { return typed_; }

 protected:
  Self WithBody(Typed&& v) const {
    Self s = static_cast<const Self&>(*this);
    s.body_ = std::move(v);
    return s;
  }
  Self WithTyped(Typed&& v) const {
    Self s = static_cast<const Self&>(*this);
    s.typed_ = std::move(v);
    return s;
  }
  qv::Context ctx_;

 public:
  V2ApiService* ApiService;

 protected:
  std::optional<Typed> typed_;
  std::optional<Typed> body_;
};

// What the setters of a builder with base B take: its Typed, or NoRequest where it has no body.
// Only the builder of a wrong table line (given the stand-in shape of detail::LineStandIn) has
// setters and no body; they then leave it as it is, so that the line is reported once.
struct NoTyped {
  using Typed = NoRequest;
};
template <class B>
using TypedOf = typename std::conditional_t<B::kHasBody, B, NoTyped>::Typed;

// Builders of the no-body operations hold only the context and the service.
template <class Self, class Shape>
class Builder<Self, Shape, Variant::kNoBody> : public Shape {
 public:
  static constexpr bool kHasBody = false;

  Builder(qv::Context ctx, V2ApiService* service) : ctx_(std::move(ctx)), ApiService(service) {}
  const qv::Context& ctx() const { return ctx_; }

 protected:
  qv::Context ctx_;

 public:
  V2ApiService* ApiService;
};

// One call of an operation: its builder's body and its result through the one execute routine.
template <class B>
typename B::Return Execute(APIClient* client, const OperationSpec& op, const B& r) {
  typename B::Return out;
  BodyRef body;
  if constexpr (B::kHasBody) body = BodyOf(r.body());
  ResultRef result;
  if constexpr (!std::is_void_v<typename B::Result>)
    result = ResultRef{&codec::TypeOf<typename B::Result>::get(), &out.result};
  out.response = ExecuteOperation(client, r.ctx(), op, body, result, out.err);
  return out;
}

// ---- the catalogue of operations ----
// Every operation of the client described at run time, with a call through its builder: what
// the generic operation test walks, so that it needs no code of its own per operation.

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

// The catalogue's call through builder b; set_typed(b, record) calls its typed setter.
template <class B, class SetTyped>
OperationOutcome CallThrough(const B& b, CallWith with, SetTyped set_typed) {
  if constexpr (B::kHasBody) {
    using Req = typename B::Request;
    auto empty = [] {
      if constexpr (B::variant == Variant::kPostList) return typename B::Typed(List<Req>{Req{}});
      else return Req{};
    };
    if (with == CallWith::kBody) return Outcome(b.Body(empty()).Execute());
    if (with == CallWith::kTypedOnly) return Outcome(set_typed(b, empty()).Execute());
  }
  return Outcome(b.Execute());
}

template <class B>
OperationEntry EntryOf(const char* name, const char* path,
                       OperationOutcome (*call)(V2ApiService*, const qv::Context&, CallWith)) {
  OperationEntry e{name, path, B::variant, B::result_kind, nullptr, nullptr, call};
  if constexpr (B::kHasBody) e.request = &codec::TypeOf<typename B::Request>::get();
  if constexpr (!std::is_void_v<typename B::Result>) e.response = &codec::TypeOf<typename B::Result>::get();
  return e;
}

}  // namespace detail
}  // namespace quorvane

// ---- the expansions of a table line ----
// Each is what X is while a table is expanded (client/expand_rows.def), and takes a row through
// QV_OP_ROW (client/operation_decl.hpp): a row of another number of columns gives nothing here,
// its one error being QV_OP_FWD's.

// The builder. It is a class template (of one parameter, so that Api<Operation>Request names
// the one specialisation, detail::Api<Operation>Request<void>): a unit that includes an area
// pays for the classes and their request records' optionals only of the builders it uses. Its
// members, its copies, moves and destructor too, are declared here and defined in the area's
// unit, which instantiates the builder whole; a unit that calls them compiles only the calls.
#define QV_OP_BUILDER(...) QV_OP_ROW(QV_OP_BUILDER_ROW, QV_OP_NOTHING, __VA_ARGS__)
#define QV_OP_BUILDER_ROW(Name, path, Req, Resp, Var)                                    \
  template <class D>                                                                     \
  class detail::Api##Name##Request : public ::quorvane::detail::Builder<Api##Name##Request<D>> { \
    using Base = ::quorvane::detail::Builder<Api##Name##Request>;                        \
                                                                                         \
   public:                                                                               \
    using Base::Base;                                                                    \
    QV_OP_IF_REQUEST(Req, QV_OP_SETTERS, QV_OP_NOTHING)(Name, Req)                       \
    typename Base::Return Execute() const;                                               \
    Api##Name##Request(const Api##Name##Request&);                                       \
    Api##Name##Request(Api##Name##Request&&) noexcept;                                   \
    Api##Name##Request& operator=(const Api##Name##Request&);                            \
    Api##Name##Request& operator=(Api##Name##Request&&) noexcept;                        \
    ~Api##Name##Request();                                                               \
  };

// Body and the typed setter, named after the request record, where the line names one; a
// no-body line's request column, `_`, names no member (a program may have a macro `_`).
#define QV_OP_SETTERS(Name, Req)                                                \
  Api##Name##Request Body(::quorvane::detail::TypedOf<Base> v) const; \
  Api##Name##Request Req(::quorvane::detail::TypedOf<Base> v) const;

// QV_OP_IF_REQUEST(Req, M, N) is M where the request column Req names a record, and N where it
// is `_`.
#define QV_OP_IF_REQUEST(Req, M, N) QV_OP_CAT(QV_OP_IF_REQUEST_, QV_OP_NO_REQUEST(Req))(M, N)
#define QV_OP_IF_REQUEST_0(M, N) M
#define QV_OP_IF_REQUEST_1(M, N) N
#define QV_OP_NO_REQUEST(Req) QV_OP_SECOND_OF(QV_OP_REQUEST_IS_NONE##Req, 0, ~)
#define QV_OP_REQUEST_IS_NONE_ ~, 1
#define QV_OP_SECOND_OF(...) QV_OP_SECOND(__VA_ARGS__)
#define QV_OP_SECOND(a, b, ...) b

// The builder's members and V2ApiService's two methods. The members are not inlined into the
// catalogue's call either, which would compile a second copy of each.
#define QV_OP_DEFINE(...) QV_OP_ROW(QV_OP_DEFINE_ROW, QV_OP_NOTHING, __VA_ARGS__)
#define QV_OP_DEFINE_ROW(Name, path, Req, Resp, Var)                                                  \
  QV_OP_IF_REQUEST(Req, QV_OP_DEFINE_SETTERS, QV_OP_NOTHING)(Name, Req)                                           \
  template <class D>                                                                                  \
  [[gnu::noinline]] auto detail::Api##Name##Request<D>::Execute() const -> typename Base::Return {                      \
    return this->ApiService->Name##Execute(*this);                                                    \
  }                                                                                                   \
  template <class D>                                                                                  \
  detail::Api##Name##Request<D>::Api##Name##Request(const Api##Name##Request&) = default;             \
  template <class D>                                                                                  \
  detail::Api##Name##Request<D>::Api##Name##Request(Api##Name##Request&&) noexcept = default;         \
  template <class D>                                                                                  \
  auto detail::Api##Name##Request<D>::operator=(const Api##Name##Request&) -> Api##Name##Request& = default; \
  template <class D>                                                                                  \
  auto detail::Api##Name##Request<D>::operator=(Api##Name##Request&&) noexcept -> Api##Name##Request& = default; \
  template <class D>                                                                                  \
  detail::Api##Name##Request<D>::~Api##Name##Request() = default;                                     \
  template class detail::Api##Name##Request<void>;                                                    \
  Api##Name##Request V2ApiService::Name(qv::Context ctx) {                                            \
    return Api##Name##Request(std::move(ctx), this);                                                  \
  }                                                                                                   \
  Api##Name##Request::Return V2ApiService::Name##Execute(const Api##Name##Request& r) {               \
    static constexpr detail::OperationSpec op{"V2ApiService." #Name, path, Api##Name##Request::variant}; \
    return detail::Execute(client, op, r);                                                            \
  }
#define QV_OP_DEFINE_SETTERS(Name, Req)                                                                  \
  template <class D>                                                                                     \
  [[gnu::noinline]] auto detail::Api##Name##Request<D>::Body(detail::TypedOf<Base> v) const -> Api##Name##Request {        \
    if constexpr (Base::kHasBody) return this->WithBody(std::move(v));                                   \
    else return *this;                                                                                   \
  }                                                                                                      \
  template <class D>                                                                                     \
  [[gnu::noinline]] auto detail::Api##Name##Request<D>::Req(detail::TypedOf<Base> v) const -> Api##Name##Request {         \
    if constexpr (Base::kHasBody) return this->WithTyped(std::move(v));                                  \
    else return *this;                                                                                   \
  }

// The catalogue entry.
#define QV_OP_ENTRY(...) QV_OP_ROW(QV_OP_ENTRY_ROW, QV_OP_NOTHING, __VA_ARGS__)
#define QV_OP_ENTRY_ROW(Name, path, Req, Resp, Var)                                                 \
  ::quorvane::detail::EntryOf<::quorvane::Api##Name##Request>(                                                \
      #Name, path,                                                                                  \
      [](::quorvane::V2ApiService* s, const qv::Context& c, ::quorvane::detail::CallWith with) {    \
        return ::quorvane::detail::CallThrough(s->Name(c), with,                            \
                                               QV_OP_IF_REQUEST(Req, QV_OP_SET_TYPED, QV_OP_NO_SETTER)(Req)); \
      }),
// How the catalogue calls the typed setter (never, for a no-body operation).
#define QV_OP_SET_TYPED(Req) [](const auto& b, auto v) { return b.Req(std::move(v)); }
#define QV_OP_NO_SETTER(Req) nullptr
