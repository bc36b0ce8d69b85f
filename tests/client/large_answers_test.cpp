// Large answers: read in pieces by default (bounded memory), or whole when the codec's cache
// may keep the parsed form warm. Both readings give the same records and the same errors, and
// a large answer leaves little memory behind once its record is freed.
#include <gtest/gtest.h>

#include <malloc.h>

#include <fstream>
#include <string>

#include "quorvane/records/items/all.hpp"
#include "quorvane/records/secrets/all.hpp"
#include "tests/support/cpu_time.hpp"
#include "tests/support/json.hpp"
#include "tests/support/sanitized.hpp"

namespace quorvane {
using namespace quorvane::testing;

// Records of kinds the service's tables use less: nullable maps and records, and a record with
// more maps than one word of marks covers (72), holding a list of itself.
#define QV_FIELDS_RepeatLeaf(X) X(Hosts, "hosts", Map<Text>, optional)
QV_RECORD(RepeatLeaf)
#define QV_FIELDS_RepeatNullable(X)             \
  X(Hosts, "hosts", Map<Text>,  nullable)      \
  X(Leaf,  "leaf",  RepeatLeaf, nullable)      \
  X(Name,  "name",  Text,       optional)
QV_RECORD(RepeatNullable)
#define QV_WIDE_MAPS(X, p)                                                                \
  X(p##0, #p "0", Map<Text>, optional) X(p##1, #p "1", Map<Text>, optional)               \
  X(p##2, #p "2", Map<Text>, optional) X(p##3, #p "3", Map<Text>, optional)               \
  X(p##4, #p "4", Map<Text>, optional) X(p##5, #p "5", Map<Text>, optional)               \
  X(p##6, #p "6", Map<Text>, optional) X(p##7, #p "7", Map<Text>, optional)
#define QV_FIELDS_RepeatWide(X)                                                           \
  QV_WIDE_MAPS(X, A) QV_WIDE_MAPS(X, B) QV_WIDE_MAPS(X, C) QV_WIDE_MAPS(X, D)             \
  QV_WIDE_MAPS(X, E) QV_WIDE_MAPS(X, F) QV_WIDE_MAPS(X, G) QV_WIDE_MAPS(X, H)             \
  QV_WIDE_MAPS(X, I)                                                                      \
  X(Kids, "kids", List<RepeatWide>, optional)
QV_RECORD(RepeatWide)
QV_RECORD_DEFINE(RepeatLeaf)
QV_RECORD_DEFINE(RepeatNullable)
QV_RECORD_DEFINE(RepeatWide)

namespace {

// Restores the codec's cache at the end of a test.
struct CacheScope {
  explicit CacheScope(std::size_t bytes) { SetCodecCache(bytes); }
  ~CacheScope() { SetCodecCache(kDefaultCodecCache); }
};

// A listing of about 6 MB whose items vary: nulls, unknown keys at every level, keys in other
// letter cases, empty and repeated maps, nested lists, values with escapes.
std::string Listing(const std::string& extra_item = "") {
  std::string out = R"({"Folders":["/a","/b"],"unknown":{"deep":[1,{"x":null}]},"items":[)";
  for (int i = 0; out.size() < (6u << 20); ++i) {
    if (i) out += ',';
    const std::string n = std::to_string(i);
    out += R"({"item_name":"/item/)" + n + R"(\u00e9\"q\"","item_id":)" + n +
           R"(,"ITEM_TAGS":["t)" + n + R"(","u"],"item_type":null,"nothing":{"a":[1,2]},)" +
           R"("item_targets_assoc":[{"attributes":{"k":"v)" + n + R"("},"attributes":{"z":"1"},"target_name":"t"}],)" +
           R"("item_versions":[{"version":)" + n + R"(,"creation_date":"2024-05-06T07:08:09.5+02:00"}],)" +
           R"("linked_details":{"hosts":{}},"is_enabled":)" + (i % 2 ? "true" : "false") + "}";
  }
  out += extra_item;
  out += R"(],"next_page":"p\n2"})";
  out.reserve(out.size() + 64);  // as the transport keeps answers: read where they are
  return out;
}

std::string ReadAs(const std::string& text, std::size_t cache, qv::Err* err = nullptr) {
  CacheScope scope(cache);
  ListItemsInPathOutput out;
  qv::Err e = FromJSON(text, out);
  if (err) *err = e;
  return Json(out);
}

constexpr std::size_t kWarm = std::size_t{1} << 30;

// Where two texts first differ, and what each holds there (the texts are megabytes long).
std::string Differ(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return std::to_string(i) + ": \"" + a.substr(i, 60) + "\" against \"" + b.substr(i, 60) + "\"";
}

TEST(LargeAnswers, PiecesAndTheWholeReadTheSame) {
  const std::string text = Listing();
  qv::Err in_pieces, whole;
  const std::string a = ReadAs(text, kDefaultCodecCache, &in_pieces);
  const std::string b = ReadAs(text, kWarm, &whole);
  ASSERT_EQ(in_pieces, nullptr) << in_pieces->Error();
  ASSERT_EQ(whole, nullptr) << whole->Error();
  EXPECT_TRUE(a == b) << "the readings differ from byte " << Differ(a, b);
  EXPECT_NE(a.find(R"("item_name":"/item/0é\"q\"")"), std::string::npos);
  // A map given twice is the last one given.
  EXPECT_NE(a.find(R"("attributes":{"z":"1"})"), std::string::npos);
  EXPECT_EQ(a.find(R"("k":"v0")"), std::string::npos);
  EXPECT_NE(a.find(R"("next_page":"p\n2")"), std::string::npos);
  EXPECT_EQ(a.find("Folders"), std::string::npos);
}

// What the piecewise reading does not expect goes to the whole reading: the same result, the
// same error.
TEST(LargeAnswers, FaultsAreReportedAsByTheWholeReading) {
  const std::string cases[] = {
      R"(,{"item_name":"bad", "item_id":1.5})",           // a mismatch in the last element
      R"(,{"item_name":"x","item_id":123456789012345678901234567890})",  // a number too long
      R"(,{"item_name":"x" "item_id":1})",                // a syntax fault
      R"(,7)",                                            // an element of the wrong kind
      ",{\"item_name\":\"\xff\"}",                        // broken UTF-8
      R"(,{"it\u0065m_name":"escaped key"})",             // a key with an escape
  };
  for (const std::string& extra : cases) {
    SCOPED_TRACE(extra);
    const std::string text = Listing(extra);
    qv::Err in_pieces, whole;
    const std::string a = ReadAs(text, kDefaultCodecCache, &in_pieces);
    const std::string b = ReadAs(text, kWarm, &whole);
    EXPECT_TRUE(a == b) << "the readings differ from byte " << Differ(a, b);
    ASSERT_EQ(in_pieces == nullptr, whole == nullptr);
    if (whole) {
      EXPECT_EQ(in_pieces->Error(), whole->Error());
    }
  }
}

// A fault in what the record does not read (an unknown member, a later element of a list that
// fits no record) is found in pieces as by the whole reading.
TEST(LargeAnswers, FaultsInWhatIsNotReadAreFoundAsByTheWholeReading) {
  const std::string listing = Listing();
  const std::string unknown = R"("unknown":{"deep":[1,{"x":null}]})";
  ASSERT_NE(listing.find(unknown), std::string::npos);
  auto with_unknown = [&](const std::string& member) {
    std::string text = listing;
    text.replace(text.find(unknown), unknown.size(), member);
    text.reserve(text.size() + 64);
    return text;
  };
  const std::string texts[] = {
      with_unknown(R"("unknown":{"deep":[1 {"x":null}]})"),  // a missing comma
      with_unknown(R"("unknown":{"deep":[1,{"x":nul}]})"),   // a broken literal
      with_unknown(R"("unknown":1.2.3)"),                    // a broken number
      Listing(",7,1.2.3"),                                   // after a first element that fits no record
      Listing(",true,[1 2]"),
  };
  for (const std::string& text : texts) {
    qv::Err in_pieces, whole;
    const std::string a = ReadAs(text, kDefaultCodecCache, &in_pieces);
    const std::string b = ReadAs(text, kWarm, &whole);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(in_pieces, nullptr) << "read in pieces without the error: " << whole->Error();
    EXPECT_EQ(in_pieces->Error(), whole->Error());
    EXPECT_TRUE(a == b) << "the readings differ from byte " << Differ(a, b);
  }
}

long ResidentBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  return 0;
}

long PeakBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  return 0;
}

// The sanitizers keep freed memory aside and add their own: memory is measured without them
// (QV_SANITIZED).

// By default a large answer is read in pieces: at its peak a listing of full items takes less
// than three times its text (the text included) beyond what the process held before.
TEST(LargeAnswers, PeakMemoryOfALargeAnswer) {
#ifdef QV_SANITIZED
  GTEST_SKIP() << "memory is measured without sanitizers";
#endif
  // A listing of full items, as the service writes them.
  std::string item;
  {
    std::ifstream in(QV_ITEM_FIXTURE);
    std::getline(in, item, '\0');
    while (!item.empty() && (item.back() == '\n' || item.back() == ' ')) item.pop_back();
  }
  std::string text = R"({"items":[)";
  while (text.size() < (15u << 20)) text += item + ",";
  text.back() = ']';
  text += "}";
  text.reserve(text.size() + 64);
  ReadAs(text, kDefaultCodecCache);  // what every reading sets up once
  ::malloc_trim(0);                  // (and what making the text left in the heap)
  const long with_text = ResidentBytes();
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak counts from here
  {
    ListItemsInPathOutput out;
    ASSERT_EQ(FromJSON(text, out), nullptr);
  }
  const double size = static_cast<double>(text.size());
  const double times = (static_cast<double>(PeakBytes() - with_text) + size) / size;
  EXPECT_LT(times, 3.0);
}

// By default a large answer leaves only a few MiB behind once its record is freed.
TEST(LargeAnswers, LittleStaysAfterALargeAnswer) {
#ifdef QV_SANITIZED
  GTEST_SKIP() << "memory is measured without sanitizers";
#endif
  const std::string text = Listing();
  ReadAs(text, kDefaultCodecCache);  // the first reading sets up what every one needs
  const long before = ResidentBytes();
  ReadAs(text, kDefaultCodecCache);
  const long after = ResidentBytes();
  EXPECT_LT(after - before, 8l << 20) << "kept " << (after - before) << " bytes";
}

// A member given again and again, whatever its kind, is read as its last value, in time and
// memory in proportion to the answer: a map of one key given 2000 times in a 52 kB answer reads
// in at most 20 ms of processor time with at most 10 MB of growth, and 16 MiB of repetitions in
// at most 1 s (cpu_time.hpp).
struct Repeated {
  const char* name;
  std::string (*member)(int i);  // the member given the i-th time
  std::string (*expect)(const Item& item);  // what the reading gives, to compare with member(last)
  std::string (*wrap)(const std::string& members);  // the answer around the members
};

std::string InLinkedDetails(const std::string& members) { return R"({"linked_details":{)" + members + "}}"; }
std::string AtTheTop(const std::string& members) { return "{" + members + "}"; }

const Repeated kRepeated[] = {
    {"map",
     [](int i) { return R"("hosts":{"host)" + std::to_string(i) + R"(":"v"})"; },
     [](const Item& it) { return R"("hosts":)" + Json(it.GetLinkedDetails().GetHosts()); }, InLinkedDetails},
    {"nested record",
     [](int i) { return R"("linked_details":{"hosts":{"h)" + std::to_string(i) + R"(":"v"}})"; },
     [](const Item& it) { return R"("linked_details":)" + Json(it.GetLinkedDetails()); }, AtTheTop},
    {"list",
     [](int i) { return R"("item_tags":["tag)" + std::to_string(i) + R"("])"; },
     [](const Item& it) { return R"("item_tags":)" + Json(it.GetItemTags()); }, AtTheTop},
    {"text",
     [](int i) { return R"("item_name":"name)" + std::to_string(i) + R"(")"; },
     [](const Item& it) { return R"("item_name":)" + Json(it.GetItemName()); }, AtTheTop},
};

// The answer with the member given until the text reaches `bytes` (at least `times` times).
std::string RepeatedAnswer(const Repeated& r, int times, std::size_t bytes, int& given) {
  std::string members;
  for (given = 0; given < times || members.size() < bytes; ++given) {
    if (given) members += ',';
    members += r.member(given);
  }
  std::string text = r.wrap(members);
  text.reserve(text.size() + 64);
  return text;
}

TEST(LargeAnswers, RepeatedMembersTakeTheirLastValue) {
  for (const Repeated& r : kRepeated)
    for (int times : {2, 2000}) {
      SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(times) + " times");
      int given = 0;
      const std::string text = RepeatedAnswer(r, times, 0, given);
      Item item;
      ASSERT_EQ(FromJSON(text, item), nullptr);
      EXPECT_EQ(r.expect(item), r.member(given - 1));
      // Reading in pieces, as a large answer is, gives the same.
      Item pieces;
      {
        CacheScope none(0);
        detail::SetPiecesFrom(0);
        ASSERT_EQ(FromJSON(text, pieces), nullptr);
        detail::SetPiecesFrom(std::size_t{4} << 20);
      }
      EXPECT_EQ(Json(pieces), Json(item));
    }
}

// The same for nullable maps and records, and for a record with more maps than one word of
// marks, whose objects nest: each object keeps its own marks.
TEST(LargeAnswers, RepeatedNullableAndFarMembersTakeTheirLastValue) {
  const auto both = [](const std::string& text, auto& whole, auto& pieces) {
    ASSERT_EQ(FromJSON(text, whole), nullptr);
    CacheScope none(0);
    detail::SetPiecesFrom(0);
    ASSERT_EQ(FromJSON(text, pieces), nullptr);
    detail::SetPiecesFrom(std::size_t{4} << 20);
  };
  {
    const std::string text =
        R"({"hosts":{"a":"1"},"leaf":{"hosts":{"x":"1"}},"hosts":{"b":"2"},"leaf":{"hosts":{"y":"2"}},"name":"n"})";
    RepeatNullable whole, pieces;
    both(text, whole, pieces);
    EXPECT_EQ(Json(whole), R"({"hosts":{"b":"2"},"leaf":{"hosts":{"y":"2"}},"name":"n"})");
    EXPECT_EQ(Json(pieces), Json(whole));
  }
  {
    // A null between two maps: the later map alone.
    RepeatNullable whole, pieces;
    both(R"({"hosts":{"a":"1"},"hosts":null,"hosts":{"b":"2"}})", whole, pieces);
    EXPECT_EQ(Json(whole), R"({"hosts":{"b":"2"}})");
    EXPECT_EQ(Json(pieces), Json(whole));
  }
  {
    const std::string text =
        R"({"I7":{"a":"1"},"A0":{"a":"1"},"kids":[{"I7":{"x":"1"},"I6":{"k":"1"},"I7":{"y":"2"}},)"
        R"({"I6":{"z":"3"}}],"I7":{"b":"2"},"I6":{"c":"3"},"A0":{"b":"2"}})";
    RepeatWide whole, pieces;
    both(text, whole, pieces);
    EXPECT_EQ(Json(whole), R"({"A0":{"b":"2"},"I6":{"c":"3"},"I7":{"b":"2"},)"
                           R"("kids":[{"I6":{"k":"1"},"I7":{"y":"2"}},{"I6":{"z":"3"}}]})");
    EXPECT_EQ(Json(pieces), Json(whole));
  }
}

TEST(LargeAnswers, RepeatedMembersReadInLinearTimeAndMemory) {
#ifdef QV_SANITIZED
  GTEST_SKIP() << "time and memory are measured without sanitizers";
#endif
  // The 52 kB answer: a map of one key given 2000 times.
  {
    int given = 0;
    const std::string text = RepeatedAnswer(kRepeated[0], 2000, 0, given);
    ASSERT_GT(text.size(), 40000u);
    Item warm;
    ASSERT_EQ(FromJSON(text, warm), nullptr);  // what every reading sets up once
    ::malloc_trim(0);
    const long before = ResidentBytes();
    std::ofstream("/proc/self/clear_refs") << "5";
    Item item;
    qv::Err err;
    const double ms = 1000 * ThreadCPUSeconds([&] { err = FromJSON(text, item); });
    ASSERT_EQ(err, nullptr);
    const long growth = PeakBytes() - before;
    EXPECT_LE(ms, 20.0);
    EXPECT_LE(growth, 10l << 20) << "grew by " << growth << " bytes";
    RecordProperty("ms_52kB", std::to_string(ms));
    RecordProperty("growth_52kB", std::to_string(growth));
    EXPECT_EQ(kRepeated[0].expect(item), kRepeated[0].member(given - 1));
  }
  // 16 MiB of each kind of repetition, read whole and in pieces.
  for (const Repeated& r : kRepeated) {
    SCOPED_TRACE(r.name);
    int given = 0;
    const std::string text = RepeatedAnswer(r, 2, std::size_t{16} << 20, given);
    Item item;
    qv::Err err;
    const double s = ThreadCPUSeconds([&] { err = FromJSON(text, item); });
    ASSERT_EQ(err, nullptr);
    EXPECT_LE(s, 1.0);
    EXPECT_EQ(r.expect(item), r.member(given - 1));
    RecordProperty(std::string("seconds_16MiB_") + r.name, std::to_string(s));
  }
}

}  // namespace
}  // namespace quorvane
