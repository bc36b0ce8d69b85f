// Answers a faulty or hostile gateway could send: each must be read (or refused) in bounded
// time and memory, with nothing lost. Run under AddressSanitizer with leak detection, memory
// left behind by a reading fails the run.
#include <gtest/gtest.h>

#include <string>

#include "quorvane/records/items/all.hpp"
#include "quorvane/records/secrets/all.hpp"
#include "tests/support/cpu_time.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// A map property given twice in one object is the last one given, not a merge of both, in
// records that live in the answer's arena (list elements, boxed records) as well as at the top.
TEST(HostileAnswers, RepeatedMapPropertyTakesItsLastValueWithoutLeaking) {
  const char* cases[] = {
      R"({"item_targets_assoc":[{"attributes":{"a":"1","c":"x"},"attributes":{"b":"2","c":"y"}}]})",
      // The second key in another letter case takes the same property.
      R"({"item_targets_assoc":[{"attributes":{"a":"1","c":"x"},"Attributes":{"b":"2","c":"y"}}]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    for (int round = 0; round < 200; ++round) {
      Item item;
      ASSERT_EQ(FromJSON(std::string(text), item), nullptr);
      ASSERT_EQ(item.GetItemTargetsAssoc().size(), 1u);
      const auto& attrs = item.GetItemTargetsAssoc()[0].GetAttributes();
      ASSERT_EQ(attrs.size(), 2u);
      EXPECT_FALSE(attrs.contains("a"));
      EXPECT_EQ(attrs.at("b"), "2");
      EXPECT_EQ(attrs.at("c"), "y");
    }
  }
  // Boxed: the linked details of an item.
  Item item;
  ASSERT_EQ(FromJSON(std::string(R"({"linked_details":{"hosts":{"z":"1"},"hosts":{"a":"2"}}})"), item), nullptr);
  EXPECT_EQ(Json(item.GetLinkedDetails()), R"({"hosts":{"a":"2"}})");
  // A nested record given twice: the last one, whole.
  ASSERT_EQ(FromJSON(std::string(R"({"linked_details":{"hosts":{"z":"1"}},"linked_details":{}})"), item), nullptr);
  EXPECT_EQ(Json(item.GetLinkedDetails()), "{}");
}

// A map given again with many keys is read in time in proportion to its size.
TEST(HostileAnswers, RepeatedLargeMapReadsInLinearTime) {
  std::string text = R"({"linked_details":{"hosts":{"a":"b"},"hosts":{)";
  const int n = 60000;
  for (int i = n; i > 0; --i) {
    if (i != n) text += ',';
    text += "\"k" + std::to_string(1000000 + i) + "\":\"v\"";
  }
  text += "}}}";
  Item item;
  const double seconds = ThreadCPUSeconds([&] { ASSERT_EQ(FromJSON(text, item), nullptr); });
  EXPECT_EQ(item.GetLinkedDetails().GetHosts().size(), static_cast<size_t>(n));
  EXPECT_EQ(item.GetLinkedDetails().GetHosts().begin()->first, "k1000001");
  EXPECT_FALSE(item.GetLinkedDetails().GetHosts().contains("a"));
  // A quadratic reading takes tens of seconds here; a linear one milliseconds.
  EXPECT_LT(seconds, 5.0);
}

// A long list of values of the wrong kind makes no element: the reading is a mismatch, and
// takes no more memory than the text.
TEST(HostileAnswers, ListOfWrongKindsCreatesNoElements) {
  std::string text = R"({"items":[)";
  for (int i = 0; i < 1000000; ++i) text += i ? ",0" : "0";
  text += "],\"next_page\":\"p\"}";
  ListItemsInPathOutput out;
  qv::Err err = FromJSON(text, out);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->Error().find("cannot unmarshal number"), std::string::npos) << err->Error();
  EXPECT_TRUE(out.GetItems().empty());
  EXPECT_EQ(out.GetNextPage(), "p");  // the rest is still read

  // Mixed: only the records get places, in their order.
  ListItemsInPathOutput mixed;
  ASSERT_NE(FromJSON(std::string(R"({"items":[1,{"item_name":"a"},"x",{"item_name":"b"},null]})"), mixed), nullptr);
  ASSERT_EQ(mixed.GetItems().size(), 3u);
  EXPECT_EQ(mixed.GetItems()[0].GetItemName(), "a");
  EXPECT_EQ(mixed.GetItems()[1].GetItemName(), "b");
  EXPECT_FALSE(mixed.GetItems()[2].HasItemName());
}

// An answer whose typed form would take far more memory than its text is refused with an
// error, not read until memory runs out.
TEST(HostileAnswers, AnswerThatWouldExhaustMemoryIsRefused) {
  std::string text = R"({"items":[)";
  const int n = 3000000;  // 9 MB of "{}," would make 3 million item records of about 1 KB
  text.reserve(static_cast<size_t>(n) * 3 + 32);
  for (int i = 0; i < n; ++i) text += i ? ",{}" : "{}";
  text += "]}";
  ListItemsInPathOutput out;
  qv::Err err = FromJSON(text, out);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->Error().find("too much memory"), std::string::npos) << err->Error();
  // The same record reads a normal answer afterwards.
  ASSERT_EQ(FromJSON(std::string(R"({"items":[{"item_name":"a"}]})"), out), nullptr);
  EXPECT_EQ(out.GetItems().size(), 1u);
}

// Values read at the top (a list or map of records, any-values), which have no arena, are read
// under the same budget: an answer whose typed form would take far more than its text is
// refused, and a normal one is read.
TEST(HostileAnswers, FreeFormAnswerThatWouldExhaustMemoryIsRefused) {
  std::string list = "[";
  const int n = 3000000;  // 9 MB of "{}," as 3 million item records on the heap
  list.reserve(static_cast<size_t>(n) * 3 + 32);
  for (int i = 0; i < n; ++i) list += i ? ",{}" : "{}";
  list += "]";
  List<Item> items;
  qv::Err err = FromJSON(list, items);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->Error().find("too much memory"), std::string::npos) << err->Error();
  // Normal answers read as before.
  ASSERT_EQ(FromJSON(std::string(R"([{"item_name":"a"},{}])"), items), nullptr);
  EXPECT_EQ(items.size(), 2u);
  Map<Any> any;
  ASSERT_EQ(FromJSON(std::string(R"({"value":[{},{"a":["x",1.5,null]},"a text long enough for the heap"]})"), any),
            nullptr);
  EXPECT_EQ(any.at("value")[1]["a"][1], 1.5);
}

TEST(HostileAnswers, IntegerTooLargeForItsPropertyIsOutOfRange) {
  for (const char* text : {R"({"item_id":123456789012345678901234567890})", R"({"item_id":-99999999999999999999})",
                           R"({"item_id":18446744073709551615})", R"({"last_version":4294967296})"}) {
    SCOPED_TRACE(text);
    Item item;
    qv::Err err = FromJSON(std::string(text), item);
    ASSERT_NE(err, nullptr);
    EXPECT_NE(err->Error().find("out of range"), std::string::npos) << err->Error();
  }
  Item item;
  qv::Err err = FromJSON(std::string(R"({"item_id":1.5})"), item);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->Error().find("with a fraction or an exponent"), std::string::npos) << err->Error();
}

}  // namespace
}  // namespace quorvane
