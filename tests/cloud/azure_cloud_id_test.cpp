// The Azure identity against a loopback stand-in of the instance metadata service.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "cloudprovider/azure/cloud_id.hpp"
#include "tests/support/cloud_stand_in.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/stalled_call.hpp"
#include "tests/support/closed_port.hpp"

namespace {

using namespace std::chrono_literals;
using quorvane::testing::StandIn;
using quorvane::testing::TimeBound;
namespace azure = quorvane::cloudprovider::azure;

constexpr auto kUnit = 20ms;  // the retry sleep unit in these tests
// What one exchange with the loopback stand-in takes by design (a connection, a request and
// its answer, or a refusal), and what ending a wait or an exchange takes once the bound or the
// context that ends it has passed. Bounds add what the machine added over the same span, the
// time this process's threads (the identity's and the stand-in's) waited to run included.
constexpr std::chrono::milliseconds kExchange = 150ms;

class AzureCloudIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& v : quorvane::testing::CloudVariables()) env_.Unset(v);
    opts_.retry_unit = kUnit;
    opts_.attempt_timeout = 5s;
  }

  // Answers the n-th request (from 0) with answers[min(n, last)].
  void Serve(std::vector<std::pair<int, std::string>> answers) {
    answers_ = std::move(answers);
    imds_.server().Get("/metadata/identity/oauth2/token", [this](const httplib::Request&, httplib::Response& res) {
      size_t n = std::min<size_t>(served_++, answers_.size() - 1);
      res.status = answers_[n].first;
      res.set_content(answers_[n].second, "application/json");
    });
    imds_.Start();
    opts_.endpoint = imds_.Base();
  }

  azure::Options opts_;
  quorvane::testing::ScopedEnv env_;
  StandIn imds_;
  std::vector<std::pair<int, std::string>> answers_;
  std::atomic<size_t> served_{0};
};

TEST_F(AzureCloudIdTest, RequestWithoutObjectId) {
  Serve({{200, R"({"access_token":"eyJ0eXAi.token","expires_in":"3599","token_type":"Bearer"})"}});
  auto r = azure::GetCloudId(qv::Context::Background(), "", opts_);
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(r.value, "ZXlKMGVYQWkudG9rZW4=");  // Base64 of eyJ0eXAi.token
  auto seen = imds_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target,
            "/metadata/identity/oauth2/token?api-version=2018-02-01&resource=https%3A%2F%2Fmanagement.azure.com%2F");
  EXPECT_EQ(seen[0].params.count("object_id"), 0u);
  EXPECT_EQ(seen[0].Header("Metadata"), "true");
  EXPECT_EQ(seen[0].Header("User-Agent"), "QUORVANE");
}

TEST_F(AzureCloudIdTest, RequestWithObjectId) {
  Serve({{200, R"({"access_token":"t"})"}});
  auto r = azure::GetCloudId(qv::Context::Background(), "0f2c/9 a&b", opts_);
  ASSERT_FALSE(r.err) << r.err->Error();
  auto seen = imds_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target,
            "/metadata/identity/oauth2/token?api-version=2018-02-01&object_id=0f2c%2F9+a%26b"
            "&resource=https%3A%2F%2Fmanagement.azure.com%2F");
  EXPECT_EQ(seen[0].params.find("object_id")->second, "0f2c/9 a&b");
}

TEST_F(AzureCloudIdTest, RetriesAfterServerErrorsThenSucceeds) {
  Serve({{500, "busy"}, {500, "busy"}, {200, R"({"access_token":"third-time"})"}});
  auto start = std::chrono::steady_clock::now();
  auto r = azure::GetCloudId(qv::Context::Background(), "oid", opts_);
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(r.value, "dGhpcmQtdGltZQ==");
  EXPECT_EQ(imds_.Count(), 3u);
  EXPECT_GE(elapsed, kUnit * 3);  // slept 1 and 2 units
}

TEST_F(AzureCloudIdTest, RetryableStatuses) {
  struct Case {
    int status;
    size_t requests;
  };
  for (const Case& c : std::vector<Case>{{404, 2}, {429, 2}, {503, 2}, {599, 2}, {400, 1}, {403, 1}, {302, 1}}) {
    SCOPED_TRACE(c.status);
    StandIn imds;
    std::atomic<int> n{0};
    imds.server().Get("/metadata/identity/oauth2/token", [&](const httplib::Request&, httplib::Response& res) {
      if (n++ == 0) {
        res.status = c.status;
        res.set_content("first", "text/plain");
      } else {
        res.set_content(R"({"access_token":"ok"})", "application/json");
      }
    });
    imds.Start();
    opts_.endpoint = imds.Base();
    auto r = azure::GetCloudId(qv::Context::Background(), "", opts_);
    EXPECT_EQ(imds.Count(), c.requests);
    EXPECT_EQ(!r.err, c.requests == 2);
  }
}

TEST_F(AzureCloudIdTest, ForbiddenEndsAtOnce) {
  Serve({{403, R"({"error":"invalid_request","error_description":"Identity not found"})"}});
  opts_.retry_unit = 2s;  // a sleep would show
  // One exchange, and never as long as the first sleep before a retry.
  TimeBound bound(kExchange, opts_.retry_unit);
  bound.CountingRunDelayOf();
  auto r = azure::GetCloudId(qv::Context::Background(), "oid", opts_);
  ASSERT_TRUE(r.err);
  EXPECT_TRUE(bound.EndedNow()) << "a 403";
  EXPECT_EQ(r.err->Error(),
            "failed to read azure-ad identity metadata response. Error: invalid status code - 403 body: "
            R"({"error":"invalid_request","error_description":"Identity not found"})");
  EXPECT_EQ(imds_.Count(), 1u);
}

TEST_F(AzureCloudIdTest, FiveRetryableAnswersGiveTheLastMessage) {
  StandIn imds;
  std::atomic<int> n{0};
  imds.server().Get("/metadata/identity/oauth2/token", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    res.set_content("attempt " + std::to_string(++n), "text/plain");
  });
  imds.Start();
  opts_.endpoint = imds.Base();
  auto start = std::chrono::steady_clock::now();
  auto r = azure::GetCloudId(qv::Context::Background(), "", opts_);
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error(),
            "failed to read azure-ad identity metadata response. Error: invalid status code - 503 body: attempt 5");
  EXPECT_EQ(imds.Count(), 5u);
  EXPECT_GE(elapsed, kUnit * 15);  // 1+2+3+4+5 units, the last sleep included
}

TEST_F(AzureCloudIdTest, SuccessWithoutAccessTokenIsAnEmptyPayload) {
  Serve({{200, R"({"token_type":"Bearer"})"}});
  auto r = azure::GetCloudId(qv::Context::Background(), "", opts_);
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(r.value, "");
}

TEST_F(AzureCloudIdTest, SuccessWithABodyThatIsNotJson) {
  Serve({{200, "<html>captive portal</html>"}});
  auto r = azure::GetCloudId(qv::Context::Background(), "", opts_);
  ASSERT_TRUE(r.err);
  const std::string text = r.err->Error();
  EXPECT_EQ(text.rfind("failed to unmarshal azure-ad identity metadata response. Error: ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 28), " <html>captive portal</html>");
  EXPECT_EQ(imds_.Count(), 1u);
}

TEST_F(AzureCloudIdTest, AccessTokenOfTheWrongType) {
  Serve({{200, R"({"access_token":42})"}});
  auto r = azure::GetCloudId(qv::Context::Background(), "", opts_);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("failed to unmarshal azure-ad identity metadata response. Error: ", 0), 0u);
}

// A refused connection is not retried: one refusal, and never as long as a sleep before a retry.
TEST_F(AzureCloudIdTest, RefusedConnectionEndsAtOnce) {
  opts_.endpoint = quorvane::testing::ClosedPortBase();
  opts_.retry_unit = 2s;  // a sleep would show
  TimeBound bound(kExchange, opts_.retry_unit);
  bound.CountingRunDelayOf();
  auto r = azure::GetCloudId(qv::Context::Background(), "", opts_);
  ASSERT_TRUE(r.err);
  EXPECT_TRUE(bound.EndedNow()) << "a refused connection";
  EXPECT_EQ(r.err->Error().rfind("failed to fetch azure-ad identity metadata. Error: ", 0), 0u) << r.err->Error();
}

// A service that accepts the connection and never answers: the attempt's bound ends it
// with a transport error, and no further attempt is made: one attempt's bound and the cut of
// its exchange, which a second attempt, or a bound twice as long, outlasts.
TEST_F(AzureCloudIdTest, ServiceThatNeverAnswersIsBounded) {
  quorvane::testing::SilentPort silent;
  opts_.endpoint = silent.Base();
  opts_.attempt_timeout = 300ms;
  TimeBound bound(opts_.attempt_timeout + kExchange, 3s);
  bound.CountingRunDelayOf();
  auto r = azure::GetCloudId(qv::Context::Background(), "", opts_);
  auto elapsed = bound.Elapsed();
  EXPECT_TRUE(bound.EndedNow()) << "an attempt the service never answers";
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("failed to fetch azure-ad identity metadata. Error: ", 0), 0u) << r.err->Error();
  EXPECT_GE(elapsed, 250ms);
  EXPECT_LT(elapsed, 3s);
}

// The tests that wait out a time-out of the product's own, tens of seconds long, are in suites
// whose names end in "Waits": scripts/test.sh runs those beside the others, since they only wait.
class AzureCloudIdWaits : public AzureCloudIdTest {};

// With the bounds of its own (no attempt_timeout given): an attempt that the service takes in and
// never answers ends with its 20 s, and one whose connection never completes with the connect's
// 5 s; neither is tried again.
TEST_F(AzureCloudIdWaits, TheIdentitysOwnBoundsEndAnAttemptThatStalls) {
  constexpr std::chrono::milliseconds kAttempt = 20s;
  constexpr std::chrono::milliseconds kConnect = 5s;
  azure::Options own;  // the default attempt bound
  own.retry_unit = kUnit;
  StandIn silent;
  quorvane::testing::Stall stall;  // after the stand-in: releases its handlers before it stops
  silent.server().Get("/metadata/identity/oauth2/token", stall.Handler());
  silent.Start();
  own.endpoint = silent.Base();
  auto r = quorvane::testing::EndsWithItsOwnBound(stall, kAttempt,
                                                  [&] { return azure::GetCloudId(qv::Context::Background(), "", own); });
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("failed to fetch azure-ad identity metadata. Error: ", 0), 0u) << r.err->Error();
  EXPECT_EQ(stall.Count(), 1u);

  quorvane::testing::UnansweredConnectPort unanswered;
  own.endpoint = unanswered.Base();
  r = quorvane::testing::ConnectEndsWithItsOwnBound(kConnect,
                                                    [&] { return azure::GetCloudId(qv::Context::Background(), "", own); });
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("failed to fetch azure-ad identity metadata. Error: ", 0), 0u) << r.err->Error();
}

TEST_F(AzureCloudIdTest, NeverThroughAProxy) {
  Serve({{200, R"({"access_token":"direct"})"}});
  StandIn proxy;
  proxy.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"access_token":"via-proxy"})", "application/json");
  });
  proxy.Start();
  for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy"}) env_.Set(v, proxy.Base());
  auto r = azure::GetCloudId(qv::Context::Background(), "", opts_);
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(r.value, "ZGlyZWN0");
  EXPECT_EQ(proxy.Count(), 0u);
}

// The caller's context bounds the whole routine: the sleeps between retries end with it, and
// so does an attempt in flight; then the context's error, and no further attempt.
TEST_F(AzureCloudIdTest, TheCallersContextEndsTheRetries) {
  Serve({{404, "no identity here"}});
  opts_.retry_unit = 10s;  // the first sleep alone would outlast the test's bound
  constexpr auto kDeadline = 300ms;
  auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), kDeadline);
  // The context's deadline, and the end of the sleep it cuts: a sleep that looked at the context
  // now and then, rather than being woken by it, ends later.
  TimeBound slept(kDeadline + kExchange, opts_.retry_unit);
  slept.CountingRunDelayOf();
  auto r = azure::GetCloudId(ctx, "", opts_);
  const auto elapsed = slept.Elapsed();
  EXPECT_TRUE(slept.EndedNow()) << "the sleep the context's deadline ended";
  cancel();
  ASSERT_TRUE(r.err);
  EXPECT_TRUE(qv::ErrorIs(r.err, qv::ContextDeadlineExceeded())) << r.err->Error();
  EXPECT_EQ(imds_.Count(), 1u);
  EXPECT_LT(elapsed, opts_.retry_unit);  // the context (300 ms) ended the first sleep

  // An attempt in flight ends with the cancellation, long before its own bound (5 s): timed from
  // the cancellation (the canceller's start and sleep are the test's), and never as long as
  // what is left of the attempt's bound then.
  quorvane::testing::SilentPort silent;
  opts_.endpoint = silent.Base();
  auto [cancelled, cancel_now] = qv::WithCancel(qv::Context::Background());
  constexpr auto kCancelAfter = 200ms;
  std::optional<TimeBound> cut;
  std::thread canceller([&, cancel_now = cancel_now] {
    std::this_thread::sleep_for(kCancelAfter);
    cut.emplace(kExchange, 3s).CountingRunDelayOf();
    cancel_now();
  });
  auto hung = azure::GetCloudId(cancelled, "", opts_);
  const auto ended = std::chrono::steady_clock::now();
  canceller.join();
  ASSERT_TRUE(cut.has_value());
  EXPECT_TRUE(cut->EndedAt(ended)) << "the attempt the caller cancelled";
  ASSERT_TRUE(hung.err);
  EXPECT_TRUE(qv::ErrorIs(hung.err, qv::ContextCanceled())) << hung.err->Error();
}

}  // namespace
