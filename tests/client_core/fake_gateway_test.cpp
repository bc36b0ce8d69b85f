// The loopback gateway of the plugin's service-call tests (tests/support/fake_pki_gateway.hpp):
// what a request takes, its canned failure and its hold, is decided as it is recorded, so that a
// test that has seen a request recorded knows what it took, whatever its thread does afterwards.
#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/operations/secrets.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/support/wait.hpp"

namespace quorvane {
namespace {

using testing::FakeGateway;

// A read of the secret "s" with the token the gateway accepts: the status it was answered with.
int ReadTheSecret(FakeGateway& gw) {
  GetSecretValue get;
  get.SetNames({"s"});
  get.SetToken("t");
  auto out = gw.Client()->V2Api->GetSecretValue(qv::Context::Background()).Body(get).Execute();
  return out.response ? out.response->status_code : -1;
}

class FakeGatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gw_.AcceptToken("t");
    gw_.SetSecret("s", "v");
  }
  // Waits until n requests have been recorded.
  bool Recorded(size_t n) {
    return testing::WaitUntil([&] { return gw_.Requests().size() >= n; });
  }
  // A read on a thread of its own.
  std::future<int> Read() { return std::async(std::launch::async, [this] { return ReadTheSecret(gw_); }); }

  FakeGateway gw_;
};

// Lets every held request go when the test ends, however it ends: declared after the reads'
// futures, it runs before they wait for their reads.
struct ReleaseAtTheEnd {
  FakeGateway& gw;
  ~ReleaseAtTheEnd() { gw.Release(); }
};

// A failure canned once a request was recorded is the next request's, also where the recorded
// one is still on its way (held here) when it is canned.
TEST_F(FakeGatewayTest, AFailureCannedAfterARequestWasRecordedIsTheNextOnes) {
  std::future<int> first;
  ReleaseAtTheEnd release{gw_};
  gw_.Hold("/get-secret-value");
  first = Read();
  ASSERT_TRUE(Recorded(1)) << "the first read never came";
  gw_.FailNext("/get-secret-value", 503, R"({"error":"unavailable"})");
  gw_.Release();
  EXPECT_EQ(first.get(), 200) << "the first read took the failure canned after it was recorded";
  EXPECT_EQ(ReadTheSecret(gw_), 503);
  EXPECT_EQ(ReadTheSecret(gw_), 200);
}

// A request recorded while its route was held goes on at the Release, also where the route is
// held again at once: that hold is for the requests recorded after it.
TEST_F(FakeGatewayTest, AHoldAfterAReleaseHoldsOnlyTheRequestsRecordedAfterIt) {
  std::future<int> first, second;
  ReleaseAtTheEnd release{gw_};
  gw_.Hold("/get-secret-value");
  first = Read();
  ASSERT_TRUE(Recorded(1)) << "the first read never came";
  gw_.Release();
  gw_.Hold("/get-secret-value");
  ASSERT_EQ(first.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the read recorded before the Release is held by the Hold after it";
  EXPECT_EQ(first.get(), 200);
  // The new hold holds the next one, until the next Release.
  second = Read();
  ASSERT_TRUE(Recorded(2)) << "the second read never came";
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  gw_.Release();
  EXPECT_EQ(second.get(), 200);
}

}  // namespace
}  // namespace quorvane
