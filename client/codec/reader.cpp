// The codec's reader: parses the text with simdjson's DOM parser (which checks the whole text
// first, so a syntax error anywhere is reported before anything is read) and walks the
// document's tape into the typed values, leniently or strictly.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "quorvane/codec.hpp"
#include "quorvane/codec/common.hpp"
#include "quorvane/codec/reader.hpp"
#include "quorvane/datetime.hpp"
#include "qv/core/utf8.hpp"

namespace quorvane::codec {

// The first 8 bytes of a key of the parsed document, zero-padded like FieldDesc::prefix.
// simdjson's string buffer is padded past its last string, so 8 bytes can always be read.
static inline std::uint64_t TapeKeyPrefix(std::string_view k) {
  std::uint64_t x;
  std::memcpy(&x, k.data(), 8);
  return k.size() >= 8 ? x : (x & ((std::uint64_t{1} << (8 * k.size())) - 1));
}

// Whether the document's key k (with its prefix) is the property's key: the first 8 bytes
// are compared as one word, the rest 8 bytes at a time, the last word overlapping.
static inline bool IsKey(const FieldDesc& f, std::string_view k, std::uint64_t prefix) {
  const size_t n = k.size();
  if (f.prefix != prefix || f.key.size() != n) return false;
  if (n <= 8) return true;
  const char* p = f.key.data();
  const char* q = k.data();
  std::uint64_t x, y;
  for (size_t i = 8; i + 8 < n; i += 8) {
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, q + i, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, p + n - 8, 8);
  std::memcpy(&y, q + n - 8, 8);
  return x == y;
}

// Any-values live on the heap: each is charged about what it allocates there (the string's
// characters beyond the short-string room, the array's places, the object's tree nodes).
void Reader::ReadAny(element e, Any& out) {
  constexpr std::size_t kShort = 15;  // characters a std::string holds without the heap
  constexpr std::size_t kNode = 32 + sizeof(std::string) + sizeof(Any);  // a tree node of an object
  switch (e.type()) {
    case element_type::NULL_VALUE: out = nullptr; return;
    case element_type::BOOL: out = bool(e.boolean()); return;
    case element_type::INT64: out = static_cast<double>(e.i64()); return;
    case element_type::UINT64: out = static_cast<double>(e.u64()); return;
    case element_type::DOUBLE: out = e.dbl(); return;
    case element_type::STRING: {
      std::string_view s = e.str();
      Charge(sizeof(std::string) + kBlock + (s.size() > kShort ? s.size() + 1 + kBlock : 0));
      out = std::string(s);
      return;
    }
    case element_type::ARRAY: {
      const std::size_t n = e.count();
      Charge(sizeof(Any::array_t) + kBlock + n * sizeof(Any) + kBlock);
      out = Any::array();
      auto& arr = out.get_ref<Any::array_t&>();
      arr.reserve(n);
      for (element x : Elements(e)) {
        arr.emplace_back();
        ReadAny(x, arr.back());
      }
      return;
    }
    case element_type::OBJECT: {
      Charge(sizeof(Any::object_t) + kBlock);
      out = Any::object();
      auto& obj = out.get_ref<Any::object_t&>();
      for (auto field : Fields(e)) {
        Charge(kNode + kBlock + (field.key.size() > kShort ? field.key.size() + 1 + kBlock : 0));
        Any& slot = obj[std::string(field.key)];
        ReadAny(field.value, slot);
      }
      return;
    }
  }
}

void Reader::Read(element e, const TypeDesc& t, void* v) {
  const element_type et = e.type();
  switch (t.kind) {
    case Kind::kText:
      if (et == element_type::NULL_VALUE) return;
      if (et != element_type::STRING) return Mismatch(e, t);
      SetText(*static_cast<Text*>(v), e.str());
      return;
    case Kind::kBool:
      if (et == element_type::NULL_VALUE) return;
      if (et != element_type::BOOL) return Mismatch(e, t);
      *static_cast<bool*>(v) = e.boolean();
      return;
    case Kind::kInt32:
    case Kind::kInt64: {
      if (et == element_type::NULL_VALUE) return;
      const bool w32 = t.kind == Kind::kInt32;
      if (et == element_type::INT64) {
        int64_t x = e.i64();
        if (w32 && (x < INT32_MIN || x > INT32_MAX)) return Mismatch(e, t, "out of range");
        if (w32) *static_cast<int32_t*>(v) = static_cast<int32_t>(x);
        else *static_cast<int64_t*>(v) = x;
        return;
      }
      if (et == element_type::UINT64) return Mismatch(e, t, "out of range");
      if (et == element_type::DOUBLE) {
        // An integer too long for 64 bits is read as a double (WidenBigIntegers): out of range.
        const double d = e.dbl();
        if (d == std::trunc(d) && std::fabs(d) >= 9223372036854775808.0) return Mismatch(e, t, "out of range");
        return Mismatch(e, t, "with a fraction or an exponent");
      }
      return Mismatch(e, t);
    }
    case Kind::kDateTime: {
      if (et == element_type::NULL_VALUE) return;
      if (et != element_type::STRING) return Mismatch(e, t);
      auto r = DateTime::Parse(e.str());
      if (r.err) return Fail(r.err->Error());
      *static_cast<DateTime*>(v) = r.value;
      return;
    }
    case Kind::kAny: ReadAny(e, *static_cast<Any*>(v)); return;
    case Kind::kList:
      if (et == element_type::NULL_VALUE) return;
      if (et != element_type::ARRAY) return Mismatch(e, t);
      return ReadList(e, t, v);
    case Kind::kMap: {
      if (et == element_type::NULL_VALUE) return;
      if (et != element_type::OBJECT) return Mismatch(e, t);
      // Into a map that has entries already (read into a record that held them before): they
      // stay, and the document's keys replace theirs. Either way the new entries go where the
      // map's are.
      const std::size_t n = e.count();
      if (!arena) Charge(n * t.elem_size + kBlock);
      char* entry = static_cast<char*>(t.list_size(v) != 0 ? t.map_extend(v, n, arena) : t.map_reset(v, n, arena));
      for (auto field : Fields(e)) {
        SetText(*reinterpret_cast<Text*>(entry + t.map_key_offset), field.key);
        Read(field.value, *t.elem, entry + t.map_value_offset);
        entry += t.elem_size;
      }
      t.map_finish(v);
      return;
    }
    case Kind::kRecord:
      if (et == element_type::NULL_VALUE) return;
      if (et != element_type::OBJECT) return Mismatch(e, t);
      return ReadRecord(e, t.record(), v);
    case Kind::kOptional: {
      if (et == element_type::NULL_VALUE) {
        t.opt_reset(v);
        return;
      }
      bool had = t.opt_has(v);
      void* inner = had ? const_cast<void*>(t.opt_get(v)) : Emplace(t, v);
      const int before = mismatches;
      Read(e, *t.elem, inner);
      // A value of the wrong kind leaves an absent property absent; a list, map or record
      // with a mismatch somewhere inside keeps what was read of it.
      const Kind k = t.elem->kind;
      const bool container = (k == Kind::kList && et == element_type::ARRAY) ||
                             ((k == Kind::kMap || k == Kind::kRecord) && et == element_type::OBJECT);
      if (!had && mismatches != before && !container) t.opt_reset(v);
      return;
    }
  }
}

// Whether a JSON value of this tag can be read into a value of the kind (null into any).
static inline bool Fits(char tag, Kind k) {
  if (tag == 'n') return true;
  switch (k) {
    case Kind::kText:
    case Kind::kDateTime: return tag == '"';
    case Kind::kBool: return tag == 't' || tag == 'f';
    case Kind::kInt32:
    case Kind::kInt64: return tag == 'l' || tag == 'u' || tag == 'd';
    case Kind::kList: return tag == '[';
    case Kind::kMap:
    case Kind::kRecord: return tag == '{';
    default: return true;
  }
}

// Replaces the list v (of type t) by the elements of the array arr. Only elements of a kind
// that fits get a place: each other one is a mismatch, and an array of them costs no memory.
void Reader::ReadList(element arr, const TypeDesc& t, void* v) {
  const TypeDesc& et = *t.elem;
  std::size_t n = arr.count();
  bool all_fit = true;
  for (element x : Elements(arr)) all_fit = all_fit && Fits(x.tag(), et.kind);
  if (!all_fit) {
    n = 0;
    for (element x : Elements(arr)) n += Fits(x.tag(), et.kind) ? 1 : 0;
  }
  char* slot = static_cast<char*>(ResetList(t, v, n));
  // Lists of texts and of records are the common ones: read their elements directly.
  for (element x : Elements(arr)) {
    if (et.kind == Kind::kText && x.tag() == '"') SetText(*reinterpret_cast<Text*>(slot), x.str());
    else if (et.kind == Kind::kRecord && x.tag() == '{') ReadRecord(x, et.record(), slot);
    else if (!Fits(x.tag(), et.kind)) {
      Mismatch(x, et);
      continue;
    } else Read(x, et, slot);
    slot += t.elem_size;
  }
}

void Reader::ReadRecord(element e, const RecordDesc& rd, void* rec) {
  if (e.type() != element_type::OBJECT) {
    if (first) return;
    std::string msg = "json: cannot unmarshal ";
    msg += JsonKindName(e.type());
    msg += " into record ";
    msg.append(rd.name);
    first = qv::MakeError(std::move(msg));
    return;
  }
  const std::string_view saved_record = record, saved_key = key;
  // Answers usually come with their keys in property order: try the next property first.
  size_t next = 0;
  const size_t nfields = rd.fields.size();
  Given given(given_more);
  for (auto field : Fields(e)) {
    // The next property, or one of the few after it (absent properties leave gaps), else the
    // hash, else the key without regard to letter case.
    const std::uint64_t prefix = TapeKeyPrefix(field.key);
    int idx = -1;
    if (next < nfields && IsKey(rd.fields[next], field.key, prefix)) {
      idx = static_cast<int>(next);
    } else {
      for (size_t j = next + 1, stop = std::min(nfields, next + 4); j < stop; ++j)
        if (IsKey(rd.fields[j], field.key, prefix)) {
          idx = static_cast<int>(j);
          break;
        }
    }
    if (idx < 0) idx = rd.Find(field.key);
    if (idx < 0) idx = rd.FindFold(field.key);
    if (idx < 0) {
      if (strict && !first) first = qv::MakeError("json: unknown field \"" + std::string(field.key) + "\"");
      continue;
    }
    next = static_cast<size_t>(idx) + 1;
    const FieldDesc& f = rd.fields[static_cast<size_t>(idx)];
    void* slot = FieldPtr(rec, f);
    const element_type vt = field.value.type();
    if (vt == element_type::NULL_VALUE) {
      // null makes an optional property absent and leaves a required one as it was.
      if (!f.required) f.type->opt_reset(slot);
      continue;
    }
    // Direct paths for the common cases: a value of the property's own kind. A map or record
    // given again in this object is the last one given, not a merge: it starts afresh (tested
    // here, where the kind is known anyway, so that other properties pay nothing for it).
    switch (f.kind) {
      case Kind::kText:
        if (vt == element_type::STRING) {
          auto& o = *static_cast<std::optional<Text>*>(slot);
          if (!o) o.emplace();
          SetText(*o, field.value.str());
          continue;
        }
        break;
      case Kind::kBool:
        if (vt == element_type::BOOL) {
          *static_cast<std::optional<bool>*>(slot) = field.value.boolean();
          continue;
        }
        break;
      case Kind::kInt64:
        if (vt == element_type::INT64) {
          *static_cast<std::optional<std::int64_t>*>(slot) = field.value.i64();
          continue;
        }
        break;
      case Kind::kDateTime:
        if (vt == element_type::STRING) {
          auto r = DateTime::Parse(field.value.str());
          if (r.err) break;  // the general path reports it
          *static_cast<std::optional<DateTime>*>(slot) = r.value;
          continue;
        }
        break;
      case Kind::kList:
        if (vt == element_type::ARRAY) {
          record = rd.name;
          key = f.key;
          ReadList(field.value, *f.type->elem, Present(*f.type, slot));
          continue;
        }
        break;
      case Kind::kMap:
      case Kind::kOptional:  // nullable: a map or record among them is marked too
        if (given.Again(f)) f.type->opt_reset(slot);
        break;
      case Kind::kRecord:
        if (given.Again(f)) f.type->opt_reset(slot);
        if (vt == element_type::OBJECT) {
          ReadRecord(field.value, f.type->elem->record(), Present(*f.type, slot));
          continue;
        }
        break;
      default: break;
    }
    record = rd.name;
    key = f.key;
    Read(field.value, *f.type, slot);
  }
  record = saved_record;
  key = saved_key;
}

namespace {

// Replaces every invalid UTF-8 sequence by U+FFFD, so that text with broken bytes inside its
// strings is still read (as the writer would have written it).
std::string SanitizeUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (size_t i = 0; i < s.size();) {
    const size_t len = qv::Utf8SequenceLength(s, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

// Integers too long for 64 bits are read as the doubles they are (as any JSON reader without
// a big-number type does): a ".0" after each such literal lets the parser take it as one.
// Outside strings only; the text is otherwise unchanged.
std::string WidenBigIntegers(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  bool in_string = false;
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\' && i + 1 < s.size()) {
        out.push_back(s[i + 1]);
        i += 2;
        continue;
      }
      if (c == '"') in_string = false;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = true;
      out.push_back(c);
      ++i;
      continue;
    }
    if ((c >= '0' && c <= '9') || c == '-') {
      size_t j = i + (c == '-' ? 1 : 0);
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      out.append(s.substr(i, j - i));
      bool plain = j >= s.size() || (s[j] != '.' && s[j] != 'e' && s[j] != 'E');
      if (plain && j - i >= 20) out += ".0";
      i = j;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace

simdjson::dom::parser& ThreadParser() {
  thread_local simdjson::dom::parser parser;
  return parser;
}

namespace {

qv::Err Parse(std::string_view json, std::size_t spare, Tape& tape, element& root, std::string& holder) {
  auto& parser = ThreadParser();
  auto r = parser.parse(json.data(), json.size(), spare < simdjson::SIMDJSON_PADDING);
  if (r.error() == simdjson::UTF8_ERROR) {
    holder = SanitizeUtf8(json);
    r = parser.parse(holder.data(), holder.size(), true);
  }
  if (r.error() == simdjson::NUMBER_ERROR) {
    holder = WidenBigIntegers(holder.empty() ? json : std::string_view(holder));
    r = parser.parse(holder.data(), holder.size(), true);
  }
  if (r.error()) {
    if (r.error() == simdjson::EMPTY) return qv::MakeError("unexpected end of JSON input");
    return qv::MakeError(std::string("invalid JSON: ") + simdjson::error_message(r.error()));
  }
  // The root value is the tape's second word (the first marks the document).
  tape = TapeOf(parser.doc);
  root = element(&tape, 1);
  return nullptr;
}

// UnmarshalJSON of a record with required properties.
qv::Err ReadStrictRecord(element root, const TypeDesc& t, void* rec, std::size_t text_size) {
  const std::size_t hint = ArenaHint(text_size);
  const RecordDesc& rd = t.record();
  if (root.type() != element_type::OBJECT && root.type() != element_type::NULL_VALUE)
    return qv::MakeError(std::string("json: cannot unmarshal ") + JsonKindName(root.type()) + " into record " +
                         std::string(rd.name));
  // The required keys, exactly, in the record's order; a null value counts as given.
  for (const std::int32_t i : rd.required) {
    const FieldDesc& f = rd.fields[static_cast<size_t>(i)];
    bool found = false;
    if (root.type() == element_type::OBJECT)
      for (auto field : Fields(root))
        if (field.key == f.key) {
          found = true;
          break;
        }
    if (!found) return qv::MakeError("no value given for required property " + std::string(f.key));
  }
  if (root.type() == element_type::NULL_VALUE) {
    t.record_reset(rec);
    return nullptr;
  }
  // Read into a fresh record; the target changes only when everything was read.
  std::unique_ptr<void, void (*)(void*)> fresh(t.record_new(), t.record_delete);
  Reader r;
  r.strict = true;
  r.arena = ArenaFor(t, fresh.get(), hint);
  r.heap_left = ReadingBudget(text_size);
  {
    BudgetScope budget(r.arena, text_size);
    try {
      r.ReadRecord(root, rd, fresh.get());
    } catch (const ArenaLimit&) {
      return OutOfMemory(true);
    } catch (const std::bad_alloc&) {
      return OutOfMemory(false);
    }
  }
  if (r.first) return r.first;
  t.record_swap(rec, fresh.get());
  return nullptr;
}

}  // namespace

// The parser's buffers stay sized for the largest document it has read. After a document too
// large for the codec's cache they are given back (its touched memory is about three times the
// document), so that a large answer does not leave them behind.
class ParserRelease {
 public:
  explicit ParserRelease(std::size_t size) : size_(size) {}
  ~ParserRelease() {
    if (size_ <= CodecCache() / 4) return;
    ThreadParser() = simdjson::dom::parser();
    ThreadSplitter() = simdjson::dom::parser();
    // The allocator keeps freed blocks below its mapping threshold in its heap: hand them back.
    ::malloc_trim(0);
  }
  ParserRelease(const ParserRelease&) = delete;
  ParserRelease& operator=(const ParserRelease&) = delete;

 private:
  std::size_t size_;
};

// Before a record that holds the arena of an earlier answer is read into again: its values go
// to the heap (a copy) and that arena is freed, so that a record read into again and again
// holds what it holds now, not every answer read into it. (A strict reading reads into a
// fresh record, whose arena replaces the old one.)
static void LeaveArena(const TypeDesc& t, void* v) {
  if (t.kind == Kind::kOptional) {
    if (t.opt_has(v)) LeaveArena(*t.elem, const_cast<void*>(t.opt_get(v)));
    return;
  }
  if (t.kind != Kind::kRecord || t.record().has_required) return;
  if (detail::StorageAccess::ArenaBytes(*t.record_hold(v)) == 0) return;
  std::unique_ptr<void, void (*)(void*)> copy(t.record_new(), t.record_delete);
  CopyFields(t.record(), copy.get(), v);
  t.record_swap(v, copy.get());
}

qv::Err ReadJSON(const TypeDesc& type, void* value, std::string_view json, std::size_t spare) {
  ParserRelease release(json.size());
  try {
    LeaveArena(type, value);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(false);
  }
  if (qv::Err err; ReadInPieces(type, value, json, spare, err)) return err;
  Tape tape;
  element root;
  std::string holder;
  if (auto err = Parse(json, spare, tape, root, holder)) return err;
  const std::size_t hint = ArenaHint(json.size());
  const TypeDesc* t = &type;
  void* v = value;
  if (t->kind == Kind::kOptional) {
    // null leaves the target as it was (no value).
    if (root.type() == element_type::NULL_VALUE) return nullptr;
    if (t->elem->kind == Kind::kRecord && t->elem->record().has_required) {
      // Read into a fresh value so that a failure leaves no half value behind.
      bool had = t->opt_has(v);
      void* inner = had ? const_cast<void*>(t->opt_get(v)) : t->opt_emplace(v, nullptr);
      qv::Err err = ReadStrictRecord(root, *t->elem, inner, json.size());
      if (err && !had) t->opt_reset(v);
      return err;
    }
    // A value that cannot be the kind leaves an absent target absent.
    if (!t->opt_has(v) && !Fits(root.tag(), t->elem->kind)) {
      Reader r;
      r.Mismatch(root, *t->elem);
      return r.first;
    }
    if (!t->opt_has(v)) t->opt_emplace(v, nullptr);
    v = const_cast<void*>(t->opt_get(v));
    t = t->elem;
  } else if (t->kind == Kind::kRecord && t->record().has_required) {
    return ReadStrictRecord(root, *t, v, json.size());
  }
  Reader r;
  r.arena = ArenaFor(*t, v, hint);
  r.heap_left = ReadingBudget(json.size());
  BudgetScope budget(r.arena, json.size());
  try {
    r.Read(root, *t, v);
  } catch (const ArenaLimit&) {
    return OutOfMemory(true);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(false);
  }
  return r.first;
}

}  // namespace quorvane::codec
