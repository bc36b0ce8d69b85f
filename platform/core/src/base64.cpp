/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time. The encoders
 * share one routine and differ only in alphabet and padding; the decoders look characters up in
 * tables built at compile time. The standard decoder tracks sextets and padding as it goes, so it
 * can report the offset of a failure, while the URL one strips padding first and merely answers
 * that the input is bad.
 */
#include "qv/core/base64.hpp"

#include <array>
#include <cstdint>

namespace qv {
namespace {

constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kURL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each byte's place in the alphabet, or -1.
constexpr std::array<int8_t, 256> DecodeTable(const char* alphabet) {
  // Zero is the valid value of "A", so the zero-filled table must be set to -1 before the alphabet
  // goes in.
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kStdDecode = DecodeTable(kStd);
constexpr auto kURLDecode = DecodeTable(kURL);

std::string Encode(std::string_view data, const char* alphabet, bool pad) {
  std::string out;
  // Rounds up to whole groups, so 4 bytes reserve 8 characters; unpadded output may be shorter.
  out.reserve((data.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back(alphabet[v & 63]);
  }
  size_t rest = data.size() - i;
  // One byte fills two characters, the second with four zero bits at its end: "M" (0x4D) gives
  // sextets 19 and 16, so "TQ", then "==" when padded.
  if (rest == 1) {
    uint32_t v = uint32_t{p[i]} << 16;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    if (pad) out += "==";
  } else if (rest == 2) {
    uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    if (pad) out.push_back('=');
  }
  return out;
}

Err Illegal(size_t offset) { return MakeError("illegal base64 data at input byte " + std::to_string(offset)); }

}  // namespace

std::string EncodeBase64(std::string_view data) { return Encode(data, kStd, true); }
std::string EncodeBase64Raw(std::string_view data) { return Encode(data, kStd, false); }
std::string EncodeBase64URL(std::string_view data) { return Encode(data, kURL, false); }

Result<std::string> DecodeBase64(std::string_view text) {
  Result<std::string> r;
  std::string& out = r.value;
  out.reserve(text.size() / 4 * 3);
  uint32_t quantum = 0;
  int have = 0;        // sextets in the current quantum
  int pad = 0;         // "=" seen in the current quantum
  bool ended = false;  // a padded quantum was completed: only line breaks may follow
  size_t last_data = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Skipped before the check of ended, so line breaks may follow the padding; they still count
    // in reported offsets.
    if (c == '\r' || c == '\n') continue;
    if (ended) {
      r.err = Illegal(i);
      // Drops the bytes decoded so far, so that a failure carries no partial value.
      out.clear();
      return r;
    }
    if (c == '=') {
      // Padding may only fill the third and fourth place of a quantum.
      if (have + pad < 2) {
        r.err = Illegal(i);
        out.clear();
        return r;
      }
      ++pad;
      if (have + pad == 4) ended = true;
      continue;
    }
    int8_t v = kStdDecode[c];
    if (v < 0 || pad > 0) {
      r.err = Illegal(pad > 0 ? last_data : i);
      out.clear();
      return r;
    }
    last_data = i;
    quantum = (quantum << 6) | static_cast<uint32_t>(v);
    if (++have == 4) {
      out.push_back(static_cast<char>((quantum >> 16) & 0xFF));
      out.push_back(static_cast<char>((quantum >> 8) & 0xFF));
      out.push_back(static_cast<char>(quantum & 0xFF));
      quantum = 0;
      have = 0;
    }
  }
  // Ended on a group boundary without padding; empty text, or line breaks alone, thus decodes to
  // an empty string.
  if (have == 0 && pad == 0) return r;
  if (have + pad != 4) {
    // An incomplete final quantum (no padding, or not enough of it).
    r.err = Illegal(text.size());
    out.clear();
    return r;
  }
  // Moves the 12 bits to the top of a 24-bit group: "TQ==" holds 0x4D0, which becomes 0x4D0000 and
  // yields 0x4D.
  if (have == 2) {
    quantum <<= 12;
    out.push_back(static_cast<char>((quantum >> 16) & 0xFF));
  } else if (have == 3) {
    quantum <<= 6;
    out.push_back(static_cast<char>((quantum >> 16) & 0xFF));
    out.push_back(static_cast<char>((quantum >> 8) & 0xFF));
  }
  return r;
}

std::optional<std::string> DecodeBase64URL(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // A single leftover character holds six bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int8_t v = kURLDecode[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    // Old bits fall off the top of the unsigned accumulator harmlessly: fewer than eight are still
    // pending before each shift.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace qv
