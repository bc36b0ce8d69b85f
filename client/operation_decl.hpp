#pragma once
// What the declarations of V2ApiService need of the operation template: the results of
// Execute, the columns of a table line as C++ names (its variant and its response kind), the
// shape of an operation (detail::Op) and the two macros that declare each operation's builder
// and methods. The builders themselves and the call are in client/operation.hpp.
#include <cstdint>
#include <optional>
#include <type_traits>

#include "quorvane/record.hpp"
#include "quorvane/records/forward.hpp"
#include "quorvane/qv/errors.hpp"
#include "quorvane/qv/http.hpp"

namespace quorvane {

// What an operation's Execute returns: the result, the HTTP response (status code and
// text, headers, the whole body, readable again) and the error.
template <class T>
struct [[nodiscard]] ApiResponse {
  T result{};
  qv::http::ResponsePtr response;
  qv::Err err;
};
// Operations without a result.
struct [[nodiscard]] ApiStatus {
  qv::http::ResponsePtr response;
  qv::Err err;
};

namespace detail {

enum class Variant { kPost, kPostOptional, kNoBody, kDeleteOptional, kPostList };
enum class ResultKind : std::uint8_t { kRecord, kMapAny, kMapText, kAnyValue, kListOf, kListText, kNone };

// The variant column of a table line.
namespace variant {
inline constexpr Variant Post = Variant::kPost;                      // required body
inline constexpr Variant PostOptional = Variant::kPostOptional;      // body optional
inline constexpr Variant NoBody = Variant::kNoBody;                  // no body at all
inline constexpr Variant DeleteOptional = Variant::kDeleteOptional;  // DELETE, body optional
inline constexpr Variant PostList = Variant::kPostList;              // a list of records as one array
}  // namespace variant

// The response-kind column of a table line. `Record(R)` and `ListOf(R)` are function types
// (a tag taking the record), which ResultOf takes apart.
namespace kind {
struct Record {};
struct MapAny {};
struct MapText {};
struct AnyValue {};
struct ListOf {};
struct ListText {};
struct None {};
}  // namespace kind

// The result of each response kind (void: none), what Execute gives back for it, and its
// ResultKind. One class per kind (per response record for Record and ListOf), which both the
// Op and V2ApiService's declaration of Execute take it from.
template <class T, ResultKind K, class R = ApiResponse<T>>
struct ResultIs {
  using type = T;
  using Return = R;
  static constexpr ResultKind value = K;
};
template <class Kind>
struct ResultOf;  // not defined: not a response kind
template <class R>
struct ResultOf<kind::Record(R)> : ResultIs<std::optional<R>, ResultKind::kRecord> {};
template <>
struct ResultOf<kind::MapAny> : ResultIs<std::optional<Map<Any>>, ResultKind::kMapAny> {};
template <>
struct ResultOf<kind::MapText> : ResultIs<std::optional<Map<Text>>, ResultKind::kMapText> {};
template <>
struct ResultOf<kind::AnyValue> : ResultIs<Any, ResultKind::kAnyValue> {};
template <class R>
struct ResultOf<kind::ListOf(R)> : ResultIs<std::optional<List<R>>, ResultKind::kListOf> {};
template <>
struct ResultOf<kind::ListText> : ResultIs<std::optional<List<Text>>, ResultKind::kListText> {};
template <>
struct ResultOf<kind::None> : ResultIs<void, ResultKind::kNone, ApiStatus> {};

// The request-record column of a table line: a record of namespace quorvane, or `_` for none.
struct NoRequest {};
namespace request {
using namespace ::quorvane;
using _ = NoRequest;
}  // namespace request

// The shape of an operation, its table line as types: its variant, its response kind and its
// request record, for instance Op<Variant::kPost, kind::Record(GetPKICertificateOutput),
// GetPKICertificate>.
template <Variant V, class Kind, class Req>
struct Op {
  static constexpr Variant variant = V;
  static constexpr ResultKind result_kind = ResultOf<Kind>::value;
  using Result = typename ResultOf<Kind>::type;       // void: the operation has no result
  using Return = typename ResultOf<Kind>::Return;     // what Execute gives back
  using Request = Req;                                // NoRequest: none
};

// A response kind: one ResultOf is given for.
template <class Kind>
concept ResponseKind = requires { typename ResultOf<Kind>::Return; };

// Whether the columns of a line, as an Op, fit together, read off the Op without instantiating
// it: a NoBody line names no request record (its column is `_`) and every other variant names
// one (kBodyFits); the response kind is one of detail::kind (kKindFits). Anything else (the
// stand-in of a line whose columns name nothing, reported already) fits.
template <class L>
inline constexpr bool kBodyFits = true;
template <Variant V, class Kind, class Req>
inline constexpr bool kBodyFits<Op<V, Kind, Req>> = V != Variant::kNoBody;
template <Variant V, class Kind>
inline constexpr bool kBodyFits<Op<V, Kind, NoRequest>> = V == Variant::kNoBody;
template <class L>
inline constexpr bool kKindFits = true;
template <Variant V, class Kind, class Req>
inline constexpr bool kKindFits<Op<V, Kind, Req>> = ResponseKind<Kind>;

// The table line of the operation whose builder is B (QV_OP_FWD): its member `line` names the
// line's Op. Naming it builds nothing: the Op is instantiated where a unit uses the builder, not
// for every line of every table. A line whose columns name nothing is reported there and its
// `line` is left out; the one of LineStandIn then stands in, a shape that keeps the rest of the
// operation from failing again. A line whose columns do not fit together is reported there too
// (QV_OP_FWD's checks), and LineShape puts the stand-in in its place. First is false only for a
// line that gives an operation again (see RowGivenAgain), whose Line is then one of its own.
template <class B, bool First = true>
struct Line;
struct LineStandIn {
  using line = Op<Variant::kNoBody, kind::None, NoRequest>;
};
template <class L>
using LineShape = std::conditional_t<kBodyFits<L> && kKindFits<L>, L, LineStandIn::line>;

// A table line defines row_of::<operation> as its line number (QV_OP_FWD): a second line of the
// same operation is reported there, once, as a redefinition of it. The second line's other
// declarations are then made its own rather than the first line's again, so that they say
// nothing more: its Line is Line<B, false>, and its two methods in V2ApiService take a
// RowGivenAgain and a builder Api<Operation>Request<RowGivenAgain> (never defined) where the
// first line's take the context and the builder, Api<Operation>Request<void>: OfFirstRow<false>
// gives those, OfFirstRow<true> the context and void. (Members of one class of two, rather
// than a class or an alias template per operation, which GCC would instantiate or substitute
// once per operation.)
struct RowGivenAgain {};
template <bool First>
struct OfFirstRow {
  using Context = ::qv::Context;
  using Void = void;
};
template <>
struct OfFirstRow<false> {
  using Context = RowGivenAgain;
  using Void = RowGivenAgain;
};

// The shape everything of an operation's builder B is built from.
template <class B>
using ShapeOf = LineShape<typename Line<B>::line>;

// What Execute gives back for the line L, an Op: its Return, found without instantiating it
// (for a line that does not fit, the stand-in's).
template <class L>
struct ReturnOfLine {
  using type = ApiStatus;
};
template <Variant V, class Kind, class Req>
  requires(kBodyFits<Op<V, Kind, Req>> && kKindFits<Op<V, Kind, Req>>)
struct ReturnOfLine<Op<V, Kind, Req>> {
  using type = typename ResultOf<Kind>::Return;
};

}  // namespace detail
}  // namespace quorvane

// A table line is a row X(operation, path, request record, response kind, variant) of
// client/operations/<area>.def; a header or unit that expands a table defines X as one of the
// expansions (client/expand_rows.def). Each expansion takes any number of columns and counts
// them: a row of five goes to its macro FIVE, any other to OTHER, which gives nothing, except in
// QV_OP_FWD the one error at the row (QV_OP_WRONG_COLUMNS).
// (The counting passes macro names only, which a program's own macros cannot reach.)
#define QV_OP_ROW(FIVE, OTHER, ...)                                                               \
  QV_OP_ELEVENTH(__VA_ARGS__, OTHER, OTHER, OTHER, OTHER, OTHER, FIVE, OTHER, OTHER, OTHER, OTHER, \
                 OTHER)(__VA_ARGS__)
#define QV_OP_ELEVENTH(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, ...) _11
#define QV_OP_CAT(a, b) QV_OP_CAT_(a, b)
#define QV_OP_CAT_(a, b) a##b
#define QV_OP_NOTHING(...)
#define QV_OP_WRONG_COLUMNS(Name, ...)                                                                \
  namespace detail::row_of {                                                                          \
  inline constexpr bool Name = false;                                                                 \
  static_assert(Name, "operation " #Name ": a line has five columns: operation, path, request record, " \
                      "response kind, variant");                                                      \
  }

// The expansions of a table line in V2ApiService's header: the builder's declaration with the
// line as types, then, inside V2ApiService, the operation's two methods. Each check of
// QV_OP_FWD is reported as one error at the line, in the table's file: a static_assert is
// reported where its condition is written, so each condition is a token of the line itself,
// declared as a member of the line that holds the check's answer (the variant column for the
// body, the name for the response kind, the name with "Path" for the path; an operation thus
// cannot be named after a variant); a line given twice is reported at row_of's redefinition.
#define QV_OP_FWD(...) QV_OP_ROW(QV_OP_FWD_ROW, QV_OP_WRONG_COLUMNS, __VA_ARGS__)
#define QV_OP_FWD_ROW(Name, path, Req, Resp, Var)                                                \
  namespace detail {                                                                             \
  template <class>                                                                               \
  class Api##Name##Request;                                                                      \
  namespace row_of {                                                                             \
  inline constexpr int Name = __LINE__;                                                          \
  }                                                                                              \
  }                                                                                              \
  using Api##Name##Request = detail::Api##Name##Request<void>;                                   \
  template <>                                                                                    \
  struct detail::Line<Api##Name##Request, detail::row_of::Name == __LINE__>                      \
      : ::quorvane::detail::LineStandIn {                                                        \
    using line = Op<variant::Var, kind::Resp, request::Req>;                                     \
    static constexpr bool Var = kBodyFits<line>;                                                 \
    static_assert(Var, "operation " #Name ": a NoBody line names no request record (its column " \
                       "is _), and a line of any other variant names the record it sends");      \
    static constexpr bool Name = kKindFits<line>;                                                \
    static_assert(Name, "operation " #Name ": the response kind is not one of Record(R), "       \
                        "MapAny, MapText, AnyValue, ListOf(R), ListText, None");                 \
    static constexpr bool Name##Path = path[0] == '/';                                           \
    static_assert(Name##Path, "operation " #Name ": a path starts with /");                      \
  };
// The names in V2ApiService's declarations are qualified: an unqualified name there is looked up
// first among the members declared so far, one by one. Execute's return type is written out
// rather than through an alias template, which GCC would substitute once per operation.
#define QV_OP_METHODS(...) QV_OP_ROW(QV_OP_METHODS_ROW, QV_OP_NOTHING, __VA_ARGS__)
#define QV_OP_METHODS_ROW(Name, path, Req, Resp, Var)                                                     \
  ::quorvane::Api##Name##Request Name(                                                                    \
      ::quorvane::detail::OfFirstRow<::quorvane::detail::row_of::Name == __LINE__>::Context ctx);        \
  ::quorvane::detail::ReturnOfLine<::quorvane::detail::Line<::quorvane::Api##Name##Request>::line>::type \
      Name##Execute(const ::quorvane::detail::Api##Name##Request<                                         \
                    ::quorvane::detail::OfFirstRow<::quorvane::detail::row_of::Name == __LINE__>::Void>& r);
