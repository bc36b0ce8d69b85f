#pragma once
// What the codec's reader and its piecewise reader of large answers share (not part of the
// codec's interface).
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/codec.hpp"
#include "quorvane/codec/simdjson_internals.hpp"

namespace quorvane::codec {

inline const char* JsonKindName(element_type t) {
  switch (t) {
    case element_type::ARRAY: return "array";
    case element_type::OBJECT: return "object";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return "number";
    case element_type::STRING: return "string";
    case element_type::BOOL: return "bool";
    case element_type::NULL_VALUE: return "null";
  }
  return "value";
}

// The map and record properties one object has given so far (by their FieldDesc::mark): one
// given again is read afresh, not into what the earlier one gave (the later value counts, whole).
// The first 64 are bits of a word; a record with more keeps the rest at the top of the reader's
// `more`, which nested objects only use above them and give back before this one goes on.
class Given {
 public:
  explicit Given(std::vector<std::uint64_t>& more) noexcept : more_(more) {}
  Given(const Given&) = delete;
  Given& operator=(const Given&) = delete;
  ~Given() {
    if (from_ != kNone) more_.resize(from_);
  }
  // Whether the property was given before in this object; marks it given.
  bool Again(const FieldDesc& f) {
    if (f.mark < 64) {
      const std::uint64_t bit = std::uint64_t{1} << f.mark;
      const bool again = (bits_ & bit) != 0;
      bits_ |= bit;
      return again;
    }
    return f.mark != FieldDesc::kNoMark && AgainBeyond(f.mark - 64);
  }

 private:
  bool AgainBeyond(std::size_t i) {
    if (from_ == kNone) from_ = more_.size();
    const std::size_t w = from_ + i / 64;
    if (more_.size() <= w) more_.resize(w + 1, 0);
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    const bool again = (more_[w] & bit) != 0;
    more_[w] |= bit;
    return again;
  }
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::uint64_t bits_ = 0;
  std::size_t from_ = kNone;
  std::vector<std::uint64_t>& more_;
};

struct Reader {
  bool strict = false;
  Arena* arena = nullptr;  // where new texts, lists and boxed records go; null: the heap
  // What the reading may still put on the heap (any-values, and what is read without an
  // arena: lists, maps and values at the top): past it the reading is refused, as a record's
  // is past its arena's budget.
  std::size_t heap_left = static_cast<std::size_t>(-1);
  std::vector<std::uint64_t> given_more;  // Given's marks beyond the first 64 of a record
  qv::Err first;    // the first error in data order
  int mismatches = 0;  // every mismatch, reported or not
  // Where the value being read sits, for messages: "Record.key".
  std::string_view record;
  std::string_view key;

  void Mismatch(element e, const TypeDesc& t, const char* detail = nullptr) {
    ++mismatches;
    if (first) return;
    std::string msg = "json: cannot unmarshal ";
    msg += JsonKindName(e.type());
    if (detail) {
      msg += ' ';
      msg += detail;
    }
    if (!record.empty()) {
      msg += " into field ";
      msg.append(record);
      msg += '.';
      msg.append(key);
    } else {
      msg += " into value";
    }
    msg += " of type ";
    msg.append(t.kind == Kind::kRecord ? t.record().name : t.name);
    first = qv::MakeError(std::move(msg));
  }
  void Fail(std::string msg) {
    ++mismatches;
    if (!first) first = qv::MakeError(std::move(msg));
  }

  // The value inside the optional storage `slot` (of type opt), made present when absent.
  void* Present(const TypeDesc& opt, void* slot) {
    return opt.opt_has(slot) ? const_cast<void*>(opt.opt_get(slot)) : Emplace(opt, slot);
  }
  // Inline in every loop that reads texts: the arena's path is the common one.
  void SetText(Text& t, std::string_view s) {
    if (arena) detail::StorageAccess::SetText(t, s, *arena);
    else SetHeapText(t, s);
  }
  [[gnu::noinline]] void SetHeapText(Text& t, std::string_view s) {
    if (!s.empty()) Charge(s.size() + kBlock);
    t.assign(s);
  }
  // About what the allocator takes beside each block it gives.
  static constexpr std::size_t kBlock = 16;
  void Charge(std::size_t bytes) {
    if (bytes > heap_left) throw ArenaLimit();
    heap_left -= bytes;
  }
  // n new empty elements of the list or map v (of type t), in place of its own; the first.
  void* ResetList(const TypeDesc& t, void* v, std::size_t n) {
    if (!arena && n) Charge(n * t.elem_size + kBlock);
    return t.kind == Kind::kMap ? t.map_reset(v, n, arena) : t.list_reset(v, n, arena);
  }
  // The optional storage `slot` (of type opt) made present with an empty value; the value.
  void* Emplace(const TypeDesc& opt, void* slot) {
    // A record on the heap: about its properties' storage.
    if (!arena && opt.elem->kind == Kind::kRecord) Charge(opt.elem->record().fields.size() * 24 + kBlock);
    return opt.opt_emplace(slot, arena);
  }
  // Reads e into the value v of type t (v already holds an empty value of t).
  void Read(element e, const TypeDesc& t, void* v);
  void ReadList(element arr, const TypeDesc& t, void* v);
  void ReadRecord(element e, const RecordDesc& rd, void* rec);
  void ReadAny(element e, Any& out);
};


// The thread's parser of whole documents, and the one whose first stage splits large answers.
simdjson::dom::parser& ThreadParser();
simdjson::dom::parser& ThreadSplitter();

// What a decoded record is made of goes into the record's own arena; other targets (lists,
// maps, scalars at the top) keep their values on the heap, since they have no arena to carry.
inline Arena* ArenaFor(const TypeDesc& t, void* v, std::size_t hint) {
  if (t.kind != Kind::kRecord) return nullptr;
  return &detail::StorageAccess::ArenaOf(*t.record_hold(v), hint);
}

// The typed form of an answer takes about one and a half times as many bytes as its text.
inline std::size_t ArenaHint(std::size_t text_size) { return text_size + text_size / 2; }

// The most memory one reading may add to a record's arena: the typed form of an answer takes
// about one and a half times its text, and even lists of small objects in large records stay
// far below this. More means an answer made to exhaust memory: it is refused.
inline std::size_t ReadingBudget(std::size_t text_size) {
  constexpr std::size_t kFloor = std::size_t{64} << 20;
  constexpr std::size_t kTimesText = 64;
  return kFloor + (text_size > (static_cast<std::size_t>(-1) - kFloor) / kTimesText ? static_cast<std::size_t>(-1) - kFloor
                                                                                    : text_size * kTimesText);
}

// Holds the arena to the budget of one reading, and lifts the limit afterwards.
class BudgetScope {
 public:
  BudgetScope(Arena* a, std::size_t text_size) : a_(a) {
    if (a_) a_->SetLimit(a_->Reserved() + ReadingBudget(text_size));
  }
  ~BudgetScope() {
    if (a_) a_->SetLimit(static_cast<std::size_t>(-1));
  }
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;

 private:
  Arena* a_;
};

inline qv::Err OutOfMemory(bool budget) {
  return qv::MakeError(budget ? "json: the answer would take too much memory to read (more than 64 times its size)"
                              : "json: out of memory while reading the answer");
}

// Reads a large answer in pieces (client/codec/large_answers.cpp); false when it is to be read whole.
// With `err` the result of the reading.
bool ReadInPieces(const TypeDesc& type, void* value, std::string_view json, std::size_t spare, qv::Err& err);

}  // namespace quorvane::codec
