#pragma once
// The record template. A record is declared by one table (an X-macro with one line per
// property: code name, JSON key, kind, required or optional) and one QV_RECORD line:
//
//   #define QV_FIELDS_AliasDetails(X)
//     X(AccountAlias,   "account-alias",    Text, required)
//     X(AuthMethodName, "auth-method-name", Text, required)
//     X(Json,           "json",             Bool, optional)
//   QV_RECORD(AliasDetails)
//
// which gives the class AliasDetails with, per property P, GetP, GetPOk, SetP and (for
// optional properties) HasP, plus ToMap and MarshalJSON, and UnmarshalJSON when the record
// has a required property. Everything else (JSON reading and writing, presence, the lenient
// and strict readings) is done by one generic codec driven by the table (client/codec.cpp).
//
// Kinds: Text, Bool, Int32, Int64, DateTime, Any, List<K>, Map<K> (text keys) and any record.
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/datetime.hpp"
#include "client/storage.hpp"
#include "qv/errors.hpp"

namespace quorvane {

using Bool = bool;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
// Any JSON value. Objects are maps from text, arrays lists, numbers doubles; null is nothing.
using Any = nlohmann::json;

// The any-value form of the text, list and map types, for nlohmann's conversions.
inline void to_json(Any& j, const Text& t) { j = std::string(t.view()); }
template <class T>
void to_json(Any& j, const List<T>& l) {
  j = Any::array();
  for (const T& v : l) j.push_back(Any(v));
}
template <class T>
void to_json(Any& j, const Map<T>& m) {
  j = Any::object();
  for (const auto& [k, v] : m) j[std::string(k.view())] = Any(v);
}

// The storage of a property of kind T: std::optional for scalars, containers and small
// records; a box for large records, so that a record does not carry every large record it
// nests inline.
inline constexpr std::size_t kInlineRecordBytes = 256;
template <class T>
struct StorageOf {
  using type = std::conditional_t<(sizeof(T) <= kInlineRecordBytes), std::optional<T>, OptionalBox<T>>;
};
#define QV_INLINE_STORAGE(T) \
  template <>              \
  struct StorageOf<T> {    \
    using type = std::optional<T>; \
  };
QV_INLINE_STORAGE(Text)
QV_INLINE_STORAGE(bool)
QV_INLINE_STORAGE(std::int32_t)
QV_INLINE_STORAGE(std::int64_t)
QV_INLINE_STORAGE(DateTime)
QV_INLINE_STORAGE(nlohmann::json)
#undef QV_INLINE_STORAGE
template <class T>
struct StorageOf<List<T>> {
  using type = std::optional<List<T>>;
};
template <class T>
struct StorageOf<Map<T>> {
  using type = std::optional<Map<T>>;
};
template <class T>
using Storage = typename StorageOf<T>::type;

namespace codec {

enum class Kind : std::uint8_t { kText, kBool, kInt32, kInt64, kDateTime, kAny, kList, kMap, kRecord, kOptional };

struct RecordDesc;

// Describes one C++ type of the record template to the generic codec. Containers carry
// the few functions the codec needs to fill and walk them without knowing their type.
// Functions that take an Arena* place new values in it, or on the heap when it is null.
struct TypeDesc {
  Kind kind;
  const TypeDesc* elem = nullptr;               // list, map and optional: the element type
  const RecordDesc& (*record)() = nullptr;      // record: its descriptor
  // list
  std::size_t elem_size = 0;                    // bytes from one element to the next
  std::size_t (*list_size)(const void*) = nullptr;  // list and map: how many elements
  void* (*list_append)(void*) = nullptr;        // appends an empty element, returns it
  void* (*list_reset)(void*, std::size_t n, Arena*) = nullptr;  // n new empty elements; the first
  const void* (*list_at)(const void*, std::size_t) = nullptr;
  // map
  void* (*map_slot)(void*, std::string_view) = nullptr;  // the value under key, created empty
  void (*map_each)(const void*, void* cookie, void (*f)(void* cookie, std::string_view, const void*)) = nullptr;
  // n new empty entries (each elem_size bytes: the key's Text at map_key_offset, the value at
  // map_value_offset) in place of the old ones; map_finish then orders them by key.
  void* (*map_reset)(void*, std::size_t n, Arena*) = nullptr;
  void (*map_finish)(void*) = nullptr;
  std::size_t map_key_offset = 0;
  std::size_t map_value_offset = 0;
  // optional
  bool (*opt_has)(const void*) = nullptr;
  void* (*opt_emplace)(void*, Arena*) = nullptr;  // makes it present with an empty value, returns the value
  void (*opt_reset)(void*) = nullptr;
  const void* (*opt_get)(const void*) = nullptr;
  // record
  void (*record_reset)(void*) = nullptr;        // back to a new empty record
  void (*record_swap)(void*, void*) = nullptr;
  void* (*record_new)() = nullptr;              // a new empty record on the heap
  void (*record_delete)(void*) = nullptr;
  ArenaHold* (*record_hold)(void*) = nullptr;   // the arena the record owns
  std::string_view name;                        // readable kind name for messages
};

// One property of a record. Its storage (Storage<T>: std::optional<T>, or OptionalBox<T> for
// records) is at `offset`.
struct FieldDesc {
  std::string_view key;   // JSON key, as the service spells it
  std::string_view name;  // property name in the code
  const TypeDesc* type;   // the std::optional<T> of the storage
  std::size_t offset;
  bool required;
  Kind kind = Kind::kOptional;  // the kind of the value inside the storage (set by RecordDesc)
  std::uint64_t prefix = 0;     // the key's first 8 bytes, zero-padded (set by RecordDesc)
};

struct RecordDesc {
  std::string_view name;
  std::vector<FieldDesc> fields;  // in ascending byte order of their JSON keys
  std::vector<std::int32_t> slots;  // open-addressing hash of the keys: field index or -1
  std::vector<std::string> quoted;  // each key as written: "key":
  bool has_required = false;
  const TypeDesc* self = nullptr;
  mutable std::atomic<signed char> arena_trivial{-1};  // IsArenaTrivial, once known
  // Index of the property with exactly this key, or -1.
  int Find(std::string_view key) const;
  // Index of the property whose key equals this one without regard to letter case, or -1.
  int FindFold(std::string_view key) const;
  RecordDesc(std::string_view n, std::vector<FieldDesc> f, const TypeDesc* s);
};

// Scalar descriptors, defined by the codec.
extern const TypeDesc kTextDesc, kBoolDesc, kInt32Desc, kInt64Desc, kDateTimeDesc, kAnyDesc;

template <class T>
struct TypeOf;

template <>
struct TypeOf<Text> {
  static const TypeDesc& get() { return kTextDesc; }
};
template <>
struct TypeOf<Bool> {
  static const TypeDesc& get() { return kBoolDesc; }
};
template <>
struct TypeOf<Int32> {
  static const TypeDesc& get() { return kInt32Desc; }
};
template <>
struct TypeOf<Int64> {
  static const TypeDesc& get() { return kInt64Desc; }
};
template <>
struct TypeOf<DateTime> {
  static const TypeDesc& get() { return kDateTimeDesc; }
};
template <>
struct TypeOf<Any> {
  static const TypeDesc& get() { return kAnyDesc; }
};

template <class T>
struct TypeOf<List<T>> {
  using V = List<T>;
  static const TypeDesc& get() {
    static const TypeDesc d{
        .kind = Kind::kList,
        .elem = &TypeOf<T>::get(),
        .elem_size = sizeof(T),
        .list_size = [](const void* p) { return static_cast<const V*>(p)->size(); },
        .list_append = [](void* p) -> void* { return &static_cast<V*>(p)->emplace_back(); },
        .list_reset = [](void* p, std::size_t n, Arena* a) -> void* {
          return detail::StorageAccess::ResetList(*static_cast<V*>(p), n, a);
        },
        .list_at = [](const void* p, std::size_t i) -> const void* { return &(*static_cast<const V*>(p))[i]; },
        .name = "list",
    };
    return d;
  }
};

template <class T>
struct TypeOf<Map<T>> {
  using M = Map<T>;
  using E = typename M::value_type;
  static const TypeDesc& get() {
    static const TypeDesc d{
        .kind = Kind::kMap,
        .elem = &TypeOf<T>::get(),
        .elem_size = sizeof(E),
        .list_size = [](const void* p) { return static_cast<const M*>(p)->size(); },
        .map_slot = [](void* p, std::string_view k) -> void* {
          T& v = (*static_cast<M*>(p))[k];
          v = T{};
          return &v;
        },
        .map_each =
            [](const void* p, void* cookie, void (*f)(void*, std::string_view, const void*)) {
              for (const auto& [k, v] : *static_cast<const M*>(p)) f(cookie, k, &v);
            },
        .map_reset = [](void* p, std::size_t n, Arena* a) -> void* {
          return detail::StorageAccess::ResetMap(*static_cast<M*>(p), n, a);
        },
        .map_finish = [](void* p) { detail::StorageAccess::FinishMap(*static_cast<M*>(p)); },
        .map_key_offset = offsetof(E, first),
        .map_value_offset = offsetof(E, second),
        .name = "map",
    };
    return d;
  }
};

// The descriptor of an optional storage O (std::optional or OptionalBox) of T.
template <class O, class T>
const TypeDesc& OptionalDesc() {
  static const TypeDesc d{
      .kind = Kind::kOptional,
      .elem = &TypeOf<T>::get(),
      .opt_has = [](const void* p) { return static_cast<const O*>(p)->has_value(); },
      .opt_emplace = [](void* p, Arena* a) -> void* {
        if constexpr (requires(O& o) { detail::StorageAccess::EmplaceBox(o, *a); }) {
          if (a) return &detail::StorageAccess::EmplaceBox(*static_cast<O*>(p), *a);
        }
        return &static_cast<O*>(p)->emplace();
      },
      .opt_reset = [](void* p) { static_cast<O*>(p)->reset(); },
      .opt_get = [](const void* p) -> const void* { return &**static_cast<const O*>(p); },
      .name = "optional",
  };
  return d;
}

template <class T>
struct TypeOf<std::optional<T>> {
  static const TypeDesc& get() { return OptionalDesc<std::optional<T>, T>(); }
};

template <class T>
struct TypeOf<OptionalBox<T>> {
  static const TypeDesc& get() { return OptionalDesc<OptionalBox<T>, T>(); }
};

// Whether a record built by the codec in an arena owns nothing outside it (no any-values
// anywhere in it), so that its destructor can be skipped when the arena goes.
bool IsArenaTrivial(const RecordDesc& desc);

// Records: every class made by QV_RECORD.
template <class T>
  requires requires { T::Descriptor(); }
struct TypeOf<T> {
  static const TypeDesc& get() {
    static const TypeDesc d{
        .kind = Kind::kRecord,
        .record = &T::Descriptor,
        .record_reset = [](void* p) { *static_cast<T*>(p) = T{}; },
        .record_swap = [](void* a, void* b) { std::swap(*static_cast<T*>(a), *static_cast<T*>(b)); },
        .record_new = []() -> void* { return new T(); },
        .record_delete = [](void* p) { delete static_cast<T*>(p); },
        .record_hold = [](void* p) -> ArenaHold* { return static_cast<T*>(p); },
        .name = "record",
    };
    return d;
  }
};

// The generic codec (client/codec.cpp).
// Writes the JSON form of the value (compact, keys in byte order, HTML-safe escaping).
qv::Err WriteJSON(const TypeDesc& type, const void* value, std::string& out);
// Reads JSON text into the value. Records without required properties (and every value
// that is not a record) are read leniently; records with required properties strictly,
// with their required-key test first (UnmarshalJSON).
// `spare`: how many bytes past the end of the text may be read (a std::string's spare
// capacity); with enough of them the text is parsed in place instead of being copied first.
qv::Err ReadJSON(const TypeDesc& type, void* value, std::string_view json, std::size_t spare = 0);
// The record as a map from JSON key to value (ToMap).
Map<Any> RecordToMap(const RecordDesc& desc, const void* record);

}  // namespace codec

// The empty value of a kind, for getters of absent properties.
template <class T>
const T& EmptyValue() {
  static const T v{};
  return v;
}

// Members every record has: ToMap and MarshalJSON, and UnmarshalJSON on records with
// required properties.
template <class D>
class RecordBase : public ArenaHold {
 public:
  static bool QvArenaTrivial() { return codec::IsArenaTrivial(D::Descriptor()); }
  qv::Result<Map<Any>> ToMap() const { return {codec::RecordToMap(D::Descriptor(), self()), nullptr}; }
  qv::Result<std::string> MarshalJSON() const {
    qv::Result<std::string> r;
    r.err = codec::WriteJSON(codec::TypeOf<D>::get(), self(), r.value);
    if (r.err) r.value.clear();
    return r;
  }
  qv::Err UnmarshalJSON(std::string_view data)
    requires(D::kHasRequired)
  {
    return codec::ReadJSON(codec::TypeOf<D>::get(), static_cast<D*>(this), data);
  }

 private:
  const D* self() const { return static_cast<const D*>(this); }
};

// Reads JSON into any value of the record template: a record (leniently, or strictly when
// it has required properties), a list, a map or an any value.
template <class T>
qv::Err FromJSON(std::string_view json, T& out) {
  return codec::ReadJSON(codec::TypeOf<T>::get(), &out, json);
}
// A std::string's spare capacity lets the parser read it in place.
template <class S, class T>
  requires std::same_as<S, std::string>
qv::Err FromJSON(const S& json, T& out) {
  return codec::ReadJSON(codec::TypeOf<T>::get(), &out, json, json.capacity() - json.size());
}
// The JSON form of any value of the record template.
template <class T>
qv::Result<std::string> ToJSON(const T& v) {
  qv::Result<std::string> r;
  r.err = codec::WriteJSON(codec::TypeOf<T>::get(), &v, r.value);
  return r;
}
// A std::string is written as the text it holds.
inline qv::Result<std::string> ToJSON(const std::string& v) { return ToJSON(Text(v)); }

}  // namespace quorvane

// ---- macro machinery behind QV_RECORD ----

#define QV_REQ_required true
#define QV_REQ_optional false

#define QV_R_MEMBER(P, key, T, req) ::quorvane::Storage<T> P##_;

#define QV_R_HAS_optional(P) \
  bool Has##P() const { return P##_.has_value(); }
#define QV_R_HAS_required(P)

#define QV_R_ACCESSORS(P, key, T, req)                                                            \
  const T& Get##P() const { return P##_ ? *P##_ : ::quorvane::EmptyValue<T>(); }                 \
  std::pair<const T*, bool> Get##P##Ok() const { return ::quorvane::detail::GetOk<QV_REQ_##req>(P##_); } \
  void Set##P(T v) { P##_ = std::move(v); }                                                       \
  QV_R_HAS_##req(P)

#define QV_R_ISREQ(P, key, T, req) || QV_REQ_##req

#define QV_R_FIELD(P, key, T, req)                                                                  \
  ::quorvane::codec::FieldDesc{key, #P, &::quorvane::codec::TypeOf<::quorvane::Storage<T>>::get(), \
                               offsetof(Self, P##_), QV_REQ_##req},

#define QV_RECORD(Name)                                                                        \
  class Name : public ::quorvane::RecordBase<Name> {                                           \
   public:                                                                                     \
    using Self = Name;                                                                         \
    QV_FIELDS_##Name(QV_R_ACCESSORS)                                                           \
    static constexpr bool kHasRequired = false QV_FIELDS_##Name(QV_R_ISREQ);                   \
    static const ::quorvane::codec::RecordDesc& Descriptor();                                  \
                                                                                               \
   private:                                                                                    \
    QV_FIELDS_##Name(QV_R_MEMBER)                                                              \
  };                                                                                           \
  inline const ::quorvane::codec::RecordDesc& Name::Descriptor() {                             \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")    \
    static const ::quorvane::codec::RecordDesc d(#Name, {QV_FIELDS_##Name(QV_R_FIELD)},        \
                                                 &::quorvane::codec::TypeOf<Name>::get());     \
    _Pragma("GCC diagnostic pop") return d;                                                    \
  }

namespace quorvane::detail {
template <bool Required, class S>
auto GetOk(const S& v) -> std::pair<const std::remove_cvref_t<decltype(*v)>*, bool> {
  using T = std::remove_cvref_t<decltype(*v)>;
  if (v) return {&*v, true};
  if constexpr (Required) return {&EmptyValue<T>(), true};
  // An absent map of any values answers an empty map (and false).
  if constexpr (std::is_same_v<T, Map<Any>>) return {&EmptyValue<T>(), false};
  return {nullptr, false};
}
}  // namespace quorvane::detail
