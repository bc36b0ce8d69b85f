// Every declared operation, called through its builder against a loopback server: the path,
// the method, the body (the request record's JSON), the headers and the answer kind come
// from the operation tables themselves.
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "quorvane/operations/auth.hpp"
#include "quorvane/operations/catalogue.hpp"
#include "tests/support/server_thread.hpp"

namespace quorvane {
namespace {

// What the handler noted about the requests to one path: the texts are those of the latest
// request, while count adds up over them all, so a repeated call shows as 2.
struct Seen {
  std::string method, body, content_type, accept;
  int count = 0;
};

// One operation with what the test expects of it. The name, path and entry are taken from the
// catalogue entry without a copy, so the catalogue must outlive the case.
struct OpCase {
  const char* name;
  const char* path;
  detail::Variant variant;
  const char* answer;
  std::string expected_body;  // the JSON the default request sends
  bool expects_result;
  const detail::OperationEntry* entry;
};

// The smallest JSON that fits each kind of result. kNone is answered with "{}" too, so the test
// also shows that a body sent for such an operation yields no result.
const char* AnswerOf(detail::ResultKind k) {
  switch (k) {
    case detail::ResultKind::kRecord: return "{}";
    case detail::ResultKind::kMapAny: return "{\"k\":1}";
    case detail::ResultKind::kMapText: return "{\"k\":\"v\"}";
    case detail::ResultKind::kAnyValue: return "\"v\"";
    case detail::ResultKind::kListOf: return "[{}]";
    case detail::ResultKind::kListText: return "[\"a\"]";
    case detail::ResultKind::kNone: return "{}";
  }
  return "{}";
}

// The JSON of an empty request record of the operation.
std::string EmptyRequestJson(const codec::TypeDesc& t) {
  // The record's type is known only through its descriptor, so the descriptor's own delete
  // function has to free it.
  std::unique_ptr<void, void (*)(void*)> rec(t.record_new(), t.record_delete);
  std::string out;
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  EXPECT_EQ(codec::WriteJSON(t, rec.get(), out), nullptr);
  return out;
}

// The body as sent, ending in a newline. For a request whose JSON is {}, kPostList gives "[{}]\n"
// and the default branch "{}\n"; kNoBody returns before the request descriptor is touched.
std::string ExpectedBody(const detail::OperationEntry& e) {
  switch (e.variant) {
    case detail::Variant::kNoBody: return "";
    case detail::Variant::kPostList: return "[" + EmptyRequestJson(*e.request) + "]\n";
    default: return EmptyRequestJson(*e.request) + "\n";
  }
}

// Every operation of the catalogue, which the operation tables make.
std::vector<OpCase> AllCases() {
  std::vector<OpCase> cases;
  for (const auto& e : detail::AllOperations())
    cases.push_back(OpCase{e.name, e.path, e.variant, AnswerOf(e.result), ExpectedBody(e),
                           e.result != detail::ResultKind::kNone, &e});
  return cases;
}

class AllOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    cases_ = AllCases();
    // Keyed by the full path as the server sees it: the client's base URL below ends in /v2, and
    // the operation's path follows it.
    for (const auto& c : cases_) answers_[std::string("/v2") + c.path] = c.answer;
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lk(mu_);
      // The entry is made before the answer is looked up, so a request to an unknown path is
      // recorded as well, and an empty seen_ means that no POST or DELETE arrived.
      Seen& s = seen_[req.path];
      s.method = req.method;
      s.body = req.body;
      // The marker tells a missing header from an empty one.
      s.content_type = req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "<none>";
      s.accept = req.get_header_value("Accept");
      ++s.count;
      auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      if (auto st = statuses_.find(req.path); st != statuses_.end()) res.status = st->second;
      res.set_content(it->second, "application/json");
    };
    server_.Post(".*", handler);
    server_.Delete(".*", handler);
    server_.set_tcp_nodelay(true);
    running_.Start(server_);
    auto cfg = std::make_shared<Configuration>();
    cfg->Servers.push_back({running_.Origin() + "/v2", "", {}});
    cfg->HTTPClient = qv::http::NewCurlClient({});
    client_ = NewAPIClient(cfg);
  }
  void TearDown() override {
    client_.reset();  // closes the kept-alive connections
    running_.Stop();
  }

  std::vector<OpCase> cases_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, int> statuses_;
  // Guards answers_, statuses_ and seen_ once the server runs, since the handler reads and writes
  // them on the server's threads. SetUp fills answers_ without it, before the start.
  std::mutex mu_;
  std::map<std::string, Seen> seen_;
  httplib::Server server_;
  testing::ServerThread running_;
  std::shared_ptr<APIClient> client_;
};

TEST_F(AllOperations, EachIsDeclaredOnceWithItsOwnPath) {
  std::map<std::string, int> names, paths;
  for (const auto& c : cases_) {
    // Paths must differ because answers_ and seen_ are keyed by path: two operations sharing one
    // would overwrite each other's answer and add to the same count.
    EXPECT_EQ(++names[c.name], 1) << c.name;
    EXPECT_EQ(++paths[c.path], 1) << c.path;
    EXPECT_EQ(c.path[0], '/') << c.name;
  }
}

TEST_F(AllOperations, SendsItsRequestAndDecodesItsAnswer) {
  ASSERT_FALSE(cases_.empty());
  for (const auto& c : cases_) {
    SCOPED_TRACE(c.name);
    detail::OperationOutcome got = c.entry->call(client_->V2Api, qv::Context::Background(), detail::CallWith::kBody);
    ASSERT_EQ(got.err, nullptr) << qv::ErrorText(got.err);
    ASSERT_NE(got.response, nullptr);
    EXPECT_EQ(got.response->status_code, 200);
    EXPECT_EQ(got.response->body, c.answer);
    EXPECT_EQ(got.has_result, c.expects_result);
    // Taken only after the call has returned and released at the end of each round; held during a
    // call, it would block the handler and the call with it.
    std::lock_guard<std::mutex> lk(mu_);
    const Seen& s = seen_[std::string("/v2") + c.path];
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.method, c.variant == detail::Variant::kDeleteOptional ? "DELETE" : "POST");
    EXPECT_EQ(s.body, c.expected_body);
    EXPECT_EQ(s.content_type, c.variant == detail::Variant::kNoBody ? "<none>" : "application/json");
    EXPECT_EQ(s.accept, "application/json");
  }
}

TEST_F(AllOperations, TypedSetterAloneSendsNothing) {
  int checked = 0;
  for (const auto& c : cases_) {
    // Only the operations whose body is required refuse to go without one.
    if (c.variant != detail::Variant::kPost) continue;
    SCOPED_TRACE(c.name);
    qv::Err err = c.entry->call(client_->V2Api, qv::Context::Background(), detail::CallWith::kTypedOnly).err;
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->Error(), "Body() is required and must be specified");
    // The refusal comes from the builder, so it isn't the error type that carries a server's
    // answer.
    EXPECT_EQ(qv::ErrorAs<GenericOpenAPIError>(err), nullptr);
    ++checked;
  }
  // Without this the test would pass having checked nothing, if no operation had the kPost
  // variant.
  EXPECT_GT(checked, 0);
  std::lock_guard<std::mutex> lk(mu_);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(AllOperations, FailedStatusGivesTheErrorRecordWithTheServiceMessage) {
  // One operation is enough: every operation goes through the one execute routine.
  {
    // The block frees the lock before Execute, whose request needs it in the handler.
    std::lock_guard<std::mutex> lk(mu_);
    answers_["/v2/auth"] = R"({"error":"token expired"})";
    statuses_["/v2/auth"] = 401;
  }
  auto out = client_->V2Api->Auth(qv::Context::Background()).Body(NewAuthWithDefaults()).Execute();
  ASSERT_NE(out.err, nullptr);
  auto gen = qv::ErrorAs<GenericOpenAPIError>(out.err);
  ASSERT_NE(gen, nullptr);
  // The error's text is the status line alone; the service's message is read from the decoded
  // record, and the raw answer stays available through Body().
  EXPECT_EQ(gen->Error(), "401 Unauthorized");
  ASSERT_NE(gen->ModelJSONError(), nullptr);
  EXPECT_EQ(gen->ModelJSONError()->GetError(), "token expired");
  EXPECT_EQ(gen->Body(), R"({"error":"token expired"})");
  ASSERT_NE(out.response, nullptr);
  EXPECT_EQ(out.response->status_code, 401);
  EXPECT_FALSE(out.result.has_value());
}

}  // namespace
}  // namespace quorvane
