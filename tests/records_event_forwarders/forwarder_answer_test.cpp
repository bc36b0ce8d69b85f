// A stored event forwarder as the service answers it: read leniently (unknown keys ignored,
// null making a property absent at every level, keys matched apart from letter case), read
// back through the getters with the date-times keeping their zone offsets, and written again
// in the canonical form.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"

#include "quorvane/records/event-forwarders/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

class ForwarderAnswer : public AnswerTest<EventForwarderGetOutput> {
 protected:
  ForwarderAnswer()
      : AnswerTest(QV_EVENT_FORWARDERS_TESTDATA, "event_forwarder_get.json", "event_forwarder_canonical.json") {}
  void SetUp() override {
    AnswerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(record_.HasEventForwarder());
  }
  const NotiForwarder& F() const { return record_.GetEventForwarder(); }
};

TEST_F(ForwarderAnswer, Identity) {
  EXPECT_EQ(F().GetNotiForwarderId(), 9007199254740993LL);  // beyond a double's exact integers
  EXPECT_EQ(F().GetNotiForwarderName(), "/ops/forwarders/pager");
  EXPECT_EQ(F().GetNotiForwarderType(), "webhook");
  EXPECT_EQ(F().GetLastVersion(), 2);
  EXPECT_TRUE(F().GetIncludeError());
  EXPECT_TRUE(F().HasIsEnabled());
  EXPECT_FALSE(F().GetIsEnabled());
  EXPECT_TRUE(F().HasTimespanInSeconds());
  EXPECT_TRUE(F().HasPaths());
  EXPECT_TRUE(F().GetPaths().empty());
  EXPECT_EQ(F().GetUsername(), "admin");  // "Username" in the answer
}

TEST_F(ForwarderAnswer, DateTimesKeepTheirOffsets) {
  EXPECT_EQ(F().GetCreationDate(), At(2024, 3, 1, 10, 15, 30, 123000000, 2 * 3600));
  EXPECT_EQ(F().GetModificationDate(), At(2024, 3, 5, 23, 59, 59, 1, -(5 * 3600 + 30 * 60)));
  ASSERT_EQ(F().GetNotiForwarderVersions().size(), 2u);
  const ItemVersion& v1 = F().GetNotiForwarderVersions()[0];
  EXPECT_EQ(v1.GetVersion(), 1);
  EXPECT_EQ(v1.GetAccessDate(), At(2024, 3, 4, 0, 0, 0, 0, 14 * 3600));
  // The same instant in two zones: equal as instants, told apart by their offsets.
  EXPECT_EQ(v1.GetCreationDate().unix_seconds, v1.GetModificationDate().unix_seconds);
  EXPECT_NE(v1.GetCreationDate().offset_seconds, v1.GetModificationDate().offset_seconds);
  EXPECT_FALSE(v1.HasCertificateVersionInfo());
  EXPECT_FALSE(v1.HasDeletionDate());
  const ItemVersion& v2 = F().GetNotiForwarderVersions()[1];
  EXPECT_EQ(v2.GetAccessId(), "p-7a1b2c");
  EXPECT_FALSE(v2.HasItemVersionState());
}

TEST_F(ForwarderAnswer, NullDetailsAreAbsent) {
  EXPECT_FALSE(F().HasWebhookNotiForwarderPublicDetails());
  EXPECT_FALSE(F().GetWebhookNotiForwarderPublicDetails().HasEndpointUrl());
  // Absent Slack details answer an empty map and false.
  EXPECT_FALSE(F().HasSlackNotiForwarderPublicDetails());
  auto [slack, has] = F().GetSlackNotiForwarderPublicDetailsOk();
  EXPECT_FALSE(has);
  ASSERT_NE(slack, nullptr);
  EXPECT_TRUE(slack->empty());
  // A null recipient is an empty entry; a null name inside one is absent.
  ASSERT_EQ(F().GetToEmails().size(), 3u);
  EXPECT_EQ(F().GetToEmails()[0].GetToName(), "On call");
  EXPECT_FALSE(F().GetToEmails()[1].HasToName());
  EXPECT_FALSE(F().GetToEmails()[2].HasToEmail());
}

// The older reading answers the same description in a record of its own.
TEST_F(ForwarderAnswer, WrittenInCanonicalForm) {
  ExpectEachWrittenAs<EventForwarderGetOutput, GetEventForwarderOutput>(answer_, canonical_);
}

TEST(ForwarderDetails, PresentDetailsAreKeptAsHeld) {
  EventForwarderGetOutput out;
  ASSERT_FALSE(FromJSON(
      R"({"event_forwarder":{"slack_noti_forwarder_public_details":{"url":"https://hooks.slack.test/x","z":[1,{"b":2,"a":null}],"empty":{}},)"
      R"("webhook_noti_forwarder_public_details":{"auth_type":"bearer-token","endpoint_url":"https://h"}}})",
      out));
  const NotiForwarder& f = out.GetEventForwarder();
  EXPECT_TRUE(f.HasSlackNotiForwarderPublicDetails());
  EXPECT_EQ(f.GetSlackNotiForwarderPublicDetails().size(), 3u);
  EXPECT_EQ(f.GetWebhookNotiForwarderPublicDetails().GetAuthType(), "bearer-token");
  EXPECT_FALSE(f.GetWebhookNotiForwarderPublicDetails().HasUsername());
  // Keys sorted inside the free-form details too; a null inside them is kept.
  EXPECT_EQ(Json(out),
            R"({"event_forwarder":{"slack_noti_forwarder_public_details":{"empty":{},"url":"https://hooks.slack.test/x",)"
            R"("z":[1,{"a":null,"b":2}]},"webhook_noti_forwarder_public_details":{"auth_type":"bearer-token",)"
            R"("endpoint_url":"https://h"}}})");

  NotiForwarder empty_details;
  empty_details.SetSlackNotiForwarderPublicDetails({});
  EXPECT_TRUE(empty_details.HasSlackNotiForwarderPublicDetails());
  EXPECT_EQ(Json(empty_details), R"({"slack_noti_forwarder_public_details":{}})");
}

TEST(ForwarderDetails, AnswerWithoutDescription) {
  EventForwarderGetOutput out;
  ASSERT_FALSE(FromJSON(R"({"other":1})", out));
  EXPECT_FALSE(out.HasEventForwarder());
  EXPECT_FALSE(out.GetEventForwarder().HasNotiForwarderName());
  EXPECT_EQ(Json(out), "{}");
}

// A value of the wrong kind anywhere in the answer fails the whole reading.
TEST(ForwarderDetails, WrongKindsFail) {
  ExpectEachRefused<EventForwarderGetOutput>({
      R"({"event_forwarder":{"include_error":"true"}})",
      R"({"event_forwarder":{"creation_date":"2024-03-01 10:15:30"}})",
      R"({"event_forwarder":{"noti_forwarder_versions":[{"version":2147483648}]}})",
      R"({"event_forwarder":{"to_emails":{"to_email":"a@b"}}})",
      R"({"event_forwarder":{"slack_noti_forwarder_public_details":["url"]}})",
  });
}

}  // namespace
}  // namespace quorvane
