// The connection request (its two capitalised keys come first in byte order) and the listing
// of remote-access sessions.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "quorvane/records/remote-access/all.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Checks how the connection request and the session listing records turn into JSON and back.
// Setters fill a record, Json writes its canonical text, and FromJSON reads text into a fresh
// record, returning nullptr on success. Presence is kept apart from value, so a field set to false
// or to an empty list is still written, while an untouched one is left out.
TEST(ConnectRequest, CapitalisedKeysComeFirst) {
  EXPECT_EQ(Json(Connect{}), "{}");
  Connect c;
  c.SetViaSra("true");
  c.SetBastionCtrlPath("/ctrl");
  c.SetRcFileOverride("~/.qvrc");
  // A null inside this free-form map is kept as "proxy":null, and the map's keys are sorted too.
  c.SetHelper(Map<Any>{{"timeout", Any(30)}, {"proxy", Any(nullptr)}});
  c.SetBastionCtrlPort("9900");
  c.SetUseSshAgent(false);
  EXPECT_EQ(Json(c), R"({"Helper":{"proxy":null,"timeout":30},"RcFileOverride":"~/.qvrc","bastion-ctrl-path":"/ctrl",)"
                     R"("bastion-ctrl-port":"9900","use-ssh-agent":false,"via-sra":"true"})");
  // Read back through the exact keys; a port given as a number does not fit.
  Connect back;
  ASSERT_EQ(FromJSON(Json(c), back), nullptr);
  EXPECT_EQ(back.GetRcFileOverride(), "~/.qvrc");
  EXPECT_EQ(back.GetHelper().at("timeout"), Any(30.0));
  Connect wrong;
  EXPECT_NE(FromJSON(std::string_view(R"({"sra-ctrl-port":22})"), wrong), nullptr);
  Connect lenient;
  ASSERT_EQ(FromJSON(std::string_view(R"({"target":"t","unknown":1})"), lenient), nullptr);
  EXPECT_EQ(Json(lenient), R"({"target":"t"})");
}

TEST(SessionListing, RequestAndAnswer) {
  ListSRASessions req;
  EXPECT_EQ(Json(req), "{}");
  // Setting an empty list makes the key present, so [] is written where the untouched request gave
  // {}.
  req.SetStatusType({});
  EXPECT_EQ(Json(req), R"({"status-type":[]})");
  ListSRABastions bastions;
  bastions.SetAllowedUrlsOnly(false);
  EXPECT_EQ(Json(bastions), R"({"allowed-urls-only":false})");

  ListSraSessionsOutput out;
  ASSERT_EQ(FromJSON(std::string_view(R"({"next_page":"p2","sessions":[{"session_id":"s-1","cluster_unique_id":9007199254740993,)"
                                      R"("start_time":"2024-05-01T10:00:00+03:00","ttl":"30m","gateway_info":{"cluster_name":"gw",)"
                                      R"("region":"eu"},"extra":true}],"allowed_gateways":[]})"),
                     out),
            nullptr);
  ASSERT_EQ(out.GetSessions().size(), 1u);
  const SraSessionEntryOut& s = out.GetSessions()[0];
  // This is 2^53 + 1, which a double would round to 9007199254740992, so the id has to be read as
  // an integer.
  EXPECT_EQ(s.GetClusterUniqueId(), 9007199254740993LL);
  EXPECT_EQ(s.GetStartTime(), DateTime::FromCivil(2024, 5, 1, 10, 0, 0, 0, 3 * 3600));
  EXPECT_FALSE(s.HasEndTime());
  EXPECT_TRUE(out.HasAllowedGateways());
  // "region" and "extra" are dropped, each at its own depth, while the empty gateway list and the
  // +03:00 offset survive.
  EXPECT_EQ(Json(out), R"({"allowed_gateways":[],"next_page":"p2","sessions":[{"cluster_unique_id":9007199254740993,)"
                       R"("gateway_info":{"cluster_name":"gw"},"session_id":"s-1","start_time":"2024-05-01T10:00:00+03:00",)"
                       R"("ttl":"30m"}]})");
  // Each text holds one value of the wrong type or form, and that alone must fail the whole read.
  for (const char* bad : {R"({"sessions":[{"ttl":30}]})", R"({"sessions":[{"cluster_unique_id":"7"}]})",
                          R"({"sessions":{}})", R"({"sessions":[{"end_time":"soon"}]})"}) {
    ListSraSessionsOutput o;
    EXPECT_NE(FromJSON(std::string_view(bad), o), nullptr) << bad;
  }
}

}  // namespace
}  // namespace quorvane
