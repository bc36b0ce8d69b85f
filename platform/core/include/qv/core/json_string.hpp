#pragma once
// JSON strings as this system writes them: quotes, backslashes and control characters escaped
// (\n, \r, \t, else \u00xx), every invalid UTF-8 sequence written as U+FFFD, and what else a
// style asks for.
#include <cstddef>
#include <string_view>

#include "qv/core/utf8.hpp"

namespace qv {

struct JsonStringStyle {
  bool html_safe = false;        // "<", ">", "&" as \u003c, \u003e, \u0026
  bool escape_del = false;       // DEL (0x7F) as \u007f
  bool line_separators = false;  // U+2028 and U+2029 as \u2028, \u2029
};
// The REST client's bodies: HTML-safe, line separators escaped.
inline constexpr JsonStringStyle kHtmlSafeJson{.html_safe = true, .line_separators = true};
// The log's JSON lines: DEL escaped as well.
inline constexpr JsonStringStyle kLogJson{.escape_del = true};

namespace json_detail {
// The ASCII bytes that stand in a string of the style as they are. Made at compile time: a
// writer may run during another unit's static initialisation.
template <JsonStringStyle S>
struct SafeBytes {
  bool t[256] = {};
  constexpr SafeBytes() {
    for (int c = 0x20; c < 0x80; ++c) t[c] = true;
    t[0x22] = t[0x5C] = false;  // the quote and the backslash
    if (S.html_safe) t[0x3C] = t[0x3E] = t[0x26] = false;  // '<', '>' and '&'
    if (S.escape_del) t[0x7F] = false;
  }
};
template <JsonStringStyle S>
inline constexpr SafeBytes<S> kSafe{};
}  // namespace json_detail

// Appends s as a JSON string of style S to out (anything with push_back(char),
// append(const char*, size_t) and += of a C string). Runs of bytes that need no escape are
// appended at once.
template <JsonStringStyle S, class Out>
void AppendJSONString(Out& out, std::string_view s) {
  constexpr char kHex[] = "0123456789abcdef";
  const auto& safe = json_detail::kSafe<S>;
  out.push_back('"');
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t start = 0, i = 0;
  auto flush = [&](std::size_t upto) {
    if (upto > start) out.append(s.data() + start, upto - start);
  };
  while (i < n) {
    const unsigned char c = p[i];
    if (safe.t[c]) {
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
    const std::size_t len = Utf8SequenceLength(s, i);
    if (len == 0) {
      flush(i);
      out += "\xEF\xBF\xBD";
      start = ++i;
      continue;
    }
    if constexpr (S.line_separators) {
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
      if (len == 3 && c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) {
        flush(i);
        out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
        start = i + len;
      }
    }
    i += len;
  }
  flush(n);
  out.push_back('"');
}

}  // namespace qv
