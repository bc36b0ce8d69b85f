// The record codec on any text: a large nested answer (Item), a listing of them, and a request
// record with required properties read strictly. Whatever reads without error is written
// again, and the written text is valid JSON, reads again without error, and writes the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "quorvane/records/items/all.hpp"
#include "quorvane/records/secrets/all.hpp"
#include "fuzz/check.hpp"

namespace {

template <class R>
void RoundTrip(const std::string& text) {
  R first;
  if (quorvane::FromJSON(text, first)) return;
  auto a = quorvane::ToJSON(first);
  if (a.err) return;  // a value without a JSON form (a year beyond 9999)
  QV_FUZZ_CHECK(nlohmann::json::accept(a.value), "written text is JSON: " + a.value);
  R second;
  auto err = quorvane::FromJSON(a.value, second);
  QV_FUZZ_CHECK(!err, "written text reads again: " + (err ? err->Error() : ""));
  auto b = quorvane::ToJSON(second);
  QV_FUZZ_CHECK(!b.err && a.value == b.value, "reading and writing again gives the same text");
  R copy = second;
  QV_FUZZ_CHECK(quorvane::ToJSON(copy).value == a.value, "a copy writes the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RoundTrip<quorvane::Item>(text);
  RoundTrip<quorvane::ListItemsInPathOutput>(text);
  RoundTrip<quorvane::CreateSecret>(text);  // strict: required keys, unknown keys refused
  return 0;
}
