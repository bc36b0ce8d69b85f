#include "qv/textparse/duration.hpp"

#include <cstdint>

#include "qv/textparse/quote.hpp"

namespace qv {
namespace {

constexpr std::uint64_t kNegLimit = std::uint64_t{1} << 63;  // magnitude of the most negative value

struct Unit {
  std::string_view name;
  std::uint64_t ns;
};
constexpr Unit kUnits[] = {
    {"ns", 1},
    {"us", 1000},
    {"\xC2\xB5s", 1000},  // U+00B5 micro sign
    {"\xCE\xBCs", 1000},  // U+03BC Greek small letter mu
    {"ms", 1000000},
    {"s", 1000000000},
    {"m", 60ull * 1000000000},
    {"h", 3600ull * 1000000000},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Err Invalid() { return MakeError("invalid duration"); }
Err OutOfRange() { return MakeError("duration out of range"); }

}  // namespace

Result<std::chrono::nanoseconds> ParseDuration(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return {std::chrono::nanoseconds(0), nullptr};
  if (s.empty()) return {{}, Invalid()};

  std::uint64_t total = 0;  // magnitude, at most 2^63
  while (!s.empty()) {
    if (!(s[0] == '.' || IsDigit(s[0]))) return {{}, Invalid()};

    // Whole part: exact, overflow-checked.
    std::uint64_t whole = 0;
    size_t i = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      std::uint64_t d = static_cast<std::uint64_t>(s[i] - '0');
      if (whole > (kNegLimit - d) / 10) return {{}, OutOfRange()};
      whole = whole * 10 + d;
    }
    bool pre = i > 0;
    s.remove_prefix(i);

    // Fraction: digits beyond what 63 bits hold only add precision we cannot use.
    std::uint64_t frac = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      bool full = false;
      size_t j = 0;
      for (; j < s.size() && IsDigit(s[j]); ++j) {
        if (full) continue;
        std::uint64_t d = static_cast<std::uint64_t>(s[j] - '0');
        if (frac > (kNegLimit - 1 - d) / 10) {
          full = true;
          continue;
        }
        frac = frac * 10 + d;
        scale *= 10;
      }
      post = j > 0;
      s.remove_prefix(j);
    }
    if (!pre && !post) return {{}, Invalid()};  // "." or ".s"

    size_t u = 0;
    while (u < s.size() && s[u] != '.' && !IsDigit(s[u])) ++u;
    if (u == 0) return {{}, MakeError("missing unit in duration")};
    std::string_view name = s.substr(0, u);
    s.remove_prefix(u);
    const Unit* unit = nullptr;
    for (const Unit& k : kUnits)
      if (k.name == name) unit = &k;
    if (unit == nullptr) return {{}, MakeError("unknown unit " + Quote(name) + " in duration")};

    if (whole > kNegLimit / unit->ns) return {{}, OutOfRange()};
    std::uint64_t v = whole * unit->ns;
    if (frac > 0) {
      // frac/scale < 1, so this adds less than one unit (at most 3.6e12 ns); a double holds
      // that exactly enough for nanoseconds.
      v += static_cast<std::uint64_t>(static_cast<double>(frac) * (static_cast<double>(unit->ns) / scale));
      if (v > kNegLimit) return {{}, OutOfRange()};
    }
    if (v > kNegLimit - total) return {{}, OutOfRange()};
    total += v;
  }
  if (neg) {
    // -2^63 is representable; negate through unsigned arithmetic.
    return {std::chrono::nanoseconds(static_cast<std::int64_t>(0 - total)), nullptr};
  }
  if (total > kNegLimit - 1) return {{}, OutOfRange()};
  return {std::chrono::nanoseconds(static_cast<std::int64_t>(total)), nullptr};
}

namespace {

// Writes the fraction v / 10^prec without trailing zeros (and without the point when it is
// zero) in front of `tail`; returns v / 10^prec.
std::uint64_t Frac(std::string& tail, std::uint64_t v, int prec) {
  std::string digits;
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    char d = static_cast<char>('0' + v % 10);
    print = print || d != '0';
    if (print) digits.insert(digits.begin(), d);
    v /= 10;
  }
  if (print) tail.insert(0, "." + digits);
  return v;
}

}  // namespace

std::string FormatDuration(std::chrono::nanoseconds d) {
  std::int64_t n = d.count();
  bool neg = n < 0;
  std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string out;
  if (u < 1000000000ull) {
    if (u == 0) return "0s";
    std::string tail;
    int prec;
    std::string unit;
    if (u < 1000) {
      prec = 0, unit = "ns";
    } else if (u < 1000000) {
      prec = 3, unit = "\xC2\xB5s";
    } else {
      prec = 6, unit = "ms";
    }
    u = Frac(tail, u, prec);
    out = std::to_string(u) + tail + unit;
  } else {
    std::string tail;
    u = Frac(tail, u, 9);  // u: whole seconds
    out = std::to_string(u % 60) + tail + "s";
    u /= 60;  // minutes
    if (u > 0) {
      out = std::to_string(u % 60) + "m" + out;
      u /= 60;  // hours
      if (u > 0) out = std::to_string(u) + "h" + out;
    }
  }
  return neg ? "-" + out : out;
}

}  // namespace qv
