// The generic codec of the record template: one JSON writer and one JSON reader for every
// record, list, map and scalar, driven by the TypeDesc / RecordDesc tables that QV_RECORD
// builds. Reading parses with simdjson's DOM parser (which checks the whole text first, so a
// syntax error anywhere is reported before anything is read) and then walks the document
// into the typed values.
#include <simdjson.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "client/record.hpp"
#include "qv/ascii.hpp"
#include "qv/utf8.hpp"

namespace quorvane::codec {

// ---- descriptors ----

const TypeDesc kTextDesc{.kind = Kind::kText, .name = "string"};
const TypeDesc kBoolDesc{.kind = Kind::kBool, .name = "bool"};
const TypeDesc kInt32Desc{.kind = Kind::kInt32, .name = "int32"};
const TypeDesc kInt64Desc{.kind = Kind::kInt64, .name = "int64"};
const TypeDesc kDateTimeDesc{.kind = Kind::kDateTime, .name = "date-time"};
const TypeDesc kAnyDesc{.kind = Kind::kAny, .name = "any"};

namespace {
void WriteStringTo(std::string_view s, std::string& out);
}

static inline std::uint32_t HashKey(std::string_view k) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : k) h = (h ^ c) * 16777619u;
  return h;
}

// Byte equality of two keys, inline: keys are short, and a call to memcmp per key costs more
// than the comparison.
static inline bool SameKey(std::string_view a, std::string_view b) {
  size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  std::uint64_t x, y;
  while (n >= 8) {
    std::memcpy(&x, p, 8);
    std::memcpy(&y, q, 8);
    if (x != y) return false;
    p += 8;
    q += 8;
    n -= 8;
  }
  for (; n; --n)
    if (*p++ != *q++) return false;
  return true;
}

RecordDesc::RecordDesc(std::string_view n, std::span<const FieldInit> init, std::span<const std::size_t> offsets,
                       const TypeDesc* s, std::span<const std::string_view> required_order)
    : name(n), self(s) {
  fields.reserve(init.size());
  for (size_t i = 0; i < init.size(); ++i)
    fields.push_back(FieldDesc{init[i].key, init[i].name, &init[i].type(), offsets[i], init[i].required});
  // Property order is the byte order of the JSON keys.
  std::stable_sort(fields.begin(), fields.end(), [](const FieldDesc& a, const FieldDesc& b) { return a.key < b.key; });
  for (auto& fd : fields) {
    has_required = has_required || fd.required;
    // Nullable properties take the general paths of the reader and the writer.
    fd.kind = fd.type->opt_null ? Kind::kOptional : fd.type->elem->kind;
    char head[8] = {};
    std::memcpy(head, fd.key.data(), std::min<size_t>(8, fd.key.size()));
    std::memcpy(&fd.prefix, head, 8);
  }
  for (const auto& fd : fields) {
    std::string q;
    WriteStringTo(fd.key, q);
    q.push_back(':');
    quoted.push_back(std::move(q));
  }
  size_t cap = 4;
  while (cap < fields.size() * 2) cap *= 2;
  slots.assign(cap, -1);
  for (size_t i = 0; i < fields.size(); ++i) {
    size_t at = HashKey(fields[i].key) & (cap - 1);
    while (slots[at] >= 0) at = (at + 1) & (cap - 1);
    slots[at] = static_cast<std::int32_t>(i);
  }
  // The required keys a strict reading tests: those named first, in their order, then the
  // others in property order.
  for (std::string_view k : required_order) {
    const int i = Find(k);
    if (i >= 0 && fields[static_cast<size_t>(i)].required &&
        std::find(required.begin(), required.end(), i) == required.end())
      required.push_back(i);
  }
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].required && std::find(required.begin(), required.end(), static_cast<std::int32_t>(i)) == required.end())
      required.push_back(static_cast<std::int32_t>(i));
}

int RecordDesc::Find(std::string_view key) const {
  const size_t mask = slots.size() - 1;
  for (size_t at = HashKey(key) & mask;; at = (at + 1) & mask) {
    const std::int32_t i = slots[at];
    if (i < 0) return -1;
    if (SameKey(fields[static_cast<size_t>(i)].key, key)) return i;
  }
}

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

int RecordDesc::FindFold(std::string_view key) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (qv::EqualFoldASCII(fields[i].key, key)) return static_cast<int>(i);
  return -1;
}

void CopyFields(const RecordDesc& desc, void* to, const void* from) {
  for (const auto& f : desc.fields)
    f.type->opt_copy(static_cast<char*>(to) + f.offset, static_cast<const char*>(from) + f.offset);
}

void MoveFields(const RecordDesc& desc, void* to, void* from) noexcept {
  for (const auto& f : desc.fields)
    f.type->opt_move(static_cast<char*>(to) + f.offset, static_cast<char*>(from) + f.offset);
}

namespace {
bool TypeArenaTrivial(const TypeDesc& t, std::vector<const RecordDesc*>& open);

bool RecordArenaTrivial(const RecordDesc& rd, std::vector<const RecordDesc*>& open) {
  const signed char known = rd.arena_trivial.load(std::memory_order_relaxed);
  if (known >= 0) return known != 0;
  // A record met again inside itself adds nothing that it does not already own.
  if (std::find(open.begin(), open.end(), &rd) != open.end()) return true;
  open.push_back(&rd);
  bool trivial = true;
  for (const auto& f : rd.fields) trivial = trivial && TypeArenaTrivial(*f.type, open);
  open.pop_back();
  // "true" holds for sure only once no enclosing record is still being decided.
  if (!trivial || open.empty()) rd.arena_trivial.store(trivial ? 1 : 0, std::memory_order_relaxed);
  return trivial;
}

bool TypeArenaTrivial(const TypeDesc& t, std::vector<const RecordDesc*>& open) {
  switch (t.kind) {
    case Kind::kAny: return false;
    case Kind::kList:
    case Kind::kMap:
    case Kind::kOptional: return TypeArenaTrivial(*t.elem, open);
    case Kind::kRecord: return RecordArenaTrivial(t.record(), open);
    default: return true;
  }
}
}  // namespace

bool IsArenaTrivial(const RecordDesc& desc) {
  const signed char known = desc.arena_trivial.load(std::memory_order_relaxed);
  if (known >= 0) return known != 0;
  std::vector<const RecordDesc*> open;
  return RecordArenaTrivial(desc, open);
}

static inline void* FieldPtr(void* rec, const FieldDesc& f) { return static_cast<char*>(rec) + f.offset; }
static inline const void* FieldPtr(const void* rec, const FieldDesc& f) {
  return static_cast<const char*>(rec) + f.offset;
}

// ---- writing ----

namespace {

const char kHex[] = "0123456789abcdef";

// The writer's output. It writes into a buffer of its own (on the stack first, then in chunks
// of huge pages, kept between writings as the codec's cache allows) and, at its end, appends
// everything to the string at once, sized exactly and backed by huge pages when it is large:
// each byte costs a store and one copy, whatever the size. (Growing the string itself by
// doubling copied the text again at each step, and past the allocator's mapping threshold
// mapped, faulted in and zeroed fresh small pages each time.)
class Out {
 public:
  explicit Out(std::string& s) : s_(s), p_(stack_), end_(stack_ + sizeof stack_) {}
  ~Out() {
    Keep();
    size_t total = stack_used_;
    for (const auto& c : chunks_) total += c.used;
    s_.reserve(s_.size() + total);
    if (total >= 2 * detail::kHugeChunk) detail::AdviseHugePages(s_.data() + s_.size(), total);
    s_.append(stack_, stack_used_);
    for (const auto& c : chunks_) {
      s_.append(c.data, c.used);
      detail::GiveHugeChunks(c.data, detail::kHugeChunk);
    }
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  void push_back(char c) {
    if (p_ == end_) Spill();
    *p_++ = c;
  }
  void append(const char* p, size_t len) {
    while (static_cast<size_t>(end_ - p_) < len) {
      const size_t room = static_cast<size_t>(end_ - p_);
      std::memcpy(p_, p, room);
      p_ += room;
      p += room;
      len -= room;
      Spill();
    }
    std::memcpy(p_, p, len);
    p_ += len;
  }
  Out& operator+=(std::string_view v) {
    append(v.data(), v.size());
    return *this;
  }
  Out& operator+=(const char* v) { return *this += std::string_view(v); }

 private:
  struct Chunk {
    char* data;
    size_t used;
  };
  // The buffer in use is full: keep what it holds and go on in a new chunk.
  void Spill() {
    Keep();
    chunks_.push_back({static_cast<char*>(detail::TakeHugeChunks(detail::kHugeChunk)), 0});
    p_ = chunks_.back().data;
    end_ = p_ + detail::kHugeChunk;
  }
  // Records how much of the buffer in use is written.
  void Keep() {
    if (chunks_.empty()) stack_used_ = static_cast<size_t>(p_ - stack_);
    else chunks_.back().used = static_cast<size_t>(p_ - chunks_.back().data);
  }

  std::string& s_;
  char stack_[4096];
  size_t stack_used_ = 0;
  char* p_;
  char* end_;
  std::vector<Chunk> chunks_;
};

// ASCII bytes that stand in a JSON string as they are. Made at compile time: a record's
// descriptor (which writes its keys with this table) may be built during another unit's static
// initialisation, before any constructor of this unit has run.
struct SafeTable {
  bool t[256] = {};
  constexpr SafeTable() {
    for (int c = 0x20; c < 0x80; ++c) t[c] = true;
    for (int c : {'"', '\\', '<', '>', '&'}) t[c] = false;
  }
};
constexpr SafeTable kSafe;

// Writes s as a JSON string: HTML-safe (<, >, & as \u escapes), U+2028/U+2029 escaped, and
// every invalid UTF-8 sequence written as U+FFFD.
void WriteString(std::string_view s, Out& out) {
  out.push_back('"');
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t start = 0, i = 0;
  auto flush = [&](size_t upto) {
    if (upto > start) out.append(s.data() + start, upto - start);
  };
  while (i < n) {
    unsigned char c = p[i];
    if (kSafe.t[c]) {
      ++i;
      continue;
    }
    if (c < 0x80) {
      flush(i);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
      }
      start = ++i;
      continue;
    }
    // A multi-byte sequence: kept when valid, else written as U+FFFD.
    const size_t len = qv::Utf8SequenceLength(s, i);
    if (len == 0) {
      flush(i);
      out += "\xEF\xBF\xBD";
      start = ++i;
      continue;
    }
    // U+2028 and U+2029 (E2 80 A8/A9) are escaped.
    const bool line_sep = len == 3 && c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9);
    if (line_sep) {
      flush(i);
      out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
      start = i + len;
    }
    i += len;
  }
  flush(n);
  out.push_back('"');
}

template <class I>
void WriteInt(I v, Out& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<size_t>(r.ptr - buf));
}

// The shortest text that reads back to the same double: plain digits for magnitudes from
// 1e-6 up to 1e21, exponent form outside (with a one-digit exponent where it has one).
qv::Err WriteDouble(double f, Out& out) {
  if (!std::isfinite(f)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "json: unsupported value: %s", std::isnan(f) ? "NaN" : (f > 0 ? "+Inf" : "-Inf"));
    return qv::MakeError(buf);
  }
  double a = std::fabs(f);
  bool exp = a != 0 && (a < 1e-6 || a >= 1e21);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f, exp ? std::chars_format::scientific : std::chars_format::fixed);
  size_t n = static_cast<size_t>(r.ptr - buf);
  if (exp && n >= 4 && buf[n - 4] == 'e' && buf[n - 3] == '-' && buf[n - 2] == '0') {
    buf[n - 2] = buf[n - 1];
    --n;
  }
  out.append(buf, n);
  return nullptr;
}

qv::Err WriteAny(const Any& v, Out& out) {
  switch (v.type()) {
    case Any::value_t::null:
    case Any::value_t::discarded: out += "null"; return nullptr;
    case Any::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return nullptr;
    case Any::value_t::number_integer: WriteInt(v.get<int64_t>(), out); return nullptr;
    case Any::value_t::number_unsigned: WriteInt(v.get<uint64_t>(), out); return nullptr;
    case Any::value_t::number_float: return WriteDouble(v.get<double>(), out);
    case Any::value_t::string: WriteString(v.get_ref<const std::string&>(), out); return nullptr;
    case Any::value_t::binary: out += "null"; return nullptr;
    case Any::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& e : v) {
        if (!first) out.push_back(',');
        first = false;
        if (auto err = WriteAny(e, out)) return err;
      }
      out.push_back(']');
      return nullptr;
    }
    case Any::value_t::object: {
      // nlohmann's object is a std::map: its keys are already in byte order.
      out.push_back('{');
      bool first = true;
      for (const auto& [k, e] : v.items()) {
        if (!first) out.push_back(',');
        first = false;
        WriteString(k, out);
        out.push_back(':');
        if (auto err = WriteAny(e, out)) return err;
      }
      out.push_back('}');
      return nullptr;
    }
  }
  return nullptr;
}

// The value of a required property that was never set.
void WriteEmpty(const TypeDesc& t, Out& out) {
  switch (t.kind) {
    case Kind::kText: out += "\"\""; break;
    case Kind::kBool: out += "false"; break;
    case Kind::kInt32:
    case Kind::kInt64: out += "0"; break;
    default: out += "null"; break;
  }
}

qv::Err Write(const TypeDesc& t, const void* v, Out& out);

qv::Err WriteRecord(const RecordDesc& rd, const void* rec, Out& out) {
  out.push_back('{');
  bool first = true;
  const size_t n = rd.fields.size();
  for (size_t i = 0; i < n; ++i) {
    const FieldDesc& f = rd.fields[i];
    const void* slot = FieldPtr(rec, f);
    const Kind k = f.kind;
    // Scalars are stored in std::optional: test and read them directly.
    bool present;
    switch (k) {
      case Kind::kText: present = static_cast<const std::optional<Text>*>(slot)->has_value(); break;
      case Kind::kBool: present = static_cast<const std::optional<bool>*>(slot)->has_value(); break;
      case Kind::kInt64: present = static_cast<const std::optional<int64_t>*>(slot)->has_value(); break;
      default: present = f.type->opt_has(slot); break;
    }
    if (!present && !f.required && !(f.type->opt_null && f.type->opt_null(slot))) continue;
    if (!first) out.push_back(',');
    first = false;
    out += rd.quoted[i];
    if (!present) {
      if (f.required) WriteEmpty(*f.type->elem, out);
      else out += "null";  // a nullable property held as null
      continue;
    }
    switch (k) {
      case Kind::kText: WriteString(**static_cast<const std::optional<Text>*>(slot), out); break;
      case Kind::kBool: out += **static_cast<const std::optional<bool>*>(slot) ? "true" : "false"; break;
      case Kind::kInt64: WriteInt(**static_cast<const std::optional<int64_t>*>(slot), out); break;
      default:
        if (auto err = Write(*f.type->elem, f.type->opt_get(slot), out)) return err;
    }
  }
  out.push_back('}');
  return nullptr;
}

struct MapWriteCookie {
  const TypeDesc* elem;
  Out* out;
  bool first;
  qv::Err err;
};

qv::Err Write(const TypeDesc& t, const void* v, Out& out) {
  switch (t.kind) {
    case Kind::kText: WriteString(*static_cast<const Text*>(v), out); return nullptr;
    case Kind::kBool: out += *static_cast<const bool*>(v) ? "true" : "false"; return nullptr;
    case Kind::kInt32: WriteInt(*static_cast<const int32_t*>(v), out); return nullptr;
    case Kind::kInt64: WriteInt(*static_cast<const int64_t*>(v), out); return nullptr;
    case Kind::kDateTime: {
      std::string text;
      if (auto err = static_cast<const DateTime*>(v)->Format(text)) return err;
      out.push_back('"');
      out += text;
      out.push_back('"');
      return nullptr;
    }
    case Kind::kAny: return WriteAny(*static_cast<const Any*>(v), out);
    case Kind::kList: {
      out.push_back('[');
      size_t n = t.list_size(v);
      for (size_t i = 0; i < n; ++i) {
        if (i) out.push_back(',');
        if (auto err = Write(*t.elem, t.list_at(v, i), out)) return err;
      }
      out.push_back(']');
      return nullptr;
    }
    case Kind::kMap: {
      out.push_back('{');
      MapWriteCookie c{t.elem, &out, true, nullptr};
      t.map_each(v, &c, [](void* cookie, std::string_view k, const void* e) {
        auto* c = static_cast<MapWriteCookie*>(cookie);
        if (c->err) return;
        if (!c->first) c->out->push_back(',');
        c->first = false;
        WriteString(k, *c->out);
        c->out->push_back(':');
        c->err = Write(*c->elem, e, *c->out);
      });
      if (c.err) return c.err;
      out.push_back('}');
      return nullptr;
    }
    case Kind::kRecord: return WriteRecord(t.record(), v, out);
    case Kind::kOptional:
      if (!t.opt_has(v)) {
        out += "null";
        return nullptr;
      }
      return Write(*t.elem, t.opt_get(v), out);
  }
  return nullptr;
}

// ---- to map ----

Any ToAny(const TypeDesc& t, const void* v);

struct MapAnyCookie {
  const TypeDesc* elem;
  Any* out;
};

Any ToAny(const TypeDesc& t, const void* v) {
  switch (t.kind) {
    case Kind::kText: return Any(static_cast<const Text*>(v)->str());
    case Kind::kBool: return Any(*static_cast<const bool*>(v));
    case Kind::kInt32: return Any(*static_cast<const int32_t*>(v));
    case Kind::kInt64: return Any(*static_cast<const int64_t*>(v));
    case Kind::kDateTime: return Any(static_cast<const DateTime*>(v)->ToString());
    case Kind::kAny: return *static_cast<const Any*>(v);
    case Kind::kList: {
      Any a = Any::array();
      size_t n = t.list_size(v);
      for (size_t i = 0; i < n; ++i) a.push_back(ToAny(*t.elem, t.list_at(v, i)));
      return a;
    }
    case Kind::kMap: {
      Any a = Any::object();
      MapAnyCookie c{t.elem, &a};
      t.map_each(v, &c, [](void* cookie, std::string_view k, const void* e) {
        auto* c = static_cast<MapAnyCookie*>(cookie);
        (*c->out)[std::string(k)] = ToAny(*c->elem, e);
      });
      return a;
    }
    case Kind::kRecord: return Any(RecordToMap(t.record(), v));
    case Kind::kOptional: return t.opt_has(v) ? ToAny(*t.elem, t.opt_get(v)) : Any();
  }
  return Any();
}

}  // namespace

Map<Any> RecordToMap(const RecordDesc& rd, const void* rec) {
  Map<Any> m;
  for (const auto& f : rd.fields) {
    const void* slot = FieldPtr(rec, f);
    if (f.type->opt_has(slot)) {
      m.emplace(std::string(f.key), ToAny(*f.type->elem, f.type->opt_get(slot)));
    } else if (f.type->opt_null && f.type->opt_null(slot)) {
      m.emplace(std::string(f.key), Any());
    } else if (f.required) {
      switch (f.type->elem->kind) {
        case Kind::kText: m.emplace(std::string(f.key), Any("")); break;
        case Kind::kBool: m.emplace(std::string(f.key), Any(false)); break;
        case Kind::kInt32:
        case Kind::kInt64: m.emplace(std::string(f.key), Any(0)); break;
        default: m.emplace(std::string(f.key), Any()); break;
      }
    }
  }
  return m;
}

namespace {
void WriteStringTo(std::string_view s, std::string& str) {
  Out out(str);
  WriteString(s, out);
}
}  // namespace

qv::Err WriteJSON(const TypeDesc& type, const void* value, std::string& str) {
  Out out(str);
  return Write(type, value, out);
}

// ---- reading ----

namespace {

// The parsed document is read straight from simdjson's tape, its documented flat form: one
// 64-bit word per value (the type in the top byte; for a string the offset of its length and
// bytes in the string buffer, for an array or object the index past its end and the number of
// its members; a number's value in the word that follows). Reading the words directly keeps the
// walk over a large answer far cheaper than going through the element objects.
enum class element_type : char {
  ARRAY = '[',
  OBJECT = '{',
  INT64 = 'l',
  UINT64 = 'u',
  DOUBLE = 'd',
  STRING = '"',
  BOOL = 't',
  NULL_VALUE = 'n',
};

struct Tape {
  const std::uint64_t* words;
  const std::uint8_t* strings;
};

constexpr std::uint64_t kPayloadMask = 0x00FFFFFFFFFFFFFFull;
constexpr std::uint32_t kCountSaturated = 0xFFFFFF;

// One value of the document: a position on the tape, with its word.
class element {
 public:
  element() = default;
  element(const Tape* tape, std::size_t at) : tape_(tape), at_(at), word_(tape->words[at]) {}
  char tag() const { return static_cast<char>(word_ >> 56); }
  element_type type() const {
    const char c = tag();
    return c == 'f' ? element_type::BOOL : static_cast<element_type>(c);
  }
  const std::uint8_t* string_at() const { return tape_->strings + (word_ & kPayloadMask); }
  std::string_view str() const {
    const std::uint8_t* p = string_at();
    std::uint32_t n;
    std::memcpy(&n, p, sizeof n);
    return {reinterpret_cast<const char*>(p + sizeof n), n};
  }
  bool boolean() const { return tag() == 't'; }
  std::int64_t i64() const { return static_cast<std::int64_t>(tape_->words[at_ + 1]); }
  std::uint64_t u64() const { return tape_->words[at_ + 1]; }
  double dbl() const {
    double d;
    std::memcpy(&d, &tape_->words[at_ + 1], sizeof d);
    return d;
  }
  // The position of the next value after this one.
  std::size_t after() const {
    switch (tag()) {
      case '[':
      case '{': return static_cast<std::uint32_t>(word_);
      case 'l':
      case 'u':
      case 'd': return at_ + 2;
      default: return at_ + 1;
    }
  }
  // Members of an array or object.
  std::size_t count() const {
    const auto c = static_cast<std::uint32_t>((word_ >> 32) & kCountSaturated);
    if (c < kCountSaturated) return c;
    std::size_t n = 0;
    for (std::size_t i = at_ + 1, stop = end(); i < stop; i = element(tape_, i).after()) ++n;
    return tag() == '{' ? n / 2 : n;
  }
  // The position of the closing bracket of an array or object.
  std::size_t end() const { return static_cast<std::uint32_t>(word_) - 1; }
  const Tape* tape() const { return tape_; }
  std::size_t at() const { return at_; }

 private:
  const Tape* tape_ = nullptr;
  std::size_t at_ = 0;
  std::uint64_t word_ = 0;
};

// Iterates the members of an array, for (element x : Elements(arr)), or of an object,
// for (auto field : Fields(obj)) with field.key and field.value.
template <bool kObject>
class Members {
 public:
  explicit Members(element c) : c_(c) {}
  struct field {
    std::string_view key;
    element value;
  };
  struct iterator {
    const Tape* tape;
    std::size_t at;  // the element, or the field's key
    auto operator*() const {
      if constexpr (kObject) return field{element(tape, at).str(), element(tape, at + 1)};
      else return element(tape, at);
    }
    iterator& operator++() {
      at = element(tape, kObject ? at + 1 : at).after();
      return *this;
    }
    bool operator!=(const iterator& o) const { return at != o.at; }
  };
  iterator begin() const { return {c_.tape(), c_.at() + 1}; }
  iterator end() const { return {c_.tape(), c_.end()}; }

 private:
  element c_;
};
using Elements = Members<false>;
using Fields = Members<true>;

const char* JsonKindName(element_type t) {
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

struct Reader {
  bool strict = false;
  Arena* arena = nullptr;  // where new texts, lists and boxed records go; null: the heap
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
    return opt.opt_has(slot) ? const_cast<void*>(opt.opt_get(slot)) : opt.opt_emplace(slot, arena);
  }
  void SetText(Text& t, std::string_view s) {
    if (arena) detail::StorageAccess::SetText(t, s, *arena);
    else t.assign(s);
  }
  // Reads e into the value v of type t (v already holds an empty value of t).
  void Read(element e, const TypeDesc& t, void* v);
  void ReadList(element arr, const TypeDesc& t, void* v);
  void ReadRecord(element e, const RecordDesc& rd, void* rec);
  void ReadAny(element e, Any& out);
};

void Reader::ReadAny(element e, Any& out) {
  switch (e.type()) {
    case element_type::NULL_VALUE: out = nullptr; return;
    case element_type::BOOL: out = bool(e.boolean()); return;
    case element_type::INT64: out = static_cast<double>(e.i64()); return;
    case element_type::UINT64: out = static_cast<double>(e.u64()); return;
    case element_type::DOUBLE: out = e.dbl(); return;
    case element_type::STRING: {
      std::string_view s = e.str();
      out = std::string(s);
      return;
    }
    case element_type::ARRAY: {
      out = Any::array();
      auto& arr = out.get_ref<Any::array_t&>();
      for (element x : Elements(e)) {
        arr.emplace_back();
        ReadAny(x, arr.back());
      }
      return;
    }
    case element_type::OBJECT: {
      out = Any::object();
      auto& obj = out.get_ref<Any::object_t&>();
      for (auto field : Fields(e)) {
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
      // Into a map that has entries already (the key came twice): they stay, and the
      // document's keys replace theirs. Either way the new entries go where the map's are.
      char* entry = static_cast<char*>(t.list_size(v) != 0 ? t.map_extend(v, e.count(), arena)
                                                           : t.map_reset(v, e.count(), arena));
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
      void* inner = had ? const_cast<void*>(t.opt_get(v)) : t.opt_emplace(v, arena);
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
  char* slot = static_cast<char*>(t.list_reset(v, n, arena));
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
    // Direct paths for the common cases: a value of the property's own kind.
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
      case Kind::kRecord:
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

simdjson::dom::parser& ThreadParser() {
  thread_local simdjson::dom::parser parser;
  return parser;
}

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
  tape = Tape{parser.doc.tape.get(), parser.doc.string_buf.get()};
  root = element(&tape, 1);
  return nullptr;
}

// ---- reading a large answer in pieces ----
//
// The parsed form of a whole document takes about three times its text (the structural index,
// the tape, the strings), on top of the text and of the typed result. A large answer is read
// in pieces instead: simdjson's first stage alone finds the document's structural characters,
// a walk over them finds the pieces (a record's members, the elements of its lists of records,
// or the elements of a list), and each piece is parsed on its own (the second stage runs on
// its part of the index, so the text is scanned once) and read as usual. The part
// of the structural index the walk has passed is given back as it goes. Whatever the walk does
// not expect (a syntax fault, a key with an escape, broken UTF-8, a number too long) sends the
// answer to the whole reading instead, which reports it as usual; what the pieces had read is
// then read again the same way.

// Answers from this size up are read in pieces (unless the codec's cache may keep the parsed
// form of a whole one warm).
constexpr std::size_t kPiecesFrom = std::size_t{4} << 20;
std::atomic<std::size_t> g_pieces_from{kPiecesFrom};

// The parser whose first stage finds the structural characters of a whole large document.
simdjson::dom::parser& ThreadSplitter() {
  thread_local simdjson::dom::parser splitter;
  return splitter;
}

// How a structural character changes the depth: +1 for an opening bracket, -1 for a closing one.
struct DepthStep {
  signed char step[256] = {};
  constexpr DepthStep() {
    step[static_cast<unsigned char>('{')] = step[static_cast<unsigned char>('[')] = 1;
    step[static_cast<unsigned char>('}')] = step[static_cast<unsigned char>(']')] = -1;
  }
};
constexpr DepthStep kDepthStep;

class Pieces {
 public:
  Pieces(Reader& r, std::string_view json) : r_(r), json_(json), dom_(ThreadParser()), splitter_(ThreadSplitter()) {}

  // Reads the document into v (a record, or a list of records); false when it must be read
  // whole instead.
  bool Read(const TypeDesc& t, void* v) {
    if (splitter_.allocate(json_.size()) != simdjson::SUCCESS) return false;
    auto* impl = splitter_.implementation.get();
    // The index is written once and walked once: whole huge pages take one fault per 2 MiB.
    detail::AdviseHugePages(impl->structural_indexes.get(), (json_.size() + 1) * sizeof(uint32_t));
    if (impl->stage1(reinterpret_cast<const uint8_t*>(json_.data()), json_.size(), simdjson::stage1_mode::regular) !=
        simdjson::SUCCESS)
      return false;
    idx_ = impl->structural_indexes.get();
    n_ = impl->n_structural_indexes;
    if (n_ == 0) return false;
    size_t end = 0;
    bool ok = false;
    if (t.kind == Kind::kRecord && At(0) == '{') ok = ReadRecord(0, t.record(), v, end);
    else if (t.kind == Kind::kList && At(0) == '[') ok = ReadListOfRecords(0, t, v, end);
    return ok && end == n_;
  }

 private:
  char At(size_t k) const { return json_[idx_[k]]; }

  // The structural past the value that starts at structural k.
  bool Skip(size_t k, size_t& next) const {
    const char c = At(k);
    if (c != '{' && c != '[') {
      next = k + 1;
      return next <= n_;
    }
    int depth = 0;
    for (size_t j = k; j < n_; ++j) {
      depth += kDepthStep.step[static_cast<unsigned char>(At(j))];
      if (depth == 0) {
        next = j + 1;
        return true;
      }
    }
    return false;
  }
  // The text of the value from structural k up to structural `next`.
  std::string_view Text(size_t k, size_t next) const {
    const size_t from = idx_[k];
    const size_t to = At(next - 1) == '}' || At(next - 1) == ']' ? idx_[next - 1] + 1
                      : next < n_                                 ? idx_[next]
                                                                  : json_.size();
    return json_.substr(from, to - from);
  }
  // The key whose opening quote is structural k, when it holds no escape.
  bool Key(size_t k, std::string_view& key) const {
    if (At(k) != '"') return false;
    const size_t from = idx_[k] + 1;
    const size_t close = json_.find('"', from);
    if (close == std::string_view::npos || (k + 1 < n_ && close >= idx_[k + 1])) return false;
    key = json_.substr(from, close - from);
    return key.find('\\') == std::string_view::npos;
  }

  // Parses the piece from structural k up to structural `next` on its own and reads it with
  // f(root element).
  template <class F>
  bool Piece(size_t k, size_t next, F&& f) {
    simdjson::dom::document& doc = dom_.doc;
    const std::string_view raw = Text(k, next);
    if (At(k) == '{' || At(k) == '[') {
      // An object or a list: the second stage runs on the part of the index the first stage
      // already found, into a tape sized for the piece.
      if (doc.capacity() < raw.size() && doc.allocate(raw.size()) != simdjson::SUCCESS) return false;
      auto* impl = splitter_.implementation.get();
      impl->next_structural_index = static_cast<uint32_t>(k);
      if (impl->stage2_next(doc) != simdjson::SUCCESS || impl->next_structural_index != next) return false;
    } else {
      // A single value. It lies inside the document, whose padding follows its end: the parser
      // may read past the piece's end, as it needs to.
      if (dom_.parse(raw.data(), raw.size(), false).error()) return false;
    }
    Tape tape{doc.tape.get(), doc.string_buf.get()};
    f(element(&tape, 1));
    return true;
  }

  // The record whose '{' is structural k; `end` is set past its '}'.
  bool ReadRecord(size_t k, const RecordDesc& rd, void* rec, size_t& end) {
    size_t at = k + 1;
    if (at < n_ && At(at) == '}') {
      end = at + 1;
      return true;
    }
    for (;;) {
      std::string_view key;
      if (at + 2 >= n_ || !Key(at, key) || At(at + 1) != ':') return false;
      const size_t value = at + 2;
      int idx = rd.Find(key);
      if (idx < 0) idx = rd.FindFold(key);
      const FieldDesc* f = idx >= 0 ? &rd.fields[static_cast<size_t>(idx)] : nullptr;
      // A list of records is read element by element; any other value is one piece.
      const bool records =
          f && At(value) == '[' && f->kind == Kind::kList && f->type->elem->elem->kind == Kind::kRecord;
      size_t next;
      if (records) {
        r_.record = rd.name;
        r_.key = f->key;
        if (!ReadListOfRecords(value, *f->type->elem, r_.Present(*f->type, static_cast<char*>(rec) + f->offset), next))
          return false;
      } else {
        if (!Skip(value, next) || next >= n_) return false;
      }
      if (next >= n_) return false;
      if (!f) {
        // A member the record does not know: parsed all the same, so that a fault in it is
        // found as the whole reading finds it.
        if (!Piece(value, next, [](element) {})) return false;
      } else if (!records) {
        const FieldDesc& fd = *f;
        void* slot = static_cast<char*>(rec) + fd.offset;
        if (!Piece(value, next, [&](element e) {
              if (e.type() == element_type::NULL_VALUE) {
                if (!fd.required) fd.type->opt_reset(slot);
                return;
              }
              r_.record = rd.name;
              r_.key = fd.key;
              r_.Read(e, *fd.type, slot);
            }))
          return false;
      }
      GiveBack(next);
      if (At(next) == '}') {
        end = next + 1;
        r_.record = {};
        r_.key = {};
        return true;
      }
      if (At(next) != ',') return false;
      at = next + 1;
    }
  }

  // The list whose '[' is structural k; `end` is set past its ']'. Only the elements that can
  // be records get places (and are remembered); the first other one is the mismatch reported,
  // in its place in the data.
  bool ReadListOfRecords(size_t k, const TypeDesc& t, void* list, size_t& end) {
    std::vector<std::pair<uint32_t, uint32_t>> fits;  // each element's first and past structural
    size_t unfit_at = static_cast<size_t>(-1);        // how many fitting elements came before it
    std::pair<uint32_t, uint32_t> unfit{};
    size_t at = k + 1;
    if (at < n_ && At(at) == ']') {
      at += 1;
    } else {
      for (;;) {
        size_t next;
        if (at >= n_ || !Skip(at, next) || next >= n_) return false;
        if (At(at) == '{' || At(at) == 'n') {
          fits.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(next));
        } else if (unfit_at == static_cast<size_t>(-1)) {
          unfit_at = fits.size();
          unfit = {static_cast<uint32_t>(at), static_cast<uint32_t>(next)};
        } else if (!Piece(at, next, [](element) {})) {
          return false;  // a later element that fits no record is still parsed, for its faults
        }
        if (At(next) == ']') {
          at = next + 1;
          break;
        }
        if (At(next) != ',') return false;
        at = next + 1;
      }
    }
    end = at;
    char* slot = static_cast<char*>(t.list_reset(list, fits.size(), r_.arena));
    const RecordDesc& rd = t.elem->record();
    auto report_unfit = [&] { return Piece(unfit.first, unfit.second, [&](element e) { r_.Mismatch(e, *t.elem); }); };
    for (size_t i = 0; i < fits.size(); ++i) {
      if (i == unfit_at && !report_unfit()) return false;
      if (!Piece(fits[i].first, fits[i].second, [&](element e) {
            if (e.type() == element_type::OBJECT) r_.ReadRecord(e, rd, slot);
          }))
        return false;
      slot += t.elem_size;
      GiveBack(fits[i].second);
    }
    if (unfit_at == fits.size() && !report_unfit()) return false;
    return true;
  }

  // Gives back the structural index before structural k (the walk never looks back), a huge
  // page at a time: up to the last huge-page boundary passed, from the first whole page not
  // given back yet (the index's start need not lie on a huge page).
  void GiveBack(size_t k) {
    constexpr std::uintptr_t kHuge = detail::kHugeChunk - 1;
    constexpr std::uintptr_t kPage = 4095;
    const auto base = reinterpret_cast<std::uintptr_t>(idx_);
    const std::uintptr_t from = (base + given_back_ + kPage) & ~kPage;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(idx_ + k) & ~kHuge;
    if (to > from) {
      ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
      given_back_ = to - base;
    }
  }

  Reader& r_;
  std::string_view json_;
  simdjson::dom::parser& dom_;
  simdjson::dom::parser& splitter_;
  const uint32_t* idx_ = nullptr;
  size_t n_ = 0;
  std::size_t given_back_ = 0;
};

// What a decoded record is made of goes into the record's own arena; other targets (lists,
// maps, scalars at the top) keep their values on the heap, since they have no arena to carry.
Arena* ArenaFor(const TypeDesc& t, void* v, std::size_t hint) {
  if (t.kind != Kind::kRecord) return nullptr;
  return &detail::StorageAccess::ArenaOf(*t.record_hold(v), hint);
}

// The typed form of an answer takes about one and a half times as many bytes as its text.
std::size_t ArenaHint(std::size_t text_size) { return text_size + text_size / 2; }

// The most memory one reading may add to a record's arena: the typed form of an answer takes
// about one and a half times its text, and even lists of small objects in large records stay
// far below this. More means an answer made to exhaust memory: it is refused.
std::size_t ReadingBudget(std::size_t text_size) {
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

qv::Err OutOfMemory(bool budget) {
  return qv::MakeError(budget ? "json: the answer would take too much memory to read (more than 64 times its size)"
                              : "json: out of memory while reading the answer");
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

// Whether a record (or a list of records) is read leniently, as pieces are.
bool ReadsInPieces(const TypeDesc& t) {
  return (t.kind == Kind::kRecord && !t.record().has_required) || (t.kind == Kind::kList && t.elem->kind == Kind::kRecord);
}

// Reads a large answer in pieces (see Pieces); false when it is to be read whole. With `err`
// the result of the reading.
bool ReadInPieces(const TypeDesc& type, void* value, std::string_view json, std::size_t spare, qv::Err& err) {
  if (json.size() < g_pieces_from.load(std::memory_order_relaxed) || json.size() <= CodecCache() / 4 ||
      spare < simdjson::SIMDJSON_PADDING)
    return false;
  const TypeDesc* t = &type;
  void* v = value;
  bool emplaced = false;
  if (t->kind == Kind::kOptional) {
    if (!ReadsInPieces(*t->elem)) return false;
    if (!t->opt_has(v)) {
      t->opt_emplace(v, nullptr);
      emplaced = true;
    }
    v = const_cast<void*>(t->opt_get(v));
    t = t->elem;
  } else if (!ReadsInPieces(*t)) {
    return false;
  }
  // Only into an empty target (a new answer's), so that going over to the whole reading after
  // a fault can start again from empty, as the whole reading would have.
  if (t->kind == Kind::kRecord) {
    const RecordDesc& rd = t->record();
    for (const auto& f : rd.fields)
      if (f.type->opt_has(static_cast<char*>(v) + f.offset) || (f.type->opt_null && f.type->opt_null(static_cast<char*>(v) + f.offset)))
        return false;
  } else if (t->list_size(v) != 0) {
    return false;
  }
  Reader r;
  r.arena = ArenaFor(*t, v, ArenaHint(json.size()));
  bool done = false;
  {
    BudgetScope budget(r.arena, json.size());
    try {
      done = Pieces(r, json).Read(*t, v);
    } catch (const ArenaLimit&) {
      err = OutOfMemory(true);
      return true;
    } catch (const std::bad_alloc&) {
      err = OutOfMemory(false);
      return true;
    }
  }
  if (!done) {
    if (emplaced) type.opt_reset(value);
    else if (t->kind == Kind::kRecord) t->record_reset(v);
    else t->list_reset(v, 0, nullptr);
    return false;
  }
  err = r.first;
  return true;
}

qv::Err ReadJSON(const TypeDesc& type, void* value, std::string_view json, std::size_t spare) {
  ParserRelease release(json.size());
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

namespace quorvane::detail {
void SetPiecesFrom(std::size_t bytes) { codec::g_pieces_from.store(bytes, std::memory_order_relaxed); }
}  // namespace quorvane::detail
