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
// and strict readings) is done by one generic codec driven by the table (client/codec.hpp).
//
// Kinds: Text, Bool, Int32, Int64, DateTime, Any, List<K>, Map<K> (text keys) and any record,
// each a name of namespace quorvane.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvane/codec.hpp"
#include "quorvane/datetime.hpp"
#include "quorvane/storage.hpp"
#include "quorvane/qv/errors.hpp"

namespace quorvane {

namespace detail {
// The distance of a member from the start of the object that holds it.
template <class O, class M>
std::size_t PlaceIn(const O& object, const M& member) {
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&object));
}

// The required-key order given to QV_RECORD, as an array (empty when none).
template <class... K>
constexpr std::array<std::string_view, sizeof...(K)> KeyList(K... keys) {
  return {std::string_view(keys)...};
}
}  // namespace detail

// A value of T or none, held inline: the storage of list, map and small record properties.
// It reads like std::optional, which is kept for the scalar kinds; std::optional of a record or a
// container costs far more to compile, and every unit that includes a record's header compiles
// the storage of each of its properties.
template <class T>
class OptionalValue {
 public:
  using value_type = T;
  OptionalValue() noexcept {}
  OptionalValue(const OptionalValue& o) : has_(false) {
    if (o.has_) Make(o.v_);
  }
  OptionalValue(OptionalValue&& o) noexcept : has_(false) {
    if (o.has_) Make(static_cast<T&&>(o.v_));
  }
  OptionalValue& operator=(const OptionalValue& o) {
    if (this == &o) return *this;
    if (!o.has_) reset();
    else if (has_) v_ = o.v_;
    else Make(o.v_);
    return *this;
  }
  OptionalValue& operator=(OptionalValue&& o) noexcept {
    if (this == &o) return *this;
    if (!o.has_) reset();
    else if (has_) v_ = static_cast<T&&>(o.v_);
    else Make(static_cast<T&&>(o.v_));
    return *this;
  }
  OptionalValue& operator=(T v) {
    if (has_) v_ = static_cast<T&&>(v);
    else Make(static_cast<T&&>(v));
    return *this;
  }
  ~OptionalValue() { reset(); }

  bool has_value() const noexcept { return has_; }
  explicit operator bool() const noexcept { return has_; }
  const T& operator*() const noexcept { return v_; }
  T& operator*() noexcept { return v_; }
  const T* operator->() const noexcept { return &v_; }
  T* operator->() noexcept { return &v_; }
  T& emplace() {
    reset();
    Make();
    return v_;
  }
  void reset() noexcept {
    if (has_) {
      v_.~T();
      has_ = false;
    }
  }

 private:
  // Builds the value in place (from nothing: an empty value, as std::optional::emplace does).
  template <class... U>
  void Make(U&&... u) {
    ::new (static_cast<void*>(&v_)) T(static_cast<U&&>(u)...);
    has_ = true;
  }
  union {
    T v_;
  };
  bool has_ = false;
};

// The storage of a property of kind T: std::optional for scalars; OptionalValue for containers
// and small records; a box for large records, so that a record does not carry every large
// record it nests inline.
inline constexpr std::size_t kInlineRecordBytes = 256;
template <class T>
struct StorageOf {
  using type = std::conditional_t<(sizeof(T) <= kInlineRecordBytes), OptionalValue<T>, OptionalBox<T>>;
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
  using type = OptionalValue<List<T>>;
};
template <class T>
struct StorageOf<Map<T>> {
  using type = OptionalValue<Map<T>>;
};
template <class T>
using Storage = typename StorageOf<T>::type;

namespace codec {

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
  static const E& EmptyEntry() {
    static const E e{};
    return e;
  }
  static const TypeDesc& get() {
    static const TypeDesc d{
        .kind = Kind::kMap,
        .elem = &TypeOf<T>::get(),
        .elem_size = sizeof(E),
        .list_size = [](const void* p) { return static_cast<const M*>(p)->size(); },
        .map_each =
            [](const void* p, void* cookie, void (*f)(void*, std::string_view, const void*)) {
              for (const auto& [k, v] : *static_cast<const M*>(p)) f(cookie, k, &v);
            },
        .map_reset = [](void* p, std::size_t n, Arena* a) -> void* {
          return detail::StorageAccess::ResetMap(*static_cast<M*>(p), n, a);
        },
        .map_extend = [](void* p, std::size_t n, Arena* a) -> void* {
          return detail::StorageAccess::ExtendMap(*static_cast<M*>(p), n, a);
        },
        .map_finish = [](void* p) { detail::StorageAccess::FinishMap(*static_cast<M*>(p)); },
        .map_key_offset = detail::PlaceIn(EmptyEntry(), EmptyEntry().first),
        .map_value_offset = detail::PlaceIn(EmptyEntry(), EmptyEntry().second),
        .name = "map",
    };
    return d;
  }
};

// The descriptor of an optional storage O (std::optional, OptionalValue or OptionalBox) of T.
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
      .opt_copy = [](void* to, const void* from) { *static_cast<O*>(to) = *static_cast<const O*>(from); },
      .opt_move = [](void* to, void* from) { *static_cast<O*>(to) = std::move(*static_cast<O*>(from)); },
      .name = "optional",
  };
  return d;
}

template <class T>
struct TypeOf<std::optional<T>> {
  static const TypeDesc& get() { return OptionalDesc<std::optional<T>, T>(); }
};

template <class T>
struct TypeOf<OptionalValue<T>> {
  static const TypeDesc& get() { return OptionalDesc<OptionalValue<T>, T>(); }
};

template <class T>
struct TypeOf<OptionalBox<T>> {
  static const TypeDesc& get() { return OptionalDesc<OptionalBox<T>, T>(); }
};

// A nullable storage: the optional storage S, which may also be present as null.
template <class S>
struct TypeOf<Nullable<S>> {
  using N = Nullable<S>;
  static const TypeDesc& get() {
    static const TypeDesc d = [] {
      const TypeDesc& inner = TypeOf<S>::get();
      TypeDesc t = inner;
      t.opt_has = [](const void* p) { return static_cast<const N*>(p)->has_value(); };
      t.opt_null = [](const void* p) { return static_cast<const N*>(p)->is_null(); };
      t.opt_emplace = [](void* p, Arena* a) -> void* {
        N& n = *static_cast<N*>(p);
        n.clear_null();
        return TypeOf<S>::get().opt_emplace(&n.storage(), a);
      };
      t.opt_reset = [](void* p) { static_cast<N*>(p)->reset(); };
      t.opt_get = [](const void* p) -> const void* { return &**static_cast<const N*>(p); };
      t.opt_copy = [](void* to, const void* from) { *static_cast<N*>(to) = *static_cast<const N*>(from); };
      t.opt_move = [](void* to, void* from) { *static_cast<N*>(to) = std::move(*static_cast<N*>(from)); };
      t.name = "nullable";
      return t;
    }();
    return d;
  }
};

// The type descriptor of a record (its QvType).
template <class T>
const TypeDesc& RecordType() {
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

// Records: every class made by QV_RECORD.
template <class T>
  requires requires { T::QvType(); }
struct TypeOf<T> {
  static const TypeDesc& get() { return T::QvType(); }
};

}  // namespace codec

// The empty value of a kind, for getters of absent properties.
template <class T>
const T& EmptyValue() {
  static const T v{};
  return v;
}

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
qv::Result<std::string> ToJSON(const std::string& v);

}  // namespace quorvane

// ---- macro machinery behind QV_RECORD ----
//
// QV_RECORD declares the record's class: its accessors, its special members, its descriptor
// and its type descriptor. QV_RECORD_DEFINE, in exactly one unit, defines the rest: it builds
// the descriptor from the table and instantiates everything the record reaches, so that is
// compiled once, not in every unit that copies, reads or writes the record. The client's
// records are defined in the unit of their area (generated by client/CMakeLists.txt).

#define QV_REQ_required true
#define QV_REQ_optional false
#define QV_REQ_nullable false

#define QV_STORAGE_required(T) ::quorvane::Storage<::quorvane::T>
#define QV_STORAGE_optional(T) ::quorvane::Storage<::quorvane::T>
#define QV_STORAGE_nullable(T) ::quorvane::Nullable<::quorvane::Storage<::quorvane::T>>

// Each property is a detail::Field around its storage: the accessors only call the field's
// members, so that a record's header names one type per property and instantiates nothing per
// accessor (what the fields do is compiled once per storage type).
#define QV_R_MEMBER(P, key, T, req) ::quorvane::detail::Field<QV_STORAGE_##req(T), QV_REQ_##req> P##_;

// Set(std::nullopt) makes an optional property absent again.
#define QV_R_HAS_optional(P)                     \
  bool Has##P() const { return P##_.Has(); }     \
  void Set##P(::std::nullopt_t) { P##_.Reset(); }
#define QV_R_HAS_required(P)
// A nullable property is present also when it holds null (an any-value holding null is absent,
// as an any-value is tested for nothing); Set(std::nullopt) makes it present as null.
#define QV_R_HAS_nullable(P)                     \
  bool Has##P() const { return P##_.Has(); }     \
  void Set##P(::std::nullopt_t) { P##_.SetNull(); }

// The getters are inline; the setter of a value is defined with the descriptor (a setter copies
// or moves the value in, and that costs more than the call). The kinds are qualified: inside a
// class being defined, an unqualified name is first looked up among the members declared so
// far, one by one, which a record of many properties pays for each of them.
#define QV_R_ACCESSORS(P, key, T, req)                                                          \
  const ::quorvane::T& Get##P() const { return P##_.Get(); }                                    \
  ::std::pair<const ::quorvane::T*, bool> Get##P##Ok() const { return P##_.GetOk(); }           \
  void Set##P(::quorvane::T v);                                                                 \
  QV_R_HAS_##req(P)

// The definitions of the setters, one per property: QV_FIELDS_Name(QV_R_SETTERS_OF(Name)) gives
// `void Name::` before each line of the table, which QV_R_SETTER then completes.
#define QV_R_SETTERS_OF(Name) void Name::QV_R_SETTER
#define QV_R_SETTER(P, key, T, req) \
  Set##P(T v) { P##_.Set(v); }

#define QV_R_ISREQ(P, key, T, req) || QV_REQ_##req

#define QV_R_FIELD(P, key, T, req) \
  ::quorvane::codec::FieldInit{key, #P, &::quorvane::codec::TypeOf<QV_STORAGE_##req(T)>::get, QV_REQ_##req},
#define QV_R_PLACE(P, key, T, req) ::quorvane::detail::PlaceIn(probe, probe.P##_.storage),

// QV_RECORD(Name) or, for a record whose strict reading tests its required keys in an order of
// its own rather than in the order of the properties, QV_RECORD(Name, "k1", "k2", ...). Besides
// the accessors, every record has ToMap and MarshalJSON, and UnmarshalJSON when it has a
// required property (a template, so that the test waits until the record is complete); they are
// defined with the descriptor.
#define QV_RECORD(Name, ...)                                                                     \
  class Name : public ::quorvane::ArenaHold {                                                    \
   public:                                                                                       \
    using Self = Name;                                                                           \
    Name();                                                                                      \
    Name(const Name&);                                                                           \
    Name(Name&&) noexcept;                                                                       \
    Name& operator=(const Name&);                                                                \
    Name& operator=(Name&&) noexcept;                                                            \
    ~Name();                                                                                     \
    QV_FIELDS_##Name(QV_R_ACCESSORS)                                                             \
    ::qv::Result<::quorvane::Map<::quorvane::Any>> ToMap() const;                                \
    ::qv::Result<std::string> MarshalJSON() const;                                               \
    template <class S = Name>                                                                    \
      requires(S::kHasRequired)                                                                  \
    ::qv::Err UnmarshalJSON(std::string_view data) {                                             \
      return ::quorvane::codec::ReadJSON(S::QvType(), static_cast<S*>(this), data);              \
    }                                                                                            \
    static constexpr bool kHasRequired = false QV_FIELDS_##Name(QV_R_ISREQ);                     \
    /* The order in which a strict reading tests the required keys, where it is not theirs. */   \
    static constexpr auto kRequiredOrder = ::quorvane::detail::KeyList(__VA_ARGS__);             \
    static const ::quorvane::codec::RecordDesc& Descriptor();                                    \
    static const ::quorvane::codec::TypeDesc& QvType();                                          \
    static bool QvArenaTrivial();                                                                \
                                                                                                 \
   private:                                                                                      \
    QV_FIELDS_##Name(QV_R_MEMBER)                                                                \
  };

// The definitions behind a record's class. Copies and moves go property by property through
// the descriptor: the same few functions serve every record.
#define QV_RECORD_DEFINE(Name)                                                                      \
  Name::Name() = default;                                                                           \
  Name::Name(const Name& o) : Name() { ::quorvane::codec::CopyFields(Descriptor(), this, &o); }     \
  Name::Name(Name&& o) noexcept : Name() {                                                          \
    ::quorvane::codec::MoveRecord(Descriptor(), this, *this, &o, o); /* takes the arena along */    \
  }                                                                                                 \
  /* A copy first, so that assigning a part of this record to it is safe. */                        \
  Name& Name::operator=(const Name& o) {                                                            \
    if (this != &o) {                                                                               \
  Name copy(o);                                                                                     \
  *this = std::move(copy);                                                                          \
    }                                                                                               \
    return *this;                                                                                   \
  }                                                                                                 \
  Name& Name::operator=(Name&& o) noexcept {                                                        \
    if (this != &o) ::quorvane::codec::MoveRecord(Descriptor(), this, *this, &o, o);               \
    return *this;                                                                                   \
  }                                                                                                 \
  Name::~Name() = default;                                                                          \
  QV_FIELDS_##Name(QV_R_SETTERS_OF(Name))                                                           \
  const ::quorvane::codec::RecordDesc& Name::Descriptor() {                                         \
    static const ::quorvane::codec::RecordDesc d = [] {                                             \
  static constexpr ::quorvane::codec::FieldInit fields[] = {QV_FIELDS_##Name(QV_R_FIELD)};          \
  /* Each property's place, measured on an empty record (which owns nothing: its storage is         \
         simply left afterwards). */                                                                \
  alignas(Name) unsigned char room[sizeof(Name)];                                                   \
  const Name& probe = *::new (static_cast<void*>(room)) Name();                                     \
  const std::size_t places[] = {QV_FIELDS_##Name(QV_R_PLACE)};                                      \
  return ::quorvane::codec::RecordDesc(#Name, fields, places, &Name::QvType(), Name::kRequiredOrder);     \
    }();                                                                                            \
    return d;                                                                                       \
  }                                                                                                 \
  const ::quorvane::codec::TypeDesc& Name::QvType() { return ::quorvane::codec::RecordType<Name>(); }     \
  bool Name::QvArenaTrivial() { return ::quorvane::codec::IsArenaTrivial(Descriptor()); }         \
  ::qv::Result<::quorvane::Map<::quorvane::Any>> Name::ToMap() const {                             \
    return {::quorvane::codec::RecordToMap(Descriptor(), this), nullptr};                          \
  }                                                                                                 \
  ::qv::Result<std::string> Name::MarshalJSON() const {                                            \
    ::qv::Result<std::string> r;                                                                    \
    r.err = ::quorvane::codec::WriteJSON(QvType(), this, r.value);                                  \
    if (r.err) r.value.clear();                                                                     \
    return r;                                                                                       \
  }

namespace quorvane::detail {
// Whether a nullable property is present: as a value or as null; an any-value that holds null
// counts as absent, as any-values are tested for nothing.
template <class S>
bool NullableHas(const Nullable<S>& v) {
  if constexpr (std::is_same_v<typename Nullable<S>::value_type, Any>) return v.has_value() && !v->is_null();
  else return v.has_value() || v.is_null();
}
// A record's property: its storage S and what the accessors do with it. Required: a required
// property, which always answers a value.
template <class S, bool Required>
struct Field {
  using T = std::remove_cvref_t<decltype(*std::declval<const S&>())>;
  S storage;

  const T& Get() const { return storage ? *storage : EmptyValue<T>(); }
  // Filled member by member: cheaper to compile than pair's constructors.
  std::pair<const T*, bool> GetOk() const {
    std::pair<const T*, bool> r;
    r.second = true;
    if (Has()) r.first = storage.has_value() ? &*storage : &EmptyValue<T>();  // (a nullable one may hold null)
    else if (Required) r.first = &EmptyValue<T>();
    else {
      // An absent map of any values answers an empty map (and false).
      r.first = std::is_same_v<T, Map<Any>> ? &EmptyValue<T>() : nullptr;
      r.second = false;
    }
    return r;
  }
  // Takes the value from v.
  void Set(T& v) { storage = static_cast<T&&>(v); }
  bool Has() const {
    if constexpr (requires { storage.is_null(); }) return NullableHas(storage);
    else return storage.has_value();
  }
  void Reset() { storage.reset(); }
  void SetNull() { storage.set_null(); }
};

}  // namespace quorvane::detail
