// The universal-identity token tree: a token record holding a map of token records, to any
// depth, read from an answer and written back level by level.
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/auth/all.hpp"

namespace quorvane {
namespace {

TEST(UidTokenTree, NestedMapOfItselfDecodesAndEncodes) {
  const std::string answer = R"({
    "max_depth": 3, "number_of_tokens": 2147483648, "request_id": "r-1",
    "root": {
      "id": "root", "depth": 0, "revoked": false, "last_rotate": "2024-05-06 07:08:09",
      "children": {
        "c2": {"id": "c2", "ttl": 2147483647, "owner": "someone"},
        "c1": {"id": "c1", "depth": 1, "comment": "<first>",
               "children": {"c1a": {"id": "c1a", "depth": 2, "deny_rotate": true, "children": {}}}},
        "c0": null
      }
    }
  })";
  const std::string canonical =
      R"({"max_depth":3,"number_of_tokens":2147483648,"root":{"children":{"c0":{},)"
      R"("c1":{"children":{"c1a":{"children":{},"deny_rotate":true,"depth":2,"id":"c1a"}},)"
      R"("comment":"\u003cfirst\u003e","depth":1,"id":"c1"},"c2":{"id":"c2","ttl":2147483647}},)"
      R"("depth":0,"id":"root","last_rotate":"2024-05-06 07:08:09","revoked":false}})";

  UniversalIdentityDetails details;
  qv::Err err = FromJSON(answer, details);
  ASSERT_EQ(err, nullptr) << qv::ErrorText(err);
  EXPECT_EQ(details.GetNumberOfTokens(), 2147483648);

  const UIDTokenDetails& root = details.GetRoot();
  EXPECT_EQ(root.GetLastRotate(), "2024-05-06 07:08:09");
  const auto& children = root.GetChildren();
  ASSERT_EQ(children.size(), 3u);
  // A null member is an entry holding a record with nothing present.
  EXPECT_FALSE(children.at("c0").HasId());
  EXPECT_FALSE(children.at("c0").HasChildren());
  // Absent, present and empty, present with entries.
  EXPECT_FALSE(children.at("c2").HasChildren());
  EXPECT_EQ(children.at("c2").GetTtl(), 2147483647);
  const UIDTokenDetails& grandchild = children.at("c1").GetChildren().at("c1a");
  EXPECT_EQ(grandchild.GetId(), "c1a");
  EXPECT_TRUE(grandchild.GetDenyRotate());
  EXPECT_TRUE(grandchild.HasChildren());
  EXPECT_TRUE(grandchild.GetChildren().empty());

  auto written = details.MarshalJSON();
  ASSERT_EQ(written.err, nullptr);
  EXPECT_EQ(written.value, canonical);

  UniversalIdentityDetails reread;
  ASSERT_EQ(FromJSON(written.value, reread), nullptr);
  EXPECT_EQ(reread.MarshalJSON().value, canonical);
}

// A tree assembled through the setters is written the same way as one read from an answer.
TEST(UidTokenTree, AssembledTreeIsWrittenLevelByLevel) {
  UIDTokenDetails leaf;
  leaf.SetId("leaf");
  leaf.SetChildren({});
  UIDTokenDetails middle;
  middle.SetId("middle");
  middle.SetChildren({{"leaf", leaf}});
  UIDTokenDetails root;
  root.SetChildren({{"m", middle}, {"bare", UIDTokenDetails{}}});
  auto written = root.MarshalJSON();
  ASSERT_EQ(written.err, nullptr);
  EXPECT_EQ(written.value,
            R"({"children":{"bare":{},"m":{"children":{"leaf":{"children":{},"id":"leaf"}},"id":"middle"}}})");
}

// A value out of range three levels down fails the reading of the whole answer.
TEST(UidTokenTree, MismatchDeepInTheTreeFailsTheReading) {
  UniversalIdentityDetails details;
  qv::Err err = FromJSON(
      R"({"root":{"children":{"a":{"children":{"b":{"ttl":2147483648,"id":"b"}}}},"id":"r"},"max_depth":2})", details);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(details.GetMaxDepth(), 2);
  EXPECT_EQ(details.GetRoot().GetId(), "r");

  for (const char* bad : {R"({"root":{"children":[]}})", R"({"root":{"children":{"a":"token"}}})",
                          R"({"root":{"children":{"a":{"children":{"b":{"depth":"2"}}}}}})"}) {
    SCOPED_TRACE(bad);
    UniversalIdentityDetails d;
    EXPECT_NE(FromJSON(bad, d), nullptr);
  }
}

// A long chain of single children reads and writes back unchanged.
TEST(UidTokenTree, DeepChain) {
  constexpr int kDepth = 200;
  std::string json;
  for (int i = 0; i < kDepth; ++i) json += R"({"children":{"c":)";
  json += R"({"id":"bottom"})";
  for (int i = 0; i < kDepth; ++i) json += "}}";

  UIDTokenDetails top;
  ASSERT_EQ(FromJSON(json, top), nullptr);
  const UIDTokenDetails* cur = &top;
  for (int i = 0; i < kDepth; ++i) cur = &cur->GetChildren().at("c");
  EXPECT_EQ(cur->GetId(), "bottom");
  auto written = top.MarshalJSON();
  ASSERT_EQ(written.err, nullptr);
  EXPECT_EQ(written.value, json);
}

}  // namespace
}  // namespace quorvane
