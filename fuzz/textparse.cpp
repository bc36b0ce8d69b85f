// Durations and UUIDs on any text: a duration that parses is formatted and parses back to the
// same value; a UUID that parses has a canonical text that parses back to it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/check.hpp"
#include "qv/textparse/duration.hpp"
#include "qv/textparse/uuid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto d = qv::ParseDuration(text); !d.err) {
    const std::string formatted = qv::FormatDuration(d.value);
    auto back = qv::ParseDuration(formatted);
    QV_FUZZ_CHECK(!back.err, "formatted duration parses: " + formatted);
    QV_FUZZ_CHECK(back.value == d.value, "formatted duration is the same: " + formatted);
  }
  if (auto u = qv::ParseUUID(text); !u.err) {
    const std::string canonical = u.value.String();
    QV_FUZZ_CHECK(canonical.size() == 36, "canonical UUID text: " + canonical);
    auto back = qv::ParseUUID(canonical);
    QV_FUZZ_CHECK(!back.err && back.value == u.value, "canonical UUID parses back: " + canonical);
  }
  return 0;
}
