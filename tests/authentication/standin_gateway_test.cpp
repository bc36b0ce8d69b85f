// The stand-in gateway as a client sees it: logins, expiring and forgotten tokens, token-checked routes,
// injected faults, counts, held requests, HTTPS, and the listing and deletion of items.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qv/standin/gateway.hpp"
#include "qv/standin/pki_secrets.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/test_thread.hpp"

namespace {

using namespace std::chrono_literals;
using qv::standin::Gateway;
using nlohmann::json;
using quorvane::testing::TestThread;

struct Answer {
  int status = 0;  // 0: no answer
  json body;
};

// Waits a minute at most for the answer: far longer than any answer of these tests takes, and
// far shorter than the hour-long slow answers that must not be waited out.
Answer Post(const Gateway& gw, const std::string& route, const std::string& body, const std::string& base = "") {
  httplib::Client c("127.0.0.1", gw.Port());
  c.set_read_timeout(60, 0);
  auto r = c.Post((base + route).c_str(), body, "application/json");
  if (!r) return {};
  return {r->status, json::parse(r->body, nullptr, false)};
}
Answer Post(const Gateway& gw, const std::string& route, const json& body) { return Post(gw, route, body.dump()); }

// The gateway's end wakes every slow and held answer at once, and its server then stops: what
// the tests' own end waits for, however long an answer was to be held.
constexpr std::chrono::milliseconds kGatewaysEnd{500};

std::string Login(const Gateway& gw) {
  Answer a = Post(gw, "/auth", json{{"access-type", "access_key"}, {"access-id", "p-1"}, {"access-key", "k-1"}});
  return a.status == 200 ? a.body.value("token", "") : "";
}

TEST(StandinGateway, Logins) {
  Gateway gw;
  gw.AddAccessKey("p-1", "k-1");
  gw.AddK8s({"p-2", "sa-token", "conf", "http://gw/v2"});
  gw.SetCloudChecker("gcp", [](const Gateway::AuthAttempt& a) { return a.body.value("cloud-id", "") == "proof"; });
  struct Case {
    const char* name;
    json body;
    int status;
  };
  const Case cases[] = {
      {"access key", {{"access-type", "access_key"}, {"access-id", "p-1"}, {"access-key", "k-1"}}, 200},
      {"wrong key", {{"access-type", "access_key"}, {"access-id", "p-1"}, {"access-key", "k-2"}}, 401},
      {"unknown id", {{"access-type", "access_key"}, {"access-id", "p-9"}, {"access-key", "k-1"}}, 401},
      {"k8s",
       {{"access-type", "k8s"}, {"access-id", "p-2"}, {"k8s-service-account-token", "sa-token"},
        {"k8s-auth-config-name", "conf"}, {"gateway-url", "http://gw/v2"}},
       200},
      {"k8s other gateway",
       {{"access-type", "k8s"}, {"access-id", "p-2"}, {"k8s-service-account-token", "sa-token"},
        {"k8s-auth-config-name", "conf"}, {"gateway-url", "http://other/v2"}},
       401},
      {"k8s wrong config",
       {{"access-type", "k8s"}, {"access-id", "p-2"}, {"k8s-service-account-token", "sa-token"},
        {"k8s-auth-config-name", "x"}, {"gateway-url", "http://gw/v2"}},
       401},
      {"gcp accepted", {{"access-type", "gcp"}, {"access-id", "p-3"}, {"cloud-id", "proof"}}, 200},
      {"gcp refused", {{"access-type", "gcp"}, {"access-id", "p-3"}, {"cloud-id", "forged"}}, 401},
      {"aws without checker", {{"access-type", "aws_iam"}, {"access-id", "p-3"}, {"cloud-id", "proof"}}, 401},
      {"unsupported type", {{"access-type", "password"}, {"access-id", "p-1"}}, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = Post(gw, "/auth", c.body);
    EXPECT_EQ(a.status, c.status);
    if (c.status == 200) EXPECT_TRUE(gw.IsValidToken(a.body.value("token", "")));
    else EXPECT_TRUE(a.body.contains("error"));
  }
  EXPECT_EQ(Post(gw, "/auth", std::string("not json")).status, 400);
  EXPECT_EQ(gw.Count("/auth"), 11);
  EXPECT_EQ(gw.IssuedTokens().size(), 3u);
}

TEST(StandinGateway, TokensExpireAndGuardEveryOtherRoute) {
  Gateway::Options o;
  o.token_prefix = "gw1-";
  Gateway gw(o);
  gw.AddAccessKey("p-1", "k-1");
  std::string seen_owner;
  gw.Route("/get-secret-value", [&](const Gateway::Call& c) {
    seen_owner = c.access_id;
    return Gateway::Reply::Json({{"value", c.body.value("name", "")}});
  });
  const std::string token = Login(gw);
  ASSERT_EQ(token.rfind("gw1-", 0), 0u);
  EXPECT_TRUE(gw.CheckToken(json{{"token", token}}).ok);

  Answer ok = Post(gw, "/get-secret-value", json{{"name", "s1"}, {"token", token}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body["value"], "s1");
  EXPECT_EQ(seen_owner, "p-1");

  struct Case {
    const char* name;
    std::string route;
    json body;
    int status;
  };
  const Case cases[] = {
      {"no token", "/get-secret-value", json{{"name", "s1"}}, 401},
      {"unknown token", "/get-secret-value", json{{"token", "t-forged"}}, 401},
      {"route nobody serves, no token", "/describe-item", json::object(), 401},
      {"route nobody serves, valid token", "/describe-item", json{{"token", token}}, 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = Post(gw, c.route, c.body);
    EXPECT_EQ(a.status, c.status);
    EXPECT_TRUE(a.body.contains("error"));
  }
  // A token ends with its lifetime (the one above has the default, half an hour).
  gw.SetTokenLifetime(300ms);
  const std::string brief = Login(gw);
  std::this_thread::sleep_for(400ms);
  Answer expired = Post(gw, "/get-secret-value", json{{"token", brief}});
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.body["error"], "unauthorized: token expired");
  EXPECT_EQ(gw.CheckToken(json{{"token", brief}}).reason, "token expired");
  EXPECT_TRUE(gw.IsValidToken(token));

  gw.SetTokenLifetime(1h);
  const std::string fresh = Login(gw);
  EXPECT_TRUE(gw.IsValidToken(fresh));
  gw.ExpireTokens();
  EXPECT_FALSE(gw.IsValidToken(fresh));
  // A restart forgets every token; a login after it works.
  const std::string before_restart = Login(gw);
  gw.ForgetTokens();
  Answer forgotten = Post(gw, "/get-secret-value", json{{"token", before_restart}});
  EXPECT_EQ(forgotten.status, 401);
  EXPECT_EQ(forgotten.body["error"], "unauthorized: unknown token");
  EXPECT_EQ(gw.IssuedTokens().back(), before_restart);
  EXPECT_TRUE(gw.IsValidToken(Login(gw)));

  // A route that does not need a token.
  gw.Route("/open", [](const Gateway::Call&) { return Gateway::Reply::Json({{"ok", true}}); }, false);
  EXPECT_EQ(Post(gw, "/open", json::object()).status, 200);
  EXPECT_EQ(gw.Count("/get-secret-value"), 5);
  EXPECT_EQ(gw.Count("/describe-item"), 2);
}

TEST(StandinGateway, FaultsQueueUpPerRoute) {
  Gateway gw;
  gw.AddAccessKey("p-1", "k-1");
  gw.InjectFault("/auth", Gateway::Fault::Status(503, "maintenance"), 2);
  gw.InjectFault("/auth", Gateway::Fault::NoToken(), 1);
  gw.InjectFault("/auth", Gateway::Fault::MalformedJSON(), 1);
  const json login{{"access-type", "access_key"}, {"access-id", "p-1"}, {"access-key", "k-1"}};

  for (int i = 0; i < 2; ++i) {
    Answer a = Post(gw, "/auth", login);
    EXPECT_EQ(a.status, 503);
    EXPECT_EQ(a.body["error"], "maintenance");
  }
  Answer empty = Post(gw, "/auth", login);
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, json::object());
  Answer malformed = Post(gw, "/auth", login);
  EXPECT_EQ(malformed.status, 200);
  EXPECT_TRUE(malformed.body.is_discarded());
  EXPECT_EQ(Post(gw, "/auth", login).status, 200) << "faults used up";
  EXPECT_EQ(gw.IssuedTokens().size(), 1u);

  gw.InjectFault("/auth", Gateway::Fault::Drop());
  EXPECT_EQ(Post(gw, "/auth", login).status, 0) << "no answer at all";
  EXPECT_EQ(Post(gw, "/auth", login).status, 0) << "until cleared";
  gw.ClearFaults();

  gw.InjectFault("/auth", Gateway::Fault::Slow(400ms), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Post(gw, "/auth", login).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 390ms);
  EXPECT_EQ(gw.Count("/auth"), 8);

  // A slow answer in progress does not hold up the gateway's end (an hour, against a minute).
  auto slow = std::make_unique<Gateway>();
  slow->InjectFault("/auth", Gateway::Fault::Slow(1h));
  TestThread client([&] { Post(*slow, "/auth", login); });
  ASSERT_TRUE(slow->WaitForCount("/auth", 1, 5000ms));
  quorvane::testing::TimeBound end(kGatewaysEnd);
  end.CountingRunDelayOf();
  slow.reset();
  EXPECT_TRUE(end.EndedNow()) << "the slow answer held up the gateway's end";
}

const json kLogin{{"access-type", "access_key"}, {"access-id", "p-1"}, {"access-key", "k-1"}};

// A request takes its fault as it is counted: held after that, before its answer, while the next
// request of its route arrives and is answered, it still gets the fault, and the next one not.
TEST(StandinGateway, TheCountedRequestTakesTheFaultWhateverComesBeforeItsAnswer) {
  Gateway gw;
  gw.AddAccessKey("p-1", "k-1");
  gw.InjectFault("/auth", Gateway::Fault::Status(503, "meant for the first"), 1);
  gw.Hold([](const Gateway::Seen& seen, int n) { return seen.route == "/auth" && n == 1; });
  Answer first;
  TestThread client([&] { first = Post(gw, "/auth", kLogin); }, [&] { gw.ReleaseHeld(); });
  ASSERT_TRUE(gw.WaitForCount("/auth", 1, 10000ms));
  ASSERT_TRUE(gw.WaitForHeld(1, 10000ms));

  Answer second = Post(gw, "/auth", kLogin);
  EXPECT_EQ(second.status, 200) << "the second request took the first one's fault";
  EXPECT_TRUE(gw.IsValidToken(second.body.value("token", "")));
  EXPECT_EQ(gw.HeldCount(), 1) << "only the first is held";

  gw.ReleaseHeld();
  client.Join();
  EXPECT_EQ(first.status, 503);
  EXPECT_EQ(first.body.value("error", ""), "meant for the first");
  EXPECT_EQ(Post(gw, "/auth", kLogin).status, 200) << "held no more";
  EXPECT_EQ(gw.Count("/auth"), 3);
}

// ReleaseSlowAnswers() ends the slow answer of a request counted before it, although that
// request had not begun to wait when it was called: it answers at once, not after the hour.
TEST(StandinGateway, ReleasingSlowAnswersReachesARequestCountedButNotYetWaiting) {
  Gateway gw;
  gw.AddAccessKey("p-1", "k-1");
  gw.InjectFault("/auth", Gateway::Fault::Slow(1h), 1);
  gw.Hold([](const Gateway::Seen&, int) { return true; });
  Answer held;
  std::chrono::steady_clock::time_point answered{};
  TestThread client(
      [&] {
        held = Post(gw, "/auth", kLogin);
        answered = std::chrono::steady_clock::now();
      },
      [&] {
        gw.ReleaseHeld();
        gw.ReleaseSlowAnswers();
      });
  ASSERT_TRUE(gw.WaitForCount("/auth", 1, 10000ms));
  ASSERT_TRUE(gw.WaitForHeld(1, 10000ms));  // counted, its slow fault taken, not yet waiting
  gw.ReleaseSlowAnswers();
  gw.ReleaseHeld();
  // At once from the releases on: the held request's wake and its answer on loopback, with what
  // the machine added; a slow answer that looked at the release now and then comes later.
  constexpr std::chrono::milliseconds kAnswer{150};
  quorvane::testing::TimeBound released(kAnswer);
  released.CountingRunDelayOf();
  client.Join();
  EXPECT_TRUE(released.EndedAt(answered)) << "the released slow answer";
  EXPECT_EQ(held.status, 200) << "the slow answer was not released";
  EXPECT_TRUE(gw.IsValidToken(held.body.value("token", "")));

  // A slow answer of a request counted after the release is slow as usual.
  gw.InjectFault("/auth", Gateway::Fault::Slow(300ms), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Post(gw, "/auth", kLogin).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
}

// Releasing the requests held so far keeps the picker: the next one it picks is held in turn,
// until the hold ends. Each held request says which one held it was, and when it went on: after
// the release, before its answer was made, which came before the client had it.
TEST(StandinGateway, RequestsHeldSoFarGoOnAndTheNextIsHeldInTurn) {
  Gateway gw;
  gw.AddAccessKey("p-1", "k-1");
  gw.Hold([](const Gateway::Seen& seen, int) { return seen.route == "/auth"; });
  Answer first, second;
  std::chrono::steady_clock::time_point answered{};
  TestThread one(
      [&] {
        first = Post(gw, "/auth", kLogin);
        answered = std::chrono::steady_clock::now();
      },
      [&] { gw.ReleaseHeld(); });
  ASSERT_TRUE(gw.WaitForHeld(1, 10000ms));
  EXPECT_EQ(gw.Requests("/auth").at(0).held_as, 1);
  EXPECT_FALSE(gw.WaitForLetGo(1, 100ms)) << "let go before its release";
  const auto released = std::chrono::steady_clock::now();
  gw.ReleaseHeldSoFar();
  one.Join();
  EXPECT_EQ(first.status, 200);
  const auto let_go = gw.WaitForLetGo(1, 10000ms);
  ASSERT_TRUE(let_go.has_value());
  EXPECT_GE(*let_go, released);
  const auto made = gw.Requests("/auth").at(0).answered;
  ASSERT_TRUE(made.has_value()) << "the answer's making was not recorded";
  EXPECT_GE(*made, *let_go);
  EXPECT_LE(*made, answered);

  TestThread two([&] { second = Post(gw, "/auth", kLogin); }, [&] { gw.ReleaseHeld(); });
  ASSERT_TRUE(gw.WaitForHeld(2, 10000ms)) << "the picker was dropped";
  gw.ReleaseHeld();
  two.Join();
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(Post(gw, "/auth", kLogin).status, 200) << "held no more";
  EXPECT_EQ(gw.HeldCount(), 2);
  EXPECT_TRUE(gw.WaitForLetGo(2, 10000ms).has_value());
  EXPECT_EQ(gw.Requests("/auth").at(2).held_as, 0) << "a request not held";
}

// A hold of a whole route holds as many requests as come, past the size of httplib's own pool of
// workers: each is counted and held, and every one is answered once released.
TEST(StandinGateway, AHoldOfAWholeRouteHoldsMoreRequestsThanThePoolHasWorkers) {
  Gateway gw;
  gw.AddAccessKey("p-1", "k-1");
  gw.Hold([](const Gateway::Seen& seen, int) { return seen.route == "/auth"; });
  const int n = static_cast<int>(CPPHTTPLIB_THREAD_POOL_COUNT) + 4;
  std::vector<Answer> answers(static_cast<size_t>(n));
  std::vector<TestThread> clients;
  // One after the other, each sent once the one before it is held: a client is never kept from
  // writing its request by the others (httplib drops a connection whose first request does not
  // come within its keep-alive time-out, a second here). The bound only ends a test whose
  // request is never counted.
  for (int i = 0; i < n; ++i) {
    clients.emplace_back([&gw, &answers, i] { answers[static_cast<size_t>(i)] = Post(gw, "/auth", kLogin); },
                         [&gw] { gw.ReleaseHeld(); });
    ASSERT_TRUE(gw.WaitForHeld(i + 1, 60000ms)) << "request " << i + 1 << " was not counted while " << i << " were held";
  }
  EXPECT_EQ(gw.Count("/auth"), n);
  gw.ReleaseHeld();
  for (auto& c : clients) c.Join();
  for (int i = 0; i < n; ++i) EXPECT_EQ(answers[static_cast<size_t>(i)].status, 200) << i;
}

// ReleaseHeldOf lets the requests of one route go on: those of another stay held until their own
// release, and the picker goes on holding the route released.
TEST(StandinGateway, ReleasingTheHeldRequestsOfOneRouteLeavesTheOthersHeld) {
  Gateway gw;
  gw.AddAccessKey("p-1", "k-1");
  const std::string token = Login(gw);
  ASSERT_FALSE(token.empty());
  gw.Route("/echo", [](const Gateway::Call&) { return Gateway::Reply::Json({{"ok", true}}); });
  gw.Hold([](const Gateway::Seen& seen, int) { return seen.route == "/auth" || seen.route == "/echo"; });
  Answer login, echo, again;
  std::atomic<bool> echoed{false}, answered_again{false};
  TestThread a([&] { login = Post(gw, "/auth", kLogin); }, [&] { gw.ReleaseHeld(); });
  TestThread b(
      [&] {
        echo = Post(gw, "/echo", json{{"token", token}});
        echoed = true;
      },
      [&] { gw.ReleaseHeld(); });
  ASSERT_TRUE(gw.WaitForHeld(2, 60000ms));
  gw.ReleaseHeldOf("/auth");
  a.Join();
  EXPECT_EQ(login.status, 200);
  // (A request let go wrongly may not have been answered yet: this check can miss it, never fail
  // on a slow machine.)
  EXPECT_FALSE(echoed) << "the request of the other route was let go";
  TestThread c(
      [&] {
        again = Post(gw, "/auth", kLogin);
        answered_again = true;
      },
      [&] { gw.ReleaseHeld(); });
  ASSERT_TRUE(gw.WaitForHeld(3, 60000ms)) << "the picker no longer holds the route released";
  EXPECT_FALSE(answered_again);
  gw.ReleaseHeld();
  b.Join();
  c.Join();
  EXPECT_EQ(echo.status, 200);
  EXPECT_EQ(again.status, 200);
}

// A request held when the gateway stops goes on, and the gateway's end does not wait for a
// release that never comes.
TEST(StandinGateway, AHeldRequestDoesNotHoldUpTheGatewaysEnd) {
  auto gw = std::make_unique<Gateway>();
  gw->AddAccessKey("p-1", "k-1");
  gw->Hold([](const Gateway::Seen&, int) { return true; });
  TestThread client([&] { Post(*gw, "/auth", kLogin); });
  ASSERT_TRUE(gw->WaitForHeld(1, 10000ms));
  quorvane::testing::TimeBound end(kGatewaysEnd);
  end.CountingRunDelayOf();
  gw.reset();
  EXPECT_TRUE(end.EndedNow()) << "the held request held up the gateway's end";
  client.Join();
}

TEST(StandinGateway, BasePathAndHTTPS) {
  Gateway::Options o;
  o.https = true;
  o.base_path = "/v2";
  Gateway gw(o);
  gw.AddAccessKey("p-1", "k-1");
  EXPECT_EQ(gw.URL(), "https://127.0.0.1:" + std::to_string(gw.Port()) + "/v2");
  ASSERT_FALSE(gw.CAFile().empty());

  httplib::SSLClient c("127.0.0.1", gw.Port());
  c.set_ca_cert_path(gw.CAFile().c_str());
  c.enable_server_certificate_verification(true);
  auto r = c.Post("/v2/auth", json{{"access-type", "access_key"}, {"access-id", "p-1"}, {"access-key", "k-1"}}.dump(),
                  "application/json");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  auto outside = c.Post("/auth", "{}", "application/json");
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->status, 401) << "outside the base path nothing is served";
  EXPECT_EQ(gw.Count("/auth"), 1);

  // Without trusting the certificate, no connection.
  httplib::SSLClient untrusting("127.0.0.1", gw.Port());
  untrusting.enable_server_certificate_verification(true);
  untrusting.set_ca_cert_path("/nonexistent");
  EXPECT_FALSE(untrusting.Post("/v2/auth", "{}", "application/json"));
}

// A folder is listed a page at a time in name order, each page's "next_page" asking for the
// next; a deleted item is gone from the store, the listing and the description.
TEST(StandinGateway, ItemsAreListedPageByPageAndDeleted) {
  Gateway gw;
  gw.AddAccessKey("p-1", "k-1");
  auto secrets = std::make_shared<qv::standin::SecretStore>();
  qv::standin::AddPKIAndSecretRoutes(gw, std::make_shared<qv::standin::PKIService>(), secrets);
  for (const char* name : {"/tour/b", "/tour/a", "/tours/x", "/tour/c", "/other"}) secrets->Set(name, "v");
  const std::string token = Login(gw);
  struct Listing {
    std::vector<std::string> names;
    int pages = 0;
  };
  auto list = [&](const json& request) {
    Listing l;
    std::string next;
    do {
      json page = request;
      page["token"] = token;
      if (!next.empty()) page["pagination-token"] = next;
      Answer a = Post(gw, "/list-items", page);
      EXPECT_EQ(a.status, 200);
      if (a.status != 200) break;
      ++l.pages;
      for (const json& item : a.body["items"]) l.names.push_back(item.value("item_name", ""));
      EXPECT_EQ(a.body.value("has_next", false), a.body.contains("next_page"));
      next = a.body.value("next_page", "");
    } while (!next.empty() && l.pages < 10);
    return l;
  };
  Listing tour = list({{"path", "/tour"}});
  EXPECT_EQ(tour.names, (std::vector<std::string>{"/tour/a", "/tour/b", "/tour/c"}));
  EXPECT_EQ(tour.pages, 2);
  EXPECT_EQ(list({{"path", "/tour/"}}).names, tour.names);
  EXPECT_EQ(list({{"path", "/nowhere"}}).names, std::vector<std::string>{});
  secrets->SetPageSize(100);
  Listing all = list(json::object());
  EXPECT_EQ(all.names, (std::vector<std::string>{"/other", "/tour/a", "/tour/b", "/tour/c", "/tours/x"}));
  EXPECT_EQ(all.pages, 1);

  Answer deleted = Post(gw, "/delete-item", json{{"token", token}, {"name", "/tour/b"}});
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.body.value("item_name", ""), "/tour/b");
  EXPECT_FALSE(secrets->Get("/tour/b"));
  EXPECT_EQ(list({{"path", "/tour"}}).names, (std::vector<std::string>{"/tour/a", "/tour/c"}));
  Answer again = Post(gw, "/delete-item", json{{"token", token}, {"name", "/tour/b"}});
  EXPECT_EQ(again.status, 404);
  EXPECT_EQ(again.body.value("error", ""), "item not found");
  EXPECT_EQ(Post(gw, "/describe-item", json{{"token", token}, {"name", "/tour/b"}}).status, 404);
  EXPECT_EQ(Post(gw, "/delete-item", json{{"name", "/tour/a"}}).status, 401) << "deletion needs a token";
  EXPECT_TRUE(secrets->Get("/tour/a"));
}

}  // namespace
