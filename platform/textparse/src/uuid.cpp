/*
 * Converts UUIDs between 16 bytes and text, and makes random ones. ParseUUID picks the accepted
 * form from the length alone, strips braces or prefix, and passes a body of 32 or 36 characters to
 * ReadDigits, which indexes without further length checks. NewRandomUUID fills all the bytes from
 * its source first and then overwrites the version and variant bits.
 */
#include "qv/textparse/uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "qv/core/ascii.hpp"

namespace qv {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}


// Reads 32 hex digits from s, skipping hyphens at the canonical offsets when `hyphens`.
Err ReadDigits(std::string_view s, size_t base, bool hyphens, UUID& out) {
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    // Every group holds whole bytes, so a hyphen can only stand before a byte's first digit, and
    // one test per byte is enough.
    if (hyphens && (pos == 8 || pos == 13 || pos == 18 || pos == 23)) {
      if (s[pos] != '-') return MakeError("invalid UUID format: expected '-' at offset " + std::to_string(base + pos));
      ++pos;
    }
    int hi = HexValue(s[pos]), lo = HexValue(s[pos + 1]);
    // Adding base turns the offset in the body into one in the caller's text: behind a brace, a
    // bad first digit is reported at offset 1.
    if (hi < 0 || lo < 0)
      return MakeError("invalid UUID format: not a hexadecimal digit at offset " + std::to_string(base + (hi < 0 ? pos : pos + 1)));
    out.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    pos += 2;
  }
  return nullptr;
}

}  // namespace

std::string UUID::String() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(kHex[bytes[i] >> 4]);
    s.push_back(kHex[bytes[i] & 0xF]);
  }
  return s;
}

Err SystemRandom(std::span<std::uint8_t> out) {
  size_t done = 0;
  // getrandom may deliver fewer bytes than asked, so the loop continues from what is done; a call
  // interrupted by a signal is repeated. An empty span succeeds without a call.
  while (done < out.size()) {
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return MakeError(std::string("getrandom: ") + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  return nullptr;
}

Result<UUID> NewRandomUUID(const RandomSource& source) {
  UUID u;
  if (!source) return {{}, MakeError("no random source")};
  if (Err e = source(std::span<std::uint8_t>(u.bytes))) return {{}, e};
  // Keeps the low four bits: 0xAB becomes 0x4B.
  u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);  // version 4
  // Keeps the low six bits: 0xFF becomes 0xBF.
  u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);  // RFC 9562 variant
  return {u, nullptr};
}

Result<UUID> ParseUUID(std::string_view s) {
  const size_t len = s.size();
  std::string_view body = s;
  // Braces add 2 characters and the prefix adds 9 to 32 or 36, so the six lengths are distinct.
  switch (len) {
    case 32:
    case 36:
      break;
    case 34:
    case 38:
      if (s.front() != '{' || s.back() != '}') return {{}, MakeError("invalid UUID format: not enclosed in braces")};
      body = s.substr(1, len - 2);
      break;
    case 41:
    case 45:
      if (!EqualFoldASCII(s.substr(0, 9), "urn:uuid:")) return {{}, MakeError("invalid UUID format: expected prefix urn:uuid:")};
      body = s.substr(9);
      break;
    default:
      return {{}, MakeError("invalid UUID length: " + std::to_string(len))};
  }
  UUID u;
  if (Err e = ReadDigits(body, static_cast<size_t>(body.data() - s.data()), body.size() == 36, u)) return {{}, e};
  return {u, nullptr};
}

}  // namespace qv
