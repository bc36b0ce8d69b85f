#pragma once
// UUIDs: random version-4 generation, the canonical lower-case text form and parsing.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "quorvane/qv/errors.hpp"

namespace qv {

struct UUID {
  std::array<std::uint8_t, 16> bytes{};

  // Canonical form: 36 characters, 8-4-4-4-12 lower-case hex digits.
  std::string String() const;
  int Version() const { return bytes[6] >> 4; }
  bool operator==(const UUID&) const = default;
};

// Fills the whole span with random bytes, or fails.
using RandomSource = std::function<Err(std::span<std::uint8_t>)>;

// The operating system's cryptographic random source (getrandom).
Err SystemRandom(std::span<std::uint8_t> out);

// A random version-4 UUID (RFC 9562 variant) from 16 bytes of the source.
Result<UUID> NewRandomUUID(const RandomSource& source = SystemRandom);

// Accepts exactly these forms, hex digits of either case:
//   32 hex digits;
//   the canonical 8-4-4-4-12 form (hyphens at offsets 8, 13, 18 and 23);
//   either of them enclosed in braces "{...}";
//   either of them behind the prefix "urn:uuid:" (the prefix in any letter case).
// Nothing may come before or after (a trailing line break is an error).
Result<UUID> ParseUUID(std::string_view text);

}  // namespace qv
