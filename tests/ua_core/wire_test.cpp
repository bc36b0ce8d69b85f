// The client's side of the wire that the key-store tests read and hold a store's requests at
// (uatest::Wire), against the gateway on loopback: what it notes, and when a held request is
// sent.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/closed_port.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/support/test_thread.hpp"
#include "tests/ua_core/support.hpp"

// A namespace of its own: the folder's files are compiled as one unit (qv_test).
namespace qv::uatest::wire_test {
namespace {

using quorvane::testing::FakeGateway;
using quorvane::testing::TestThread;

qv::http::Request Post(const std::string& url, const nlohmann::json& body,
                       const qv::Context& ctx = qv::Context::Background()) {
  qv::http::Request r;
  r.method = "POST";
  r.url = url;
  r.header.Set("Content-Type", "application/json");
  r.body = body.dump();
  r.ctx = ctx;
  return r;
}

// The status of the answer; 0 when none came.
int Status(const qv::http::Outcome& out) { return out.response ? out.response->status_code : 0; }

// The transport behind the wire: notes, for each read it is handed, whether the test had let
// the held requests go by then, and keeps a read that comes before that until then (so that a
// read the wire should have held never reaches the gateway before the test looks).
class Behind : public qv::http::HttpClient {
 public:
  qv::http::Outcome Do(const qv::http::Request& req) override {
    if (req.url.find("/get-secret-value") != std::string::npos) {
      std::unique_lock<std::mutex> lk(mu_);
      let_go_then_.push_back(let_go_);
      cv_.wait(lk, [&] { return let_go_; });
    }
    return inner_->Do(req);
  }
  // Said by the test just before it lets the held requests go.
  void LettingGo() {
    std::lock_guard<std::mutex> lk(mu_);
    let_go_ = true;
    cv_.notify_all();
  }
  std::vector<bool> LetGoThen() const {
    std::lock_guard<std::mutex> lk(mu_);
    return let_go_then_;
  }

 private:
  const qv::http::HttpClientPtr inner_ = qv::http::DefaultClient();
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool let_go_ = false;
  std::vector<bool> let_go_then_;
};

class WireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gw_.AcceptToken("t");
    gw_.SetSecret("s1", R"({"keys":[]})");
  }
  qv::http::Outcome Read(Wire& wire, const qv::Context& ctx = qv::Context::Background()) {
    return wire.Do(Post(gw_.URL() + "/get-secret-value", {{"names", nlohmann::json::array({"s1"})}, {"token", "t"}}, ctx));
  }
  FakeGateway gw_;
};

TEST_F(WireTest, NotesEveryRequestAsItIsHandedOverWithItsRouteBodyAndThread) {
  Wire wire;
  EXPECT_EQ(Status(wire.Do(Post(gw_.URL() + "/describe-item", {{"name", "nowhere"}, {"token", "t"}}))), 404);
  // Noted though nothing ever answers it, on the thread that sent it.
  std::thread::id other;
  TestThread([&] {
    other = std::this_thread::get_id();
    EXPECT_EQ(Status(wire.Do(Post(quorvane::testing::ClosedPortBase() + "/v2/get-secret-value", {{"token", "t"}}))), 0);
  }).Join();
  qv::http::Request not_json = Post(gw_.URL() + "/update-secret-val", {});
  not_json.body = "not JSON";
  EXPECT_EQ(Status(wire.Do(not_json)), 400);

  const auto sent = wire.Requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].route, "/describe-item");
  EXPECT_EQ(sent[0].body, (nlohmann::json{{"name", "nowhere"}, {"token", "t"}}));
  EXPECT_EQ(sent[0].thread, std::this_thread::get_id());
  EXPECT_EQ(sent[1].route, "/get-secret-value");
  EXPECT_EQ(sent[1].thread, other);
  EXPECT_NE(sent[1].thread, std::this_thread::get_id());
  EXPECT_EQ(sent[2].route, "/update-secret-val");
  EXPECT_TRUE(sent[2].body.is_null());
  EXPECT_EQ(wire.HeldCount(), 0);
}

// A picked request waits before it is sent: the gateway has not seen it until the test lets it
// go. ReleaseHeldSoFar lets go of those held so far and the picker goes on picking; ReleaseHeld
// ends the holding. The picker is told each request's count on its route. Each held request
// says which one held it was, and when it went on: after the release, before its answer.
TEST_F(WireTest, HoldsThePickedRequestsBeforeTheyAreSentUntilReleased) {
  auto behind = std::make_shared<Behind>();
  Wire wire(behind);
  std::vector<std::pair<std::string, int>> asked;
  wire.Hold([&](const Wire::Sent& sent, int n) {
    asked.emplace_back(sent.route, n);
    return sent.route == "/get-secret-value";
  });
  EXPECT_EQ(Status(wire.Do(Post(gw_.URL() + "/describe-item", {{"name", "s1"}, {"token", "t"}}))), 200)
      << "a request not picked is sent at once";

  int first = 0;
  std::chrono::steady_clock::time_point answered{};
  TestThread a(
      [&] {
        first = Status(Read(wire));
        answered = std::chrono::steady_clock::now();
      },
      [&] {
        behind->LettingGo();
        wire.ReleaseHeld();
      });
  ASSERT_TRUE(wire.WaitForHeld(1));
  // A while for a request the wire failed to hold to get past it (none of a right wire can).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(gw_.Paths(), std::vector<std::string>{"/describe-item"}) << "the held request was sent";
  EXPECT_FALSE(wire.WaitForLetGo(1, std::chrono::milliseconds(0))) << "let go before its release";
  const auto released = std::chrono::steady_clock::now();
  behind->LettingGo();
  wire.ReleaseHeldSoFar();
  a.Join();
  EXPECT_EQ(behind->LetGoThen(), std::vector<bool>{true}) << "the held request was sent before ReleaseHeldSoFar";
  EXPECT_EQ(first, 200);
  const auto let_go = wire.WaitForLetGo(1);
  ASSERT_TRUE(let_go.has_value());
  EXPECT_GE(*let_go, released);
  EXPECT_LE(*let_go, answered);
  EXPECT_EQ(wire.Requests().at(1).held_as, 1);
  EXPECT_EQ(wire.Requests().at(0).held_as, 0) << "a request not held";
  EXPECT_EQ(gw_.Paths(), (std::vector<std::string>{"/describe-item", "/get-secret-value"}));

  int second = 0;
  TestThread b([&] { second = Status(Read(wire)); }, [&] { wire.ReleaseHeld(); });
  ASSERT_TRUE(wire.WaitForHeld(2)) << "the picker picks on after ReleaseHeldSoFar";
  EXPECT_EQ(gw_.Paths().size(), 2u);
  wire.ReleaseHeld();
  b.Join();
  EXPECT_EQ(second, 200);

  EXPECT_EQ(Status(Read(wire)), 200) << "held after ReleaseHeld";
  EXPECT_EQ(wire.HeldCount(), 2);
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{{"/describe-item", 1}, {"/get-secret-value", 1},
                                                             {"/get-secret-value", 2}}));
  EXPECT_EQ(wire.Requests().size(), 4u);
}

// A held request whose context ends (a store that stops cancels its cycle) goes on at once and
// is not sent: the transport's error for a done context.
TEST_F(WireTest, AHeldRequestWhoseContextEndsIsNotSent) {
  Wire wire;
  wire.Hold([](const Wire::Sent&, int) { return true; });
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  qv::http::Outcome out;
  TestThread t([&, ctx = ctx] { out = Read(wire, ctx); }, [&] { wire.ReleaseHeld(); });
  ASSERT_TRUE(wire.WaitForHeld(1));
  cancel();
  t.Join();
  ASSERT_NE(out.err, nullptr);
  EXPECT_TRUE(qv::ErrorIs(out.err, qv::ContextCanceled())) << qv::ErrorText(out.err);
  EXPECT_TRUE(gw_.Requests().empty()) << "sent after its context ended";

  // And one whose deadline passes while it is held.
  auto [timed, stop] = qv::WithTimeout(qv::Context::Background(), std::chrono::milliseconds(50));
  out = Read(wire, timed);
  stop();
  ASSERT_NE(out.err, nullptr);
  EXPECT_TRUE(qv::ErrorIs(out.err, qv::ContextDeadlineExceeded())) << qv::ErrorText(out.err);
  EXPECT_TRUE(gw_.Requests().empty());
  EXPECT_EQ(wire.HeldCount(), 2);
}

}  // namespace
}  // namespace qv::uatest::wire_test
