// The codec's writer: the JSON form of every record, list, map and scalar (compact, keys in
// byte order, HTML-safe escaping, invalid UTF-8 as U+FFFD), and a record's map form (ToMap).
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "quorvane/codec.hpp"
#include "quorvane/record.hpp"
#include "quorvane/codec/common.hpp"
#include "quorvane/datetime.hpp"
#include "qv/core/json_string.hpp"
#include "qv/core/utf8.hpp"

namespace quorvane::codec {

// ---- writing ----

namespace {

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

// Writes s as a JSON string: HTML-safe (<, >, & as \u escapes), U+2028/U+2029 escaped, and
// every invalid UTF-8 sequence written as U+FFFD.
void WriteString(std::string_view s, Out& out) { qv::AppendJSONString<qv::kHtmlSafeJson>(out, s); }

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

void WriteStringTo(std::string_view s, std::string& str) {
  Out out(str);
  WriteString(s, out);
}

qv::Err WriteJSON(const TypeDesc& type, const void* value, std::string& str) {
  Out out(str);
  return Write(type, value, out);
}

}  // namespace quorvane::codec

namespace quorvane {

void to_json(Any& j, const Text& t) { j = std::string(t.view()); }

qv::Result<std::string> ToJSON(const std::string& v) { return ToJSON(Text(v)); }

}  // namespace quorvane
