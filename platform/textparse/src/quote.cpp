/*
 * Builds the quoted text in one pass over the input. Quote asks DecodeUTF8 for the character at
 * the current offset and advances by the length it returns. Printable then decides whether the
 * original bytes are copied or AppendHex writes an escape. Nothing is kept between calls, and no
 * input makes a call fail.
 */
#include "qv/textparse/quote.hpp"

#include <cstdint>

namespace qv {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Decodes one UTF-8 character at s[i]; returns its length, or 0 when the bytes there are
// not well-formed UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
size_t DecodeUTF8(std::string_view s, size_t i, char32_t& out) {
  auto b = [&](size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
  std::uint8_t c = b(0);
  size_t n;
  char32_t v;
  if (c < 0x80) {
    out = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, v = c & 0x07;
  } else {
    return 0;
  }
  // This check comes before the continuation bytes are read, so a sequence cut off by the end of
  // the text is refused, not read past.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(k) & 0x3F);
  }
  // The shortest-form test needs no two-byte case, since a lead byte from 0xC2 up gives at least
  // 0x80. E0 80 80 gives 0 and is refused here; ED A0 80 gives the surrogate 0xD800.
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  out = v;
  return n;
}

bool Printable(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  if (r < 0xA0 || r == 0xAD) return false;  // C1 controls, soft hyphen
  if (r == 0x2028 || r == 0x2029 || r == 0xFEFF) return false;
  if (r >= 0x200B && r <= 0x200F) return false;  // zero-width and direction marks
  if (r >= 0xFFF9 && r <= 0xFFFB) return false;
  return true;
}

void AppendHex(std::string& out, char32_t v, int digits) {
  // Highest digit first, padded with zeros: 0x85 with four digits gives 0085.
  for (int k = digits - 1; k >= 0; --k) out.push_back(kHex[(v >> (4 * k)) & 0xF]);
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (size_t i = 0; i < text.size();) {
    char32_t r = 0;
    size_t n = DecodeUTF8(text, i, r);
    if (n == 0) {
      out += "\\x";
      AppendHex(out, static_cast<std::uint8_t>(text[i]), 2);
      // Only one byte is skipped, so decoding restarts at the very next one: E2 82 42 becomes
      // \xe2\x82B, and the B is not lost.
      ++i;
      continue;
    }
    switch (r) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (Printable(r)) {
          out.append(text.substr(i, n));
        } else if (r < 0x80) {
          out += "\\x";
          AppendHex(out, r, 2);
        } else if (r < 0x10000) {
          out += "\\u";
          AppendHex(out, r, 4);
        } else {
          out += "\\U";
          AppendHex(out, r, 8);
        }
    }
    i += n;
  }
  out.push_back('"');
  return out;
}

}  // namespace qv
