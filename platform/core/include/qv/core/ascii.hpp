#pragma once
// ASCII letter case and percent-encoding, the same whatever the process's locale.
#include <string>
#include <string_view>

namespace qv {

constexpr char LowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char UpperASCII(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a and b are equal but for the letter case of ASCII letters.
constexpr bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && LowerASCII(a[i]) != LowerASCII(b[i])) return false;
  return true;
}

namespace ascii_detail {
// Letters, digits and "-._~": the bytes percent-encoding leaves as they are.
constexpr bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
inline void AppendEscape(std::string& out, unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kDigits[c >> 4]);
  out.push_back(kDigits[c & 0xf]);
}
constexpr int HexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}
}  // namespace ascii_detail

// Percent-encoding as RFC 3986 has it: letters, digits and "-._~" stay (and "/" when
// keep_slash), every other byte is %XX with upper-case hex digits.
inline std::string PercentEncode(std::string_view s, bool keep_slash = false) {
  std::string out;
  out.reserve(s.size());
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (ascii_detail::Unreserved(c) || (keep_slash && c == '/')) out.push_back(ch);
    else ascii_detail::AppendEscape(out, c);
  }
  return out;
}

// Form encoding (a query's keys and values): as PercentEncode, but a space becomes "+"; with
// keep_brackets, "[" and "]" stay as they are.
inline std::string QueryEscape(std::string_view s, bool keep_brackets = false) {
  std::string out;
  out.reserve(s.size());
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (ascii_detail::Unreserved(c) || (keep_brackets && (c == '[' || c == ']'))) out.push_back(ch);
    else if (c == ' ') out.push_back('+');
    else ascii_detail::AppendEscape(out, c);
  }
  return out;
}

// Decodes %XX escapes and "+" (a space), as a query carries its keys and values; a "%" not
// followed by two hex digits stays as it is.
inline std::string QueryUnescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const int hi = s[i] == '%' && i + 2 < s.size() ? ascii_detail::HexValue(s[i + 1]) : -1;
    const int lo = hi >= 0 ? ascii_detail::HexValue(s[i + 2]) : -1;
    if (lo >= 0) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(s[i] == '+' ? ' ' : s[i]);
    }
  }
  return out;
}

}  // namespace qv
