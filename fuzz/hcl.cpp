// The configuration decoder on any text. What decodes is written again, as HCL and as JSON,
// by a small writer here, and both read back to the same values (positions aside).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/check.hpp"
#include "qv/hcl/hcl.hpp"

namespace {

using qv::hcl::Kind;
using qv::hcl::Value;

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The value as text: HCL (object members as `key = value`) or JSON.
std::string Write(const Value& v, bool json) {
  switch (v.kind) {
    case Kind::kNull: return "null";
    case Kind::kBool: return v.boolean ? "true" : "false";
    case Kind::kNumber: return v.text;
    case Kind::kString: return Quoted(v.text);
    case Kind::kList: {
      std::string out = "[";
      for (size_t i = 0; i < v.items.size(); ++i) out += (i ? "," : "") + Write(v.items[i], json);
      return out + "]";
    }
    case Kind::kObject: {
      std::string out = "{";
      for (size_t i = 0; i < v.members.size(); ++i) {
        if (i) out += json ? "," : "\n";
        out += Quoted(v.members[i].key) + (json ? ":" : " = ") + Write(v.members[i].value, json);
      }
      return out + "}";
    }
  }
  return "null";
}

bool Same(const Value& a, const Value& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text) return false;
  if (a.items.size() != b.items.size() || a.members.size() != b.members.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i)
    if (!Same(a.items[i], b.items[i])) return false;
  for (size_t i = 0; i < a.members.size(); ++i)
    if (a.members[i].key != b.members[i].key || !Same(a.members[i].value, b.members[i].value)) return false;
  return true;
}

// Whether a number literal is one JSON has: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(const std::string& s) {
  size_t i = 0;
  auto digits = [&] {
    size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > from;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') ++i;
  else if (!digits()) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

// HCL numbers are kept as written (0x1F, 017, +5, 1.5); JSON has no such forms, so the JSON
// check covers values whose numbers JSON can hold as they are.
bool JsonNumbers(const Value& v) {
  if (v.kind == Kind::kNumber) return IsJsonNumber(v.text);
  for (const auto& i : v.items)
    if (!JsonNumbers(i)) return false;
  for (const auto& m : v.members)
    if (!JsonNumbers(m.value)) return false;
  return true;
}

// HCL has no null (a JSON text may give one): the HCL check covers values without it.
bool WithoutNull(const Value& v) {
  if (v.kind == Kind::kNull) return false;
  for (const auto& i : v.items)
    if (!WithoutNull(i)) return false;
  for (const auto& m : v.members)
    if (!WithoutNull(m.value)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto first = qv::hcl::Decode(text);
  if (first.err) return 0;
  QV_FUZZ_CHECK(first.value.kind == Kind::kObject, "the top level is an object");
  // The top level is written as HCL body (members one per line), nested objects in braces.
  if (WithoutNull(first.value)) {
    std::string hcl;
    for (const auto& m : first.value.members) hcl += Quoted(m.key) + " = " + Write(m.value, false) + "\n";
    auto again = qv::hcl::DecodeHCL(hcl);
    QV_FUZZ_CHECK(!again.err, "written HCL reads again: " + (again.err ? again.err->Error() : "") + "\n" + hcl);
    QV_FUZZ_CHECK(Same(first.value, again.value), "written HCL reads the same values");
  }
  if (JsonNumbers(first.value)) {
    auto json = qv::hcl::DecodeJSON(Write(first.value, true));
    QV_FUZZ_CHECK(!json.err, "written JSON reads again: " + (json.err ? json.err->Error() : ""));
    QV_FUZZ_CHECK(Same(first.value, json.value), "written JSON reads the same values");
  }
  return 0;
}
