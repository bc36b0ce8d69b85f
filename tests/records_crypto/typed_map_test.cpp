// Map properties with typed values (text to text): present once set, an empty map included,
// written as a JSON object; left out only when never set. Also the batch lines that carry
// such a map.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/crypto/all.hpp"

namespace quorvane {
namespace {

TEST(TypedMap, AbsentIsLeftOut) {
  Encrypt e;
  e.SetKeyName("k");
  EXPECT_FALSE(e.HasEncryptionContext());
  EXPECT_TRUE(e.GetEncryptionContext().empty());
  EXPECT_EQ(e.GetEncryptionContextOk().first, nullptr);
  EXPECT_FALSE(e.GetEncryptionContextOk().second);
  EXPECT_EQ(e.MarshalJSON().value, R"({"key-name":"k"})");
  EXPECT_EQ(e.ToMap().value.count("encryption-context"), 0u);
}

TEST(TypedMap, EmptyIsPresentAndWrittenAsObject) {
  Encrypt e;
  e.SetKeyName("k");
  e.SetEncryptionContext({});
  EXPECT_TRUE(e.HasEncryptionContext());
  auto [p, ok] = e.GetEncryptionContextOk();
  ASSERT_TRUE(ok);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->empty());
  EXPECT_EQ(e.MarshalJSON().value, R"({"encryption-context":{},"key-name":"k"})");
  auto m = e.ToMap().value;
  ASSERT_EQ(m.count("encryption-context"), 1u);
  EXPECT_EQ(m.at("encryption-context"), Any::object());
}

TEST(TypedMap, EntriesInKeyOrderWithSafeEscaping) {
  Decrypt d;
  d.SetEncryptionContext({{"b", "2"}, {"a", "<&>"}});
  EXPECT_EQ(d.MarshalJSON().value,
            R"({"encryption-context":{"a":"\u003c\u0026\u003e","b":"2"},"key-name":""})");
}

TEST(TypedMap, ReadingKeepsPresence) {
  Encrypt with_empty;
  ASSERT_FALSE(with_empty.UnmarshalJSON(R"({"encryption-context":{},"key-name":"k"})"));
  EXPECT_TRUE(with_empty.HasEncryptionContext());
  EXPECT_TRUE(with_empty.GetEncryptionContext().empty());

  Encrypt with_pairs;
  ASSERT_FALSE(with_pairs.UnmarshalJSON(R"({"encryption-context":{"x":"1","y":""},"key-name":"k"})"));
  EXPECT_EQ(with_pairs.GetEncryptionContext(), (Map<Text>{{"x", "1"}, {"y", ""}}));

  Encrypt without;
  ASSERT_FALSE(without.UnmarshalJSON(R"({"key-name":"k"})"));
  EXPECT_FALSE(without.HasEncryptionContext());
}

// The batch line's map is "context", its keys snake_case; a batch body is a bare array.
TEST(BatchLines, Serialisation) {
  BatchEncryptionRequestLine none;
  EXPECT_EQ(none.MarshalJSON().value, "{}");

  BatchEncryptionRequestLine data_only;
  data_only.SetData("x");
  EXPECT_EQ(data_only.MarshalJSON().value, R"({"data":"x"})");

  BatchEncryptionRequestLine full;
  full.SetContext({});
  full.SetData("x");
  full.SetItemId(7);
  full.SetItemVersion(0);
  EXPECT_EQ(full.MarshalJSON().value, R"({"context":{},"data":"x","item_id":7,"item_version":0})");

  BatchTokenizationRequestLine t;
  t.SetItemId(3);
  t.SetTweak("w");
  EXPECT_EQ(t.MarshalJSON().value, R"({"item_id":3,"tweak":"w"})");

  EXPECT_EQ(ToJSON(List<BatchEncryptionRequestLine>{}).value, "[]");
  EXPECT_EQ(ToJSON(List<BatchEncryptionRequestLine>{data_only, none}).value, R"([{"data":"x"},{}])");
  EXPECT_EQ(ToJSON(std::optional<List<BatchTokenizationRequestLine>>{}).value, "null");
}

}  // namespace
}  // namespace quorvane
