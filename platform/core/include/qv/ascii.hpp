#pragma once
// ASCII letter case and percent-encoding, the same whatever the process's locale.
#include <string>
#include <string_view>

namespace qv {

constexpr char LowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a and b are equal but for the letter case of ASCII letters.
constexpr bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && LowerASCII(a[i]) != LowerASCII(b[i])) return false;
  return true;
}

// Percent-encoding as RFC 3986 has it: letters, digits and "-._~" stay (and "/" when
// keep_slash), every other byte is %XX with upper-case hex digits.
inline std::string PercentEncode(std::string_view s, bool keep_slash = false) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~' || (keep_slash && c == '/');
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0xf]);
    }
  }
  return out;
}

}  // namespace qv
