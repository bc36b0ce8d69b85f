// Large answers are read in pieces by default, and whole when the codec's cache may keep one
// parsed. Here every text is read both ways, as a large answer would be: the same record, or
// the same error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "quorvane/records/items/all.hpp"
#include "quorvane/records/secrets/all.hpp"
#include "fuzz/check.hpp"

namespace {

// The error and the record written again, read with the codec's cache at `cache`: with none,
// the text is read in pieces; with a large one, whole.
template <class R>
std::pair<std::string, std::string> Read(const std::string& text, std::size_t cache) {
  quorvane::SetCodecCache(cache);
  R r;
  const qv::Err err = quorvane::FromJSON(text, r);
  const auto written = quorvane::ToJSON(r);
  return {err ? err->Error() : "", written.err ? "(no JSON form)" : written.value};
}

template <class R>
void ReadsTheSame(const std::string& text) {
  const auto pieces = Read<R>(text, 0);
  const auto whole = Read<R>(text, std::size_t{1} << 30);
  QV_FUZZ_CHECK(pieces.first == whole.first,
                "the same error: \"" + pieces.first + "\" in pieces, \"" + whole.first + "\" whole");
  QV_FUZZ_CHECK(pieces.second == whole.second,
                "the same record: " + pieces.second.substr(0, 300) + " in pieces, " + whole.second.substr(0, 300) + " whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvane::detail::SetPiecesFrom(0);  // read in pieces at any size
  std::string text;
  text.reserve(size + 64);  // read where it is, as the transport keeps answers
  text.assign(reinterpret_cast<const char*>(data), size);
  ReadsTheSame<quorvane::ListItemsInPathOutput>(text);
  ReadsTheSame<quorvane::Item>(text);
  return 0;
}
