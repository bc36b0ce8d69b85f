// The libcurl transport against real servers on loopback: connection reuse, the time-outs (the
// no-progress bound among them) and the caller's context ending an exchange in flight, also while
// a host name resolves (in a child process whose resolver asks a name server that never answers),
// the causes of failures, answers that trickle or never end, refused connections, the cap on
// connections per host, the redirect policies, proxy modes, gzip and verified TLS.
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/http/src/resolver.hpp"
#include "quorvane/qv/http.hpp"
#include "qv/http/redirect_observer.hpp"
#include "tests/support/loopback.hpp"
#include "tests/support/closed_port.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/private_resolver.hpp"
#include "tests/support/raw_http_server.hpp"
#include "tests/support/sanitized.hpp"
#include "tests/support/test_thread.hpp"
#include "tests/support/wait.hpp"

namespace quorvane {
namespace {

using qv::http::ErrTimedOut;
using qv::http::MaxResponseBody;
using qv::http::NewCurlClient;
using qv::http::ProxyMode;
using qv::http::RedirectPolicy;
using qv::http::Request;
using qv::http::TransportSettings;
using qv::http::WithMaxResponseBody;
using testing::Loopback;
using Ms = std::chrono::milliseconds;

Request Post(const std::string& url, std::string body = "{}", qv::Context ctx = qv::Context::Background()) {
  Request r;
  r.method = "POST";
  r.url = url;
  r.header.Add("Content-Type", "application/json");
  r.body = std::move(body);
  r.ctx = std::move(ctx);
  return r;
}

Ms Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - t);
}

// What the transport's own work adds to the moment its design ends a call, on a quiet machine: a
// loopback connection, the request, the wake-up, the error. A call's end is bounded by the
// design's moment plus this plus what the machine added over the same span (testing::TimeBound);
// the least-time faults those bounds are there to fail (a look every second in place of a
// wake-up, a time-out of its own of a few seconds in place of the caller's bound) end later.
constexpr Ms kAroundTheDesign(100);

// The causes a program tests an error for, by name.
const std::vector<std::pair<std::string, qv::Err>>& NamedCauses() {
  static const std::vector<std::pair<std::string, qv::Err>> causes = {
      {"timed out", ErrTimedOut()},
      {"context canceled", qv::ContextCanceled()},
      {"context deadline exceeded", qv::ContextDeadlineExceeded()},
      {"name not resolved", qv::http::ErrNameNotResolved()},
      {"connection failed", qv::http::ErrConnectionFailed()},
      {"TLS failed", qv::http::ErrTLSFailed()},
      {"too large", qv::http::ErrResponseTooLarge()},
      {"not sent", qv::http::ErrNotSent()},
      {"closed without answer", qv::http::ErrClosedWithoutAnswer()},
      {"connection lost", qv::http::ErrConnectionLost()},
      {"too many redirects", qv::http::ErrTooManyRedirects()},
  };
  return causes;
}

// The names of the causes that err has, in the order above, joined by ", ".
std::string CausesOf(const qv::Err& err) {
  std::string out;
  for (const auto& [name, cause] : NamedCauses())
    if (qv::ErrorIs(err, cause)) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// How a call ended, as a line that a child process hands back (tab-separated), and read back.
struct Ended {
  std::string name;
  Ms took{0};
  std::string causes;
  std::string text;   // the error's, or "answered" and the status
  std::string bound;  // how the call kept to its time bound, where it had one: "kept: " or "past: ", the figures
};
// (`bound`: the call's testing::TimeBound, ended where the call did.)
std::string EndedLine(const std::string& name, Ms took, const qv::http::Outcome& out,
                      const ::testing::AssertionResult* bound = nullptr) {
  const std::string text = out.err ? out.err->Error() : "answered " + (out.response ? out.response->status : "");
  const std::string kept = bound ? (*bound ? "kept: " : "past: ") + std::string(bound->message()) : "";
  return name + "\t" + std::to_string(took.count()) + "\t" + CausesOf(out.err) + "\t" + text + "\t" + kept + "\n";
}
// Whether a call a child made kept to the time bound it measured there.
::testing::AssertionResult KeptItsBound(const Ended& e) {
  if (e.bound.rfind("kept: ", 0) == 0) return ::testing::AssertionSuccess() << e.bound;
  return ::testing::AssertionFailure() << (e.bound.empty() ? "no time bound measured" : e.bound);
}
std::vector<Ended> EndedLines(const std::string& text) {
  std::vector<Ended> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    Ended e;
    std::istringstream fields(line);
    std::string took;
    std::getline(fields, e.name, '\t');
    std::getline(fields, took, '\t');
    std::getline(fields, e.causes, '\t');
    std::getline(fields, e.text, '\t');
    std::getline(fields, e.bound);
    e.took = Ms(std::atoll(took.c_str()));
    out.push_back(std::move(e));
  }
  return out;
}

// A call of a table of endings, and how it should end: the causes its error has, and what the
// error's text holds (its end, from the URL on), or "answered" and the status.
struct EndingRow {
  std::string name;
  std::function<qv::http::Outcome()> call;
  std::string causes;
  std::string text;
  // Other endings (causes, how the text goes on), that the call itself may find right for what
  // its server actually sent (see UntilThePacingHeld); filled by the call.
  std::shared_ptr<std::vector<std::pair<std::string, std::string>>> also = nullptr;
  // Where the call's end is bounded: what its design allows from its start on (a
  // testing::TimeBound, which adds what the machine added meanwhile).
  std::optional<Ms> within = std::nullopt;
};
struct Ending {
  qv::http::Outcome out;
  Ms took{0};
  std::optional<::testing::AssertionResult> in_time = std::nullopt;  // how the call kept to its row's `within`
};
// When the call of a row began, on the row's thread, and its bound from then on.
thread_local std::chrono::steady_clock::time_point t_call_began;
thread_local std::optional<Ms> t_within;
thread_local std::optional<testing::TimeBound> t_bound;
thread_local std::optional<::testing::AssertionResult> t_in_time;
// For a row that sets up servers and clients, or makes calls of its own, before the call it is
// about: that call's time is measured from here. (The rows' calls run at once, each on its own
// thread: what the process's threads waited to run counts, so that a loaded machine's delay to
// the one that wakes at its bound is seen, whoever's sleeper it spared.)
void TheCallMeasuredBegins() {
  t_in_time.reset();
  if (t_within) t_bound.emplace(*t_within).CountingRunDelayOf();
  t_call_began = std::chrono::steady_clock::now();
  if (t_bound) t_bound->StartsAt(t_call_began);
}
// For a row whose servers take a while to end after its call returned: the call's bound ends here
// (else as the row returns).
void TheCallMeasuredEnds() {
  if (t_bound && !t_in_time) t_in_time = t_bound->EndedNow();
}
// Makes the calls all at once, each on a thread of its own; how each ended, in their order.
std::vector<Ending> CallAllAtOnce(const std::vector<EndingRow>& rows) {
  std::vector<Ending> ended(rows.size());
  std::vector<std::thread> calls;
  for (size_t i = 0; i < rows.size(); ++i)
    calls.emplace_back([&, i] {
      t_within = rows[i].within;
      TheCallMeasuredBegins();
      try {
        ended[i].out = rows[i].call();
      } catch (const std::exception& e) {
        // (A failed set-up of the row's peers ends the row, not the program.)
        ADD_FAILURE() << rows[i].name << ": " << e.what();
      }
      ended[i].took = Since(t_call_began);
      TheCallMeasuredEnds();
      ended[i].in_time = std::move(t_in_time);
      t_in_time.reset();
      t_bound.reset();
    });
  for (auto& t : calls) t.join();
  return ended;
}
// Whether the call ended as its row says; the text of how it ended.
std::string ExpectEnding(const EndingRow& row, const qv::http::Outcome& out) {
  const std::string text = out.err ? out.err->Error() : "answered " + (out.response ? out.response->status : "");
  if (row.also)
    for (const auto& [causes, also] : *row.also)
      if (CausesOf(out.err) == causes && text.find(also) != std::string::npos) return text;
  EXPECT_EQ(CausesOf(out.err), row.causes) << text;
  EXPECT_NE(text.find(row.text), std::string::npos) << text;
  if (out.err) {
    EXPECT_EQ(out.response, nullptr);
  }
  return text;
}

// A piece of an answer as the no-progress bound counts it: when the server handed it to the
// kernel (after `from`, by `to`: over loopback, it has then arrived), and its bytes.
struct SentPiece {
  std::chrono::steady_clock::time_point from, to;
  size_t bytes = 0;
};
std::vector<SentPiece> SentPieces(const std::vector<testing::PacedServer::Sent>& sent,
                                  const std::vector<testing::PacedServer::Piece>& pieces) {
  std::vector<SentPiece> out;
  for (size_t i = 0; i < sent.size() && i < pieces.size(); ++i)
    out.push_back({sent[i].from, sent[i].to, pieces[i].bytes.size()});
  return out;
}

// Whether, by what a server actually sent over a call from `began` to `ended`, a stretch of
// `window` in it can have moved fewer than `need` bytes. (A server thread that wakes late leaves
// a gap its pacing did not mean; the no-progress bound then rightly says what the gap held.) The
// request's own bytes are left out: so the answer is yes a little more often than it might be.
bool AWindowCanHoldFewer(const std::vector<SentPiece>& sent, std::chrono::steady_clock::time_point began,
                         std::chrono::steady_clock::time_point ended, Ms window, size_t need) {
  std::vector<SentPiece> at = {{began, began, 0}};
  for (const SentPiece& p : sent)
    if (p.from < ended) at.push_back({p.from, std::min(p.to, ended), p.bytes});
  at.push_back({ended, ended, 0});
  // A window that holds none of the pieces between i and j (both left out) lies between the
  // arrivals of i and j: it is at most as long as j's latest arrival less i's earliest.
  for (size_t i = 0; i < at.size(); ++i) {
    size_t between = 0;
    for (size_t j = i + 1; j < at.size() && between < need; between += at[j++].bytes)
      if (at[j].to - at[i].from >= window) return true;
  }
  return false;
}

// A call against a server that paces its answer, and whether the server slipped from its pacing,
// as far as the ending is concerned: what it actually sent allows a window that the pacing does
// not mean (AWindowCanHoldFewer).
struct PacedRun {
  qv::http::Outcome out;
  bool slipped = false;
  Ms took{0};
  std::optional<::testing::AssertionResult> in_time = std::nullopt;  // how the call kept to its time bound, where it has one
};
// Runs `attempt` until the server kept to its pacing, at most this many times: the last run. Where
// the server slipped in each, its last ending may rightly be another, which the test then accepts
// only as far as what was sent makes it right.
constexpr int kPacedTries = 3;
PacedRun UntilThePacingHeld(const std::function<PacedRun()>& attempt) {
  PacedRun run;
  for (int i = 0; i < kPacedTries; ++i)
    if (run = attempt(); !run.slipped) break;
  return run;
}
// When a paced server's first request arrived, from which on its pacing counts (`otherwise` where
// none did: the call ended before its request was whole at the server, and no pacing of the
// server's can account for that).
std::chrono::steady_clock::time_point ArrivedOr(testing::PacedServer& server, std::chrono::steady_clock::time_point otherwise) {
  const auto arrivals = server.Arrivals();
  return arrivals.empty() ? otherwise : arrivals.front();
}

// A folder of the test's own, removed with what it holds.
struct TempFolder {
  TempFolder() {
    char tmpl[] = "/tmp/qv-transport-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::string path;
};

// A host name that only the resolver of a test's child process looks up.
constexpr char kGatewayName[] = "gateway.qv-test";
// A call that waits on a resolution of a name server that never answers waits until the resolver
// gives up (testing::kNameServerWait after the resolution began); one that ends well before did
// not wait on it, however loaded the machine.
constexpr Ms kWellBeforeTheResolverGivesUp = testing::kNameServerWait / 3;

TEST(Transport, ReusesConnectionsUpToTheIdleCap) {
  struct Case {
    int idle;
    size_t want_ports;
  };
  for (Case c : {Case{2, 1}, Case{0, 3}}) {
    Loopback server;
    TransportSettings ts;
    ts.max_idle_conns_per_host = c.idle;
    auto client = NewCurlClient(ts);
    for (int i = 0; i < 3; ++i) {
      auto out = client->Do(Post(server.Origin() + "/r"));
      ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
      ASSERT_EQ(out.response->status_code, 200);
    }
    std::set<int> ports;
    for (const auto& s : server.Seen()) ports.insert(s.remote_port);
    EXPECT_EQ(ports.size(), c.want_ports) << "idle cap " << c.idle;
  }
}

TEST(Transport, LargeBodyArrivesWhole) {
  Loopback server;
  server.SetHandler([](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.body.size()), "text/plain");
  });
  std::string body(1 << 20, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  auto client = NewCurlClient({});
  for (const char* method : {"POST", "DELETE"}) {
    Request r = Post(server.Origin() + "/big", body);
    r.method = method;
    auto out = client->Do(r);
    ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
    EXPECT_EQ(out.response->body, std::to_string(body.size()));
  }
  auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, body);
  EXPECT_EQ(seen[1].method, "DELETE");
  EXPECT_EQ(seen[1].body, body);
}

// A kept-alive connection that the server closes after reading a request, without an answer:
// the request may have been acted on, so it is not sent again on a new connection; the
// failure reaches the caller. Bodies of every size, and the connection after it is fresh.
TEST(Transport, PostIsNeverSentAgainAfterTheConnectionClosesUnanswered) {
  for (size_t size : {size_t{2}, size_t{200000}}) {
    SCOPED_TRACE(size);
    testing::RawHttpServer server([](int n) {
      return n == 2 ? testing::RawHttpServer::Action::kCloseWithoutAnswer : testing::RawHttpServer::Action::kAnswer;
    });
    auto client = NewCurlClient({});
    const std::string body = size == 2 ? "{}" : std::string(size, 'x');
    auto first = client->Do(Post(server.URL() + "/get-pki-certificate", body));
    ASSERT_EQ(first.err, nullptr) << qv::ErrorText(first.err);
    auto second = client->Do(Post(server.URL() + "/get-pki-certificate", body));
    ASSERT_NE(second.err, nullptr);
    EXPECT_EQ(second.response, nullptr);
    EXPECT_NE(second.err->Error().find("not sent again"), std::string::npos) << second.err->Error();
    EXPECT_TRUE(qv::ErrorIs(second.err, qv::http::ErrClosedWithoutAnswer()));
    EXPECT_EQ(server.Requests(), 2);
    // The next request goes out once, on a new connection, and is answered.
    auto third = client->Do(Post(server.URL() + "/get-pki-certificate", body));
    ASSERT_EQ(third.err, nullptr) << qv::ErrorText(third.err);
    EXPECT_EQ(server.Requests(), 3);
    for (const auto& seen : server.SeenRequests()) EXPECT_EQ(seen.body, body);
  }
}

// The same close on a fresh connection: curl's own error, and the cause that tells a caller the
// server may have read the request but answered nothing. A server that is not there is not that.
TEST(Transport, ClosedWithoutAnswerOnAFreshConnection) {
  testing::RawHttpServer server([](int) { return testing::RawHttpServer::Action::kCloseWithoutAnswer; });
  auto client = NewCurlClient({});
  auto out = client->Do(Post(server.URL() + "/get-secret-value"));
  ASSERT_NE(out.err, nullptr);
  EXPECT_EQ(out.response, nullptr);
  EXPECT_EQ(out.err->Error(), "Post \"" + server.URL() + "/get-secret-value\": Empty reply from server");
  EXPECT_TRUE(qv::ErrorIs(out.err, qv::http::ErrClosedWithoutAnswer()));
  EXPECT_EQ(server.Requests(), 1);
  auto refused = client->Do(Post(testing::ClosedPortBase() + "/get-secret-value"));
  ASSERT_NE(refused.err, nullptr);
  EXPECT_FALSE(qv::ErrorIs(refused.err, qv::http::ErrClosedWithoutAnswer())) << refused.err->Error();
}

// A server that closes its kept-alive connections after 2 s idle, at the worst moment: as the
// next request arrives (read, never answered). A client that keeps connections idle for at most
// 1 s uses the kept connection after a short pause, and sends a request after a pause past the
// bound on a fresh connection, where it is answered. That pause is 1.1 s: the client's idle time
// counts from its reading of the answer, before the call returned, so it is at least the pause
// however loaded the machine, and a bound stretched by a tenth or more uses the kept connection
// (on which the POST is answered, or fails where the server's idle time reached its 2 s: it is not
// sent again, the server may have acted on it). The server counts a connection's idle time from
// its answer: on a loaded machine that differs from the client's by a good part of a second,
// hence its 2 s.
TEST(Transport, ConnectionIdlePastTheBoundIsNotUsedAgain) {
  using Action = testing::RawHttpServer::Action;
  TransportSettings ts;
  ts.idle_conn_timeout = Ms(1000);
  // The short pause, as the client measures it, lies between the start of the first call and the
  // end of the second: a machine that stalls this thread for the whole bound in between rightly
  // makes a fresh connection. That run is made again, at most this many runs in all.
  constexpr int kRuns = 3;
  for (int run = 1;; ++run) {
    testing::RawHttpServer server([](const testing::RawHttpServer::Arrival& a) {
      return a.idle >= Ms(2000) ? Action::kCloseWithoutAnswer : Action::kAnswer;
    });
    auto client = NewCurlClient(ts);
    const std::string url = server.URL() + "/describe-item";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(client->Do(Post(url)).err, nullptr);
    std::this_thread::sleep_for(Ms(20));
    auto reused = client->Do(Post(url));
    const bool within = Since(start) < ts.idle_conn_timeout;
    ASSERT_EQ(reused.err, nullptr) << qv::ErrorText(reused.err);
    if (within) {
      EXPECT_EQ(server.Connections(), 1) << "idle for less than the bound";
    }
    if (!within && server.Connections() != 1 && run < kRuns) continue;
    const int before = server.Connections();
    std::this_thread::sleep_for(ts.idle_conn_timeout + ts.idle_conn_timeout / 10);
    auto after_pause = client->Do(Post(url));
    ASSERT_EQ(after_pause.err, nullptr) << qv::ErrorText(after_pause.err);
    EXPECT_EQ(after_pause.response->status_code, 200);
    EXPECT_EQ(server.Requests(), 3);
    EXPECT_EQ(server.Connections(), before + 1);
    break;
  }
}

// The largest body accepted: a larger answer is an error, announced or not, and the
// connection it came on is not used again.
TEST(Transport, ResponseBodyLimit) {
  Loopback server;
  server.SetHandler([](const httplib::Request& req, httplib::Response& res) {
    const size_t n = std::stoul(req.get_param_value("n"));
    if (req.has_param("chunked")) {
      res.set_chunked_content_provider("application/json", [n](size_t, httplib::DataSink& sink) {
        std::string part(n / 4, 'x');
        for (int i = 0; i < 4; ++i) sink.write(part.data(), part.size());
        sink.done();
        return true;
      });
    } else {
      res.set_content(std::string(n, 'x'), "application/json");
    }
  });
  TransportSettings s;
  s.max_response_body = 1 << 20;
  auto client = NewCurlClient(s);
  for (const char* how : {"", "&chunked=1"}) {
    SCOPED_TRACE(how);
    auto big = client->Do(Post(server.Origin() + "/x?n=" + std::to_string(2 << 20) + how));
    ASSERT_NE(big.err, nullptr);
    EXPECT_NE(big.err->Error().find("response body larger than 1048576 bytes"), std::string::npos)
        << big.err->Error();
    auto fits = client->Do(Post(server.Origin() + "/x?n=" + std::to_string(1 << 20) + how));
    ASSERT_EQ(fits.err, nullptr) << qv::ErrorText(fits.err);
    EXPECT_EQ(fits.response->body.size(), size_t{1} << 20);

    // A call's context lowers the limit for that call, never raises it.
    const qv::Context small = WithMaxResponseBody(qv::Context::Background(), 64 << 10);
    auto over = client->Do(Post(server.Origin() + "/x?n=" + std::to_string((64 << 10) + 4) + how, "{}", small));
    ASSERT_NE(over.err, nullptr);
    EXPECT_NE(over.err->Error().find("response body larger than 65536 bytes"), std::string::npos) << over.err->Error();
    auto within = client->Do(Post(server.Origin() + "/x?n=" + std::to_string(64 << 10) + how, "{}", small));
    ASSERT_EQ(within.err, nullptr) << qv::ErrorText(within.err);
    const qv::Context large = WithMaxResponseBody(qv::Context::Background(), 4 << 20);
    auto still = client->Do(Post(server.Origin() + "/x?n=" + std::to_string(2 << 20) + how, "{}", large));
    ASSERT_NE(still.err, nullptr);
    EXPECT_NE(still.err->Error().find("response body larger than 1048576 bytes"), std::string::npos) << still.err->Error();
    // Without a limit of its own, the client takes the context's.
    auto unlimited = NewCurlClient(TransportSettings{});
    auto capped = unlimited->Do(Post(server.Origin() + "/x?n=" + std::to_string((64 << 10) + 4) + how, "{}", small));
    ASSERT_NE(capped.err, nullptr);
    EXPECT_EQ(MaxResponseBody(small), std::size_t{64} << 10);
    EXPECT_EQ(MaxResponseBody(qv::Context::Background()), 0u);
  }
}

// The answer is held far longer than the call may last: the call's bound (request_timeout, a
// cancel, the context's deadline), 300 ms in, ends the exchange in flight at once, with the
// error of the bound that decided. A cancel's end is bounded from the cancel on: the canceller's
// start and pause are the test's own.
TEST(Transport, SlowAnswerIsCutPromptly) {
  enum class Cut { kRequestTimeout, kCancel, kDeadline };
  static constexpr Ms kHeld(10000);  // the answer's hold
  static constexpr Ms kCutAt(300);
  for (Cut cut : {Cut::kRequestTimeout, Cut::kCancel, Cut::kDeadline}) {
    SCOPED_TRACE("cut " + std::to_string(static_cast<int>(cut)));
    Loopback server;
    server.SetHandler([&server](const httplib::Request&, httplib::Response& res) {
      server.Hold(kHeld);
      res.set_content("late", "text/plain");
    });
    TransportSettings ts;
    if (cut == Cut::kRequestTimeout) ts.request_timeout = kCutAt;
    auto client = NewCurlClient(ts);
    // Taken once the deadline has begun (the context's set-up is the test's own), just before the
    // call, which request_timeout bounds from its start; a cancel's bound is taken just before the
    // cancel. The cut comes at once then: within the transport's own work and what the machine
    // added meanwhile, never as late as the answer.
    qv::Context ctx = qv::Context::Background();
    qv::CancelFunc cancel = [] {};
    if (cut == Cut::kCancel) std::tie(ctx, cancel) = qv::WithCancel(ctx);
    if (cut == Cut::kDeadline) std::tie(ctx, cancel) = qv::WithTimeout(ctx, kCutAt);
    std::optional<testing::TimeBound> bound;
    const auto began = std::chrono::steady_clock::now();
    if (cut != Cut::kCancel) bound.emplace(kCutAt + kAroundTheDesign, kHeld / 2, began);
    testing::TestThread canceller;
    if (cut == Cut::kCancel)
      canceller = testing::TestThread([cancel, &bound] {
        std::this_thread::sleep_for(kCutAt);
        bound.emplace(kAroundTheDesign, kHeld / 2);
        cancel();
      });
    auto out = client->Do(Post(server.Origin() + "/slow", "{}", ctx));
    const auto ended = std::chrono::steady_clock::now();
    canceller.Join();
    cancel();
    ASSERT_NE(out.err, nullptr);
    EXPECT_EQ(out.response, nullptr);
    ASSERT_TRUE(bound.has_value());
    EXPECT_GE(ended - began, Ms(250)) << out.err->Error();
    EXPECT_GE(ended, bound->Start()) << "ended before the cancel: " << out.err->Error();
    EXPECT_TRUE(bound->EndedAt(ended)) << out.err->Error();
    // The transport's own time-out and the context's ending are told apart.
    EXPECT_EQ(qv::ErrorIs(out.err, ErrTimedOut()), cut == Cut::kRequestTimeout) << out.err->Error();
    if (cut == Cut::kCancel) {
      EXPECT_TRUE(qv::ErrorIs(out.err, qv::ContextCanceled())) << out.err->Error();
    }
    if (cut == Cut::kDeadline) {
      EXPECT_TRUE(qv::ErrorIs(out.err, qv::ContextDeadlineExceeded())) << out.err->Error();
    }
    EXPECT_NE(out.err->Error().find(server.Origin() + "/slow"), std::string::npos) << out.err->Error();
  }
}

// An answer held until the call it belongs to has returned: Wait() (on the server's thread) ends
// at Open(), or 20 s on, when the call waited for it (WaitedOut()).
class HeldAnswer {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lk(mu_);
    if (!cv_.wait_for(lk, std::chrono::seconds(20), [this] { return open_; })) waited_out_ = true;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }
  bool WaitedOut() {
    std::lock_guard<std::mutex> lk(mu_);
    return waited_out_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  bool waited_out_ = false;
};

// request_timeout bounds the whole call: the redirects it follows on the origin, the request
// sent again without the caller's `Expect` after a 417, and the one libcurl sends again on a
// fresh connection after a kept-alive one closed unanswered all share it, each exchange well
// within it alone (a bound of each exchange would see the call answered); the error names the
// setting. It ends the exchange in flight, at once: with the answer due after the bound held until
// the call has returned, the call returns all the same, and every call the bound ends returns by
// the bound plus what the machine added meanwhile. The same call under a bound above what its
// exchanges take is answered: the bound alone ended it. (That bound is far above their answers'
// pauses, which only ever make the call longer: the work around them may take any time on a
// loaded machine.) The context's deadline ends the same chain as the bound did.
TEST(Transport, RequestTimeoutBoundsTheWholeCall) {
  static constexpr Ms kBound(1000);
  static constexpr Ms kAbove(10000);  // the longest chain here waits 2.4 s for its answers
  auto bounded = [](Ms bound) {
    TransportSettings ts;
    ts.request_timeout = bound;
    return ts;
  };
  // How a row holds the answer of its second exchange, the one in flight when 1 s has passed.
  enum class Second { kLate, kHeld };
  // Opens the held answer once the call has returned, and fails the row where the call waited.
  auto let_go = [](HeldAnswer& held) {
    held.Open();
    EXPECT_FALSE(held.WaitedOut()) << "the call waited for the answer held after the bound";
  };
  // `hops` redirects on one origin before the answer, each answer `late`.
  auto redirects = [let_go](int hops, Ms late, TransportSettings ts, Ms deadline = Ms(0), Second second = Second::kLate) {
    return [=] {
      HeldAnswer held;
      Loopback server;
      server.SetHandler([&server, &held, hops, late, second](const httplib::Request& req, httplib::Response& res) {
        const int at = std::stoi(req.path.substr(req.path.rfind('/') + 1));
        if (at == 1 && second == Second::kHeld) held.Wait();
        else server.Hold(late);
        if (at == hops) return res.set_content("{}", "application/json");
        res.status = 307;
        res.set_header("Location", "/hop/" + std::to_string(at + 1));
      });
      qv::Context ctx = qv::Context::Background();
      qv::CancelFunc cancel = [] {};
      auto client = NewCurlClient(ts);
      if (deadline.count() > 0) std::tie(ctx, cancel) = qv::WithTimeout(ctx, deadline);
      TheCallMeasuredBegins();
      auto out = client->Do(Post(server.Origin() + "/hop/0", "{}", ctx));
      TheCallMeasuredEnds();
      cancel();
      let_go(held);
      return out;
    };
  };
  // A POST with the caller's `Expect: 100-continue`: the 417 and the answer to the request sent
  // again each come `late`, and the client holds the body back until the 417 comes.
  auto expectation_refused = [bounded, let_go](Ms late, Ms bound, Second second = Second::kLate) {
    return [=] {
      HeldAnswer held;
      testing::RefusesExpectations server(false, late, [&held, second](int head) {
        if (head == 2 && second == Second::kHeld) held.Wait();
      });
      Request r = Post(server.URL() + "/auth");
      r.header.Add("Expect", "100-continue");
      TransportSettings ts = bounded(bound);
      ts.expect_continue_timeout = testing::RefusesExpectations::kBodyHeldBack;
      auto client = NewCurlClient(ts);
      TheCallMeasuredBegins();
      auto out = client->Do(r);
      TheCallMeasuredEnds();
      let_go(held);
      return out;
    };
  };
  // A second GET on a kept-alive connection that the server reads and closes `late` without an
  // answer: libcurl sends it again on a fresh connection, answered `late` too. The first GET, which
  // opens the kept-alive connection, is the row's set-up, under the same bound as the call it
  // measures: until it has been answered, every request is answered at once, and one that the
  // bound ended (a loaded machine) is made again, on a connection of its own.
  auto resent = [bounded, let_go](Ms late, Ms bound, Second second = Second::kLate) {
    return [=] {
      HeldAnswer held;
      std::atomic<bool> set_up{false};
      testing::RawHttpServer server([&held, &set_up, late, second](const testing::RawHttpServer::Arrival& a) {
        if (!set_up) return testing::RawHttpServer::Action::kAnswer;
        // The kept-alive connection's second request, and then the one sent again on a fresh one.
        const bool kept_alive = a.on_connection > 1;
        if (!kept_alive && second == Second::kHeld) held.Wait();
        else std::this_thread::sleep_for(late);
        return kept_alive ? testing::RawHttpServer::Action::kCloseWithoutAnswer : testing::RawHttpServer::Action::kAnswer;
      });
      auto client = NewCurlClient(bounded(bound));
      Request get;
      get.url = server.URL() + "/auth";
      qv::http::Outcome first;
      for (int tries = 0; tries < 5 && (tries == 0 || first.err); ++tries) first = client->Do(get);
      EXPECT_EQ(first.err, nullptr) << qv::ErrorText(first.err);
      set_up = true;
      TheCallMeasuredBegins();
      auto out = client->Do(get);
      TheCallMeasuredEnds();
      let_go(held);
      return out;
    };
  };
  // One text, whichever clock saw the bound pass: it names the call's time.
  const std::string timed_out = " milliseconds (request_timeout: 1000 ms)";
  const std::string held = ", the answer due after the bound held until the call has returned";
  std::vector<EndingRow> rows = {
      {"3 redirects, each answered 600 ms late", redirects(3, Ms(600), bounded(kBound)), "timed out", timed_out},
      {"3 redirects, each answered 600 ms late" + held, redirects(3, Ms(600), bounded(kBound), Ms(0), Second::kHeld),
       "timed out", timed_out},
      {"3 redirects, each answered 600 ms late, under a bound of 10 s", redirects(3, Ms(600), bounded(kAbove)), "",
       "answered 200 OK"},
      {"a 417 and the answer to the request sent again, 600 ms late each", expectation_refused(Ms(600), kBound),
       "timed out", timed_out},
      {"a 417 and the answer to the request sent again, 600 ms late each" + held,
       expectation_refused(Ms(600), kBound, Second::kHeld), "timed out", timed_out},
      {"a 417 and the answer to the request sent again, 600 ms late each, under a bound of 10 s",
       expectation_refused(Ms(600), kAbove), "", "answered 200 OK"},
      {"a request libcurl sends again on a fresh connection, 600 ms late each time", resent(Ms(600), kBound), "timed out",
       timed_out},
      {"a request libcurl sends again on a fresh connection, 600 ms late each time" + held,
       resent(Ms(600), kBound, Second::kHeld), "timed out", timed_out},
      {"a request libcurl sends again on a fresh connection, 600 ms late each time, under a bound of 10 s",
       resent(Ms(600), kAbove), "", "answered 200 OK"},
      {"3 redirects, 600 ms late each, under a context deadline of 1000 ms" + held,
       redirects(3, Ms(600), {}, kBound, Second::kHeld), "context deadline exceeded", "context deadline exceeded"},
  };
  for (EndingRow& row : rows)
    if (!row.causes.empty()) row.within = kBound + kAroundTheDesign;
  const std::vector<Ending> ended = CallAllAtOnce(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string text = ExpectEnding(rows[i], ended[i].out);
    if (!ended[i].out.err) continue;
    EXPECT_GE(ended[i].took, kBound - Ms(50)) << text;
    ASSERT_TRUE(ended[i].in_time.has_value());
    EXPECT_TRUE(*ended[i].in_time) << text;
    if (rows[i].causes != "timed out") continue;
    // The call's time, from its first exchange on (not the last exchange's): its bound, and no
    // more than the call took.
    const std::string after = "\": Operation timed out after ";
    ASSERT_NE(text.find(after), std::string::npos) << text;
    const long long n = std::atoll(text.c_str() + text.find(after) + after.size());
    EXPECT_GE(n, (kBound - Ms(50)).count()) << text;
    EXPECT_LE(n, ended[i].took.count()) << text;
  }
}

// The server's own hook: each answer waits in before_answer, which is told the head it answers;
// the 417 goes at once here, the answer to the request sent again once the test lets it go.
TEST(RefusesExpectations, AnAnswerWaitsWhereTheTestHoldsIt) {
  HeldAnswer held;
  std::atomic<int> waiting{0};
  std::vector<int> heads;
  std::mutex mu;
  testing::RefusesExpectations server(false, {}, [&](int head) {
    {
      std::lock_guard<std::mutex> lk(mu);
      heads.push_back(head);
    }
    if (head == 2) {
      ++waiting;
      held.Wait();
    }
  });
  Request r = Post(server.URL() + "/auth");
  r.header.Add("Expect", "100-continue");
  TransportSettings ts;
  ts.expect_continue_timeout = testing::RefusesExpectations::kBodyHeldBack;
  auto client = NewCurlClient(ts);
  qv::http::Outcome out;
  testing::TestThread call([&] { out = client->Do(r); }, [&] { held.Open(); });
  ASSERT_TRUE(testing::WaitUntil([&] { return waiting.load() == 1; })) << "the answer to the request sent again was not held";
  EXPECT_EQ(server.Requests(), 2);
  held.Open();
  call.Join();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(out.response->status_code, 200);
  EXPECT_FALSE(held.WaitedOut());
  std::lock_guard<std::mutex> lk(mu);
  EXPECT_EQ(heads, (std::vector<int>{1, 2}));
}

// A server that accepts the connection and never answers: the default transport ends the
// exchange once no byte has moved for its no-progress bound (shortened here), with an error that
// carries ErrTimedOut: at the bound, since the bytes moved are sampled a 64th of it apart.
TEST(Transport, SilentServerEndsAtTheNoProgressBound) {
  EXPECT_GT(TransportSettings{}.no_progress_timeout.count(), 0) << "the default transport waits for ever";
  testing::SilentPort silent;
  TransportSettings ts;
  ts.no_progress_timeout = Ms(300);
  auto client = NewCurlClient(ts);
  // Only a safety net: the bound ends the call long before.
  auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), std::chrono::seconds(60));
  // (A stall is seen at most two samples, a 32nd of the bound, late.)
  testing::TimeBound bound(ts.no_progress_timeout + ts.no_progress_timeout / 32 + kAroundTheDesign);
  auto out = client->Do(Post(silent.Base() + "/auth", "{\"access-key\":\"k\"}", ctx));
  EXPECT_TRUE(bound.EndedNow()) << "the end of a call that moved no byte";
  cancel();
  ASSERT_NE(out.err, nullptr);
  EXPECT_EQ(out.response, nullptr);
  EXPECT_TRUE(qv::ErrorIs(out.err, ErrTimedOut())) << out.err->Error();
  EXPECT_FALSE(qv::ErrorIs(out.err, qv::ContextDeadlineExceeded())) << out.err->Error();
  EXPECT_NE(out.err->Error().find(silent.Base() + "/auth\": no byte sent or received for 300 ms"), std::string::npos)
      << out.err->Error();
}

// A self-signed certificate for 127.0.0.1, written as PEM for the client's trust anchors.
struct SelfSigned {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string pem_path;

  explicit SelfSigned(const std::string& san) {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("qv loopback"), -1,
                               -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, san.c_str()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    pem_path = (std::filesystem::temp_directory_path() /
                ("qv-loopback-ca-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".pem"))
                   .string();
    FILE* f = std::fopen(pem_path.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
  ~SelfSigned() {
    std::filesystem::remove(pem_path);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  static inline std::atomic<int> counter{0};  // (certificates are made on several threads at once)
};

// The connect's bounds, each on its own part of the connect, against peers that stall: a port
// whose connections never complete (its queue full), and one that accepts and never speaks TLS.
// dial_timeout bounds the TCP connect (the name's resolution too) and tls_handshake_timeout the
// handshake, each from where its part begins, and each call ends at its bound plus the
// transport's own work and what the machine added, with ErrTimedOut and a text that names the
// setting whose bound passed. A zero duration is no bound for that setting alone: the other
// still bounds its part (with dial_timeout 0, a handshake that libcurl's own 300 s or nothing
// bounded would run on until the no-progress bound), and a part without one goes on until the
// caller's context ends it. A bound that gave the connect more (the two settings added into one,
// or 2.5 s more once the names are resolved) ends a call late. The https rows trust one certificate of
// the test's: OpenSSL reads the trust anchors once the client's hello went, inside the
// handshake's time, and the system's store (some 150 certificates, parsed again for each new
// connection) takes 25 ms of an optimised build's, most of a second of ThreadSanitizer's with
// three handshakes at once, which is no bound's to allow.
TEST(Transport, EachConnectBoundEndsItsPartOfTheConnect) {
  static constexpr Ms kBound(300), kContext(1000);
  auto with = [](Ms dial, Ms tls) {
    TransportSettings ts;
    ts.dial_timeout = dial;
    ts.tls_handshake_timeout = tls;
    return ts;
  };
  enum class Peer { kUnansweredConnect, kNoTls };
  // A call to such a peer, under a context of kContext where `context` says.
  auto call = [](Peer peer, std::string scheme, TransportSettings ts, bool context = false) {
    return [=]() mutable {
      std::optional<testing::UnansweredConnectPort> unanswered;
      std::optional<testing::SilentPort> silent;
      const std::string base = peer == Peer::kUnansweredConnect
                                   ? unanswered.emplace().Base(scheme)
                                   : scheme + silent.emplace().Base().substr(std::string("http").size());
      std::optional<SelfSigned> anchor;
      if (scheme == "https") ts.ca_file = anchor.emplace("IP:127.0.0.1").pem_path;
      auto client = NewCurlClient(ts);
      qv::Context ctx = qv::Context::Background();
      qv::CancelFunc cancel = [] {};
      if (context) std::tie(ctx, cancel) = qv::WithTimeout(ctx, kContext);
      TheCallMeasuredBegins();
      auto out = client->Do(Post(base + "/auth", "{}", ctx));
      TheCallMeasuredEnds();
      cancel();
      return out;
    };
  };
  std::vector<EndingRow> rows = {
      {"dial_timeout, a connect that never completes", call(Peer::kUnansweredConnect, "http", with(kBound, Ms(10000))),
       "timed out", " (dial_timeout: 300 ms)"},
      {"dial_timeout, https, a connect that never completes",
       call(Peer::kUnansweredConnect, "https", with(kBound, kBound)), "timed out", " (dial_timeout: 300 ms)"},
      {"tls_handshake_timeout, a peer that never speaks TLS", call(Peer::kNoTls, "https", with(kBound, kBound)),
       "timed out", " (tls_handshake_timeout: 300 ms)"},
      {"tls_handshake_timeout, a peer that never speaks TLS, dial_timeout 0", call(Peer::kNoTls, "https", with(Ms(0), kBound)),
       "timed out", " (tls_handshake_timeout: 300 ms)"},
      {"dial_timeout 0, a connect that never completes: no bound of the transport's",
       call(Peer::kUnansweredConnect, "http", with(Ms(0), kBound), true), "context deadline exceeded",
       "/auth\": context deadline exceeded"},
      {"tls_handshake_timeout 0, a peer that never speaks TLS: dial_timeout does not bound the handshake",
       call(Peer::kNoTls, "https", with(kBound, Ms(0)), true), "context deadline exceeded",
       "/auth\": context deadline exceeded"},
  };
  for (EndingRow& row : rows) row.within = (row.causes == "timed out" ? kBound : kContext) + kAroundTheDesign;
  const std::vector<Ending> ended = CallAllAtOnce(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string text = ExpectEnding(rows[i], ended[i].out);
    EXPECT_TRUE(text.ends_with(rows[i].text)) << text;
    EXPECT_GE(ended[i].took, (rows[i].causes == "timed out" ? kBound : kContext) - Ms(50)) << text;
    ASSERT_TRUE(ended[i].in_time.has_value());
    EXPECT_TRUE(*ended[i].in_time) << text;
    if (rows[i].causes != "timed out") continue;
    // The time the bound counted, from where its part of the connect began.
    const bool handshake = text.find("(tls_handshake_timeout") != std::string::npos;
    const std::string after = handshake ? "/auth\": TLS handshake timed out after " : "/auth\": Connection timed out after ";
    ASSERT_NE(text.find(after), std::string::npos) << text;
    const long long n = std::atoll(text.c_str() + text.find(after) + after.size());
    EXPECT_GE(n, kBound.count()) << text;
    EXPECT_LE(n, ended[i].took.count()) << text;
  }
}

// Answers the first request on its one connection and keeps the connection; reads the second,
// and `hold` later closes the connection unanswered, its queue of connections filled first:
// libcurl sends the request again on a fresh connection, whose connect never completes. It
// accepts no other connection. Closing() and Closed() are the moments just before and just after
// it closed the kept-alive one; `from_close`, a bound on a span from that close, measured from
// the server's start so that its measure runs across the close.
class ClosesAndTakesNoMoreConnections {
 public:
  ClosesAndTakesNoMoreConnections(Ms hold, Ms from_close) : socket_(testing::BindLoopback(1)), hold_(hold) {
    from_close_.emplace(from_close).CountingRunDelayOf();
    thread_ = std::thread([this] { Serve(); });
  }
  ~ClosesAndTakesNoMoreConnections() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      stop_ = true;
      if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
    }
    cv_.notify_all();
    ::shutdown(socket_.fd.get(), SHUT_RDWR);
    thread_.join();
  }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(socket_.port); }
  std::optional<std::chrono::steady_clock::time_point> Closing() {
    std::lock_guard<std::mutex> lk(mu_);
    return closing_;
  }
  std::optional<std::chrono::steady_clock::time_point> Closed() {
    std::lock_guard<std::mutex> lk(mu_);
    return closed_;
  }
  // Whether a span from the close that ended at `end` kept to its bound.
  ::testing::AssertionResult EndedFromCloseAt(std::chrono::steady_clock::time_point end) {
    std::lock_guard<std::mutex> lk(mu_);
    if (!closed_) return ::testing::AssertionFailure() << "the span ended before the server closed the connection";
    return from_close_->EndedAt(end);
  }

 private:
  void Serve() {
    qv::UniqueFd c(::accept4(socket_.fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!c) return;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (stop_) return;
      conn_ = c.get();
    }
    std::string buf;
    testing::RawRequest request;
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    if (!testing::ReadRequest(c.get(), buf, request) || ::send(c.get(), answer.data(), answer.size(), MSG_NOSIGNAL) < 0 ||
        !testing::ReadRequest(c.get(), buf, request))
      return;
    std::unique_lock<std::mutex> lk(mu_);
    if (cv_.wait_for(lk, hold_, [this] { return stop_; })) return;
    if (!testing::UnansweredConnectPort::FillQueue(socket_.port, fillers_)) {
      ADD_FAILURE() << "the queue of connections could not be filled";
      return;
    }
    conn_ = -1;
    closing_ = std::chrono::steady_clock::now();
    c.reset();
    closed_ = std::chrono::steady_clock::now();
    from_close_->StartsAt(*closed_);
  }

  testing::LoopbackSocket socket_;
  const Ms hold_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  int conn_ = -1;
  std::optional<std::chrono::steady_clock::time_point> closing_, closed_;
  std::optional<testing::TimeBound> from_close_;
  std::vector<qv::UniqueFd> fillers_;
  std::thread thread_;
};

// The setting an error names is the one whose bound passed. A call whose connection was made
// ends by request_timeout alone, however near the connect's bound: with dial_timeout equal to
// request_timeout (as the plugin's client has them, scaled down), a server that accepts and
// never answers ends the call at request_timeout, which the error names. A request that libcurl
// sends again on a fresh connection, after the kept-alive one closed unanswered, and whose
// connect never completes, ends at dial_timeout from that connect's start, well before the call's
// bound (4 s), which the error does not name; without a request_timeout, the same.
TEST(Transport, TheSettingNamedIsTheOneWhoseBoundPassed) {
  static constexpr Ms kBound(1000), kCloseAfter(2000);
  auto silent = [] {
    return [] {
      testing::SilentPort port;
      TransportSettings ts;
      ts.dial_timeout = ts.request_timeout = kBound;
      ts.tls_handshake_timeout = ts.expect_continue_timeout = Ms(545);
      auto client = NewCurlClient(ts);
      TheCallMeasuredBegins();
      auto out = client->Do(Post(port.Base() + "/auth"));
      TheCallMeasuredEnds();
      return out;
    };
  };
  // The kept-alive connection's set-up GET, then the one that is sent again. Bounded from the
  // server's close, at dial_timeout from there.
  // The fresh connect's time in each of those rows: from the close to the call's end.
  std::vector<std::optional<Ms>> since_close(3);
  auto resent = [&since_close](Ms request_timeout, size_t row) {
    return [=, &since_close] {
      ClosesAndTakesNoMoreConnections server(kCloseAfter, kBound + kAroundTheDesign);
      TransportSettings ts;
      ts.dial_timeout = kBound;
      ts.request_timeout = request_timeout;
      auto client = NewCurlClient(ts);
      Request get;
      get.url = server.URL() + "/auth";
      const auto first = client->Do(get);
      EXPECT_EQ(first.err, nullptr) << qv::ErrorText(first.err);
      auto out = client->Do(get);
      const auto ended = std::chrono::steady_clock::now();
      EXPECT_TRUE(server.EndedFromCloseAt(ended)) << "from the close of the kept-alive connection";
      if (const auto closing = server.Closing()) {
        EXPECT_GE(ended - *closing, kBound - Ms(50));
        since_close[row] = std::chrono::duration_cast<Ms>(ended - *closing);
      }
      return out;
    };
  };
  std::vector<EndingRow> rows = {
      {"dial_timeout equal to request_timeout, a server that accepts and never answers", silent(), "timed out",
       "/auth\": Operation timed out after "},
      {"a request sent again on a fresh connection that never completes, request_timeout 4 s", resent(Ms(4000), 1),
       "timed out", "/auth\": Connection timed out after "},
      {"a request sent again on a fresh connection that never completes, no request_timeout", resent(Ms(0), 2),
       "timed out", "/auth\": Connection timed out after "},
  };
  rows[0].within = kBound + kAroundTheDesign;
  const std::vector<Ending> ended = CallAllAtOnce(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string text = ExpectEnding(rows[i], ended[i].out);
    EXPECT_TRUE(text.ends_with(i == 0 ? " milliseconds (request_timeout: 1000 ms)" : " milliseconds (dial_timeout: 1000 ms)"))
        << text;
    ASSERT_NE(text.find(rows[i].text), std::string::npos) << text;
    const long long n = std::atoll(text.c_str() + text.find(rows[i].text) + rows[i].text.size());
    EXPECT_GE(n, kBound.count()) << text;
    // The call's time for request_timeout; the fresh connect's for dial_timeout, no more than
    // the time since the close (a millisecond's rounding aside).
    if (i == 0) {
      EXPECT_LE(n, ended[i].took.count()) << text;
    } else {
      ASSERT_TRUE(since_close[i].has_value()) << "the server never closed the kept-alive connection";
      EXPECT_LE(n, since_close[i]->count() + 1) << text;
    }
    if (i == 0) {
      ASSERT_TRUE(ended[i].in_time.has_value());
      EXPECT_TRUE(*ended[i].in_time) << text;
    }
  }
}

// A body under the caller's `Expect: 100-continue` goes once the server says to go on, or, from a
// server that never does, after expect_continue_timeout: from the head's arrival, within that
// plus the transport's own work and what the machine added. Zero is no bound: the body waits for
// the server's word however long, here until the server answers without it (1.5 s on; libcurl's
// own default would send it after 1 s).
TEST(Transport, ABodyWaitsForA100ContinueUntilItsBound) {
  static constexpr Ms kBound(300), kAnswersAfter(1500);
  for (Ms bound : {kBound, Ms(0)}) {
    SCOPED_TRACE("expect_continue_timeout " + std::to_string(bound.count()) + " ms");
    std::mutex mu;
    std::optional<std::chrono::steady_clock::time_point> head_came, body_came;
    std::optional<::testing::AssertionResult> in_time;
    testing::OneConnectionAtATime server([&](int c) {
      std::string buf;
      testing::RawRequest request;
      if (!testing::ReadRequest(c, buf, request, [](std::string_view) { return false; })) return;
      const auto came = std::chrono::steady_clock::now();
      std::optional<testing::TimeBound> held;
      if (bound.count() > 0) held.emplace(bound + kAroundTheDesign, testing::TimeBound::kNoMost, came).CountingRunDelayOf();
      {
        std::lock_guard<std::mutex> lk(mu);
        head_came = came;
      }
      // The body's first bytes, or none until the server answers.
      const auto until = came + (bound.count() > 0 ? Ms(10000) : kAnswersAfter);
      pollfd p{c, POLLIN, 0};
      while (buf.empty()) {
        const auto left = std::chrono::duration_cast<Ms>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char chunk[256];
        const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buf.append(chunk, static_cast<size_t>(n));
      }
      if (!buf.empty()) {
        std::lock_guard<std::mutex> lk(mu);
        body_came = std::chrono::steady_clock::now();
        if (held) in_time = held->EndedAt(*body_came);
      }
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
      ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
    });
    Request r = Post("http://127.0.0.1:" + std::to_string(server.port()) + "/auth", "{\"a\":1}");
    r.header.Add("Expect", "100-continue");
    TransportSettings ts;
    ts.expect_continue_timeout = bound;
    auto out = NewCurlClient(ts)->Do(r);
    ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
    EXPECT_EQ(out.response->status_code, 200);
    std::lock_guard<std::mutex> lk(mu);
    ASSERT_TRUE(head_came.has_value()) << "the request never came";
    if (bound.count() == 0) {
      EXPECT_FALSE(body_came.has_value()) << "the body went " << testing::Ms(*body_came - *head_came)
                                          << " ms after the head, without the server's word";
      continue;
    }
    ASSERT_TRUE(body_came.has_value()) << "the body never came";
    EXPECT_GE(*body_came - *head_came, bound - Ms(50));
    ASSERT_TRUE(in_time.has_value());
    EXPECT_TRUE(*in_time) << "from the head's arrival to the body's";
  }
}

// An answer that keeps arriving is not cut, however much longer than the bound it takes: the
// bound measures the time without any byte, not the time of the exchange.
TEST(Transport, AnswerThatKeepsArrivingOutlastsTheNoProgressBound) {
  constexpr int kPieces = 25;
  constexpr size_t kPiece = 1000;
  TransportSettings ts;
  ts.no_progress_timeout = Ms(2000);  // less than the 2.5 s the answer takes
  // (A server late to send a piece by the whole window leaves it empty, and the exchange is then
  // rightly cut: that run is made again.)
  const PacedRun run = UntilThePacingHeld([&] {
    std::mutex mu;
    std::vector<SentPiece> sent;
    std::optional<std::chrono::steady_clock::time_point> arrived;
    PacedRun r;
    std::chrono::steady_clock::time_point ended;
    {
      Loopback server;
      server.SetHandler([&](const httplib::Request&, httplib::Response& res) {
        // The request has arrived whole: the answer's pacing starts here. The head goes once the
        // handler has returned, before the first piece is asked for.
        auto head = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>(std::chrono::steady_clock::now());
        {
          std::lock_guard<std::mutex> lk(mu);
          if (!arrived) arrived = **head;
        }
        // (A type the server does not compress: a compressor holds the pieces back.)
        res.set_chunked_content_provider("application/octet-stream", [&, head](size_t offset, httplib::DataSink& sink) {
          if (*head) {
            std::lock_guard<std::mutex> lk(mu);
            sent.push_back({**head, std::chrono::steady_clock::now(), 100});
            head->reset();
          }
          if (offset >= kPieces * kPiece) {
            sink.done();
            return true;
          }
          std::this_thread::sleep_for(Ms(100));
          const std::string piece(kPiece, 'x');
          const auto from = std::chrono::steady_clock::now();
          const bool ok = sink.write(piece.data(), piece.size());
          std::lock_guard<std::mutex> lk(mu);
          sent.push_back({from, std::chrono::steady_clock::now(), kPiece});
          return ok;
        });
      });
      r.out = NewCurlClient(ts)->Do(Post(server.Origin() + "/trickle"));
      ended = std::chrono::steady_clock::now();
    }
    r.slipped = AWindowCanHoldFewer(sent, arrived.value_or(ended), ended, ts.no_progress_timeout, 1);
    return r;
  });
  const auto& out = run.out;
  if (run.slipped && out.err &&
      out.err->Error().ends_with("/trickle\": no byte sent or received for 2000 ms (no_progress_timeout)"))
    return;  // the server left the window empty in each run: the cut was right
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(out.response->body.size(), kPieces * kPiece);
}

TEST(Transport, DoneContextSendsNothing) {
  Loopback server;
  auto client = NewCurlClient({});
  auto [ctx, cancel] = qv::WithCancel(qv::Context::Background());
  cancel();
  auto out = client->Do(Post(server.Origin(), "{}", ctx));
  ASSERT_NE(out.err, nullptr);
  EXPECT_TRUE(qv::ErrorIs(out.err, qv::ContextCanceled()));
  EXPECT_EQ(server.SeenCount(), 0u);
}

// A refused connection ends the call at once (the transport's own work, plus what the machine
// added), never after 2 s: not after tries of its own.
TEST(Transport, RefusedConnectionIsAnErrorWithoutResponse) {
  auto client = NewCurlClient({});
  testing::TimeBound bound(kAroundTheDesign, Ms(2000));
  auto out = client->Do(Post(testing::ClosedPortBase() + "/auth"));
  EXPECT_TRUE(bound.EndedNow()) << "the end of a call whose connection was refused";
  ASSERT_NE(out.err, nullptr);
  EXPECT_EQ(out.response, nullptr);
}

// Every error of a request names its URL with the password of the user information written as
// xxxxx, whatever the letter case of the scheme: such errors end up in log lines and messages.
TEST(Transport, ErrorsNameTheURLWithoutItsPassword) {
  constexpr char kPassword[] = "pw-Transport-5150";
  // "http://user:<password>@" before the host and port of origin.
  auto with_password = [&](const std::string& scheme, const std::string& origin) {
    return scheme + "://user:" + kPassword + "@" + origin.substr(origin.find("://") + 3);
  };
  Loopback looping;  // answers every request with a redirect to itself, password included
  looping.SetHandler([&](const httplib::Request&, httplib::Response& res) {
    res.status = 307;
    res.set_header("Location", with_password("http", looping.Origin()) + "/again");
  });
  auto [done, cancel] = qv::WithCancel(qv::Context::Background());
  cancel();
  struct Case {
    std::string name;
    std::string url;
    qv::Context ctx = qv::Context::Background();
    std::string shown = "user:xxxxx@";  // what the text holds of the URL
  };
  const std::vector<Case> cases = {
      {"refused", with_password("http", testing::ClosedPortBase()) + "/auth"},
      {"refused, scheme in capitals", with_password("HTTP", testing::ClosedPortBase()) + "/auth"},
      {"context done", with_password("Http", testing::ClosedPortBase()) + "/auth", done},
      {"scheme not spoken", "gopher://user:" + std::string(kPassword) + "@127.0.0.1/x"},
      {"too many redirects", with_password("HTTP", looping.Origin()) + "/start"},
      // URLs that do not parse: the password holds what ends a user information.
      {"malformed, '/' in the password", "http://user:" + std::string(kPassword) + "/x@127.0.0.1:9/auth"},
      {"malformed, '#' in the password", "http://user:" + std::string(kPassword) + "#x@127.0.0.1:9/auth"},
      {"malformed, '?' in the password", "http://user:" + std::string(kPassword) + "?x@127.0.0.1:9/auth"},
      {"malformed, '@' and '/' in the password", "http://user:" + std::string(kPassword) + "@/x@127.0.0.1:9/auth"},
      // After a user's "@", a number after the host is its port, in range or not: the rest of the
      // URL stays. Without one, the number may begin a password (below): it and the rest up to
      // the last "@" are hidden.
      {"malformed, port out of range", "http://user:" + std::string(kPassword) + "@127.0.0.1:99999/a?k=a:b@c",
       qv::Context::Background(), "\"http://user:xxxxx@127.0.0.1:99999/a?k=a:b@c\""},
      {"malformed, no password, port out of range", "http://127.0.0.1:99999/a?k=a:b@c", qv::Context::Background(),
       "\"http://127.0.0.1:xxxxx@c\""},
      {"malformed, a password that begins with a number out of range and '/'",
       "http://admin:99999/" + std::string(kPassword) + "@127.0.0.1:9/auth", qv::Context::Background(),
       "\"http://admin:xxxxx@127.0.0.1:9/auth\""},
      // A password that begins with what ends a host: the URL reads as the host "admin" with an
      // empty port (the context is done: no name is looked up).
      {"'?' first in the password", "http://admin:?" + std::string(kPassword) + "@127.0.0.1:9/auth", done,
       "\"http://admin:xxxxx@127.0.0.1:9/auth\""},
      {"'#' first in the password", "http://admin:#" + std::string(kPassword) + "@127.0.0.1:9/auth", done,
       "\"http://admin:xxxxx@127.0.0.1:9/auth\""},
      {"'/' first in the password", "http://admin:/" + std::string(kPassword) + "@127.0.0.1:9/auth", done,
       "\"http://admin:xxxxx@127.0.0.1:9/auth\""},
      // Or with digits and then one of those: the host "admin" at port 77.
      {"digits and '?' first in the password", "http://admin:77?" + std::string(kPassword) + "@127.0.0.1:9/auth",
       done, "\"http://admin:xxxxx@127.0.0.1:9/auth\""},
      {"digits and '#' first in the password", "http://admin:1234#" + std::string(kPassword) + "@127.0.0.1:9/auth",
       done, "\"http://admin:xxxxx@127.0.0.1:9/auth\""},
  };
  TransportSettings ts;
  ts.redirects = RedirectPolicy::kSameOrigin;
  auto client = NewCurlClient(ts);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = client->Do(Post(c.url, "{}", c.ctx));
    ASSERT_NE(out.err, nullptr);
    const std::string text = out.err->Error();
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
  }
}

// Six calls at once. Under the cap, no more than two reach the server at a time (each answer
// takes 300 ms, so that the calls overlap while the cap holds them back). Without it, each answer
// waits until all six are in flight: they all are at once, however the threads run, each request
// at the server within the transport's own work from its call's start, plus what the machine
// added meanwhile, the time the process's threads waited to run counted: the six connections and
// requests are made side by side, the server's work with them (the callers' starts, one after
// another, are the test's own).
TEST(Transport, CapsOpenConnectionsPerHost) {
  struct Case {
    int cap;
    bool want_capped;
  };
  constexpr int kCalls = 6;
  for (Case c : {Case{2, true}, Case{0, false}}) {
    std::mutex mu;
    std::array<std::optional<testing::TimeBound>, kCalls> bounds;
    std::array<std::optional<::testing::AssertionResult>, kCalls> came;
    Loopback server;
    server.SetHandler([&, c](const httplib::Request& req, httplib::Response& res) {
      if (!c.want_capped) {
        const size_t i = static_cast<size_t>(std::stoi(req.path.substr(req.path.rfind('/') + 1)));
        std::lock_guard<std::mutex> lk(mu);
        if (i < bounds.size() && bounds[i] && !came[i]) came[i] = bounds[i]->EndedNow();
      }
      if (c.want_capped) {
        std::this_thread::sleep_for(Ms(300));
      } else {
        // (A cap where there should be none leaves them waiting out the bound; the test fails.)
        testing::WaitUntil([&] { return server.MaxInFlight() >= kCalls; }, std::chrono::seconds(20));
      }
      res.set_content("{}", "application/json");
    });
    TransportSettings ts;
    ts.max_conns_per_host = c.cap;
    auto client = NewCurlClient(ts);
    std::vector<std::thread> callers;
    std::atomic<int> ok{0};
    for (size_t i = 0; i < bounds.size(); ++i)
      callers.emplace_back([&, i] {
        {
          std::lock_guard<std::mutex> lk(mu);
          bounds[i].emplace(kAroundTheDesign).CountingRunDelayOf();
        }
        auto out = client->Do(Post(server.Origin() + "/busy/" + std::to_string(i)));
        if (!out.err && out.response && out.response->status_code == 200) ++ok;
      });
    for (auto& t : callers) t.join();
    EXPECT_EQ(ok.load(), kCalls) << "cap " << c.cap;
    if (c.want_capped) {
      EXPECT_LE(server.MaxInFlight(), c.cap);
    } else {
      EXPECT_EQ(server.MaxInFlight(), kCalls);
      for (size_t i = 0; i < came.size(); ++i) {
        ASSERT_TRUE(came[i].has_value()) << "call " << i << " never came";
        EXPECT_TRUE(*came[i]) << "call " << i << ", from its start to its request at the server";
      }
    }
  }
}

TEST(Transport, WaitForAFreeConnectionEndsWithTheContext) {
  // The one connection is taken by a first call whose answer is held until the second call has
  // returned: a wait for a free connection that looked at its bounds only once one came free
  // could return only after the hold (its fallback, far later), whatever the machine's speed.
  // The hold is no bound: the wait ends at the caller's deadline, and a cancel wakes it, so the
  // second call ends at once from there, plus what the machine added. (210 ms: a wait that only
  // looked at its context every 50 ms would see either 40 ms late.)
  static constexpr Ms kHoldAtMost(60000);
  static constexpr Ms kBound(210), kAtOnce(20);
  enum class End { kDeadline, kCancel };
  for (End end : {End::kDeadline, End::kCancel}) {
    SCOPED_TRACE(end == End::kDeadline ? "the context's deadline" : "a cancel");
    Loopback server;
    std::atomic<bool> first_answered{false};
    server.SetHandler([&](const httplib::Request&, httplib::Response& res) {
      server.Hold(kHoldAtMost);
      first_answered = true;
      res.set_content("{}", "application/json");
    });
    TransportSettings ts;
    ts.max_conns_per_host = 1;
    auto client = NewCurlClient(ts);
    auto [busy_ctx, stop_busy] = qv::WithCancel(qv::Context::Background());
    testing::TestThread busy([&, ctx = busy_ctx] { client->Do(Post(server.Origin() + "/hold", "{}", ctx)); },
                             [&server, stop = stop_busy] {
                               server.Release();
                               stop();
                             });
    // The one connection is taken: the server holds the first request's answer.
    ASSERT_TRUE(testing::WaitUntil([&] { return server.SeenCount() == 1; })) << "the first request never came";

    // (From the deadline's start on: the context's set-up is the test's own; a cancel's from just
    // before the cancel.)
    qv::Context ctx = qv::Context::Background();
    qv::CancelFunc cancel = [] {};
    if (end == End::kDeadline) std::tie(ctx, cancel) = qv::WithTimeout(ctx, kBound);
    if (end == End::kCancel) std::tie(ctx, cancel) = qv::WithCancel(ctx);
    std::optional<testing::TimeBound> bound;
    const auto began = std::chrono::steady_clock::now();
    if (end == End::kDeadline) bound.emplace(kBound + kAtOnce, kHoldAtMost / 2, began);
    testing::TestThread canceller;
    if (end == End::kCancel)
      canceller = testing::TestThread([cancel, &bound] {
        std::this_thread::sleep_for(kBound);
        bound.emplace(kAtOnce, kHoldAtMost / 2);
        cancel();
      });
    auto out = client->Do(Post(server.Origin() + "/second", "{}", ctx));
    const auto ended = std::chrono::steady_clock::now();
    const Ms took = Since(began);
    const bool connection_still_taken = !first_answered;
    canceller.Join();
    server.Release();
    cancel();
    stop_busy();
    busy.Join();
    ASSERT_NE(out.err, nullptr);
    const std::string text = out.err->Error();
    EXPECT_EQ(CausesOf(out.err), end == End::kDeadline ? "context deadline exceeded" : "context canceled") << text;
    // At its bound, while the connection was still taken: not once it came free.
    EXPECT_TRUE(connection_still_taken) << "the second call returned after " << took.count()
                                        << " ms, once the first answer had freed the connection";
    ASSERT_TRUE(bound.has_value());
    EXPECT_GE(ended, bound->Start()) << "ended before the cancel: " << text;
    if (end == End::kDeadline) {
      EXPECT_GE(took, kBound - Ms(50)) << "ended before the deadline: " << text;
    }
    EXPECT_TRUE(bound->EndedAt(ended)) << "the wait for a free connection: " << text;
    EXPECT_EQ(server.SeenCount(), 1u);  // the second request never went out
  }
}

// A connection let go goes to a caller waiting for one of its own origin, at once: two origins,
// each at its cap of one connection, and eight callers of each making their calls one after the
// other, 30 ms apart (the connection a caller lets go is another's to take), each answered 20 ms
// after it came. From an answer's going (the handler returns), where another caller of that
// origin was in its call, to the next request's arrival at that origin, each handoff takes the
// transport's own work (the answer read, the connection let go, the next caller woken, its
// request sent), a few milliseconds at most, plus what the machine added over that moment: their
// time past that, summed over an origin's handoffs, is within what the machine added to them,
// summed (the machine's share of a moment as short as a handoff is measured only roughly, and
// the errors even out over many). A wake-up that could reach a caller of the other origin
// leaves the right one to wait for the next wake-up, its own look (every 50 ms, say) or the
// caller that let the connection go, back from its pause: many handoffs are late by tens of
// milliseconds each.
TEST(Transport, AFreedConnectionWakesACallerOfItsOwnOrigin) {
  constexpr int kOrigins = 2, kCallers = 8, kCallsEach = 5;
  static constexpr Ms kAnswer(20), kHandoff(20), kBetweenCalls(30);
  struct Handoff {
    std::chrono::steady_clock::time_point from, to;
  };
  // (The server writes an answer's head and body apart: without TCP_NODELAY, the body would wait
  // for the client's delayed acknowledgement of the head, 40 ms, on a connection's later answers.)
  auto no_delay = [] {
    auto server = std::make_unique<httplib::Server>();
    server->set_tcp_nodelay(true);
    return server;
  };
  struct Origin {
    explicit Origin(std::unique_ptr<httplib::Server> s) : server(std::move(s)) {}
    Loopback server;
    std::atomic<int> in_call{0};  // its callers in a call (waiting for the connection, or on it)
    std::mutex mu;
    // The last answer's going, where another caller was in its call then.
    std::optional<std::chrono::steady_clock::time_point> answered;
    std::vector<Handoff> handoffs;
  };
  std::array<Origin, kOrigins> origins{Origin(no_delay()), Origin(no_delay())};
  testing::MachineDelay delay;
  delay.CountRunDelayOf(::getpid());
  for (Origin& o : origins)
    o.server.SetHandler([&o](const httplib::Request&, httplib::Response& res) {
      const auto came = std::chrono::steady_clock::now();
      {
        std::lock_guard<std::mutex> lk(o.mu);
        if (o.answered) o.handoffs.push_back({*o.answered, came});
      }
      o.server.Hold(kAnswer);
      res.set_content("{}", "application/json");
      // (The caller answered now is still in its call.)
      const bool another_waits = o.in_call.load() >= 2;
      std::lock_guard<std::mutex> lk(o.mu);
      o.answered.reset();
      if (another_waits) o.answered = std::chrono::steady_clock::now();
    });
  TransportSettings ts;
  ts.max_conns_per_host = 1;
  auto client = NewCurlClient(ts);
  std::atomic<int> ok{0};
  {
    std::vector<testing::TestThread> callers;
    for (Origin& o : origins)
      for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&] {
          for (int i = 0; i < kCallsEach; ++i) {
            if (i > 0) std::this_thread::sleep_for(kBetweenCalls);
            ++o.in_call;
            auto out = client->Do(Post(o.server.Origin() + "/call"));
            --o.in_call;
            if (!out.err && out.response && out.response->status_code == 200) ++ok;
          }
        });
  }
  delay.Stop();
  EXPECT_EQ(ok.load(), kOrigins * kCallers * kCallsEach);
  for (size_t i = 0; i < origins.size(); ++i) {
    SCOPED_TRACE("origin " + std::to_string(i + 1));
    Origin& o = origins[i];
    EXPECT_EQ(o.server.MaxInFlight(), 1);
    std::lock_guard<std::mutex> lk(o.mu);
    // Most answers go while others wait: the cap holds eight callers to one connection.
    EXPECT_GE(o.handoffs.size(), static_cast<size_t>(kCallers * kCallsEach / 2));
    int late = 0;
    std::chrono::steady_clock::duration past{}, added{}, longest{};
    for (const Handoff& h : o.handoffs) {
      const auto took = h.to - h.from;
      const auto machine = delay.AddedBy(h.to) - delay.AddedBy(h.from);
      if (took > kHandoff) past += took - kHandoff;
      if (took >= kHandoff + machine) ++late;
      added += machine;
      longest = std::max(longest, took);
    }
    std::cout << "[handoffs] " << o.handoffs.size() << ", " << late << " past " << kHandoff.count()
              << " ms and what the machine added to each; the longest " << testing::Ms(longest) << " ms; "
              << testing::Ms(past) << " ms past " << kHandoff.count() << " ms in all, " << testing::Ms(added)
              << " ms the machine added to them" << std::endl;
    EXPECT_LE(past, added) << late << " of " << o.handoffs.size() << " handoffs late; the longest took "
                           << testing::Ms(longest) << " ms; " << testing::Ms(past) << " ms past " << kHandoff.count()
                           << " ms in all, where the machine added " << testing::Ms(added) << " ms to them";
  }
}

// request_timeout bounds the whole call from its start, its first wait for a free connection
// included: the origin's one connection is taken by another call of the client, whose answer is
// held; the call begins once that call's request came, waits until about the moment the other
// call's bound ends that call and frees the connection, and ends at its own bound from its own
// start (plus the transport's own work and what the machine added), its error naming the call's
// time from then. A bound counted from the call's first exchange would end it about a bound
// later, less only what the test took to begin the call after the other's request came.
TEST(Transport, RequestTimeoutCountsTheCallsFirstWaitForAFreeConnection) {
  static constexpr Ms kBound(1000);
  Loopback server;
  server.SetHandler([&](const httplib::Request&, httplib::Response& res) {
    server.Hold(Ms(60000));
    res.set_content("{}", "application/json");
  });
  TransportSettings ts;
  ts.max_conns_per_host = 1;
  ts.request_timeout = kBound;
  auto client = NewCurlClient(ts);
  testing::TestThread other([&] { client->Do(Post(server.Origin() + "/other")); }, [&server] { server.Release(); });
  ASSERT_TRUE(testing::WaitUntil([&] { return server.SeenCount() == 1; })) << "the other call's request never came";
  testing::TimeBound bound(kBound + kAroundTheDesign);
  auto out = client->Do(Post(server.Origin() + "/call"));
  const auto ended = std::chrono::steady_clock::now();
  const Ms took = Since(bound.Start());
  server.Release();
  other.Join();
  ASSERT_NE(out.err, nullptr);
  const std::string text = out.err->Error();
  EXPECT_EQ(CausesOf(out.err), "timed out") << text;
  EXPECT_TRUE(bound.EndedAt(ended)) << text;
  const std::string head = "Post \"" + server.Origin() + "/call\": Operation timed out after ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_TRUE(text.ends_with(" milliseconds (request_timeout: 1000 ms)")) << text;
  const long long n = std::atoll(text.c_str() + head.size());
  EXPECT_GE(n, kBound.count()) << text;
  EXPECT_LE(n, took.count()) << text;
}

// request_timeout bounds the whole call, a later exchange's wait for a free connection too: the
// redirect's exchange finds the origin's one connection taken by another caller of the client,
// who took it while the call let it go (the redirect seen, 1.5 s into the call's 2 s), and whose
// answer is held until the call has returned. The call ends at its bound, with request_timeout's
// error naming the call's time, within the wait's look at its bounds, plus what the machine added
// from the moment the other caller's request came: the test's own step before it (the other call
// started and seen at the server) is no part of the span, and a try whose step left the call less
// than 100 ms of its bound (where the check before the exchange would end it) is made again. A
// wait that looked at the caller's context alone would end only once the other call's own bound,
// 2 s from its start, freed the connection: 1.5 s late, past the bound however loaded.
TEST(Transport, RequestTimeoutEndsALaterExchangesWaitForAFreeConnection) {
  static constexpr Ms kBound(2000), kFirstAnswered(1500), kLooksEvery(50);
  constexpr int kTries = 3;
  for (int attempt = 1;; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    HeldAnswer held;
    std::atomic<bool> other_came{false};
    Loopback server;
    server.SetHandler([&](const httplib::Request& req, httplib::Response& res) {
      if (req.path == "/hop/0") {
        server.Hold(kFirstAnswered);
        res.status = 307;
        res.set_header("Location", "/hop/1");
        return;
      }
      if (req.path == "/other") {
        other_came = true;
        held.Wait();
      }
      res.set_content("{}", "application/json");
    });
    TransportSettings ts;
    ts.max_conns_per_host = 1;
    ts.request_timeout = kBound;
    auto client = NewCurlClient(ts);
    testing::TestThread other_call;
    std::optional<testing::TimeBound> bound;
    const auto began = std::chrono::steady_clock::now();
    bool taken = false;
    // Between the redirect's exchange and the next, the call holds no connection: the other caller
    // takes it, and the call's bound goes on meanwhile.
    qv::Context ctx = qv::http::WithRedirectObserver(
        qv::Context::Background(), [&](const qv::http::Response&, const Request* next) {
          if (!next) return;
          const auto other_began = std::chrono::steady_clock::now();
          other_call = testing::TestThread(
              [&] {
                Request get;
                get.url = server.Origin() + "/other";
                client->Do(get);
              },
              [&held] { held.Open(); });
          taken = testing::WaitUntil([&] { return other_came.load(); });
          const auto now = std::chrono::steady_clock::now();
          // Never as late as the other call's end by its own bound (where that is still to come).
          const Ms design = std::max(Ms(0), std::chrono::duration_cast<Ms>(began + kBound - now)) + kLooksEvery + kAroundTheDesign;
          bound.emplace(design, std::max(design, std::chrono::duration_cast<Ms>(other_began + kBound - now)), now);
        });
    auto out = client->Do(Post(server.Origin() + "/hop/0", "{}", ctx));
    const auto ended = std::chrono::steady_clock::now();
    held.Open();
    other_call.Join();
    ASSERT_TRUE(taken) << "the other caller's request never came";
    ASSERT_TRUE(bound.has_value());
    if (bound->Start() > began + kBound - Ms(100) && attempt < kTries) continue;
    ASSERT_NE(out.err, nullptr);
    const std::string text = out.err->Error();
    EXPECT_EQ(CausesOf(out.err), "timed out") << text;
    EXPECT_EQ(out.response, nullptr);
    EXPECT_TRUE(bound->EndedAt(ended)) << text;
    // The call's time, from its first exchange on: its bound or more, no more than the call took.
    const std::string head = "Post \"" + server.Origin() + "/hop/1\": Operation timed out after ";
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" milliseconds (request_timeout: 2000 ms)")) << text;
    const long long n = std::atoll(text.c_str() + head.size());
    EXPECT_GE(n, kBound.count()) << text;
    EXPECT_LE(n, Since(began).count()) << text;
    // The redirect's request never went out.
    const auto seen = server.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/hop/0");
    EXPECT_EQ(seen[1].path, "/other");
    break;
  }
}

TEST(Transport, RedirectPolicies) {
  struct Case {
    std::string name;
    RedirectPolicy policy;
    int code;
    bool elsewhere;
    int want_status;
    std::string want_body;
  };
  const std::vector<Case> cases = {
      {"SameOrigin307Followed", RedirectPolicy::kSameOrigin, 307, false, 200, "arrived POST {\"n\":1}"},
      {"SameOrigin302FollowedAsGet", RedirectPolicy::kSameOrigin, 302, false, 200, "arrived GET "},
      {"SameOriginNotElsewhere", RedirectPolicy::kSameOrigin, 307, true, 307, "go"},
      {"NoneKeepsSameOrigin", RedirectPolicy::kNone, 307, false, 307, "go"},
      {"AnyFollowsElsewhere", RedirectPolicy::kAny, 307, true, 200, "elsewhere POST {\"n\":1}"},
  };
  for (const auto& c : cases) {
    Loopback other;
    other.SetHandler([](const httplib::Request& req, httplib::Response& res) {
      res.set_content("elsewhere " + req.method + " " + req.body, "text/plain");
    });
    Loopback server;
    const std::string target = (c.elsewhere ? other.Origin() : std::string()) + "/to";
    server.SetHandler([&](const httplib::Request& req, httplib::Response& res) {
      if (req.path == "/from") {
        res.status = c.code;
        res.set_header("Location", target);
        res.set_content("go", "text/plain");
      } else {
        res.set_content("arrived " + req.method + " " + req.body, "text/plain");
      }
    });
    TransportSettings ts;
    ts.redirects = c.policy;
    auto client = NewCurlClient(ts);
    auto out = client->Do(Post(server.Origin() + "/from", "{\"n\":1}"));
    ASSERT_EQ(out.err, nullptr) << c.name << ": " << qv::ErrorText(out.err);
    EXPECT_EQ(out.response->status_code, c.want_status) << c.name;
    EXPECT_EQ(out.response->body, c.want_body) << c.name;
    bool followed_elsewhere = c.elsewhere && c.want_status == 200;
    EXPECT_EQ(other.SeenCount(), followed_elsewhere ? 1u : 0u) << c.name;
  }
}

// The proxy of each mode, the environment's as libcurl reads it: no_proxy (for the environment's
// proxy and an explicit one) names hosts, domains and address blocks reached directly; a proxy
// given by name is resolved as the origin would be.
TEST(Transport, ProxyModes) {
  struct Case {
    std::string name;
    ProxyMode mode;
    std::string no_proxy;
    bool by_name;  // the explicit proxy as http://localhost:<port>
    bool want_proxied;
  };
  const std::vector<Case> cases = {
      {"Environment", ProxyMode::kEnvironment, "", false, true},
      {"OffIgnoresEnvironment", ProxyMode::kNone, "", false, false},
      {"Explicit", ProxyMode::kExplicit, "", false, true},
      {"ExplicitByName", ProxyMode::kExplicit, "", true, true},
      {"EnvironmentNotForAHostNoProxyNames", ProxyMode::kEnvironment, "example.com, 127.0.0.1", false, false},
      {"EnvironmentNotForAnAddressBlockNoProxyNames", ProxyMode::kEnvironment, "127.0.0.0/8", false, false},
      {"EnvironmentForHostsNoProxyDoesNotName", ProxyMode::kEnvironment, ".example.com,127.0.0.2,127.1.0.0/16", false, true},
      {"ExplicitNotForAHostNoProxyNames", ProxyMode::kExplicit, "127.0.0.1", false, false},
  };
  for (const auto& c : cases) {
    Loopback proxy;
    proxy.Answer(200, "via proxy", "text/plain");
    Loopback server;
    server.Answer(200, "direct", "text/plain");
    ::setenv("http_proxy", proxy.Origin().c_str(), 1);
    ::setenv("HTTP_PROXY", proxy.Origin().c_str(), 1);
    ::setenv("ALL_PROXY", proxy.Origin().c_str(), 1);
    ::unsetenv("NO_PROXY");
    if (c.no_proxy.empty()) ::unsetenv("no_proxy");
    else ::setenv("no_proxy", c.no_proxy.c_str(), 1);
    TransportSettings ts;
    ts.proxy = c.mode;
    ts.proxy_url = c.by_name ? "http://localhost:" + std::to_string(proxy.port()) : proxy.Origin();
    auto client = NewCurlClient(ts);
    auto out = client->Do(Post(server.Origin() + "/p"));
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    ::unsetenv("ALL_PROXY");
    ::unsetenv("no_proxy");
    ASSERT_EQ(out.err, nullptr) << c.name << ": " << qv::ErrorText(out.err);
    EXPECT_EQ(out.response->body, c.want_proxied ? "via proxy" : "direct") << c.name;
    EXPECT_EQ(proxy.SeenCount(), c.want_proxied ? 1u : 0u) << c.name;
    EXPECT_EQ(server.SeenCount(), c.want_proxied ? 0u : 1u) << c.name;
  }
}

// A proxy the transport cannot use fails the call, and the error names no password of it:
// libcurl quotes the whole proxy string in some of its texts.
TEST(Transport, AProxyThatCannotBeUsedFailsTheCallWithoutItsPassword) {
  Loopback server;
  server.Answer(200, "direct", "text/plain");
  struct Case {
    std::string proxy;
    bool from_environment;
    std::string causes;
    std::string shown;  // what the text holds in place of the proxy, the user and the rest kept
  };
  // A setting libcurl cannot read names no host that failed to resolve: the request was not sent.
  const Case cases[] = {
      {"socks9://user:s3cr3t@127.0.0.1:1", false, "connection failed", "'socks9://user:xxxxx@127.0.0.1:1'"},
      {"user:s3cr3t@proxy host:1", false, "not sent", "'user:xxxxx@proxy host:1'"},
      {" http://user:s3cr3t@127.0.0.1:1", true, "not sent", "' http://user:xxxxx@127.0.0.1:1'"},
      // A password that begins with a number out of range and "/": libcurl cannot read it.
      {"http://user:99999/s3cr3t@127.0.0.1:1", false, "not sent", "'http://user:xxxxx@127.0.0.1:1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy);
    TransportSettings ts;
    ts.proxy = c.from_environment ? ProxyMode::kEnvironment : ProxyMode::kExplicit;
    ts.proxy_url = c.from_environment ? "" : c.proxy;
    if (c.from_environment) ::setenv("http_proxy", c.proxy.c_str(), 1);
    auto out = NewCurlClient(ts)->Do(Post(server.Origin() + "/p"));
    ::unsetenv("http_proxy");
    ASSERT_NE(out.err, nullptr);
    const std::string text = qv::ErrorText(out.err);
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_NE(text.find("proxy"), std::string::npos) << "says what failed: " << text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_EQ(CausesOf(out.err), c.causes) << text;
    EXPECT_EQ(server.SeenCount(), 0u);
  }
}

// The password of a proxy is written as xxxxx where the proxy stands in libcurl's text, and
// nowhere else: an address or port with the same digits stays as it is.
TEST(Transport, AProxyPasswordIsHiddenOnlyWhereTheProxyStands) {
  const std::string closed = testing::ClosedPortBase();
  const std::string port = closed.substr(closed.rfind(':') + 1);
  for (const std::string& password : {std::string("1"), std::string("127"), std::string("0.0"), port}) {
    SCOPED_TRACE(password);
    for (const std::string scheme : {"http", "socks9"}) {
      const std::string proxy = scheme + "://pu:" + password + "@127.0.0.1:" + port;
      TransportSettings ts;
      ts.proxy = ProxyMode::kExplicit;
      ts.proxy_url = proxy;
      auto out = NewCurlClient(ts)->Do(Post("http://127.0.0.2:9/p"));
      ASSERT_NE(out.err, nullptr);
      const std::string text = out.err->Error();
      if (scheme == "http") {
        EXPECT_NE(text.find(": Failed to connect to 127.0.0.1 port " + port + " after "), std::string::npos) << text;
        EXPECT_EQ(text.find("xxxxx"), std::string::npos) << text;
      } else {
        EXPECT_NE(text.find("'" + scheme + "://pu:xxxxx@127.0.0.1:" + port + "'"), std::string::npos) << text;
        EXPECT_EQ(text.find("pu:" + password + "@"), std::string::npos) << text;
      }
    }
  }
}

std::string Gzip(const std::string& in) {
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(compressBound(in.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(Transport, GzipAnswerIsDecoded) {
  const std::string plain(2000, 'z');
  for (bool accept : {true, false}) {
    Loopback server;
    server.SetHandler([&](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(Gzip(plain), "application/x-qv-test");
      } else {
        res.set_content(plain, "application/x-qv-test");
      }
    });
    TransportSettings ts;
    ts.accept_gzip = accept;
    auto client = NewCurlClient(ts);
    auto out = client->Do(Post(server.Origin() + "/z"));
    ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
    EXPECT_EQ(out.response->body, plain);
    EXPECT_FALSE(out.response->header.Has("Content-Encoding"));
    auto seen = server.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Count("Accept-Encoding"), accept ? 1u : 0u);
  }
}

TEST(Transport, TlsIsAlwaysVerified) {
  struct Case {
    std::string name;
    std::string san;
    bool trust;
    std::string host;
    bool want_ok;
  };
  const std::vector<Case> cases = {
      {"UntrustedSelfSigned", "IP:127.0.0.1", false, "127.0.0.1", false},
      {"TrustedByCaFile", "IP:127.0.0.1", true, "127.0.0.1", true},
      {"TrustedButOtherName", "DNS:other.example", true, "127.0.0.1", false},
  };
  for (const auto& c : cases) {
    SelfSigned cert(c.san);
    Loopback server(std::make_unique<httplib::SSLServer>(cert.cert, cert.key));
    server.Answer(200, "secure", "text/plain");
    TransportSettings ts;
    if (c.trust) ts.ca_file = cert.pem_path;
    auto client = NewCurlClient(ts);
    auto out = client->Do(Post("https://" + c.host + ":" + std::to_string(server.port()) + "/tls"));
    if (c.want_ok) {
      ASSERT_EQ(out.err, nullptr) << c.name << ": " << qv::ErrorText(out.err);
      EXPECT_EQ(out.response->body, "secure");
      EXPECT_EQ(server.SeenCount(), 1u);
    } else {
      ASSERT_NE(out.err, nullptr) << c.name;
      EXPECT_EQ(out.response, nullptr) << c.name;
      EXPECT_EQ(server.SeenCount(), 0u) << c.name;
    }
  }
}

// The default policy follows a redirect on the origin and answers one elsewhere as it is: to
// another port, and from https to http on the same host and port.
TEST(Transport, DefaultRedirectsStayOnTheOrigin) {
  Loopback other;
  other.Answer(200, "elsewhere", "text/plain");
  Loopback server;
  server.SetHandler([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/home") {
      res.status = 307;
      res.set_header("Location", "/arrived");
    } else if (req.path == "/away") {
      res.status = 308;
      res.set_header("Location", other.Origin() + "/taken");
    } else {
      res.set_content("arrived " + req.body, "text/plain");
    }
  });
  auto client = NewCurlClient(TransportSettings{});
  auto home = client->Do(Post(server.Origin() + "/home", "{\"n\":1}"));
  ASSERT_EQ(home.err, nullptr) << qv::ErrorText(home.err);
  EXPECT_EQ(home.response->status_code, 200);
  EXPECT_EQ(home.response->body, "arrived {\"n\":1}");
  auto away = client->Do(Post(server.Origin() + "/away"));
  ASSERT_EQ(away.err, nullptr) << qv::ErrorText(away.err);
  EXPECT_EQ(away.response->status_code, 308);
  EXPECT_EQ(other.SeenCount(), 0u);

  SelfSigned cert("IP:127.0.0.1");
  Loopback secure(std::make_unique<httplib::SSLServer>(cert.cert, cert.key));
  const std::string plain = "http://127.0.0.1:" + std::to_string(secure.port());
  secure.SetHandler([&](const httplib::Request&, httplib::Response& res) {
    res.status = 307;
    res.set_header("Location", plain + "/down");
  });
  TransportSettings ts;
  ts.ca_file = cert.pem_path;
  auto out = NewCurlClient(ts)->Do(Post("https://127.0.0.1:" + std::to_string(secure.port()) + "/up"));
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(out.response->status_code, 307);
  EXPECT_EQ(secure.SeenCount(), 1u);
}

// Calls whose host name does not resolve: the name server never answers, and the resolver would
// wait 30 s for it. A cancel, a deadline and each bound of the transport end the call as at any
// other moment, with the error of the bound that decided: at once, 200 ms in (plus what the
// machine added), not after a time-out of the resolver's own or its next look; the calls given up
// on leave nothing behind that holds back the next one (here the next call of the last transport,
// to an address).
TEST(Transport, EveryBoundEndsACallWhileItsHostNameResolves) {
  static constexpr Ms kBound(200);
  enum class Ctx { kNone, kCancel, kDeadline };
  struct Case {
    std::string name;
    TransportSettings ts;
    Ctx ctx;
    std::string causes;
    std::string text;  // the end of the error's text
  };
  auto with = [](auto set) {
    TransportSettings ts;
    set(ts);
    return ts;
  };
  const std::vector<Case> cases = {
      {"cancel", {}, Ctx::kCancel, "context canceled", "/auth\": context canceled"},
      {"deadline", {}, Ctx::kDeadline, "context deadline exceeded", "/auth\": context deadline exceeded"},
      {"dial_timeout", with([](TransportSettings& t) { t.dial_timeout = kBound; }), Ctx::kNone, "timed out",
       " (dial_timeout: 200 ms)"},
      {"request_timeout", with([](TransportSettings& t) { t.request_timeout = kBound; }), Ctx::kNone, "timed out",
       " (request_timeout: 200 ms)"},
      {"no_progress_timeout", with([](TransportSettings& t) { t.no_progress_timeout = kBound; }), Ctx::kNone,
       "timed out", "/auth\": no byte sent or received for 200 ms (no_progress_timeout)"},
  };
  TempFolder folder;
  const testing::ChildResult child = testing::RunInChild(
      [&](const testing::ChildOutput& out) {
        const testing::ResolverFiles files(folder.path, "127.0.0.1");
        if (std::string e = testing::UsePrivateResolver(files, /*own_network=*/true); !e.empty())
          return out.Write("skip\t" + e);
        testing::SilentNameServer dns("127.0.0.1");
        if (!dns.ok()) return out.Write("skip\t" + dns.error());
        qv::http::HttpClientPtr client;
        for (const Case& c : cases) {
          client = NewCurlClient(c.ts);
          // (Once the deadline has begun, the context's set-up being the test's own; a cancel's
          // just before the cancel, the canceller's start and pause being the test's own too.)
          // Never as late as the resolver's own wait, whatever the machine added.
          qv::Context ctx = qv::Context::Background();
          qv::CancelFunc cancel = [] {};
          if (c.ctx == Ctx::kCancel) std::tie(ctx, cancel) = qv::WithCancel(ctx);
          if (c.ctx == Ctx::kDeadline) std::tie(ctx, cancel) = qv::WithTimeout(ctx, kBound);
          std::optional<testing::TimeBound> bound;
          const auto began = std::chrono::steady_clock::now();
          if (c.ctx != Ctx::kCancel) bound.emplace(kBound + kAroundTheDesign, kWellBeforeTheResolverGivesUp, began);
          std::thread canceller;
          if (c.ctx == Ctx::kCancel)
            canceller = std::thread([cancel, &bound] {
              std::this_thread::sleep_for(kBound);
              bound.emplace(kAroundTheDesign, kWellBeforeTheResolverGivesUp);
              cancel();
            });
          const auto ended = client->Do(Post("http://" + std::string(kGatewayName) + ":8080/auth", "{}", ctx));
          const auto end = std::chrono::steady_clock::now();
          if (canceller.joinable()) canceller.join();
          cancel();
          const auto kept = end >= bound->Start() ? bound->EndedAt(end)
                                                   : ::testing::AssertionFailure() << "ended before the cancel";
          out.Write(EndedLine(c.name, std::chrono::duration_cast<Ms>(end - began), ended, &kept));
        }
        out.Write(EndedLine(dns.Asked(Ms(0)) ? "name server asked" : "name server not asked", Ms(0), {}));
        testing::RawHttpServer server([](int) { return testing::RawHttpServer::Action::kAnswer; });
        // At once: a connection and an exchange on loopback, the transport's own work (what its
        // threads and the server's waited to run counted), not behind the lookups given up on.
        testing::TimeBound bound(kAroundTheDesign, kWellBeforeTheResolverGivesUp);
        bound.CountingRunDelayOf();
        const auto next = client->Do(Post(server.URL() + "/auth"));
        const auto kept = bound.EndedNow();
        out.Write(EndedLine("next call", Since(bound.Start()), next, &kept));
      },
      std::chrono::seconds(60));
  if (child.output.rfind("skip\t", 0) == 0) GTEST_SKIP() << "no private resolver here: " << child.output.substr(5);
  ASSERT_TRUE(child.finished) << child.how << "; it wrote:\n" << child.output;
  const std::vector<Ended> lines = EndedLines(child.output);
  ASSERT_EQ(lines.size(), cases.size() + 2) << child.output;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(lines[i].causes, cases[i].causes) << lines[i].text;
    EXPECT_GE(lines[i].took, Ms(150)) << lines[i].text;
    // At its bound (200 ms; a cancel's end at the cancel), plus what the machine added; not held
    // by the resolution.
    EXPECT_TRUE(KeptItsBound(lines[i])) << lines[i].text;
    EXPECT_TRUE(lines[i].text.ends_with(cases[i].text)) << lines[i].text;
    EXPECT_EQ(lines[i].text.rfind("Post \"http://" + std::string(kGatewayName) + ":8080/auth\": ", 0), 0u) << lines[i].text;
    // An end by request_timeout has one text, while the name resolves too.
    if (cases[i].name == "request_timeout") {
      EXPECT_NE(lines[i].text.find("/auth\": Operation timed out after "), std::string::npos) << lines[i].text;
    }
  }
  EXPECT_EQ(lines[cases.size()].name, "name server asked");
  const Ended& next = lines[cases.size() + 1];
  EXPECT_EQ(next.text, "answered 200 OK");
  EXPECT_TRUE(KeptItsBound(next));  // not behind the resolutions given up on
}

// A name whose lookup fails at once (no name server listens where the resolver asks), and an
// address that no route reaches: each call ends at once (the transport's own work, plus what the
// machine added), with the cause that says which.
TEST(Transport, UnresolvedNameAndUnreachableNetworkSaySo) {
  struct Case {
    std::string name;
    std::string url;
    std::string causes;
  };
  const std::vector<Case> cases = {
      {"name not resolved", "http://" + std::string(kGatewayName) + ":8080/auth", "name not resolved"},
      {"network unreachable", "http://192.0.2.1:8080/auth", "connection failed"},
  };
  TempFolder folder;
  const testing::ChildResult child = testing::RunInChild(
      [&](const testing::ChildOutput& out) {
        const testing::ResolverFiles files(folder.path, "127.0.0.1");
        if (std::string e = testing::UsePrivateResolver(files, /*own_network=*/true); !e.empty())
          return out.Write("skip\t" + e);
        auto client = NewCurlClient({});
        for (const Case& c : cases) {
          // Never as late as the resolver's own wait, whatever the machine added.
          testing::TimeBound bound(kAroundTheDesign, kWellBeforeTheResolverGivesUp);
          const auto ended = client->Do(Post(c.url));
          const auto kept = bound.EndedNow();
          out.Write(EndedLine(c.name, Since(bound.Start()), ended, &kept));
        }
      },
      std::chrono::seconds(60));
  if (child.output.rfind("skip\t", 0) == 0) GTEST_SKIP() << "no private resolver here: " << child.output.substr(5);
  ASSERT_TRUE(child.finished) << child.how << "; it wrote:\n" << child.output;
  const std::vector<Ended> lines = EndedLines(child.output);
  ASSERT_EQ(lines.size(), cases.size()) << child.output;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(lines[i].causes, cases[i].causes) << lines[i].text;
    // At once (no name server listens; no route): not after a wait, however loaded.
    EXPECT_TRUE(KeptItsBound(lines[i])) << lines[i].text;
    EXPECT_EQ(lines[i].text.rfind("Post \"" + cases[i].url + "\": ", 0), 0u) << lines[i].text;
  }
}

// A name server that answers late, and one that leaves a resolution unanswered but answers the
// next: the call waiting on the name goes on as the answer comes (the transport's own work from
// the answer on, plus what the machine added), not at a look of its own, and a resolution that
// has gone on for kAgain is started again then, not a look later. In a child, with the resolver
// of its own.
TEST(Transport, ANameServersAnswerServesTheCallWaitingForItAtOnce) {
  constexpr Ms kLate(300);
  constexpr auto kAgain = std::chrono::duration_cast<Ms>(qv::http::detail::kAgain);
  TempFolder folder;
  const testing::ChildResult child = testing::RunInChild(
      [&](const testing::ChildOutput& out) {
        const testing::ResolverFiles files(folder.path, "127.0.0.1");
        if (std::string e = testing::UsePrivateResolver(files, /*own_network=*/true); !e.empty())
          return out.Write("skip\t" + e);
        std::mutex mu;
        std::string waiting_for;  // the name of the call in progress
        std::optional<testing::TimeBound> from_the_answer;
        testing::ScriptedNameServer dns(
            "127.0.0.1", "127.0.0.1",
            [&](const std::string& name, int nth) -> std::optional<Ms> {
              if (name == "late.qv-test") return kLate;
              if (nth == 0) return std::nullopt;
              return Ms(0);
            },
            [&](const std::string& name, int) {
              // From the answer on: the resolver's thread reads it, the call goes on, connects and
              // is answered on loopback (what its threads and the server's waited to run counted).
              // Never as late as a look a second after the resolution began would hand it over.
              std::lock_guard<std::mutex> lk(mu);
              if (name == waiting_for && !from_the_answer)
                from_the_answer.emplace(kAroundTheDesign, kAgain - kLate).CountingRunDelayOf();
            });
        if (!dns.ok()) return out.Write("skip\t" + dns.error());
        testing::RawHttpServer server([](int) { return testing::RawHttpServer::Action::kAnswer; });
        const std::string port = server.URL().substr(server.URL().rfind(':') + 1);
        TransportSettings ts;
        ts.proxy = ProxyMode::kNone;
        auto client = NewCurlClient(ts);
        for (const std::string name : {"late.qv-test", "again.qv-test"}) {
          // The second resolution of the name that is not answered starts kAgain after the call
          // did, plus what the machine added; never as late as a look a second after that.
          std::optional<testing::TimeBound> from_the_call;
          {
            std::lock_guard<std::mutex> lk(mu);
            waiting_for = name;
            from_the_answer.reset();
          }
          if (name == "again.qv-test") from_the_call.emplace(kAgain + kAroundTheDesign, 2 * kAgain);
          const auto ended = client->Do(Post("http://" + name + ":" + port + "/auth"));
          const auto end = std::chrono::steady_clock::now();
          std::lock_guard<std::mutex> lk(mu);
          const auto kept = from_the_answer ? from_the_answer->EndedAt(end) : ::testing::AssertionFailure() << "not answered";
          out.Write(EndedLine(name, Ms(0), ended, &kept));
          if (from_the_call) {
            std::optional<testing::ScriptedNameServer::Query> second;
            for (const auto& q : dns.Queries())
              if (q.name == name && q.nth == 1 && !second) second = q;
            const auto started = second ? from_the_call->EndedAt(second->arrived)
                                        : ::testing::AssertionFailure() << "not started again";
            out.Write(EndedLine(name + " started again", Ms(0), {}, &started));
          }
        }
      },
      std::chrono::seconds(60));
  if (child.output.rfind("skip\t", 0) == 0) GTEST_SKIP() << "no private resolver here: " << child.output.substr(5);
  ASSERT_TRUE(child.finished) << child.how << "; it wrote:\n" << child.output;
  const std::vector<Ended> lines = EndedLines(child.output);
  ASSERT_EQ(lines.size(), 3u) << child.output;
  for (const Ended& e : lines) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(KeptItsBound(e)) << e.text;
  }
  EXPECT_EQ(lines[0].text, "answered 200 OK");
  EXPECT_EQ(lines[1].text, "answered 200 OK");
}

// Each failure a program tells apart has its cause, and no other: a refused connection, TLS that
// fails (a certificate not trusted, a server that does not speak TLS), an answer over the limit
// (announced or not), a URL that cannot be sent.
TEST(Transport, FailuresSayWhatFailed) {
  Loopback plain;
  plain.SetHandler([](const httplib::Request& req, httplib::Response& res) {
    const std::string body(2 << 20, 'x');
    if (req.has_param("chunked")) {
      res.set_chunked_content_provider("application/json", [body](size_t, httplib::DataSink& sink) {
        sink.write(body.data(), body.size());
        sink.done();
        return true;
      });
    } else {
      res.set_content(body, "application/json");
    }
  });
  SelfSigned cert("IP:127.0.0.1");
  Loopback secure(std::make_unique<httplib::SSLServer>(cert.cert, cert.key));
  secure.Answer(200, "secure", "text/plain");
  struct Case {
    std::string name;
    std::string url;
    std::string causes;
  };
  const std::string plain_port = std::to_string(plain.port());
  const std::vector<Case> cases = {
      {"refused", testing::ClosedPortBase() + "/auth", "connection failed"},
      {"certificate not trusted", "https://127.0.0.1:" + std::to_string(secure.port()) + "/auth", "TLS failed"},
      {"TLS to a plain port", "https://127.0.0.1:" + plain_port + "/auth", "TLS failed"},
      {"larger than the limit, announced", plain.Origin() + "/big", "too large"},
      {"larger than the limit, not announced", plain.Origin() + "/big?chunked=1", "too large"},
      {"a scheme the transport does not speak", "ftp://127.0.0.1:" + plain_port + "/auth", "not sent"},
      {"a URL that cannot be read", "http://[127.0.0.1/auth", "not sent"},
  };
  TransportSettings ts;
  ts.max_response_body = 1 << 20;
  auto client = NewCurlClient(ts);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = client->Do(Post(c.url));
    ASSERT_NE(out.err, nullptr);
    EXPECT_EQ(out.response, nullptr);
    EXPECT_EQ(CausesOf(out.err), c.causes) << out.err->Error();
  }
  EXPECT_EQ(secure.SeenCount(), 0u);
}

// A loopback server that wants a client certificate issued by its own authority (TLS 1.3, or
// TLS 1.2 only): the client has none.
std::unique_ptr<httplib::SSLServer> WantsAClientCertificate(const SelfSigned& cert, int tls_version) {
  return std::make_unique<httplib::SSLServer>([&cert, tls_version](SSL_CTX& ctx) {
    X509_STORE_add_cert(SSL_CTX_get_cert_store(&ctx), cert.cert);
    SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    return SSL_CTX_use_certificate(&ctx, cert.cert) == 1 && SSL_CTX_use_PrivateKey(&ctx, cert.key) == 1 &&
           SSL_CTX_set_min_proto_version(&ctx, tls_version) == 1 && SSL_CTX_set_max_proto_version(&ctx, tls_version) == 1;
  });
}

// Bytes of these values, zeros included.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// One row per way a call can end, each against a loopback server made for it: the causes a
// program tests, and how the error's text ends (or how the answer came). The rows run at once.
TEST(Transport, EachEndingHasItsCause) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"part\":";
  // A POST through a transport of those settings (trusting cert when there is one).
  auto post = [](const std::string& url, TransportSettings ts = {}, const SelfSigned* cert = nullptr) {
    if (cert) ts.ca_file = cert->pem_path;
    return NewCurlClient(ts)->Do(Post(url));
  };
  auto paced = [post](std::vector<testing::PacedServer::Piece> pieces, bool endless, bool reset) {
    return [post, pieces, endless, reset] {
      testing::PacedServer server(pieces, endless, reset);
      return post(server.URL() + "/auth");
    };
  };
  // A chain of redirects on one origin, `hops` of them before the answer.
  auto redirects = [post](int hops) {
    return [post, hops] {
      Loopback server;
      server.SetHandler([hops](const httplib::Request& req, httplib::Response& res) {
        const int at = std::stoi(req.path.substr(req.path.rfind('/') + 1));
        if (at == hops) return res.set_content("{}", "application/json");
        res.status = 307;
        res.set_header("Location", "/hop/" + std::to_string(at + 1));
      });
      auto out = post(server.Origin() + "/hop/0");
      EXPECT_EQ(server.SeenCount(), static_cast<size_t>(std::min(hops, 10) + 1)) << hops << " redirects";
      return out;
    };
  };
  // An answer over TLS whose body comes a byte at a time, a byte every `every`, each byte in a
  // TLS record of its own; no_progress_timeout at 2 s. TLS 1.3, or TLS 1.2 with that cipher. A row
  // of it ends as its pacing means; where the server slipped (UntilThePacingHeld) in each run, as
  // what it sent then means, with the text given for that (a gap as long as the window holds no
  // byte; a window with fewer than 2 is cut, as the no-progress bound says). A row that is cut is
  // cut a window after the request's arrival (the window after the head holds one byte at most),
  // and two samples, plus what the machine added from then on, however the bytes came.
  using Also = std::vector<std::pair<std::string, std::string>>;
  auto tls_trickle = [](int bytes, Ms every, std::string tls12_cipher, bool cut, std::shared_ptr<Also> also) {
    return [bytes, every, tls12_cipher, cut, also] {
      constexpr Ms kWindow(2000);
      PacedRun run = UntilThePacingHeld([&] {
        std::mutex mu;
        std::vector<SentPiece> sent;
        std::optional<std::chrono::steady_clock::time_point> arrived;
        auto record = [&](std::chrono::steady_clock::time_point from, size_t n) {
          const auto to = std::chrono::steady_clock::now();
          std::lock_guard<std::mutex> lk(mu);
          sent.push_back({from, to, n});
        };
        PacedRun r;
        std::chrono::steady_clock::time_point ended;
        std::optional<testing::TimeBound> bound;  // from the request's arrival on
        {
          SelfSigned cert("IP:127.0.0.1");
          Loopback server(std::make_unique<httplib::SSLServer>([&](SSL_CTX& ctx) {
            return SSL_CTX_use_certificate(&ctx, cert.cert) == 1 && SSL_CTX_use_PrivateKey(&ctx, cert.key) == 1 &&
                   (tls12_cipher.empty() || (SSL_CTX_set_max_proto_version(&ctx, TLS1_2_VERSION) == 1 &&
                                             SSL_CTX_set_cipher_list(&ctx, tls12_cipher.c_str()) == 1));
          }));
          server.SetHandler([&](const httplib::Request&, httplib::Response& res) {
            // The request has arrived whole: the answer's pacing starts here. The head goes once
            // the handler has returned, before the first byte is asked for.
            auto head = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>(std::chrono::steady_clock::now());
            {
              std::lock_guard<std::mutex> lk(mu);
              if (!arrived) {
                arrived = **head;
                if (cut) bound.emplace(kWindow + kWindow / 32 + kAroundTheDesign);
              }
            }
            res.set_content_provider(static_cast<size_t>(bytes), "application/json",
                                     [&, head](size_t, size_t, httplib::DataSink& sink) {
                                       if (*head) {
                                         record(**head, 100);  // as many as a window could ask for
                                         head->reset();
                                       }
                                       server.Hold(every);
                                       const auto from = std::chrono::steady_clock::now();
                                       const bool ok = sink.write("x", 1);
                                       record(from, 1);
                                       return ok;
                                     });
          });
          TransportSettings ts;
          ts.no_progress_timeout = kWindow;
          ts.ca_file = cert.pem_path;
          r.out = NewCurlClient(ts)->Do(Post("https://127.0.0.1:" + std::to_string(server.port()) + "/trickle"));
          ended = std::chrono::steady_clock::now();
          std::lock_guard<std::mutex> lk(mu);
          if (bound) r.in_time = bound->EndedAt(ended);
        }
        // (The server's threads have ended.) From the request's arrival to the call's end: a row
        // that is cut by its pacing slips where a window can hold no byte; one that is answered,
        // where a window can hold fewer than 2. A request that never arrived slips nowhere.
        const auto began = arrived.value_or(ended);
        r.slipped = AWindowCanHoldFewer(sent, began, ended, kWindow, cut ? 1 : 2);
        if (r.slipped) {
          also->clear();
          if (AWindowCanHoldFewer(sent, began, ended, kWindow, 1))
            also->push_back({"timed out", "/trickle\": no byte sent or received for 2000 ms (no_progress_timeout)"});
          if (AWindowCanHoldFewer(sent, began, ended, kWindow, 2))
            also->push_back({"timed out", "/trickle\": fewer than 2 bytes sent or received in the last 2000 ms"});
        }
        return r;
      });
      if (!run.slipped) also->clear();
      if (run.in_time) {
        EXPECT_TRUE(*run.in_time) << "the cut of a TLS answer, a byte every " << every.count() << " ms"
                                  << (tls12_cipher.empty() ? "" : ", TLS 1.2 with " + tls12_cipher);
      }
      return std::move(run.out);
    };
  };
  auto trickle_row = [tls_trickle](std::string name, int bytes, Ms every, std::string tls12_cipher, std::string causes,
                                   std::string text) {
    auto also = std::make_shared<Also>();
    const bool cut = !causes.empty();
    return EndingRow{std::move(name), tls_trickle(bytes, every, std::move(tls12_cipher), cut, also), std::move(causes),
                     std::move(text), also};
  };
  // (Through a proxy's tunnel, whose answer to CONNECT is not the server's answer.)
  auto wants_certificate = [post](int tls_version, bool tunnel = false) {
    return [post, tls_version, tunnel] {
      SelfSigned cert("IP:127.0.0.1");
      Loopback server(WantsAClientCertificate(cert, tls_version));
      server.Answer(200, "{}");
      std::optional<testing::RelayProxy> proxy;
      TransportSettings ts;
      if (tunnel) {
        ts.proxy = ProxyMode::kExplicit;
        ts.proxy_url = proxy.emplace(testing::RelayProxy::Kind::kConnect).Origin("http");
      }
      auto out = post("https://127.0.0.1:" + std::to_string(server.port()) + "/auth", ts, &cert);
      EXPECT_EQ(server.SeenCount(), 0u);
      return out;
    };
  };
  // A server that reads the whole request and answers with those bytes.
  auto not_http = [post](std::string answer) {
    return [post, answer] {
      testing::RawServer server(answer);
      auto out = post(server.Origin() + "/auth");
      const auto requests = server.Requests();
      EXPECT_TRUE(requests.size() == 1 && requests[0].ends_with("\r\n\r\n{}")) << "the server read the whole POST";
      return out;
    };
  };
  // A call to 127.0.0.1:9 through a SOCKS proxy of that scheme that takes those turns.
  auto socks = [post](std::string scheme, std::vector<testing::TurnServer::Turn> turns) {
    return [post, scheme, turns] {
      testing::TurnServer proxy(turns);
      TransportSettings ts;
      ts.proxy = ProxyMode::kExplicit;
      ts.proxy_url = proxy.Origin(scheme);
      return post("http://127.0.0.1:9/auth", ts);
    };
  };
  // Two POSTs over https through an HTTP proxy's tunnels, the kept-alive one dropped between them:
  // while idle (the next request finds it reset as it writes its first TLS record, writing
  // nothing, and goes out on a new tunnel), or as the second request is written on it (it is not
  // sent again). The origin counts what it read.
  auto tunnel_dropped = [](bool as_written) {
    return [as_written] {
      SelfSigned cert("IP:127.0.0.1");
      Loopback origin(std::make_unique<httplib::SSLServer>(cert.cert, cert.key));
      origin.Answer(200, "{}");
      testing::RelayProxy proxy(testing::RelayProxy::Kind::kConnect);
      TransportSettings ts;
      ts.proxy = ProxyMode::kExplicit;
      ts.proxy_url = proxy.Origin("http");
      ts.ca_file = cert.pem_path;
      auto client = NewCurlClient(ts);
      const std::string url = "https://127.0.0.1:" + std::to_string(origin.port()) + "/auth";
      const auto first = client->Do(Post(url));
      EXPECT_EQ(first.err, nullptr) << qv::ErrorText(first.err);
      if (as_written) proxy.DropNextRequest();
      else proxy.DropTunnels();
      auto out = client->Do(Post(url));
      EXPECT_EQ(proxy.Tunnels(), 2);
      EXPECT_EQ(origin.SeenCount(), as_written ? 1u : 2u) << "the requests the origin read";
      return out;
    };
  };
  // A request with the caller's own `Expect: 100-continue`, which the server refuses with 417
  // before the body: sent once more without it, and the body read once; also when the server
  // then closes the connection without an answer, where libcurl would send it a third time.
  auto expectation_refused = [](std::string method, bool then_closed = false) {
    return [method, then_closed] {
      testing::RefusesExpectations server(then_closed);
      Request r = Post(server.URL() + "/auth");
      r.method = method;
      r.header.Add("Expect", "100-continue");
      TransportSettings ts;
      ts.expect_continue_timeout = testing::RefusesExpectations::kBodyHeldBack;
      auto out = NewCurlClient(ts)->Do(r);
      EXPECT_EQ(server.Requests(), 2) << "the heads the server read";
      EXPECT_EQ(server.Bodies(), std::vector<std::string>{"{}"});
      return out;
    };
  };
  // GETs on one client, each finding its kept-alive connection closed as it is sent (the server
  // reads it and closes): each goes out again on a fresh connection, however many do.
  auto resent_again_and_again = [] {
    testing::RawHttpServer server([](const testing::RawHttpServer::Arrival& a) {
      return a.on_connection == 2 ? testing::RawHttpServer::Action::kCloseWithoutAnswer
                                  : testing::RawHttpServer::Action::kAnswer;
    });
    auto client = NewCurlClient({});
    Request get;
    get.url = server.URL() + "/auth";
    qv::http::Outcome out;
    for (int i = 0; i < 12 && !out.err; ++i) out = client->Do(get);
    return out;
  };
  const std::vector<EndingRow> rows = {
      {"GETs whose kept-alive connections close as they are sent, 12 of them", resent_again_and_again, "",
       "answered 200 OK"},
      {"a POST on a proxy's tunnel that was dropped while idle", tunnel_dropped(false), "", "answered 200 OK"},
      {"a POST on a proxy's tunnel that was dropped as the request was written", tunnel_dropped(true),
       "closed without answer, connection lost",
       "/auth\": the connection closed after the request was sent, without an answer; the request was not sent again"},
      {"POST, Expect: 100-continue answered 417", expectation_refused("POST"), "", "answered 200 OK"},
      {"PATCH, Expect: 100-continue answered 417", expectation_refused("PATCH"), "", "answered 200 OK"},
      {"PUT, Expect: 100-continue answered 417", expectation_refused("PUT"), "", "answered 200 OK"},
      {"DELETE, Expect: 100-continue answered 417", expectation_refused("DELETE"), "", "answered 200 OK"},
      {"PUT, Expect: 100-continue answered 417, then closed without an answer", expectation_refused("PUT", true),
       "closed without answer, connection lost",
       "/auth\": the connection closed after the request was sent, without an answer; the request was not sent again"},
      {"TLS 1.3, a client certificate required", wants_certificate(TLS1_3_VERSION), "TLS failed",
       "/auth\": the server asked for a client certificate, which this client does not send"},
      {"TLS 1.2, a client certificate required", wants_certificate(TLS1_2_VERSION), "TLS failed",
       "/auth\": the server asked for a client certificate, which this client does not send"},
      {"TLS 1.3, a client certificate required, through a proxy's tunnel", wants_certificate(TLS1_3_VERSION, true),
       "TLS failed", "/auth\": the server asked for a client certificate, which this client does not send"},
      {"reset after the request", paced({{Ms(0), ""}}, false, true), "closed without answer, connection lost",
       "/auth\": Recv failure: Connection reset by peer"},
      {"reset once the answer began", paced({{Ms(0), head}, {Ms(100), ""}}, false, true), "connection lost",
       "/auth\": Recv failure: Connection reset by peer"},
      {"closed before the whole answer", paced({{Ms(0), head}, {Ms(100), ""}}, false, false), "connection lost",
       "/auth\": transfer closed with 92 bytes remaining to read"},
      {"a header line that never ends", paced({{Ms(0), "HTTP/1.1 200 OK\r\nX-Long: "}, {Ms(0), std::string(1 << 16, 'a')}}, true, false),
       "too large", "/auth\": response header line longer than 102400 bytes"},
      {"header fields that never end",
       paced({{Ms(0), "HTTP/1.1 200 OK\r\n"}, {Ms(0), "X-Field: " + std::string(1000, 'b') + "\r\n"}}, true, false), "too large",
       "/auth\": response header fields larger than 307200 bytes in all"},
      {"a proxy that refuses the tunnel",
       [post] {
         testing::RawServer proxy("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
         TransportSettings ts;
         ts.proxy = ProxyMode::kExplicit;
         ts.proxy_url = proxy.Origin();
         return post("https://gateway.qv-test/auth", ts);
       },
       "connection failed", "/auth\": CONNECT tunnel failed, response 403"},
      {"an answer that is not HTTP, once the whole request was read", not_http("SSH-2.0-OpenSSH_9.2p1\r\n"),
       "connection lost", "/auth\": Received HTTP/0.9 when not allowed"},
      {"a status line that does not parse, once the whole request was read",
       not_http("HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n"), "connection lost",
       "/auth\": Unsupported response code in HTTP response"},
      {"a SOCKS5 proxy that refuses the connection",
       socks("socks5", {{3, Bytes({5, 0})}, {10, Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}}), "connection failed",
       "/auth\": Can't complete SOCKS5 connection to 127.0.0.1. (5)"},
      {"a SOCKS4 proxy that rejects the request", socks("socks4", {{9, Bytes({0, 91, 0, 0, 0, 0, 0, 0})}}),
       "connection failed", "/auth\": Can't complete SOCKS4 connection to 0.0.0.0:0. (91), request rejected or failed."},
      {"a SOCKS5 proxy that closes the connection in its handshake", socks("socks5", {{3, ""}}), "connection failed",
       "/auth\": connection to proxy closed"},
      {"a proxy setting that cannot be read",
       [post] {
         TransportSettings ts;
         ts.proxy = ProxyMode::kExplicit;
         ts.proxy_url = " http://127.0.0.1:9";
         return post("http://127.0.0.1:9/auth", ts);
       },
       "not sent", "/auth\": Unsupported proxy syntax in ' http://127.0.0.1:9'"},
      {"10 redirects", redirects(10), "", "answered 200 OK"},
      {"11 redirects", redirects(11), "too many redirects", "/hop/10\": stopped after 10 redirects"},
      trickle_row("TLS, a byte every 1.5 s", 6, Ms(1500), "", "timed out",
                  "/trickle\": fewer than 2 bytes sent or received in the last 2000 ms, below the minimum of 1 byte a "
                  "second (no_progress_timeout)"),
      trickle_row("TLS, a byte every 0.4 s", 8, Ms(400), "", "", "answered 200 OK"),
      trickle_row("TLS 1.2 (AES-GCM), a byte every 1.5 s", 6, Ms(1500), "ECDHE-ECDSA-AES128-GCM-SHA256", "timed out",
                  "/trickle\": fewer than 2 bytes sent or received in the last 2000 ms"),
      trickle_row("TLS 1.2 (AES-CBC), a byte every 1.5 s", 6, Ms(1500), "ECDHE-ECDSA-AES128-SHA256", "timed out",
                  "/trickle\": fewer than 2 bytes sent or received in the last 2000 ms"),
      trickle_row("TLS 1.2 (AES-CBC), a byte every 0.4 s", 8, Ms(400), "ECDHE-ECDSA-AES128-SHA256", "",
                  "answered 200 OK"),
  };
  const std::vector<Ending> ended = CallAllAtOnce(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    ExpectEnding(rows[i], ended[i].out);
  }
}

// A kept-alive connection the server closed while idle is not used again, and neither are the
// addresses its name had: a gateway that moved to another address (a restarted service) is
// reached at the new one by the next call. In a child, with a hosts file of its own.
TEST(Transport, AClosedIdleConnectionIsFollowedByANewResolutionOfItsName) {
  TempFolder folder;
  const testing::ChildResult child = testing::RunInChild(
      [&](const testing::ChildOutput& out) {
        const testing::ResolverFiles files(folder.path, "127.0.0.1", "127.0.0.2 moving.qv-test\n", /*dns=*/false);
        if (std::string e = testing::UsePrivateResolver(files, /*own_network=*/true); !e.empty())
          return out.Write("skip\t" + e);
        auto answer = [](const testing::RawHttpServer::Arrival&) { return testing::RawHttpServer::Action::kAnswer; };
        auto first = std::make_unique<testing::RawHttpServer>(answer, R"({"at":"first"})",
                                                              testing::BindLoopback(16, "127.0.0.2"));
        const std::string port = first->URL().substr(first->URL().rfind(':') + 1);
        testing::RawHttpServer second(answer, R"({"at":"second"})", testing::BindLoopback(16, "127.0.0.3", std::stoi(port)));
        TransportSettings ts;
        ts.proxy = ProxyMode::kNone;
        auto client = NewCurlClient(ts);
        const std::string url = "http://moving.qv-test:" + port + "/auth";
        auto start = std::chrono::steady_clock::now();
        const auto at_first = client->Do(Post(url));
        out.Write(EndedLine(at_first.response ? at_first.response->body : "first", Since(start), at_first));
        first.reset();  // closes the idle connection
        files.SetHosts("127.0.0.3 moving.qv-test\n");
        std::this_thread::sleep_for(Ms(100));
        start = std::chrono::steady_clock::now();
        const auto at_second = client->Do(Post(url));
        out.Write(EndedLine(at_second.response ? at_second.response->body : "second", Since(start), at_second));
        out.Write(EndedLine("seen " + std::to_string(second.Requests()), Ms(0), {}));
      },
      std::chrono::seconds(30));
  if (child.output.rfind("skip\t", 0) == 0) GTEST_SKIP() << "no private resolver here: " << child.output.substr(5);
  ASSERT_TRUE(child.finished) << child.how << "; it wrote:\n" << child.output;
  const std::vector<Ended> lines = EndedLines(child.output);
  ASSERT_EQ(lines.size(), 3u) << child.output;
  EXPECT_EQ(lines[0].name, R"({"at":"first"})") << lines[0].text;
  EXPECT_EQ(lines[1].name, R"({"at":"second"})") << lines[1].text;
  EXPECT_EQ(lines[2].name, "seen 1");
}

// Host names as libcurl names them, side by side with the curl command of the same libcurl: a
// hosts file that maps `localhost` elsewhere changes nothing, a name under `localhost` is loopback
// too (a proxy's as well), each at once, without a lookup; an international name is looked up,
// and matched against no_proxy, in its ASCII form; a name longer than 255 characters the hosts
// file holds is reached; through a SOCKS4 proxy (`socks4://`, `socks://`), the origin's IPv4
// address is looked up alone (glibc answers a hosts file's `::1` with 127.0.0.1 then, and finds
// none for another IPv6 address). In a child, with a hosts file of its own, in a UTF-8 locale.
TEST(Transport, NamesAreResolvedAsLibcurlResolvesThem) {
  const std::string long_name = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                                std::string(63, 'd') + ".qv-test";  // 260 characters
  struct Case {
    std::string name;
    std::string host;      // of the URL
    std::string proxy;     // the explicit proxy's host, or none; or the scheme of a SOCKS4 proxy's URL
    std::string no_proxy;  // the environment's
    std::string want;      // the server that answers, or "" for none
  };
  const std::vector<Case> cases = {
      {"localhost", "localhost", "", "", "loopback"},
      {"a name under localhost", "App.localhost", "", "", "loopback"},
      {"a proxy under localhost", "gateway.qv-test", "proxy.localhost", "", "loopback"},
      {"an international name", "b\xc3\xbc" "cher.qv-test", "", "", "international"},
      {"no_proxy names its ASCII form", "b\xc3\xbc" "cher.qv-test", "127.0.0.5", "xn--bcher-kva.qv-test", "international"},
      {"no_proxy names it as written", "b\xc3\xbc" "cher.qv-test", "127.0.0.5", "b\xc3\xbc" "cher.qv-test", "proxy"},
      {"a name of 260 characters", long_name, "", "", "long"},
      {"through socks4://, a name the hosts file gives ::1 alone", "v6loop.qv-test", "socks4://", "", "loopback"},
      {"through socks://, a name the hosts file gives ::1 alone", "v6loop.qv-test", "socks://", "", "loopback"},
      {"through socks4://, a name the hosts file gives another IPv6 address alone", "v6only.qv-test", "socks4://", "", ""},
  };
  // Loopback's addresses, without a lookup: at once.
  auto under_localhost = [](const Case& c) {
    auto under = [](std::string host) {
      std::transform(host.begin(), host.end(), host.begin(), [](unsigned char ch) { return std::tolower(ch); });
      return host == "localhost" || host.ends_with(".localhost");
    };
    return under(c.host) || under(c.proxy);
  };
  TempFolder folder;
  const testing::ChildResult child = testing::RunInChild(
      [&](const testing::ChildOutput& out) {
        const testing::ResolverFiles files(folder.path, "127.0.0.1", "", /*dns=*/false);
        std::ofstream(files.hosts, std::ios::trunc) << "127.0.0.2 localhost app.localhost proxy.localhost\n"
                                                    << "127.0.0.3 xn--bcher-kva.qv-test\n127.0.0.4 " << long_name << "\n"
                                                    << "::1 v6loop.qv-test\n::2 v6only.qv-test\n";
        if (std::string e = testing::UsePrivateResolver(files, /*own_network=*/true); !e.empty())
          return out.Write("skip\t" + e);
        if (!std::setlocale(LC_ALL, "C.UTF-8") || !std::setlocale(LC_ALL, "C")) return out.Write("skip\tno C.UTF-8 locale");
        std::vector<std::unique_ptr<testing::RawHttpServer>> servers;
        int port = 0;
        for (const auto& [at, what] : {std::pair{"127.0.0.1", "loopback"}, std::pair{"127.0.0.2", "hosts file"},
                                       std::pair{"127.0.0.3", "international"}, std::pair{"127.0.0.4", "long"},
                                       std::pair{"127.0.0.5", "proxy"}}) {
          servers.push_back(std::make_unique<testing::RawHttpServer>(
              [](const testing::RawHttpServer::Arrival&) { return testing::RawHttpServer::Action::kAnswer; }, what,
              testing::BindLoopback(16, at, port)));
          port = std::stoi(servers.back()->URL().substr(servers.back()->URL().rfind(':') + 1));
        }
        testing::RelayProxy socks(testing::RelayProxy::Kind::kSocks4);
        // In the C locale, libcurl cannot convert the name, and resolves nothing (as curl does).
        const std::string in_c = "http://b\xc3\xbc" "cher.qv-test:" + std::to_string(port) + "/auth";
        out.Write(EndedLine("C locale", Ms(0), NewCurlClient({})->Do(Post(in_c))));
        std::setlocale(LC_ALL, "C.UTF-8");
        const bool have_curl = ::access("/usr/bin/curl", X_OK) == 0;
        for (const Case& c : cases) {
          const std::string url = "http://" + c.host + ":" + std::to_string(port) + "/auth";
          const std::string proxy = c.proxy.empty()                       ? ""
                                    : c.proxy.ends_with("://") ? socks.Origin(c.proxy.substr(0, c.proxy.size() - 3))
                                                               : "http://" + c.proxy + ":" + std::to_string(port);
          if (c.no_proxy.empty()) ::unsetenv("no_proxy");
          else ::setenv("no_proxy", c.no_proxy.c_str(), 1);
          TransportSettings ts;
          ts.proxy = proxy.empty() ? ProxyMode::kNone : ProxyMode::kExplicit;
          ts.proxy_url = proxy;
          auto by = NewCurlClient(ts);
          // A connection and an exchange on loopback, the transport's own work (what its threads
          // and the server's waited to run counted); never as late as a look of the resolver's
          // own would come.
          std::optional<testing::TimeBound> bound;
          if (under_localhost(c)) bound.emplace(kAroundTheDesign, qv::http::detail::kAgain).CountingRunDelayOf();
          const auto ours = by->Do(Post(url));
          std::string kept;
          if (bound) {
            const auto in_time = bound->EndedNow();
            kept = (in_time ? "kept: " : "past: ") + std::string(in_time.message());
          }
          by.reset();  // and its connection to a proxy, which the curl command takes next
          std::string curl = "no curl";
          if (have_curl) {
            const std::string command = "LC_ALL=C.UTF-8 /usr/bin/curl -s -m 5 " + (proxy.empty() ? "" : "-x '" + proxy + "' ") +
                                        "'" + url + "'";
            curl.clear();
            if (FILE* f = ::popen(command.c_str(), "r")) {
              char buf[256];
              for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) curl.append(buf, n);
              ::pclose(f);
            }
          }
          out.Write(c.name + "\t" + (ours.err ? CausesOf(ours.err) + ": " + qv::ErrorText(ours.err) : ours.response->body) +
                    "\t" + kept + "\t" + curl + "\n");
        }
      },
      std::chrono::seconds(30));
  if (child.output.rfind("skip\t", 0) == 0) GTEST_SKIP() << "no private resolver here: " << child.output.substr(5);
  ASSERT_TRUE(child.finished) << child.how << "; it wrote:\n" << child.output;
  std::istringstream lines(child.output);
  std::string line;
  std::getline(lines, line);
  const std::vector<Ended> in_c = EndedLines(line);
  ASSERT_EQ(in_c.size(), 1u) << child.output;
  EXPECT_EQ(in_c[0].causes, "not sent") << in_c[0].text;
  EXPECT_TRUE(in_c[0].text.ends_with("/auth\": URL using bad/illegal format or missing URL")) << in_c[0].text;
  size_t i = 0;
  for (; std::getline(lines, line); ++i) {
    ASSERT_LT(i, cases.size()) << child.output;
    SCOPED_TRACE(cases[i].name);
    const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1), tab3 = line.find('\t', tab2 + 1);
    const std::string ours = line.substr(tab + 1, tab2 - tab - 1);
    if (under_localhost(cases[i])) {
      Ended e;
      e.bound = line.substr(tab2 + 1, tab3 - tab2 - 1);
      EXPECT_TRUE(KeptItsBound(e));  // at once, without a lookup
    }
    if (cases[i].want.empty()) {
      EXPECT_TRUE(ours.ends_with(": Could not resolve host: " + cases[i].host)) << ours;
      EXPECT_EQ(ours.rfind("name not resolved: ", 0), 0u) << ours;
    } else {
      EXPECT_EQ(ours, cases[i].want);
    }
    const std::string curl = line.substr(tab3 + 1);
    if (curl != "no curl") {
      EXPECT_EQ(curl, cases[i].want) << "the curl command";
    }
  }
  EXPECT_EQ(i, cases.size()) << child.output;
}

// A name server that never answers, and calls that keep coming, each giving up at its deadline:
// the calls share the resolution of the name in flight, so that however many give up, the
// process holds a few threads and descriptors more, also through a SOCKS4 proxy (`socks4://`, and
// libcurl's `socks://`), which is given the origin's IPv4 address, looked up alone. Names of the
// hosts file, and a proxy known by such a name, still serve at once. In a child, with the
// resolver of its own.
TEST(Transport, ADnsOutageHoldsAFewThreadsHoweverManyCallsGiveUp) {
  constexpr int kRounds = 5, kCalls = 50;
  // The resolutions the design lets be in flight: of the one name, for addresses of both families
  // (the direct rounds) and for IPv4 ones alone (the SOCKS4 rounds), at most kMostInFlight each,
  // however slow the rounds (each that outlasts kAgain may start one more); a thread each, and
  // its socket to the name server with, for a moment, another (the hosts file it reads first).
  constexpr size_t kMoreThreads = 2 * qv::http::detail::kMostInFlight, kMoreDescriptors = 2 * kMoreThreads;
  constexpr Ms kDeadline(200);
  // What 50 calls woken at once at their deadlines take to end one after another on two
  // processors (a few milliseconds of work each under the sanitizers). On a loaded machine that
  // work waits for the processor more than the measure's own thread does, which needs it only
  // for a moment after each wake-up; it is far less than a resolver that looks at its calls'
  // deadlines once a second, or gives up after a time-out of its own of a few seconds.
  constexpr Ms kFiftyCallsAtOnce(300);
  TempFolder folder;
  const testing::ChildResult child = testing::RunInChild(
      [&](const testing::ChildOutput& out) {
        const testing::ResolverFiles files(folder.path, "127.0.0.1", "127.0.0.1 files.qv-test proxy.qv-test\n");
        if (std::string e = testing::UsePrivateResolver(files, /*own_network=*/true); !e.empty())
          return out.Write("skip\t" + e);
        testing::SilentNameServer dns("127.0.0.1");
        if (!dns.ok()) return out.Write("skip\t" + dns.error());
        testing::RawHttpServer server([](int) { return testing::RawHttpServer::Action::kAnswer; });
        auto count = [](const char* dir) {
          size_t n = 0;
          for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
          return n;
        };
        const size_t threads = count("/proc/self/task"), fds = count("/proc/self/fd");
        TransportSettings ts;
        ts.proxy = ProxyMode::kNone;
        auto client = NewCurlClient(ts);
        // The proxy accepts the connection (and would read what comes).
        const std::string proxy_port = server.URL().substr(server.URL().rfind(':') + 1);
        auto socks = [&](const std::string& scheme) {
          TransportSettings t;
          t.proxy = ProxyMode::kExplicit;
          t.proxy_url = scheme + "://127.0.0.1:" + proxy_port;
          return NewCurlClient(t);
        };
        const std::vector<std::pair<qv::http::HttpClientPtr, std::string>> rounds = {
            {client, kGatewayName}, {client, kGatewayName}, {client, kGatewayName},
            {socks("socks"), kGatewayName}, {socks("socks4"), kGatewayName}};
        for (int round = 0; round < kRounds; ++round) {
          std::vector<std::string> lines(kCalls);
          std::vector<std::thread> calls;
          for (int i = 0; i < kCalls; ++i)
            calls.emplace_back([&, i] {
              // Each call ends by its deadline, the round's 50 calls' work and what the machine
              // added meanwhile, from the call's own start: the threads' start-up, one after
              // another, is no part of it. Never as late as the resolver's own wait.
              auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), kDeadline);
              testing::TimeBound bound(kDeadline + kAroundTheDesign + kFiftyCallsAtOnce, kWellBeforeTheResolverGivesUp);
              const auto& [by, host] = rounds[static_cast<size_t>(round)];
              const auto ended = by->Do(Post("http://" + host + ":8080/auth", "{}", ctx));
              const auto kept = bound.EndedNow();
              lines[i] = EndedLine("round " + std::to_string(round), Since(bound.Start()), ended, &kept);
              cancel();
            });
          for (auto& t : calls) t.join();
          for (const auto& line : lines) out.Write(line);
        }
        // A thread that was joined may still be listed a moment longer, as it ends: the counts are
        // taken once they are within the bounds, or 10 s on (well before the resolutions given up
        // on would end, 30 s after they began).
        testing::WaitUntil(
            [&] {
              return count("/proc/self/task") <= threads + kMoreThreads && count("/proc/self/fd") <= fds + kMoreDescriptors;
            },
            std::chrono::seconds(10));
        out.Write(EndedLine("threads " + std::to_string(threads) + " " + std::to_string(count("/proc/self/task")), Ms(0), {}));
        out.Write(EndedLine("descriptors " + std::to_string(fds) + " " + std::to_string(count("/proc/self/fd")), Ms(0), {}));
        const std::string port = server.URL().substr(server.URL().rfind(':') + 1);
        TransportSettings proxied;
        proxied.proxy = ProxyMode::kExplicit;
        proxied.proxy_url = "http://proxy.qv-test:" + port;
        auto by_proxy = NewCurlClient(proxied);
        // Each at once: the hosts file read, a connection and an exchange on loopback, the
        // transport's own work (what its threads and the server's waited to run counted), not
        // behind the resolutions of the name server that never answers.
        auto at_once = [&](const std::string& name, const qv::http::HttpClientPtr& by, const std::string& url) {
          testing::TimeBound bound(kAroundTheDesign, kWellBeforeTheResolverGivesUp);
          bound.CountingRunDelayOf();
          const auto ended = by->Do(Post(url));
          const auto kept = bound.EndedNow();
          out.Write(EndedLine(name, Since(bound.Start()), ended, &kept));
        };
        at_once("hosts file", client, "http://files.qv-test:" + port + "/auth");
        at_once("proxy", by_proxy, "http://" + std::string(kGatewayName) + ":8080/auth");
        const auto seen = server.SeenRequests();
        out.Write(EndedLine(seen.size() == 2 && seen[1].head.rfind("POST http://gateway.qv-test:8080/auth ", 0) == 0
                                ? "proxy asked for the gateway"
                                : "proxy not asked",
                            Ms(0), {}));
      },
      std::chrono::seconds(60));
  if (child.output.rfind("skip\t", 0) == 0) GTEST_SKIP() << "no private resolver here: " << child.output.substr(5);
  ASSERT_TRUE(child.finished) << child.how << "; it wrote:\n" << child.output;
  const std::vector<Ended> lines = EndedLines(child.output);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kRounds * kCalls + 5)) << child.output;
  for (int i = 0; i < kRounds * kCalls; ++i) {
    SCOPED_TRACE(lines[i].name);
    EXPECT_EQ(lines[i].causes, "context deadline exceeded") << lines[i].text;
    // At its deadline (200 ms), plus what the machine added: not held by the resolution it gave
    // up on, nor by a time-out of the resolver's own.
    EXPECT_TRUE(KeptItsBound(lines[i])) << lines[i].text;
  }
  auto more = [](const std::string& line) {
    std::istringstream in(line);
    std::string what;
    size_t before = 0, after = 0;
    in >> what >> before >> after;
    return static_cast<long>(after) - static_cast<long>(before);
  };
  const Ended* rest = &lines[kRounds * kCalls];
  EXPECT_LE(more(rest[0].name), static_cast<long>(kMoreThreads)) << rest[0].name;
  EXPECT_LE(more(rest[1].name), static_cast<long>(kMoreDescriptors)) << rest[1].name;
  // At once: not behind the resolutions of the name server that never answers.
  EXPECT_EQ(rest[2].text, "answered 200 OK");
  EXPECT_TRUE(KeptItsBound(rest[2])) << rest[2].name;
  EXPECT_EQ(rest[3].text, "answered 200 OK");
  EXPECT_TRUE(KeptItsBound(rest[3])) << rest[3].name;
  EXPECT_EQ(rest[4].name, "proxy asked for the gateway");
}

// An answer that never ends, read by a transport with no limit of its own, in a process whose
// memory is bounded (a child, with RLIMIT_AS): the call ends with an error once the body no longer
// fits, and the process goes on (its next call is answered).
TEST(Transport, AnswerLargerThanMemoryIsAnError) {
#ifdef QV_SANITIZED
  GTEST_SKIP() << "under a sanitizer, an allocation that fails ends the process instead of throwing";
#endif
  const testing::ChildResult child = testing::RunInChild(
      [](const testing::ChildOutput& out) {
        testing::PacedServer endless(
            {{Ms(0), "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"}, {Ms(0), std::string(1 << 16, 'x')}},
            /*endless=*/true);
        testing::RawHttpServer small([](int) { return testing::RawHttpServer::Action::kAnswer; });
        auto client = NewCurlClient({});
        // What the process has mapped now, and 256 MiB more.
        std::ifstream status("/proc/self/status");
        rlim_t mapped = 0;
        for (std::string line; std::getline(status, line);)
          if (line.rfind("VmSize:", 0) == 0) mapped = std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
        const rlimit bound{mapped + (rlim_t{256} << 20), mapped + (rlim_t{256} << 20)};
        if (mapped == 0 || ::setrlimit(RLIMIT_AS, &bound) != 0) return out.Write("skip\tcannot bound the memory");
        auto start = std::chrono::steady_clock::now();
        out.Write(EndedLine("endless", Since(start), client->Do(Post(endless.URL() + "/endless"))));
        start = std::chrono::steady_clock::now();
        out.Write(EndedLine("next call", Since(start), client->Do(Post(small.URL() + "/auth"))));
      },
      std::chrono::seconds(60));
  if (child.output.rfind("skip\t", 0) == 0) GTEST_SKIP() << child.output.substr(5);
  ASSERT_TRUE(child.finished) << child.how << "; it wrote:\n" << child.output;
  const std::vector<Ended> lines = EndedLines(child.output);
  ASSERT_EQ(lines.size(), 2u) << child.output;
  EXPECT_EQ(lines[0].causes, "too large") << lines[0].text;
  EXPECT_NE(lines[0].text.find("/endless\": response does not fit in memory ("), std::string::npos) << lines[0].text;
  EXPECT_EQ(lines[1].text, "answered 200 OK");
}

// The head of an answer that trickles in, a byte at a time: its bytes count as they come, a
// header line still incomplete included, so the exchange is not cut while they keep coming. (A
// server late to send one by the whole window leaves the window empty, and the exchange is then
// rightly cut: that run is made again.)
TEST(Transport, AnswerHeadThatTricklesInIsNotCut) {
  std::vector<testing::PacedServer::Piece> pieces = {{Ms(0), "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Slow: "}};
  for (int i = 0; i < 12; ++i) pieces.push_back({Ms(100), "a"});
  pieces.push_back({Ms(100), "\r\nContent-Length: 2\r\n\r\n{}"});
  TransportSettings ts;
  ts.no_progress_timeout = Ms(600);  // less than half the 1.3 s the header line takes
  const PacedRun run = UntilThePacingHeld([&] {
    testing::PacedServer server(pieces);
    PacedRun r{NewCurlClient(ts)->Do(Post(server.URL() + "/slow-head"))};
    const auto ended = std::chrono::steady_clock::now();
    r.slipped = AWindowCanHoldFewer(SentPieces(server.SentPieces(), pieces), ArrivedOr(server, ended), ended,
                                    ts.no_progress_timeout, 1);
    return r;
  });
  const auto& out = run.out;
  if (run.slipped && out.err &&
      out.err->Error().ends_with("/slow-head\": no byte sent or received for 600 ms (no_progress_timeout)"))
    return;  // the server left the window empty in each run: the cut was right
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(out.response->header.Get("X-Slow"), "aaaaaaaaaaaa");
  EXPECT_EQ(out.response->body, "{}");
}

// A body that trickles in below the minimum rate (a byte every 1.5 s, where a window of 2 s asks
// for two): the exchange ends once a window has moved too little, with ErrTimedOut and a text
// that says so, while the body still comes. No gap is as long as the window: a bound on silence
// alone would not end it. After its second byte the server sends nothing more until the client
// goes, so the only windows that hold some of the body but too little lie between 2 s after the
// head and 2 s after that last byte: a transport that cuts within them says "fewer than", and
// one that cuts later than it should (or by silence alone) finds the window empty, "no byte",
// however fast or slow the machine. (A server late to send a byte by a quarter of the window
// leaves a gap as long as the window, rightly said to hold no byte: that run is made again.) The
// window that follows the head holds at most the first byte, which comes 1.5 s or more after
// it: the cut comes a window after the request's arrival (and two samples, a 32nd of it), plus
// what the machine added, however the server's bytes came; a minimum rate that acts a window or
// more late says "fewer than" all the same, but later.
TEST(Transport, BodyThatTricklesBelowTheMinimumRateIsCut) {
  const std::vector<testing::PacedServer::Piece> pieces = {
      {Ms(0), "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 6\r\n\r\n"},
      {Ms(1500), "x"},
      {Ms(1500), "x"},
      {Ms(60000), "xxxx"},  // not before the client has gone
  };
  constexpr size_t kPaced = 3;  // the head and the two bytes
  TransportSettings ts;
  ts.no_progress_timeout = Ms(2000);
  const PacedRun run = UntilThePacingHeld([&] {
    testing::PacedServer server(pieces);
    auto client = NewCurlClient(ts);
    testing::TimeBound bound(ts.no_progress_timeout + ts.no_progress_timeout / 32 + kAroundTheDesign);
    PacedRun r{client->Do(Post(server.URL() + "/trickle"))};
    const auto ended = std::chrono::steady_clock::now();
    r.in_time = bound.EndedAt(ended);
    std::vector<SentPiece> sent = SentPieces(server.SentPieces(), pieces);
    if (sent.size() > kPaced) sent.resize(kPaced);
    // Whether the server's own pacing, from the request's arrival to its last paced byte (or the
    // call's end, if that came first), left a window without a byte.
    const auto paced_until = sent.size() == kPaced ? std::min(sent.back().to, ended) : ended;
    r.slipped = AWindowCanHoldFewer(sent, ArrivedOr(server, ended), paced_until, ts.no_progress_timeout, 1);
    return r;
  });
  const auto& out = run.out;
  ASSERT_NE(out.err, nullptr) << "answered " << out.response->status;
  EXPECT_EQ(out.response, nullptr);
  EXPECT_EQ(CausesOf(out.err), "timed out") << out.err->Error();
  if (!run.slipped || !out.err->Error().ends_with("/trickle\": no byte sent or received for 2000 ms (no_progress_timeout)")) {
    EXPECT_TRUE(out.err->Error().ends_with(
        "/trickle\": fewer than 2 bytes sent or received in the last 2000 ms, below the minimum of 1 byte a second "
        "(no_progress_timeout)"))
        << out.err->Error();
  }
  EXPECT_TRUE(*run.in_time) << "the cut of a body below the minimum rate: " << out.err->Error();
}

}  // namespace
}  // namespace quorvane
