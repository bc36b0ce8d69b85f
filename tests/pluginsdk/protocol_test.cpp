// Protocol details of the framework and of the stand-in host's reading, one table each.
#include <gtest/gtest.h>

#include "qv/log/log.hpp"
#include "qv/pluginsdk/serve.hpp"
#include "qv/pluginsdk/status.hpp"
#include "qv/standin/host.hpp"

namespace {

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
    EXPECT_EQ(qv::pluginsdk::NegotiateProtocolVersion(c.host, c.ours), c.want) << (c.host ? c.host : "(unset)");
  }
}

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
  qv::log::RegisterSecret("tok-ABCDEF-123");
  grpc::Status st = qv::pluginsdk::ToGrpcStatus(qv::StatusErr(qv::Code::kInternal, "bad token tok-ABCDEF-123"));
  EXPECT_EQ(st.error_message(), "bad token [REDACTED]");
  qv::log::ForgetSecret("tok-ABCDEF-123");
}

TEST(FromGrpcStatus, RoundTrips) {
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
  const Case cases[] = {
      {"1|1|unix|/tmp/plugin1|grpc|", true}, {"1|1|unix|/tmp/plugin1|grpc", true}, {"1|1|unix|/tmp/plugin1|grpc|\n", true},
      {"1|1|unix|/tmp/plugin1", false},       {"1|1|unix", false},                  {"2|1|unix|/tmp/p|grpc|", false},
      {"1|1|pipe|/tmp/p|grpc|", false},       {"1|x|unix|/tmp/p|grpc|", false},     {"1|1|unix|/tmp/p|netrpc|", false},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::standin::ParseHandshake(c.line).err == nullptr, c.ok) << c.line;
}

}  // namespace
