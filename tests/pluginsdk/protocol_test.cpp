// Protocol details of the framework and of the stand-in host's reading, one table each.
#include <gtest/gtest.h>

#include "qv/log/log.hpp"
#include "qv/pluginsdk/serve.hpp"
#include "qv/pluginsdk/status.hpp"
#include "qv/standin/host.hpp"

namespace {

// The host's value is a comma-separated list, and the result is the largest number that both sides
// have. With "1,2" against {1, 2} that is 2. Entries that are empty or not wholly a number are
// passed over: ",,2," still finds 2, while "2junk" does not count as 2 and ends in the fallback.
// With nothing in common, as for "3,4", or with no list at all, the answer is the lowest of our
// own versions and not an error.
TEST(NegotiateProtocolVersion, PicksTheHighestCommonVersionElseOurLowest) {
  struct Case {
    const char* host;
    std::vector<int> ours;
    int want;
  };
  const Case cases[] = {
      {nullptr, {1}, 1},  {"", {1}, 1},          {"1", {1}, 1},       {"2,1", {1}, 1},
      {"3", {1}, 1},      {"1,2", {1, 2}, 2},    {"2, 1", {1, 2}, 2}, {"x,1", {1, 2}, 1},
      {"3,4", {1, 2}, 1}, {"2junk", {1, 2}, 1},  {",,2,", {1, 2}, 2},
  };
  for (const auto& c : cases) {
    // The null case prints as (unset), which tells it from the empty string in a failure message.
    EXPECT_EQ(qv::pluginsdk::NegotiateProtocolVersion(c.host, c.ours), c.want) << (c.host ? c.host : "(unset)");
  }
}

// The path goes in bare, with no "unix:" in front, because the network type has a field of its
// own. An empty last argument still leaves its separator, so the line ends in "grpc|" and keeps
// six fields.
TEST(HandshakeLine, HasSixFieldsAndTheBarePath) {
  EXPECT_EQ(qv::pluginsdk::HandshakeLine(1, "/tmp/plugin123", ""), "1|1|unix|/tmp/plugin123|grpc|");
  EXPECT_EQ(qv::pluginsdk::HandshakeLine(1, "/s/plugin1", "QUJD"), "1|1|unix|/s/plugin1|grpc|QUJD");
}

TEST(ToGrpcStatus, KeepsTheCodeOfAStatusErrorAndMakesEveryOtherErrorUnknown) {
  struct Case {
    const char* name;
    qv::Err err;
    grpc::StatusCode code;
    std::string message;
  };
  // Only the error itself is asked for its code: the one that wraps an Internal status becomes
  // UNKNOWN, with the outer text as its message. A status error that carries kOk must not become
  // an OK status, since the caller would then take a failed call for a success. Only a null error
  // gives OK.
  const Case cases[] = {
      {"no error", nullptr, grpc::StatusCode::OK, ""},
      {"status error", qv::StatusErr(qv::Code::kFailedPrecondition, "not configured"), grpc::StatusCode::FAILED_PRECONDITION,
       "not configured"},
      {"unauthenticated", qv::StatusErr(qv::Code::kUnauthenticated, "failed to x"), grpc::StatusCode::UNAUTHENTICATED,
       "failed to x"},
      {"plain error", qv::MakeError("upstream said no"), grpc::StatusCode::UNKNOWN, "upstream said no"},
      {"plain error wrapping a status", qv::WrapError("outer: inner", qv::StatusErr(qv::Code::kInternal, "inner")),
       grpc::StatusCode::UNKNOWN, "outer: inner"},
      {"status error claiming OK", qv::StatusErr(qv::Code::kOk, "odd"), grpc::StatusCode::UNKNOWN, "odd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grpc::Status st = qv::pluginsdk::ToGrpcStatus(c.err);
    EXPECT_EQ(st.error_code(), c.code);
    EXPECT_EQ(st.error_message(), c.message);
  }
}

TEST(ToGrpcStatus, ScrubsRegisteredSecrets) {
  // Registered secrets are held outside this test, so the test forgets its own at the end;
  // otherwise later tests in the process would run with it still registered.
  qv::log::RegisterSecret("tok-ABCDEF-123");
  grpc::Status st = qv::pluginsdk::ToGrpcStatus(qv::StatusErr(qv::Code::kInternal, "bad token tok-ABCDEF-123"));
  EXPECT_EQ(st.error_message(), "bad token [REDACTED]");
  qv::log::ForgetSecret("tok-ABCDEF-123");
}

// What a status message takes on the wire: gRPC percent-encodes every byte outside printable
// ASCII, and '%'.
size_t SentSize(const std::string& message) {
  size_t n = 0;
  // As an example, "a%" followed by a two-byte letter counts 1 + 3 + 6 = 10, though it is 4 bytes
  // long.
  for (unsigned char c : message) n += c < 0x20 || c > 0x7E || c == '%' ? 3 : 1;
  return n;
}

// A service's error text may be as long as its answer (1 MiB): the host's gRPC client takes
// 8 KiB of metadata by default and turned a longer status into RESOURCE_EXHAUSTED. The message
// keeps its code and its start, is cut to fit as sent, and says that it was cut.
TEST(ToGrpcStatus, CutsALongMessageToFitAsSentAndMarksIt) {
  // The lead is printable ASCII without a percent sign, so it takes as many bytes on the wire as
  // it has characters. The length arithmetic for the message that just fits, at the end of the
  // test, depends on this.
  const std::string lead = "failed to update JWT keys: status=500 500 Internal Server Error, err=Quorvnane error: ";
  struct Case {
    std::string name;
    std::string text;  // the service's text
  };
  for (const Case& c : std::vector<Case>{
           {"8 KiB of ASCII", std::string(8 * 1024, 'x')},
           {"1 MiB of ASCII", std::string(1 << 20, 'y')},
           {"two-byte UTF-8, each byte sent as three", [] {
              std::string t;
              // This makes 6000 bytes that take 18000 as sent. A cut that counted plain bytes
              // would keep about three times too much here, and so it would with the percent signs
              // below.
              for (int i = 0; i < 3000; ++i) t += "\xC3\xA9";
              return t;
            }()},
           {"percent signs", std::string(3000, '%')},
       }) {
    SCOPED_TRACE(c.name);
    grpc::Status st = qv::pluginsdk::ToGrpcStatus(qv::StatusErr(qv::Code::kUnauthenticated, lead + c.text));
    EXPECT_EQ(st.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    const std::string& m = st.error_message();
    EXPECT_LE(SentSize(m), qv::pluginsdk::kMaxStatusMessageBytes);
    // This check has to stop the test on failure: with a message shorter than the mark, the
    // subtractions below would wrap around, and back() on an empty string is undefined. It also
    // demands that some of the service's text is kept after the lead.
    ASSERT_GT(m.size(), lead.size() + qv::log::kCutMark.size());
    EXPECT_EQ(m.substr(m.size() - qv::log::kCutMark.size()), qv::log::kCutMark);
    const std::string kept = m.substr(0, m.size() - qv::log::kCutMark.size());
    EXPECT_EQ(kept, (lead + c.text).substr(0, kept.size())) << "the start of the message";
    // A character that does not fit is left out whole, so a little of the budget may stay unused.
    // The longest UTF-8 sequence has four bytes and takes 12 as sent, which leaves at most 11
    // unused; the two-byte letter here takes 6 and leaves at most 5.
    EXPECT_GT(SentSize(m), qv::pluginsdk::kMaxStatusMessageBytes - 12) << "cut no shorter than it must";
    // Whole UTF-8 sequences only.
    EXPECT_NE(static_cast<unsigned char>(kept.back()), 0xC3);
  }
  // A message that fits stays as it is.
  const std::string fits = lead + std::string(qv::pluginsdk::kMaxStatusMessageBytes - lead.size(), 'z');
  EXPECT_EQ(qv::pluginsdk::ToGrpcStatus(qv::MakeError(fits)).error_message(), fits);
}

// Secrets are scrubbed before the cut: a secret across the cut never shows in part.
TEST(ToGrpcStatus, ASecretAcrossTheCutIsScrubbedWhole) {
  const std::string secret = "tok-CUTACROSS-987654321";
  qv::log::RegisterSecret(secret);
  // A cut message has room for the limit less the mark. The secret starts 8 bytes before that
  // point, so cutting first would let "tok-CUTA" through.
  const size_t before = qv::pluginsdk::kMaxStatusMessageBytes - qv::log::kCutMark.size() - 8;
  const std::string message = std::string(before, 'a') + secret + std::string(8192, 'b');
  const std::string sent = qv::pluginsdk::ToGrpcStatus(qv::MakeError(message)).error_message();
  qv::log::ForgetSecret(secret);
  EXPECT_EQ(sent.find("tok-"), std::string::npos) << sent.substr(before - 8);
  EXPECT_EQ(sent.find("CUTACROSS"), std::string::npos) << sent.substr(before - 8);
  // "[REDACTED]" is 10 bytes and only 8 fit before the cut, so the marker itself may be cut. The
  // check therefore looks at its first four characters only.
  EXPECT_EQ(sent.substr(before, 4), "[RED");
}

TEST(FromGrpcStatus, RoundTrips) {
  // No error is a null pointer here, the same convention that ToGrpcStatus reads in the other
  // direction.
  EXPECT_EQ(qv::pluginsdk::FromGrpcStatus(grpc::Status::OK), nullptr);
  auto err = qv::pluginsdk::FromGrpcStatus(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "bad"));
  EXPECT_EQ(qv::CodeOf(err), qv::Code::kInvalidArgument);
  EXPECT_EQ(err->Error(), "bad");
}

// The stand-in host must flag what would break the real host, or the process tests prove
// nothing about the log.
TEST(HostLogReader, FlagsWhatWouldBreakTheHost) {
  struct Case {
    const char* line;
    bool json;
    const char* level;
    bool problem;
  };
  // The table has three kinds of outcome. A field of the wrong type or a bad timestamp makes the
  // whole line count as not JSON, at debug, with a problem. An unknown level such as "warning"
  // keeps the line as JSON but lowers it to debug, also with a problem. Plain text is no problem
  // at all: its level comes from a prefix such as "[WARN]" or "panic:", else it is debug. "[1,2]"
  // is valid JSON but no object, so it counts as plain text.
  const Case cases[] = {
      {R"({"@level":"info","@message":"m","@timestamp":"2026-12-16T17:05:09.123456Z","k":1})", true, "info", false},
      {R"({"@level":"warn","@message":"m","@timestamp":"2026-12-16T17:05:09.123456+01:00"})", true, "warn", false},
      {R"({"@level":"info","@message":5,"@timestamp":"2026-12-16T17:05:09.123456Z"})", false, "debug", true},
      {R"({"@level":"info","@message":null})", false, "debug", true},
      {R"({"@level":2,"@message":"m"})", false, "debug", true},
      {R"({"@level":"info","@message":"m","@timestamp":1700000000})", false, "debug", true},
      {R"({"@level":"info","@message":"m","@timestamp":"2026-12-16T17:05:09.123Z"})", false, "debug", true},
      {R"({"@level":"info","@message":"m","@timestamp":"2026-12-16 17:05:09.123456Z"})", false, "debug", true},
      {R"({"@level":"warning","@message":"m","@timestamp":"2026-12-16T17:05:09.123456Z"})", true, "debug", true},
      {"[WARN]  2026-12-16T17:05:09.123456Z plain", false, "warn", false},
      {"[ERROR] boom", false, "error", false},
      {"panic: oh no", false, "error", false},
      {"just text", false, "debug", false},
      {"[1,2]", false, "debug", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The list is new for each case, so a problem noted for one line cannot make the next one look
    // flagged.
    std::vector<std::string> problems;
    auto e = qv::standin::ParseLogLine(c.line, &problems);
    EXPECT_EQ(e.json, c.json);
    EXPECT_EQ(e.level, c.level);
    EXPECT_EQ(!problems.empty(), c.problem);
  }
}

TEST(HostLogReader, TimestampLayout) {
  struct Case {
    const char* ts;
    bool ok;
  };
  // The fraction must have exactly six digits, and the zone is needed, as Z or as an offset with a
  // colon. The date must exist in the calendar: February 29 passes in 2024, a leap year, and fails
  // in 2026.
  const Case cases[] = {
      {"2026-12-16T17:05:09.123456Z", true},       {"2026-12-16T17:05:09.000000-05:30", true},
      {"2024-02-29T00:00:00.000000Z", true},       {"2026-12-16T17:05:09Z", false},
      {"2026-12-16T17:05:09.12345Z", false},       {"2026-12-16T17:05:09.1234567Z", false},
      {"2026-13-16T17:05:09.123456Z", false},      {"2026-02-29T17:05:09.123456Z", false},
      {"2026-12-16T24:05:09.123456Z", false},      {"2026-12-16T17:05:09.123456", false},
      {"2026-12-16T17:05:09.123456+0100", false},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::standin::ValidHostTimestamp(c.ts), c.ok) << c.ts;
}

TEST(HostHandshakeReader, AcceptsWhatTheHostAccepts) {
  struct Case {
    const char* line;
    bool ok;
  };
  // The sixth field may be missing together with its separator, and a line end is allowed, but
  // five fields are the least. The first must be 1, the second a number, the network unix and the
  // protocol grpc.
  const Case cases[] = {
      {"1|1|unix|/tmp/plugin1|grpc|", true}, {"1|1|unix|/tmp/plugin1|grpc", true}, {"1|1|unix|/tmp/plugin1|grpc|\n", true},
      {"1|1|unix|/tmp/plugin1", false},       {"1|1|unix", false},                  {"2|1|unix|/tmp/p|grpc|", false},
      {"1|1|pipe|/tmp/p|grpc|", false},       {"1|x|unix|/tmp/p|grpc|", false},     {"1|1|unix|/tmp/p|netrpc|", false},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::standin::ParseHandshake(c.line).err == nullptr, c.ok) << c.line;
}

}  // namespace
