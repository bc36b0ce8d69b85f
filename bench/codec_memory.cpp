// Memory of one large decode, read from the process's own accounting (/proc/self/status), and
// the first decode in a fresh process beside a warm one.
//
//   codec_memory [MB]      (default 15: a listing of that many megabytes of full items)
//
// Prints, in MB and as multiples of the payload: the resident memory at the peak of the decode
// (the payload text itself included, the process's own footprint before the text left out),
// and what the process still holds once the decoded record is freed (the text left out).
// Then, for each form of assignment, what a record that is assigned a freshly decoded item
// 10,000 times holds at the end: the bytes in arenas and the growth of resident memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <optional>
#include <utility>
#include <vector>

#include "quorvane/records/items/model_item.hpp"
#include "quorvane/records/secrets/model_list_items_in_path_output.hpp"

namespace {

// VmRSS or VmHWM of the process, in bytes.
long Status(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size()) * 1024;
  return -1;
}

// Starts counting the peak anew from the present resident memory.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double MB(long bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 15;
  const long start = Status("VmRSS");
  std::string item;
  {
    std::ifstream in(QV_ITEM_FIXTURE);
    std::ostringstream s;
    s << in.rdbuf();
    item = s.str();
    while (!item.empty() && (item.back() == '\n' || item.back() == ' ')) item.pop_back();
  }
  const size_t n = static_cast<size_t>(megabytes) * 1000000 / (item.size() + 1);
  std::string text = R"({"items":[)";
  for (size_t i = 0; i < n; ++i) text += (i ? "," : "") + item;
  text += "]}";
  text.reserve(text.size() + 64);  // as the transport keeps response bodies: parsed in place
  const double payload = static_cast<double>(text.size());
  std::printf("payload: %.1f MB (%zu items)\n", MB(static_cast<long>(text.size())), n);

  for (int round = 1; round <= 3; ++round) {
    const long before = Status("VmRSS");
    ResetPeak();
    auto* out = new quorvane::ListItemsInPathOutput;
    const auto t0 = std::chrono::steady_clock::now();
    auto err = quorvane::FromJSON(text, *out);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (err) {
      std::fprintf(stderr, "decode failed: %s\n", err->Error().c_str());
      return 1;
    }
    const long peak = Status("VmHWM");
    delete out;
    const long after = Status("VmRSS");
    std::printf("decode %d (%s): %.0f ms, %.0f MB/s; peak %.1f MB = %.2f x payload; "
                "after the record is freed the process holds %.1f MB more than before the decode\n",
                round, round == 1 ? "first in this process" : "warm", ms, payload / 1e3 / ms, MB(peak - start),
                static_cast<double>(peak - start) / payload, MB(after - before));
  }

  // Reassignment: a record that lives on, assigned one decoded answer after another.
  constexpr int kRounds = 10000;
  auto decoded = [&item] {
    quorvane::Item v;
    if (auto err = quorvane::FromJSON(item, v)) std::fprintf(stderr, "decode failed: %s\n", err->Error().c_str());
    return v;
  };
  double one_record = 0;
  auto reassign = [&](const char* form, auto&& step) {
    const long rss = Status("VmRSS");
    const std::size_t arenas = quorvane::detail::LiveArenaBytes();
    for (int i = 0; i < kRounds; ++i) step();
    std::printf("reassignment, %d times, %s: arenas hold %.2f MB (one answer's record: %.3f MB), resident +%.1f MB\n",
                kRounds, form, MB(static_cast<long>(quorvane::detail::LiveArenaBytes() - arenas)), one_record,
                MB(Status("VmRSS") - rss));
  };
  {
    const std::size_t arenas = quorvane::detail::LiveArenaBytes();
    const quorvane::Item probe = decoded();
    one_record = MB(static_cast<long>(quorvane::detail::LiveArenaBytes() - arenas));
  }
  {
    quorvane::Item keep = decoded();
    reassign("keep = std::move(tmp)", [&] {
      quorvane::Item tmp = decoded();
      keep = std::move(tmp);
    });
  }
  {
    std::optional<quorvane::Item> keep = decoded();
    reassign("optional = std::move(tmp)", [&] {
      quorvane::Item tmp = decoded();
      keep = std::move(tmp);
    });
  }
  {
    std::vector<quorvane::Item> keep(1);
    reassign("vec[0] = std::move(tmp)", [&] {
      quorvane::Item tmp = decoded();
      keep[0] = std::move(tmp);
    });
    reassign("vec[0] = tmp (a copy)", [&] {
      const quorvane::Item tmp = decoded();
      keep[0] = tmp;
    });
  }
  {
    quorvane::Item keep = decoded();
    reassign("std::swap(keep, tmp)", [&] {
      quorvane::Item tmp = decoded();
      std::swap(keep, tmp);
    });
  }
  {
    quorvane::Item keep = decoded();
    reassign("keep.SetItemGeneralInfo(decoded record, moved)", [&] {
      quorvane::ItemGeneralInfo info;
      (void)quorvane::FromJSON(std::string(R"({"display_metadata":"a decoded record of its own"})"), info);
      keep.SetItemGeneralInfo(std::move(info));
    });
  }
  return 0;
}
