// Storage of decoded records: what a decoded answer is made of lives in the record's arena,
// yet copies, moves, assignments and setters keep value semantics. Run under AddressSanitizer,
// any value left pointing into a freed arena fails these tests.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quorvane/record.hpp"

namespace quorvane {

// Decodes fixed JSON into small record types and checks the values once their source has been
// copied, moved, assigned over, read into again or destroyed. The types between them cover the
// shapes a field can take: short and boxed records, lists, maps, any-values and a record nested in
// itself. Several tests build their input with Decoded() and check the result with ExpectTop(),
// which reads the parts and compares the rewritten text. Sources sit in a unique_ptr or an inner
// scope, so that they are gone before the survivors are read. The last tests use Map, Text, List
// and Arena directly.
#define QV_FIELDS_StoreLeaf(X)          \
  X(Label, "label", Text,  optional) \
  X(Size,  "size",  Int64, optional)
// Declared ahead of StoreBig and StoreTop, whose field lists name this type.
QV_RECORD(StoreLeaf)

// Larger than the inline limit: held in a box.
#define QV_FIELDS_StoreBig(X)                 \
  X(A, "a", Text,             optional) \
  X(B, "b", Text,             optional) \
  X(C, "c", Text,             optional) \
  X(D, "d", Text,             optional) \
  X(E, "e", Text,             optional) \
  X(F, "f", Text,             optional) \
  X(G, "g", Text,             optional) \
  X(H, "h", Text,             optional) \
  X(I, "i", Text,             optional) \
  X(J, "j", Text,             optional) \
  X(K, "k", List<Text>,       optional) \
  X(L, "l", List<StoreLeaf>,  optional)
QV_RECORD(StoreBig)

#define QV_FIELDS_StoreTop(X)                        \
  X(Any,    "any",    Any,                 optional) \
  X(Big,    "big",    StoreBig,            optional) \
  X(Leaf,   "leaf",   StoreLeaf,           optional) \
  X(Leaves, "leaves", List<StoreLeaf>,     optional) \
  X(Map,    "map",    Map<List<Text>>,     optional) \
  X(Name,   "name",   Text,                optional) \
  X(Names,  "names",  List<Text>,          optional)
QV_RECORD(StoreTop)

// Holds any-values, which own heap memory even when decoded into an arena.
#define QV_FIELDS_StoreWithAny(X)      \
  X(Value, "value", Any,  optional) \
  X(Name,  "name",  Text, optional)
QV_RECORD(StoreWithAny)

#define QV_FIELDS_StoreHolder(X)                              \
  X(Anys,   "anys",   List<StoreWithAny>,        optional) \
  X(Labels, "labels", Map<Text>,                 optional) \
  X(Tree,   "tree",   Map<List<StoreWithAny>>,   optional)
QV_RECORD(StoreHolder)

// A record that holds a map of itself.
#define QV_FIELDS_StoreNode(X)                    \
  X(Children, "children", Map<StoreNode>, optional) \
  X(Name,     "name",     Text,           optional)
QV_RECORD(StoreNode)

#define QV_FIELDS_StoreStrict(X)            \
  X(Id,   "id",   Text,       required) \
  X(Tags, "tags", List<Text>, optional)
QV_RECORD(StoreStrict)

QV_RECORD_DEFINE(StoreLeaf)
QV_RECORD_DEFINE(StoreBig)
QV_RECORD_DEFINE(StoreTop)
QV_RECORD_DEFINE(StoreWithAny)
QV_RECORD_DEFINE(StoreHolder)
QV_RECORD_DEFINE(StoreNode)
QV_RECORD_DEFINE(StoreStrict)

namespace {

// Twelve fields put StoreBig over the inline limit. If the limit or the field list changes so that
// it is held inline, the build stops here instead of the tests silently losing the boxed case.
static_assert(sizeof(Storage<StoreBig>) == sizeof(void*), "large records are boxed");

// ExpectTop() compares the written form with this text byte for byte, so it must stay free of
// whitespace and keep its keys in the order the writer uses. It mixes short and long texts, an
// empty list ("m2") and absent properties (big's "b", the first leaf's "size").
const char* kTopJson =
    R"({"any":{"k":["v",1]},"big":{"a":"alpha alpha alpha","j":"jay","k":["k1","k2 is a longer text"],)"
    R"("l":[{"label":"in big","size":3}]},"leaf":{"label":"the only leaf, with a long label","size":1},)"
    R"("leaves":[{"label":"first leaf label, long enough"},{"label":"second","size":2}],)"
    R"("map":{"m1":["x","a text that does not fit inline"],"m2":[]},"name":"a name longer than sixteen bytes",)"
    R"("names":["n1","n2 is long enough to need the heap"]})";

// Uses EXPECT_EQ because the ASSERT macros return without a value and do not compile in a function
// that returns one. After a failed reading the test therefore goes on with whatever t holds.
StoreTop Decoded(const char* json = kTopJson) {
  StoreTop t;
  auto err = FromJSON(json, t);
  EXPECT_EQ(err, nullptr) << qv::ErrorText(err);
  return t;
}

// The sizes are checked with ASSERT_EQ before anything is indexed, so a short list ends the helper
// instead of being read past its end. Such a failure returns from this helper only; the calling
// test continues.
void ExpectTop(const StoreTop& t) {
  EXPECT_EQ(t.GetName(), "a name longer than sixteen bytes");
  EXPECT_EQ(t.GetNames(), (std::vector<std::string>{"n1", "n2 is long enough to need the heap"}));
  ASSERT_EQ(t.GetLeaves().size(), 2u);
  EXPECT_EQ(t.GetLeaves()[0].GetLabel(), "first leaf label, long enough");
  // Absence is asked for explicitly: the second leaf has a size of 2, this one must have none at
  // all, not a zero.
  EXPECT_FALSE(t.GetLeaves()[0].HasSize());
  EXPECT_EQ(t.GetLeaves()[1].GetSize(), 2);
  EXPECT_EQ(t.GetLeaf().GetLabel(), "the only leaf, with a long label");
  EXPECT_EQ(t.GetBig().GetA(), "alpha alpha alpha");
  EXPECT_EQ(t.GetBig().GetJ(), "jay");
  EXPECT_FALSE(t.GetBig().HasB());
  EXPECT_EQ(t.GetBig().GetK(), (std::vector<std::string>{"k1", "k2 is a longer text"}));
  ASSERT_EQ(t.GetBig().GetL().size(), 1u);
  EXPECT_EQ(t.GetBig().GetL()[0].GetLabel(), "in big");
  ASSERT_EQ(t.GetMap().size(), 2u);
  EXPECT_EQ(t.GetMap().at("m1"), (std::vector<std::string>{"x", "a text that does not fit inline"}));
  // An empty list under a key is not the same as a missing key: at() throws if "m2" was dropped.
  EXPECT_TRUE(t.GetMap().at("m2").empty());
  EXPECT_EQ(t.GetAny()["k"][0], "v");
  auto json = t.MarshalJSON();
  ASSERT_EQ(json.err, nullptr);
  // Catches what the getters above do not read, such as the leaf's size 1, the label "second", the
  // size 3 inside big and the number in the any-value's list.
  EXPECT_EQ(json.value, kTopJson);
}

TEST(Storage, DecodedRecordReadsBackAndRewritesTheSameText) { ExpectTop(Decoded()); }

TEST(Storage, CopiesOutliveTheDecodedRecord) {
  auto t = std::make_unique<StoreTop>(Decoded());
  StoreTop whole = *t;
  // From here on each copy is taken at a different depth: an element, a list, a text, a boxed
  // record and a map. Each must own its values without help from the whole record.
  StoreLeaf leaf = t->GetLeaves()[0];
  List<Text> names = t->GetNames();
  Text name = t->GetName();
  StoreBig big = t->GetBig();
  Map<List<Text>> map = t->GetMap();
  // Must come before the checks: with the source gone, a copy that still shared its memory would
  // read freed bytes.
  t.reset();
  ExpectTop(whole);
  EXPECT_EQ(leaf.GetLabel(), "first leaf label, long enough");
  EXPECT_EQ(names[1], "n2 is long enough to need the heap");
  EXPECT_EQ(name, "a name longer than sixteen bytes");
  EXPECT_EQ(big.GetK()[1], "k2 is a longer text");
  EXPECT_EQ(map.at("m1")[1], "a text that does not fit inline");
}

TEST(Storage, MovesCarryTheStorageAlong) {
  auto t = std::make_unique<StoreTop>(Decoded());
  StoreTop moved = std::move(*t);
  // Destroys the moved-from record, which must not release storage that now belongs to the new
  // one.
  t.reset();
  ExpectTop(moved);
  std::vector<StoreTop> many;
  for (int i = 0; i < 5; ++i) many.push_back(Decoded());  // the vector moves them as it grows
  for (const auto& m : many) ExpectTop(m);
}

TEST(Storage, AssigningOneDecodedRecordToAnotherKeepsBothValid) {
  // The target starts with decoded values of its own, so the assignment has to replace them: a
  // leftover "one" or "two" in names would fail ExpectTop().
  StoreTop a = Decoded(R"({"name":"the first record's long name","names":["one","two"]})");
  {
    StoreTop b = Decoded();
    a = std::move(b);
  }
  ExpectTop(a);
  // Only the name is set beforehand, so the other values ExpectTop() finds in c can only come from
  // the copy.
  StoreTop c = Decoded(R"({"name":"another long name for a copy target"})");
  {
    StoreTop d = Decoded();
    c = d;  // a copy: c owns its values whatever d's arena becomes
  }
  ExpectTop(c);
}

TEST(Storage, SettersOnADecodedRecordStoreOnTheHeap) {
  StoreTop t = Decoded();
  // The argument is a temporary that dies at the end of the statement, so the record has to keep
  // the text itself.
  t.SetName(std::string("a new name, long enough to allocate"));
  t.SetNames({"x", "y is a long value, long enough"});
  StoreLeaf l;
  l.SetLabel("a leaf set by hand");
  t.SetLeaf(l);
  // At this point t mixes values set by hand with decoded ones it still holds, such as its leaves,
  // and the copy has to take both kinds.
  StoreTop copy = t;
  // Drops everything t held before the copy is read.
  t = StoreTop();
  EXPECT_EQ(copy.GetName(), "a new name, long enough to allocate");
  EXPECT_EQ(copy.GetNames()[1], "y is a long value, long enough");
  EXPECT_EQ(copy.GetLeaf().GetLabel(), "a leaf set by hand");
  EXPECT_EQ(copy.GetLeaves()[0].GetLabel(), "first leaf label, long enough");
}

TEST(Storage, ADecodedRecordMovedIntoAnotherRecordStaysValid) {
  StoreTop child = Decoded();
  struct Holder {
    std::optional<StoreTop> child;
  } h;
  h.child = std::move(child);
  // Assigns over the moved-from source while the moved value is in use: clearing child must leave
  // h.child untouched.
  child = StoreTop();
  ExpectTop(*h.child);
  StoreBig big;
  {
    StoreTop t = Decoded();
    big.SetL(t.GetLeaves());  // a copy of an arena list
  }
  EXPECT_EQ(big.GetL()[0].GetLabel(), "first leaf label, long enough");
}

TEST(Storage, ReadingIntoADecodedRecordAgainMergesAndKeepsEarlierValues) {
  StoreTop t = Decoded();
  // The second text names only two properties. The nested leaf is merged property by property: its
  // size goes from 1 to 9 while its label stays, and names is not touched.
  ASSERT_EQ(FromJSON(R"({"name":"replaced by a second answer","leaf":{"size":9}})", t), nullptr);
  EXPECT_EQ(t.GetName(), "replaced by a second answer");
  EXPECT_EQ(t.GetLeaf().GetLabel(), "the only leaf, with a long label");
  EXPECT_EQ(t.GetLeaf().GetSize(), 9);
  EXPECT_EQ(t.GetNames()[1], "n2 is long enough to need the heap");
}

TEST(Storage, FailedStrictReadingLeavesTheRecordAsItWas) {
  StoreStrict s;
  ASSERT_EQ(s.UnmarshalJSON(R"({"id":"the first identifier, long","tags":["t1","a long second tag text"]})"), nullptr);
  // The unknown key comes last, after a valid id and tags. That id must still be the first one
  // afterwards shows that nothing read before the error reaches the record.
  EXPECT_NE(s.UnmarshalJSON(R"({"id":"second","tags":["t"],"unknown":1})"), nullptr);
  EXPECT_EQ(s.GetId(), "the first identifier, long");
  ASSERT_EQ(s.UnmarshalJSON(R"({"id":"a replacement identifier, long"})"), nullptr);
  EXPECT_EQ(s.GetId(), "a replacement identifier, long");
  // A successful UnmarshalJSON replaces the whole record, so the tags of the first reading are
  // gone. FromJSON on a decoded record, as in the test above, would have kept them.
  EXPECT_FALSE(s.HasTags());
}

TEST(Storage, LargeAnswerSpanningManyChunks) {
  // Several MiB of records: the arena grows through its large chunks.
  std::string json = R"({"leaves":[)";
  const int n = 60000;
  for (int i = 0; i < n; ++i) {
    if (i) json += ',';
    // For i = 7 this adds {"label":"leaf number 7 with a label","size":7}, so each element can be
    // checked from its index alone.
    json += R"({"label":"leaf number )" + std::to_string(i) + R"( with a label","size":)" + std::to_string(i) + "}";
  }
  json += R"(],"name":"large"})";
  auto t = std::make_unique<StoreTop>();
  ASSERT_EQ(FromJSON(json, *t), nullptr);
  ASSERT_EQ(t->GetLeaves().size(), static_cast<size_t>(n));
  // Samples the first two, the middle and the last element (0, 1, 30000 and 59999), to reach
  // values stored early and late in the reading.
  for (int i : {0, 1, n / 2, n - 1}) {
    EXPECT_EQ(t->GetLeaves()[i].GetSize(), i);
    EXPECT_EQ(t->GetLeaves()[i].GetLabel(), "leaf number " + std::to_string(i) + " with a label");
  }
  auto copy = t->GetLeaves();
  t.reset();
  EXPECT_EQ(copy[n - 1].GetLabel(), "leaf number " + std::to_string(n - 1) + " with a label");
}

TEST(Storage, TopLevelListsAndMapsHoldTheirOwnValues) {
  // Here a bare list is the decoding target, with no record around it, and its elements must still
  // be copied out independently.
  auto list = std::make_unique<List<StoreLeaf>>();
  ASSERT_EQ(FromJSON(R"([{"label":"a label of a listed leaf"},{"size":4}])", *list), nullptr);
  List<StoreLeaf> copy = *list;
  list.reset();
  EXPECT_EQ(copy[0].GetLabel(), "a label of a listed leaf");
  EXPECT_EQ(copy[1].GetSize(), 4);
  Map<Text> map;
  ASSERT_EQ(FromJSON(R"({"k":"a value in a map of texts"})", map), nullptr);
  EXPECT_EQ(map.at("k"), "a value in a map of texts");
}

TEST(Storage, AnyValuesInsideArenaListsAreStillFreed) {
  // Under LeakSanitizer, skipping these destructors would show as leaks.
  auto h = std::make_unique<StoreHolder>();
  // Places any-values both in a plain list and in a list inside a map, so that destruction has to
  // reach them along both paths.
  ASSERT_EQ(FromJSON(R"({"anys":[{"value":{"a":["a long text inside an any-value"]}},{"value":"another long text value"}],)"
                     R"("tree":{"t":[{"value":[1,2,{"k":"a long text in a nested any"}]}]}})",
                     *h),
            nullptr);
  EXPECT_EQ(h->GetAnys()[0].GetValue()["a"][0], "a long text inside an any-value");
  EXPECT_EQ(h->GetTree().at("t")[0].GetValue()[2]["k"], "a long text in a nested any");
  h.reset();
}

TEST(Storage, MapsAreReadInKeyOrderWithTheLastOfRepeatedKeys) {
  StoreHolder h;
  ASSERT_EQ(FromJSON(R"({"labels":{"zeta":"z","alpha":"first alpha value","mid":"m","alpha":"last alpha value"}})", h),
            nullptr);
  // Refers into h, so it is read only before the second FromJSON, which changes this map.
  const Map<Text>& m = h.GetLabels();
  // Four entries are read, but "alpha" occurs twice, which leaves three keys.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m.begin()->first, "alpha");
  EXPECT_EQ(m.at("alpha"), "last alpha value");
  EXPECT_EQ(h.MarshalJSON().value, R"({"labels":{"alpha":"last alpha value","mid":"m","zeta":"z"}})");
  // Reading again merges: earlier keys stay, new ones join in order (the map leaves the arena).
  ASSERT_EQ(FromJSON(R"({"labels":{"beta":"a new key with a long value","zeta":"replaced"}})", h), nullptr);
  // "beta" takes its place between "alpha" and "mid", and "zeta" changes from "z" to "replaced".
  EXPECT_EQ(h.MarshalJSON().value,
            R"({"labels":{"alpha":"last alpha value","beta":"a new key with a long value","mid":"m","zeta":"replaced"}})");
}

TEST(Storage, RecordsHoldingThemselvesDecodeAndEnd) {
  auto n = std::make_unique<StoreNode>();
  // Nesting ends where a node has no children, as in "a":{} and the node "c". Key "b" is given
  // before "a", so the later check on begin() also shows that the copy is in key order.
  ASSERT_EQ(FromJSON(R"({"name":"root","children":{"b":{"name":"b","children":{"c":{"name":"a deep child name"}}},"a":{}}})",
                     *n),
            nullptr);
  EXPECT_EQ(n->GetChildren().at("b").GetChildren().at("c").GetName(), "a deep child name");
  StoreNode copy = *n;
  n.reset();
  EXPECT_EQ(copy.GetChildren().begin()->first, "a");
  EXPECT_EQ(copy.GetChildren().at("b").GetChildren().at("c").GetName(), "a deep child name");
}

TEST(Storage, TextWithSpareCapacityIsReadInPlace) {
  std::string json = kTopJson;
  json.reserve(json.size() + 4096);  // room for the parser to read ahead
  StoreTop t;
  ASSERT_EQ(FromJSON(json, t), nullptr);
  ExpectTop(t);
  std::string tight = kTopJson;
  // The opposite case: a request, which the library may decline, to drop the spare room. Both
  // texts must decode to the same record.
  tight.shrink_to_fit();
  StoreTop u;
  ASSERT_EQ(FromJSON(tight, u), nullptr);
  ExpectTop(u);
}

TEST(Map, ReadsAndChangesLikeAStdMap) {
  Map<Int64> m = {{"b", 2}, {"a", 1}};
  EXPECT_EQ(m.begin()->first, "a");
  EXPECT_EQ(m.at("b"), 2);
  EXPECT_EQ(m.count("c"), 0u);
  // at() throws for a missing key and adds nothing, whereas operator[] on the next line inserts
  // it.
  EXPECT_THROW(m.at("c"), std::out_of_range);
  m["c"] = 3;
  EXPECT_TRUE(m.contains("c"));
  // emplace leaves an existing key alone, so "a" stays 1; insert_or_assign below is what turns it
  // into 10.
  EXPECT_FALSE(m.emplace("a", 10).second);
  EXPECT_EQ(m.at("a"), 1);
  m.insert_or_assign("a", 10);
  EXPECT_EQ(m.at("a"), 10);
  EXPECT_EQ(m.erase("b"), 1u);
  EXPECT_EQ(m.erase("b"), 0u);
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "c"}));
  std::map<std::string, Int64> std_map = m;
  EXPECT_EQ(std_map, (std::map<std::string, Int64>{{"a", 10}, {"c", 3}}));
  Map<Int64> back(std_map);
  EXPECT_EQ(back, m);
  Any j = m;
  EXPECT_EQ(j.dump(), R"({"a":10,"c":3})");
}

TEST(Text, ReadsAndConvertsLikeAString) {
  Text empty;
  EXPECT_TRUE(empty.empty());
  // An empty text still gives a valid, terminated C string, not a null pointer.
  EXPECT_STREQ(empty.c_str(), "");
  Text t = "hello, world";
  std::string s = t;
  std::string_view v = t;
  EXPECT_EQ(s, "hello, world");
  EXPECT_EQ(v, "hello, world");
  EXPECT_EQ(t, std::string("hello, world"));
  EXPECT_EQ(std::string("hello, world"), t);
  EXPECT_NE(t, "hello");
  EXPECT_LT(Text("a"), Text("b"));
  EXPECT_EQ(t.size(), 12u);
  EXPECT_EQ(t.c_str()[t.size()], '\0');
  EXPECT_EQ(t.find("world"), 7u);
  EXPECT_EQ(t.substr(7), "world");
  EXPECT_TRUE(t.starts_with("hello"));
  EXPECT_EQ("<" + t + ">", "<hello, world>");
  EXPECT_EQ(t + std::string("!"), "hello, world!");
  // The right side points into t's own characters, "world" starting at offset 7, so they must be
  // read before the old storage is overwritten or released.
  t = t.view().substr(7);  // assigning a view of itself
  EXPECT_EQ(t, "world");
  Text moved = std::move(t);
  EXPECT_EQ(moved, "world");
  // Text promises to be empty after a move, which std::string leaves unspecified.
  EXPECT_TRUE(t.empty());
  std::ostringstream os;
  os << moved;
  EXPECT_EQ(os.str(), "world");
}

TEST(List, BuildsFromBracesAndVectorsAndGrows) {
  List<Text> l = {"a", "b"};
  std::vector<std::string> v = l;
  EXPECT_EQ(v, (std::vector<std::string>{"a", "b"}));
  List<Text> from(std::vector<std::string>{"x"});
  for (int i = 0; i < 100; ++i) from.push_back(Text(std::to_string(i) + " is a number written as a long text"));
  EXPECT_EQ(from.size(), 101u);
  EXPECT_EQ(from[0], "x");
  // The list began with "x", so index 100 holds the text made for i = 99.
  EXPECT_EQ(from[100], "99 is a number written as a long text");
  List<Text> copy = from;
  EXPECT_EQ(copy, from);
  copy.pop_back();
  EXPECT_FALSE(copy == from);
  copy.clear();
  EXPECT_TRUE(copy.empty());
  // A decoded list can be copied and the copy grown.
  StoreTop t = Decoded();
  List<Text> names = t.GetNames();
  names.push_back("n3");
  EXPECT_EQ(names.size(), 3u);
  // Growing the copy to three must leave the decoded list at two.
  EXPECT_EQ(t.GetNames().size(), 2u);
}

TEST(Arena, AlignsGrowsAndAdopts) {
  Arena a(16);
  // Three bytes at alignment 1 come first so that the double after them is likely to need padding
  // to be aligned.
  auto* c = static_cast<char*>(a.Allocate(3, 1));
  auto* d = static_cast<double*>(a.Allocate(sizeof(double), alignof(double)));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d) % alignof(double), 0u);
  c[0] = 'x';
  *d = 1.5;
  void* big = a.Allocate(5u << 20, 64);  // larger than any chunk
  // Writes the full 5 MiB, so that a block shorter than requested shows up under AddressSanitizer.
  std::memset(big, 1, 5u << 20);
  EXPECT_GE(a.Reserved(), 5u << 20);
  Arena b;
  char* kept = b.CopyText("kept after adoption");
  a.Adopt(b);
  // b gives up its memory, and the pointer taken from it earlier still reads: adoption hands the
  // blocks over without moving their contents.
  EXPECT_EQ(b.Reserved(), 0u);
  EXPECT_STREQ(kept, "kept after adoption");
  // The earliest values also stay where they were through the large allocation and the adoption.
  EXPECT_EQ(*d, 1.5);
}

}  // namespace
}  // namespace quorvane
