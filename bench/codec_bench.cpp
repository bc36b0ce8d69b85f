// Typed decoding and encoding of answers of several sizes, side by side with simdjson's DOM
// parse (a parser reused and warmed on the same bytes first, as the codec keeps its own) and
// nlohmann's parse and dump of the same bytes.
//
// The answers: a single large item (the full item fixture, about 30 KB) and listings of n such
// items (1 MB, 15 MB, 60 MB). Bytes per second are of the JSON text in each case.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "quorvane/records/items/model_item.hpp"
#include "quorvane/records/secrets/model_list_items_in_path_output.hpp"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  std::string out = s.str();
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

const std::string& Item() {
  static const std::string item = [] {
    std::string s = ReadFile(QV_ITEM_FIXTURE);
    s.reserve(s.size() + 64);
    return s;
  }();
  return item;
}

// A listing of about `megabytes` MB: the full item fixture again and again.
const std::string& Listing(int megabytes) {
  static std::map<int, std::string> cache;
  auto it = cache.find(megabytes);
  if (it != cache.end()) return it->second;
  const std::string& item = Item();
  const size_t n = std::max<size_t>(1, static_cast<size_t>(megabytes) * 1000000 / (item.size() + 1));
  std::string out = R"({"folders":["/a","/b"],"has_next":false,"items":[)";
  out.reserve(n * (item.size() + 1) + 64);
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    out += item;
  }
  out += R"(],"next_page":""})";
  out.reserve(out.size() + 64);  // as the transport keeps answers: read where they are
  return cache.emplace(megabytes, std::move(out)).first->second;
}

// The text of the case: 0 is the single item, else a listing of that many MB.
const std::string& Text(int64_t which) { return which == 0 ? Item() : Listing(static_cast<int>(which)); }

void SetBytes(benchmark::State& state, size_t n) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

template <class R>
void Decode(benchmark::State& state, const std::string& json) {
  for (auto _ : state) {
    R out;
    auto err = quorvane::FromJSON(json, out);
    if (err) state.SkipWithError(err->Error().c_str());
    benchmark::DoNotOptimize(out);
  }
  SetBytes(state, json.size());
}

// With the codec's default cache: large answers are read in pieces, in bounded memory, and
// what they used is given back.
void BM_TypedDecode(benchmark::State& state) {
  if (state.range(0) == 0) Decode<quorvane::Item>(state, Text(0));
  else Decode<quorvane::ListItemsInPathOutput>(state, Text(state.range(0)));
}

// With a cache large enough to keep everything warm between answers, as a caller who decodes
// one large answer after another can allow: the whole answer is parsed at once.
void BM_TypedDecodeWarmCache(benchmark::State& state) {
  quorvane::SetCodecCache(std::size_t{4} << 30);
  BM_TypedDecode(state);
  quorvane::SetCodecCache(quorvane::kDefaultCodecCache);
}

// The same, with the records' destruction kept out of the timing: how much of the typed
// decoding is building versus freeing (warm cache).
void BM_TypedDecodeWithoutFree(benchmark::State& state) {
  quorvane::SetCodecCache(std::size_t{4} << 30);
  const std::string& json = Text(state.range(0));
  for (auto _ : state) {
    auto* out = new quorvane::ListItemsInPathOutput;
    auto err = quorvane::FromJSON(json, *out);
    if (err) state.SkipWithError(err->Error().c_str());
    state.PauseTiming();
    delete out;
    state.ResumeTiming();
  }
  SetBytes(state, json.size());
  quorvane::SetCodecCache(quorvane::kDefaultCodecCache);
}

// The baseline: one parser, reused, and warmed on these bytes before the timing starts (as
// the codec's thread-local parser is after its first answer).
void BM_SimdjsonDomParse(benchmark::State& state) {
  const std::string& json = Text(state.range(0));
  simdjson::dom::parser parser;
  if (parser.parse(json).error()) state.SkipWithError("parse");
  for (auto _ : state) {
    auto doc = parser.parse(json);
    if (doc.error()) state.SkipWithError("parse");
    benchmark::DoNotOptimize(doc);
  }
  SetBytes(state, json.size());
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& json = Text(state.range(0));
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(json);
    benchmark::DoNotOptimize(doc);
  }
  SetBytes(state, json.size());
}

template <class R>
void Encode(benchmark::State& state, const std::string& json) {
  R rec;
  if (quorvane::FromJSON(json, rec)) state.SkipWithError("decode");
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = quorvane::ToJSON(rec);
    bytes = r.value.size();
    benchmark::DoNotOptimize(r);
  }
  SetBytes(state, bytes);
}

void BM_TypedEncode(benchmark::State& state) {
  if (state.range(0) == 0) Encode<quorvane::Item>(state, Text(0));
  else Encode<quorvane::ListItemsInPathOutput>(state, Text(state.range(0)));
}

void BM_NlohmannDump(benchmark::State& state) {
  auto doc = nlohmann::json::parse(Text(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string s = doc.dump();
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  SetBytes(state, bytes);
}

// Sizes: 0 = the single item (about 30 KB), then listings of 1, 15 and 60 MB.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t s : {0, 1, 15, 60}) b->Arg(s);
}

BENCHMARK(BM_TypedDecode)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedDecodeWarmCache)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDomParse)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedDecodeWithoutFree)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedEncode)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
