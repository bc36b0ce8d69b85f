// A record that is assigned one answer after another holds the memory of the answer it holds
// now, not of every answer that passed through it: every form of assignment, repeated many
// times with a real item answer, keeps the bytes held in arenas under a fixed bound, and the
// value read at the end is the last one assigned. Under AddressSanitizer the same forms show
// any value left pointing into a freed arena, and any arena or heap memory left behind.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/operation_decl.hpp"
#include "quorvane/records/items/all.hpp"
#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;

// A record that holds a map of itself, for the forms that assign a record into a part of
// itself and a part of a record into it.
#define QV_FIELDS_AssignNode(X)                         \
  X(Children, "children", Map<AssignNode>, optional) \
  X(Name,     "name",     Text,            optional)
QV_RECORD(AssignNode)
QV_RECORD_DEFINE(AssignNode)

namespace {

constexpr int kRounds = 10000;

const std::string& ItemAnswer() {
  static const std::string text = ReadFixture(QV_ITEMS_TESTDATA, "item_answer.json");
  return text;
}

// The item answer of round i: the whole fixture, whose item_name is then given once more
// (the later value counts) as "round <i>", so that each round's answer can be told apart.
std::string AnswerOf(int i) {
  std::string t = ItemAnswer();
  t.pop_back();
  t += ",\"item_name\":\"round " + std::to_string(i) + "\"}";
  return t;
}

std::string NameOf(int i) { return "round " + std::to_string(i); }

Item DecodedItem(int i) { return ReadAnswer<Item>(AnswerOf(i)); }

LinkedDetails DecodedDetails(int i) {
  return ReadAnswer<LinkedDetails>(R"({"hosts":{"a host name long enough":"a host value long enough","round":")" +
                                NameOf(i) + "\"}}");
}

// A node two levels deep, named after round i, with a long text at each level.
AssignNode DecodedNode(int i) {
  return ReadAnswer<AssignNode>(R"({"name":")" + NameOf(i) +
                             R"(","children":{"c":{"name":")" + NameOf(i) +
                             R"(","children":{"d":{"name":"a grandchild with a name long enough"}}}}})");
}

// One form of assignment: `make` builds its state and answers the step of round i, which
// assigns round i's value and answers the name then read from the record that lives on.
struct Form {
  const char* name;
  std::function<std::function<std::string(int)>()> make;
};

const std::vector<Form>& Forms() {
  static const std::vector<Form> forms = {
      {"move assignment of a record",
       [] {
         auto keep = std::make_shared<Item>(DecodedItem(-1));
         return [keep](int i) {
           Item tmp = DecodedItem(i);
           *keep = std::move(tmp);
           return keep->GetItemName().str();
         };
       }},
      {"copy assignment of a record",
       [] {
         auto keep = std::make_shared<Item>(DecodedItem(-1));
         return [keep](int i) {
           const Item tmp = DecodedItem(i);
           *keep = tmp;
           return keep->GetItemName().str();
         };
       }},
      {"assignment of a std::optional",
       [] {
         auto keep = std::make_shared<std::optional<Item>>(DecodedItem(-1));
         return [keep](int i) {
           std::optional<Item> tmp = DecodedItem(i);
           *keep = std::move(tmp);
           return (*keep)->GetItemName().str();
         };
       }},
      {"assignment of a record into a std::optional",
       [] {
         auto keep = std::make_shared<std::optional<Item>>(DecodedItem(-1));
         return [keep](int i) {
           Item tmp = DecodedItem(i);
           *keep = std::move(tmp);
           return (*keep)->GetItemName().str();
         };
       }},
      {"move into a std::vector element",
       [] {
         auto keep = std::make_shared<std::vector<Item>>(1);
         return [keep](int i) {
           Item tmp = DecodedItem(i);
           (*keep)[0] = std::move(tmp);
           return (*keep)[0].GetItemName().str();
         };
       }},
      {"copy into a std::vector element",
       [] {
         auto keep = std::make_shared<std::vector<Item>>(1);
         return [keep](int i) {
           const Item tmp = DecodedItem(i);
           (*keep)[0] = tmp;
           return (*keep)[0].GetItemName().str();
         };
       }},
      {"copy, then move of the copy into a std::vector element",
       [] {
         auto keep = std::make_shared<std::vector<Item>>(1);
         return [keep](int i) {
           const Item tmp = DecodedItem(i);
           Item c = tmp;
           (*keep)[0] = std::move(c);
           return (*keep)[0].GetItemName().str();
         };
       }},
      {"element of a List and a Map of records",
       [] {
         auto keep = std::make_shared<std::pair<List<Item>, Map<Item>>>();
         keep->first.emplace_back();
         return [keep](int i) {
           keep->first[0] = DecodedItem(i);
           keep->second.insert_or_assign("k", DecodedItem(i));
           EXPECT_EQ(keep->second.at("k").GetItemName(), NameOf(i));
           return keep->first[0].GetItemName().str();
         };
       }},
      {"std::swap",
       [] {
         auto keep = std::make_shared<Item>(DecodedItem(-1));
         return [keep](int i) {
           Item tmp = DecodedItem(i);
           std::swap(*keep, tmp);
           return keep->GetItemName().str();
         };
       }},
      {"an operation's answer assigned again in a retry loop",
       [] {
         auto keep = std::make_shared<ApiResponse<std::optional<Item>>>();
         return [keep](int i) {
           ApiResponse<std::optional<Item>> attempt{DecodedItem(i), nullptr, nullptr};
           *keep = std::move(attempt);
           return keep->result->GetItemName().str();
         };
       }},
      {"Set of a decoded record, moved, into a decoded record",
       [] {
         auto keep = std::make_shared<Item>(DecodedItem(-1));
         return [keep](int i) {
           keep->SetLinkedDetails(DecodedDetails(i));
           return keep->GetLinkedDetails().GetHosts().at("round").str();
         };
       }},
      {"Set of a decoded record's part into a decoded record",
       [] {
         auto keep = std::make_shared<Item>(DecodedItem(-1));
         return [keep](int i) {
           const Item tmp = DecodedItem(i);
           keep->SetItemGeneralInfo(tmp.GetItemGeneralInfo());
           keep->SetItemTargetsAssoc(tmp.GetItemTargetsAssoc());
           keep->SetItemName(tmp.GetItemName());
           return keep->GetItemName().str();
         };
       }},
      {"Set of a decoded map and list into a decoded record",
       [] {
         auto keep = std::make_shared<LinkedDetails>(DecodedDetails(-1));
         return [keep](int i) {
           const LinkedDetails tmp = DecodedDetails(i);
           keep->SetHosts(tmp.GetHosts());
           Map<Text> top = ReadAnswer<Map<Text>>(R"({"round":")" + NameOf(i) + "\"}");
           LinkedDetails other = DecodedDetails(i);
           other.SetHosts(std::move(top));
           *keep = std::move(other);
           return keep->GetHosts().at("round").str();
         };
       }},
      {"an answer read into the same record again",
       [] {
         auto keep = std::make_shared<Item>(DecodedItem(-1));
         return [keep](int i) {
           EXPECT_EQ(FromJSON(AnswerOf(i), *keep), nullptr);
           return keep->GetItemName().str();
         };
       }},
      {"a part of a decoded record assigned into it",
       [] {
         auto keep = std::make_shared<AssignNode>(DecodedNode(-1));
         return [keep](int i) {
           *keep = DecodedNode(i);
           *keep = keep->GetChildren().at("c");
           return keep->GetName().str();
         };
       }},
      {"a decoded record assigned into a part of itself",
       [] {
         auto keep = std::make_shared<AssignNode>(DecodedNode(-1));
         return [keep](int i) {
           AssignNode n = DecodedNode(i);
           n.SetChildren(Map<AssignNode>{{"c", n}});
           *keep = std::move(n);
           keep->SetChildren(Map<AssignNode>{{"c", std::move(*keep)}});
           EXPECT_EQ(keep->GetChildren().at("c").GetChildren().at("c").GetName(), NameOf(i));
           return keep->GetChildren().at("c").GetName().str();
         };
       }},
  };
  return forms;
}

class Assignment : public ::testing::TestWithParam<Form> {};

TEST_P(Assignment, HoldsWhatItHoldsNowPlusABoundedAmount) {
  const Form& form = GetParam();
  const std::size_t before = detail::LiveArenaBytes();
  std::size_t one;
  {
    const Item probe = DecodedItem(0);
    one = detail::LiveArenaBytes() - before;
  }
  ASSERT_GT(one, ItemAnswer().size() / 2);
  // What lives on holds one answer, a round has a few more in flight: a record that kept
  // every answer assigned to it passes this bound within a few rounds.
  const std::size_t bound = before + 4 * one + (std::size_t{64} << 10);
  auto step = form.make();
  std::size_t most = 0;
  std::string last;
  for (int i = 0; i < kRounds; ++i) {
    last = step(i);
    const std::size_t now = detail::LiveArenaBytes();
    most = std::max(most, now);
    if (now > bound) {
      ADD_FAILURE() << form.name << ": after " << i + 1 << " assignments the arenas hold " << now - before
                    << " bytes, more than " << bound - before << " (one answer: " << one << ")";
      break;
    }
  }
  EXPECT_EQ(last, NameOf(kRounds - 1));
  RecordProperty("most_arena_bytes", std::to_string(most - before));
}

INSTANTIATE_TEST_SUITE_P(Forms, Assignment, ::testing::ValuesIn(Forms()), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// A value taken out of a decoded record, list or map lives on after they end.
TEST(Assignment, ValuesTakenOutOfDecodedValuesOutliveThem) {
  std::optional<Item> moved_out;
  LinkedDetails details_out;
  Item element_out, map_out;
  {
    Item item = DecodedItem(1);
    List<Item> list = ReadAnswer<List<Item>>("[" + AnswerOf(2) + "]");
    Map<Item> map = ReadAnswer<Map<Item>>(R"({"k":)" + AnswerOf(3) + "}");
    moved_out = std::move(item);
    element_out = std::move(list[0]);
    map_out = std::move(map.at("k"));
    LinkedDetails d = DecodedDetails(4);
    details_out = std::move(d);
  }
  EXPECT_EQ(moved_out->GetItemName(), NameOf(1));
  EXPECT_EQ(element_out.GetItemName(), NameOf(2));
  EXPECT_EQ(map_out.GetItemName(), NameOf(3));
  EXPECT_EQ(details_out.GetHosts().at("round"), NameOf(4));
  // Every value reads as the answer wrote it.
  const Item whole = DecodedItem(1);
  EXPECT_EQ(Json(*moved_out), Json(whole));
}

}  // namespace
}  // namespace quorvane
