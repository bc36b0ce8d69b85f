// The accessors of a record: reading a decoded item's properties of each kind (text, integer,
// nested record, list of texts, list of records), present and absent, through Get, Get...Ok and
// Has, and setting texts, lists and a nested record. Each iteration reads or sets every property
// of its case once; the figure is the time per iteration.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "quorvane/records/items/model_item.hpp"

namespace {

const quorvane::Item& Decoded() {
  static const quorvane::Item item = [] {
    std::ifstream in(QV_ITEM_FIXTURE);
    std::stringstream text;
    text << in.rdbuf();
    quorvane::Item it;
    if (auto err = quorvane::FromJSON(text.str(), it)) std::abort();
    return it;
  }();
  return item;
}

// Properties of every kind read through Get: present (argument 1: the decoded item) or absent
// (argument 0: an empty item, whose getters answer the kinds' empty values).
void BM_Get(benchmark::State& state) {
  const quorvane::Item empty;
  const quorvane::Item& item = state.range(0) ? Decoded() : empty;
  for (auto _ : state) {
    benchmark::DoNotOptimize(item.GetItemName().size());
    benchmark::DoNotOptimize(item.GetItemId());
    benchmark::DoNotOptimize(item.GetItemTags().size());
    benchmark::DoNotOptimize(item.GetItemVersions().size());
    benchmark::DoNotOptimize(item.GetItemGeneralInfo().HasCertIssueDetails());
    benchmark::DoNotOptimize(item.GetIsEnabled());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Get)->Arg(1)->Arg(0);

// Get...Ok and Has on a decoded item and on an empty one.
void BM_OkAndHas(benchmark::State& state) {
  const quorvane::Item& item = Decoded();
  const quorvane::Item empty;
  for (auto _ : state) {
    for (const quorvane::Item* r : {&item, &empty}) {
      benchmark::DoNotOptimize(r->GetItemNameOk());
      benchmark::DoNotOptimize(r->GetItemTagsOk());
      benchmark::DoNotOptimize(r->GetItemGeneralInfoOk());
      benchmark::DoNotOptimize(r->HasItemVersions());
      benchmark::DoNotOptimize(r->HasLastVersion());
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OkAndHas);

// Setters: a text, a number, a list of texts and a nested record, set again and again.
void BM_Set(benchmark::State& state) {
  quorvane::Item item;
  const std::string name = "a name long enough not to fit a short string";
  const std::vector<std::string> tags = {"first", "second", "third"};
  quorvane::ItemGeneralInfo info;
  info.SetDisplayMetadata("metadata");
  for (auto _ : state) {
    item.SetItemName(name);
    item.SetItemId(42);
    item.SetItemTags(tags);
    item.SetItemGeneralInfo(info);
    item.SetPublicValue(std::nullopt);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Set);

}  // namespace

BENCHMARK_MAIN();
