#pragma once
// The generic codec's interface: the descriptors that tell it the C++ types of the record
// template (TypeDesc, one per type; RecordDesc, one per record, built from the record's table)
// and its entry points. The record template (client/record.hpp) builds the descriptors; the
// codec's parts are in client/codec/: descriptors.cpp (the record descriptor, copies and
// moves), writer.cpp (JSON and map forms), reader.cpp (whole readings), large_answers.cpp (large
// answers read in pieces), simdjson_internals.hpp (what the reader uses of simdjson beyond its
// public interface).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvane/storage.hpp"
#include "quorvane/qv/errors.hpp"

namespace quorvane {

using Bool = bool;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
// Any JSON value. Objects are maps from text, arrays lists, numbers doubles; null is nothing.
using Any = nlohmann::json;

// The any-value form of the text, list and map types, for nlohmann's conversions.
void to_json(Any& j, const Text& t);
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
  void (*map_each)(const void*, void* cookie, void (*f)(void* cookie, std::string_view, const void*)) = nullptr;
  // n new empty entries (each elem_size bytes: the key's Text at map_key_offset, the value at
  // map_value_offset) in place of the old ones (map_reset) or after them (map_extend);
  // map_finish then orders them by key, a later entry winning over an earlier one.
  void* (*map_reset)(void*, std::size_t n, Arena*) = nullptr;
  void* (*map_extend)(void*, std::size_t n, Arena*) = nullptr;
  void (*map_finish)(void*) = nullptr;
  std::size_t map_key_offset = 0;
  std::size_t map_value_offset = 0;
  // optional
  bool (*opt_has)(const void*) = nullptr;
  bool (*opt_null)(const void*) = nullptr;      // nullable storage only: present as null
  void* (*opt_emplace)(void*, Arena*) = nullptr;  // makes it present with an empty value, returns the value
  void (*opt_reset)(void*) = nullptr;
  const void* (*opt_get)(const void*) = nullptr;
  void (*opt_copy)(void* to, const void* from) = nullptr;  // assigns a copy of the storage
  void (*opt_move)(void* to, void* from) = nullptr;        // moves the storage
  // record
  void (*record_reset)(void*) = nullptr;        // back to a new empty record
  void (*record_swap)(void*, void*) = nullptr;
  void* (*record_new)() = nullptr;              // a new empty record on the heap
  void (*record_delete)(void*) = nullptr;
  ArenaHold* (*record_hold)(void*) = nullptr;   // the arena the record owns
  std::string_view name;                        // readable kind name for messages
};

// One property of a record. Its storage (Storage<T>: std::optional<T>, OptionalValue<T>, or
// OptionalBox<T> for large records) is at `offset`.
struct FieldDesc {
  std::string_view key;   // JSON key, as the service spells it
  std::string_view name;  // property name in the code
  const TypeDesc* type;   // the std::optional<T> of the storage
  std::size_t offset;
  bool required;
  Kind kind = Kind::kOptional;  // the kind of the value inside the storage (set by RecordDesc)
  std::uint64_t prefix = 0;     // the key's first 8 bytes, zero-padded (set by RecordDesc)
  // Maps and records (nullable ones too), which a reading fills in place: their ordinal among the
  // record's maps and records, by which the reader marks them given (set by RecordDesc).
  static constexpr std::uint32_t kNoMark = static_cast<std::uint32_t>(-1);
  std::uint32_t mark = kNoMark;
};

// A property as its record's table gives it (FieldDesc without its place).
struct FieldInit {
  std::string_view key;
  std::string_view name;
  const TypeDesc& (*type)();
  bool required;
};

struct RecordDesc {
  std::string_view name;
  std::vector<FieldDesc> fields;  // in ascending byte order of their JSON keys
  std::vector<std::int32_t> slots;  // open-addressing hash of the keys: field index or -1
  std::vector<std::string> quoted;  // each key as written: "key":
  std::vector<std::int32_t> required;  // the required properties, in the order a strict reading tests them
  bool has_required = false;
  const TypeDesc* self = nullptr;
  mutable std::atomic<signed char> arena_trivial{-1};  // IsArenaTrivial, once known
  // Index of the property with exactly this key, or -1.
  int Find(std::string_view key) const;
  // Index of the property whose key equals this one without regard to letter case, or -1.
  int FindFold(std::string_view key) const;
  // `offsets`: where each property of `init` sits in the record. `required_order`: keys of
  // required properties to test first, in that order (the rest follow in property order).
  RecordDesc(std::string_view n, std::span<const FieldInit> init, std::span<const std::size_t> offsets,
             const TypeDesc* s, std::span<const std::string_view> required_order);
};

// Scalar descriptors, defined by the codec.
extern const TypeDesc kTextDesc, kBoolDesc, kInt32Desc, kInt64Desc, kDateTimeDesc, kAnyDesc;

// Whether a record built by the codec in an arena owns nothing outside it (no any-values
// anywhere in it), so that its destructor can be skipped when the arena goes.
bool IsArenaTrivial(const RecordDesc& desc);

// The generic codec (client/codec/).
// Writes the JSON form of the value (compact, keys in byte order, HTML-safe escaping).
qv::Err WriteJSON(const TypeDesc& type, const void* value, std::string& out);
// Reads JSON text into the value. Records without required properties (and every value
// that is not a record) are read leniently; records with required properties strictly,
// with their required-key test first (UnmarshalJSON).
// `spare`: how many bytes past the end of the text may be read (a std::string's spare
// capacity); with enough of them the text is parsed in place instead of being copied first.
qv::Err ReadJSON(const TypeDesc& type, void* value, std::string_view json, std::size_t spare = 0);
// Copies (assigns) or moves every property of the record `from` into `to`, of one record type.
void CopyFields(const RecordDesc& desc, void* to, const void* from);
void MoveFields(const RecordDesc& desc, void* to, void* from) noexcept;
// Moves the record `from` into `to` (of one record type; each with its hold): `to` takes the
// arena and every value of `from`, and frees the arena it held only afterwards, once the old
// values that lived in it were replaced. O(properties); nothing is copied.
void MoveRecord(const RecordDesc& desc, void* to, ArenaHold& to_hold, void* from, ArenaHold& from_hold) noexcept;
// The record as a map from JSON key to value (ToMap).
Map<Any> RecordToMap(const RecordDesc& desc, const void* record);

}  // namespace codec

}  // namespace quorvane
