// Typed decoding and encoding of a large answer (a listing of a few thousand items with all
// their nested records), side by side with simdjson's DOM parse and nlohmann's parse and dump
// of the same bytes.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "client/records/secrets/model_list_items_in_path_output.hpp"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A listing of n items, each the full item fixture with its own name.
const std::string& Listing() {
  static const std::string json = [] {
    std::string item = ReadFile(QV_ITEM_FIXTURE);
    while (!item.empty() && (item.back() == '\n' || item.back() == ' ')) item.pop_back();
    std::string out = R"({"folders":["/a","/b"],"has_next":false,"items":[)";
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
      if (i) out += ',';
      out += item;
    }
    out += R"(],"next_page":""})";
    return out;
  }();
  return json;
}

void SetBytes(benchmark::State& state, size_t n) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_TypedDecode(benchmark::State& state) {
  const std::string& json = Listing();
  for (auto _ : state) {
    quorvane::ListItemsInPathOutput out;
    auto err = quorvane::FromJSON(json, out);
    if (err) state.SkipWithError(err->Error().c_str());
    benchmark::DoNotOptimize(out);
  }
  SetBytes(state, json.size());
}

// The same, with the records' destruction kept out of the timing: how much of the typed
// decoding is building versus freeing.
void BM_TypedDecodeWithoutFree(benchmark::State& state) {
  const std::string& json = Listing();
  for (auto _ : state) {
    auto* out = new quorvane::ListItemsInPathOutput;
    auto err = quorvane::FromJSON(json, *out);
    if (err) state.SkipWithError(err->Error().c_str());
    state.PauseTiming();
    delete out;
    state.ResumeTiming();
  }
  SetBytes(state, json.size());
}

void BM_SimdjsonDomParse(benchmark::State& state) {
  const std::string& json = Listing();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto doc = parser.parse(json);
    if (doc.error()) state.SkipWithError("parse");
    benchmark::DoNotOptimize(doc);
  }
  SetBytes(state, json.size());
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& json = Listing();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(json);
    benchmark::DoNotOptimize(doc);
  }
  SetBytes(state, json.size());
}

void BM_TypedEncode(benchmark::State& state) {
  quorvane::ListItemsInPathOutput out;
  if (quorvane::FromJSON(Listing(), out)) state.SkipWithError("decode");
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = quorvane::ToJSON(out);
    bytes = r.value.size();
    benchmark::DoNotOptimize(r);
  }
  SetBytes(state, bytes);
}

void BM_NlohmannDump(benchmark::State& state) {
  auto doc = nlohmann::json::parse(Listing());
  size_t bytes = 0;
  for (auto _ : state) {
    std::string s = doc.dump();
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  SetBytes(state, bytes);
}

BENCHMARK(BM_TypedDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedDecodeWithoutFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
