// The event forwarder, event action and user event requests: the required keys written always
// (a required list never set as null, a required number as 0), strict reading testing them
// first in the stated order, then refusing the keys of the other forms of a request.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/json.hpp"
#include "tests/support/strict_reading.hpp"

#include "quorvane/records/event-forwarders/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// The seeds fill in the required keys of their request with values such as old, which differ from
// the n and r the cases send. A case that ends in kOk compares the whole text written, so a value
// left over from the seed would show there.
const char* kCreateSlackSeed =
    R"({"gateways-event-source-locations":["/gw"],"name":"old","runner-type":"trigger","url":"https://old"})";
const char* kUpdateWebhookSeed = R"({"gateways-event-source-locations":["/gw"],"name":"old","url":"https://old"})";
// The email-to here is an optional key. CreateEmailIncludeErrorAsText sends none and expects none
// back, so a successful reading replaces the record as a whole and does not merge into what it
// held.
const char* kCreateEmailSeed = R"({"email-to":"a@b","gateways-event-source-locations":[],"name":"old","runner-type":"r"})";
const char* kCreateSeed =
    R"({"event-source-locations":["/x"],"forwarder-type":"email","name":"old","runner-type":"trigger"})";
// The seed's event-id is 7, so the 0 expected by EventActionNullEventId shows that a null number
// resets the field and does not leave the old value in place.
const char* kEventActionSeed = R"({"action":"approve","event-id":7})";
// Shared by GetLastUserEventStatus and CreateUserEvent, whose required keys are the same three. If
// one of them gains a required key, it needs a seed of its own.
const char* kLastStatusSeed = R"({"event-type":"access-request","item-name":"/old","item-type":"static-secret"})";

// A row gives a label, the seeded reader, the text to read, the outcome, and a last text whose
// meaning follows the outcome: for kMissing the first absent required key, for kOk the JSON
// written back, and for kRefused nothing. Just one absent key is reported:
// CreateLacksNameAndLocations sends neither event-source-locations nor name and expects the
// former. The kRefused rows carry the required keys, so their failure comes from one foreign key
// or one value of the wrong kind, as with enable, a text in these requests, sent as true.
const Case kCases[] = {
    {"CreateSlackLacksAll", Into<EventForwarderCreateSlack>(kCreateSlackSeed), R"({})", Expect::kMissing,
     "gateways-event-source-locations"},
    {"CreateSlackLacksRunnerTypeAndUrl", Into<EventForwarderCreateSlack>(kCreateSlackSeed),
     R"({"gateways-event-source-locations":[],"name":"n"})", Expect::kMissing, "runner-type"},
    {"CreateSlackLacksUrl", Into<EventForwarderCreateSlack>(kCreateSlackSeed),
     R"({"gateways-event-source-locations":[],"name":"n","runner-type":"r"})", Expect::kMissing, "url"},
    // A null list passes the presence test, stays unset and is written back as null; a null
    // text is written back as empty text.
    {"CreateSlackNulls", Into<EventForwarderCreateSlack>(kCreateSlackSeed),
     R"({"gateways-event-source-locations":null,"name":"n","runner-type":"r","url":null})", Expect::kOk,
     R"({"gateways-event-source-locations":null,"name":"n","runner-type":"r","url":""})"},
    {"CreateSlackRefusesEnable", Into<EventForwarderCreateSlack>(kCreateSlackSeed),
     R"({"enable":"true","gateways-event-source-locations":[],"name":"n","runner-type":"r","url":"u"})",
     Expect::kRefused},
    {"CreateSlackRefusesEmailTo", Into<EventForwarderCreateSlack>(kCreateSlackSeed),
     R"({"email-to":"a@b","gateways-event-source-locations":[],"name":"n","runner-type":"r","url":"u"})",
     Expect::kRefused},
    {"UpdateWebhookLacksName", Into<EventForwarderUpdateWebhook>(kUpdateWebhookSeed),
     R"({"gateways-event-source-locations":[]})", Expect::kMissing, "name"},
    {"UpdateWebhookRefusesRunnerType", Into<EventForwarderUpdateWebhook>(kUpdateWebhookSeed),
     R"({"gateways-event-source-locations":[],"name":"n","runner-type":"r"})", Expect::kRefused},
    {"UpdateWebhookRefusesEvery", Into<EventForwarderUpdateWebhook>(kUpdateWebhookSeed),
     R"({"every":"1h","gateways-event-source-locations":[],"name":"n"})", Expect::kRefused},
    {"UpdateWebhookEnableAsBool", Into<EventForwarderUpdateWebhook>(kUpdateWebhookSeed),
     R"({"enable":true,"gateways-event-source-locations":[],"name":"n"})", Expect::kRefused},
    {"CreateEmailIncludeErrorAsBool", Into<EventForwarderCreateEmail>(kCreateEmailSeed),
     R"({"gateways-event-source-locations":[],"include-error":true,"name":"n","runner-type":"r"})",
     Expect::kRefused},
    {"CreateEmailIncludeErrorAsText", Into<EventForwarderCreateEmail>(kCreateEmailSeed),
     R"({"gateways-event-source-locations":[],"include-error":"true","name":"n","runner-type":"r"})", Expect::kOk,
     R"({"gateways-event-source-locations":[],"include-error":"true","name":"n","runner-type":"r"})"},
    {"CreateServiceNowLacksRunnerType",
     Into<EventForwarderCreateServiceNow>(R"({"gateways-event-source-locations":[],"name":"old","runner-type":"r"})"),
     R"({"gateways-event-source-locations":[],"name":"n"})", Expect::kMissing, "runner-type"},
    // The older generic forms.
    {"CreateLacksNameAndLocations", Into<CreateEventForwarder>(kCreateSeed),
     R"({"forwarder-type":"slack","runner-type":"r"})", Expect::kMissing, "event-source-locations"},
    {"CreateNullLocations", Into<CreateEventForwarder>(kCreateSeed),
     R"({"event-source-locations":null,"forwarder-type":"f","name":"n","runner-type":"r"})", Expect::kOk,
     R"({"event-source-locations":null,"forwarder-type":"f","name":"n","runner-type":"r"})"},
    {"CreateRefusesNewName", Into<CreateEventForwarder>(kCreateSeed),
     R"({"event-source-locations":[],"forwarder-type":"f","name":"n","new-name":"m","runner-type":"r"})",
     Expect::kRefused},
    {"UpdateRefusesComment", Into<UpdateEventForwarder>(R"({"name":"old","new-comment":"c"})"),
     R"({"comment":"c","name":"n"})", Expect::kRefused},
    {"UpdateRefusesAdminPwd", Into<UpdateEventForwarder>(R"({"name":"old","new-comment":"c"})"),
     R"({"admin-pwd":"p","name":"n"})", Expect::kRefused},
    {"GetLacksName", Into<GetEventForwarder>(R"({"name":"old"})"), R"({"json":true})", Expect::kMissing, "name"},
    {"DeleteUnderscoredUidToken", Into<EventForwarderDelete>(R"({"name":"old"})"),
     R"({"name":"n","uid_token":"u"})", Expect::kRefused},
    // Events.
    {"EventActionLacksBoth", Into<EventAction>(kEventActionSeed), R"({})", Expect::kMissing, "action"},
    {"EventActionLacksEventId", Into<EventAction>(kEventActionSeed), R"({"action":"deny"})", Expect::kMissing,
     "event-id"},
    {"EventActionNullEventId", Into<EventAction>(kEventActionSeed), R"({"action":"deny","event-id":null})",
     Expect::kOk, R"({"action":"deny","event-id":0})"},
    {"EventActionIdAsText", Into<EventAction>(kEventActionSeed), R"({"action":"deny","event-id":"7"})",
     Expect::kRefused},
    {"LastStatusLacksAll", Into<GetLastUserEventStatus>(kLastStatusSeed), R"({"time-back":"1h"})", Expect::kMissing,
     "event-type"},
    {"LastStatusLacksItemType", Into<GetLastUserEventStatus>(kLastStatusSeed),
     R"({"event-type":"e","item-name":"i"})", Expect::kMissing, "item-type"},
    {"LastStatusRefusesComment", Into<GetLastUserEventStatus>(kLastStatusSeed),
     R"({"comment":"c","event-type":"e","item-name":"i","item-type":"t"})", Expect::kRefused},
    {"UserEventTtlAsText", Into<CreateUserEvent>(kLastStatusSeed),
     R"({"event-type":"e","item-name":"i","item-type":"t","request-access-ttl":"60"})", Expect::kRefused},
};

// Labels become the parameter part of the test names, so a new row needs a label unique in this
// table and made of letters, digits or underscores; GoogleTest rejects others when the program
// starts. The lambda builds a std::string because that is what a name generator must return.
INSTANTIATE_TEST_SUITE_P(EventForwarderRecords, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// A record nothing was set on is still written without an error. An unset required list gives
// null, a text gives an empty text and a number gives 0, while unset optional keys leave no trace.
TEST(EventRequestWriting, RequiredKeysNeverSet) {
  EXPECT_EQ(Json(EventForwarderCreateEmail{}), R"({"gateways-event-source-locations":null,"name":"","runner-type":""})");
  EXPECT_EQ(Json(EventForwarderUpdateEmail{}), R"({"gateways-event-source-locations":null,"name":""})");
  EXPECT_EQ(Json(EventForwarderCreateSlack{}),
            R"({"gateways-event-source-locations":null,"name":"","runner-type":"","url":""})");
  // Slack needs url on update as well as on create; runner-type is required on create alone.
  EXPECT_EQ(Json(EventForwarderUpdateSlack{}), R"({"gateways-event-source-locations":null,"name":"","url":""})");
  EXPECT_EQ(Json(CreateEventForwarder{}),
            R"({"event-source-locations":null,"forwarder-type":"","name":"","runner-type":""})");
  EXPECT_EQ(Json(UpdateEventForwarder{}), R"({"name":""})");
  EXPECT_EQ(Json(EventAction{}), R"({"action":"","event-id":0})");
  EXPECT_EQ(Json(GetLastUserEventStatus{}), R"({"event-type":"","item-name":"","item-type":""})");
}

TEST(EventRequestWriting, SetValuesAreWritten) {
  EventForwarderUpdateServiceNow u;
  u.SetName("/ops/snow");
  // An empty list counts as set, so it is written as [] where the untouched list above gave null.
  // The optional event-types would have been left out had it not been set.
  u.SetGatewaysEventSourceLocations({});
  u.SetEventTypes({});
  u.SetEnable("false");  // text, not a boolean
  u.SetClientSecret("s<&>");
  EXPECT_EQ(Json(u),
            R"({"client-secret":"s\u003c\u0026\u003e","enable":"false","event-types":[],)"
            R"("gateways-event-source-locations":[],"name":"/ops/snow"})");

  CreateUserEvent e;
  e.SetCapabilities({});
  // Zero and false are kept too, because an optional key is written when it has been set, whatever
  // its value.
  e.SetRequestAccessTtl(0);
  e.SetJson(false);
  EXPECT_EQ(Json(e),
            R"({"capabilities":[],"event-type":"","item-name":"","item-type":"","json":false,"request-access-ttl":0})");
}

// The answers of the events read leniently; a date-time that is not RFC 3339 fails.
TEST(EventAnswers, LastStatus) {
  GetUserEventStatusOutput good;
  // FromJSON returns null on success, hence ASSERT_FALSE. The unknown x is ignored here, where the
  // strict reading of a request would refuse it.
  ASSERT_FALSE(FromJSON(R"({"access_status":"approved","event_created_at":"2024-06-30T18:00:00.25-04:00","x":1})", good));
  EXPECT_EQ(good.GetAccessStatus(), "approved");
  EXPECT_FALSE(good.HasStatus());
  // The fraction comes back as .25, not padded to more digits, and the offset stays -04:00 without
  // a shift to UTC.
  EXPECT_EQ(Json(good), R"({"access_status":"approved","event_created_at":"2024-06-30T18:00:00.25-04:00"})");
  GetUserEventStatusOutput bad;
  EXPECT_NE(FromJSON(R"({"event_created_at":"30/06/2024"})", bad), nullptr);
  CreateEventForwarderOutput created;
  ASSERT_FALSE(FromJSON(R"({"event_forwarder_id":12,"event_forwarder_name":"not in this answer"})", created));
  EXPECT_EQ(created.GetEventForwarderId(), 12);
}

}  // namespace
}  // namespace quorvane
