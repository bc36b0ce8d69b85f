// The logger's line forms: exact lines for a table of records, and every JSON line read back
// the way the plugin host reads it.
#include <unistd.h>

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qv/log/log.hpp"
#include "qv/standin/host.hpp"

namespace {

using namespace std::chrono;
using qv::log::Field;
using qv::log::Fields;
using qv::log::Level;
using qv::log::Record;

// The 789 nanoseconds past the microsecond are there to show truncation: .123456789 must print as
// .123456, where rounding to the nearest microsecond would give .123457.
system_clock::time_point FixedTime() {
  return sys_days{year{2026} / 12 / 16} + hours(17) + minutes(5) + seconds(9) + microseconds(123456) + nanoseconds(789);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// FixedTime() as the formatter must print it. The expected lines are built from this text and the
// records carry that time, so the two change together.
const char* kTs = "2026-12-16T17:05:09.123456Z";

// Every record gets the same fixed time, so a test can compare the whole line, timestamp included,
// instead of matching parts of it.
Record Rec(Level level, std::string message, Fields fields = {}) {
  Record r;
  r.level = level;
  r.time = FixedTime();
  r.message = std::move(message);
  r.fields = std::move(fields);
  return r;
}

// Returns the start of a JSON line without its closing brace: the caller appends ",\"key\":value"
// pairs and then "}". The message must already be escaped, as it is pasted in unchanged. A line
// with a module cannot be built from it, because "@module" stands between "@message" and
// "@timestamp".
std::string Head(const char* level, const std::string& escaped_message) {
  return std::string("{\"@level\":\"") + level + "\",\"@message\":\"" + escaped_message + "\",\"@timestamp\":\"" + kTs + "\"";
}

TEST(FormatTimestamp, SixFractionalDigitsInUTC) {
  struct Case {
    system_clock::time_point t;
    const char* want;
  };
  // The cases hold the fraction to exactly six digits, cut and never rounded: 999 ns after the
  // epoch is still .000000. A time before the epoch needs its seconds rounded down, not towards
  // zero: -1 microsecond is second -1 plus 999999 microseconds, hence 23:59:59.999999 of the day
  // before.
  const Case cases[] = {
      {FixedTime(), "2026-12-16T17:05:09.123456Z"},
      {system_clock::time_point{}, "1970-01-01T00:00:00.000000Z"},
      {system_clock::time_point{} + nanoseconds(999), "1970-01-01T00:00:00.000000Z"},
      {system_clock::time_point{} + microseconds(1), "1970-01-01T00:00:00.000001Z"},
      {system_clock::time_point{} - microseconds(1), "1969-12-31T23:59:59.999999Z"},
      {sys_days{year{2024} / 2 / 29} + hours(23) + minutes(59) + seconds(59) + microseconds(999999),
       "2024-02-29T23:59:59.999999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::log::FormatTimestamp(c.t), c.want);
    EXPECT_TRUE(qv::standin::ValidHostTimestamp(qv::log::FormatTimestamp(c.t)));
  }
}

// One record and the exact line it must give. An empty module means that the line has no "@module"
// key at all.
struct JsonCase {
  const char* name;
  Record record;
  std::string module;
  std::string want;
};

// Fields keep the order they were given in and follow the logger's own keys. JSON has no number
// for NaN or an infinity, so those become strings; a duration becomes seconds (1500 ms gives 1.5)
// and a null error the text "<nil>". A field named like one of the four keys the logger writes
// itself gets a "_" in front, so a line never holds such a key twice; "@caller" is not among them
// and stays as it is.
TEST(FormatJSONLine, ExactLines) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In invalid UTF-8, each byte that belongs to no valid sequence becomes one U+FFFD: a C3
  // followed by "(" gives one and keeps the "(", while ED A0 80, an encoded surrogate, gives
  // three. Literals such as "a\xFF" "b" are split because a hex escape takes in every hex digit
  // after it, and "b" is one.
  const JsonCase cases[] = {
      {"plain message", Rec(Level::kInfo, "hello"), "", Head("info", "hello") + "}"},
      {"each level name", Rec(Level::kTrace, "t"), "", Head("trace", "t") + "}"},
      {"debug", Rec(Level::kDebug, "d"), "", Head("debug", "d") + "}"},
      {"warn", Rec(Level::kWarn, "w"), "", Head("warn", "w") + "}"},
      {"error", Rec(Level::kError, "e"), "", Head("error", "e") + "}"},
      {"escapes", Rec(Level::kInfo, "a \"q\" \\ b\nc\rd\te\x01\x1f\x7f"), "",
       Head("info", "a \\\"q\\\" \\\\ b\\nc\\rd\\te\\u0001\\u001f\\u007f") + "}"},
      {"utf-8 kept", Rec(Level::kInfo, "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x94\x91"), "",
       Head("info", "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x94\x91") + "}"},
      {"invalid utf-8 replaced", Rec(Level::kInfo, "a\xFF" "b\xC3(\xED\xA0\x80"), "",
       Head("info", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") + "}"},
      {"typed fields",
       Rec(Level::kInfo, "m",
           {{"n", 42},
            {"neg", -7},
            {"u", std::numeric_limits<uint64_t>::max()},
            {"b", false},
            {"d", 0.25},
            {"nan", nan},
            {"inf", -std::numeric_limits<double>::infinity()},
            {"null", nullptr},
            {"s", "x y"},
            {"list", std::vector<std::string>{"a", "b\"c"}},
            {"err", qv::MakeError("boom")},
            {"nilerr", qv::Err{}},
            {"dur", milliseconds(1500)}}),
       "",
       Head("info", "m") +
           ",\"n\":42,\"neg\":-7,\"u\":18446744073709551615,\"b\":false,\"d\":0.25,\"nan\":\"NaN\",\"inf\":\"-Inf\","
           "\"null\":null,\"s\":\"x y\",\"list\":[\"a\",\"b\\\"c\"],\"err\":\"boom\",\"nilerr\":\"<nil>\",\"dur\":1.5}"},
      {"reserved keys cannot replace ours",
       Rec(Level::kInfo, "m", {{"@message", 5}, {"@level", nullptr}, {"@timestamp", 1}, {"@module", "x"}, {"@caller", "c"}}),
       "", Head("info", "m") + ",\"_@message\":5,\"_@level\":null,\"_@timestamp\":1,\"_@module\":\"x\",\"@caller\":\"c\"}"},
      {"secret value", Rec(Level::kInfo, "m", {{"access_key", qv::log::Secret("AKIA-very-secret")}}), "",
       Head("info", "m") + ",\"access_key\":\"[REDACTED]\"}"},
      {"module", Rec(Level::kInfo, "m"), "ua",
       std::string("{\"@level\":\"info\",\"@message\":\"m\",\"@module\":\"ua\",\"@timestamp\":\"") + kTs + "\"}"},
      {"escaped key", Rec(Level::kInfo, "m", {{"a\"b\n", 1}}), "", Head("info", "m") + ",\"a\\\"b\\n\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = qv::log::FormatJSONLine(c.record, c.module);
    EXPECT_EQ(line, c.want);
    // Read back as the host reads it.
    std::vector<std::string> problems;
    auto entry = qv::standin::ParseLogLine(line, &problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
    EXPECT_TRUE(entry.json);
    EXPECT_EQ(entry.level, qv::log::LevelName(c.record.level));
    // The reader splits the stream at line breaks, so a raw one inside a record would turn it into
    // two broken entries.
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

// The level tag is padded to eight characters ("[INFO]" and two spaces, "[TRACE]" and one), so the
// timestamps line up. The colon after the message appears only when fields follow. The message is
// not quoted and keeps its quotes and backslashes, but a line break in it is written as \n, so
// that a record stays on one line.
TEST(FormatTextLine, ExactLines) {
  struct Case {
    const char* name;
    Record record;
    std::string want;
  };
  // A std::string rather than the bare pointer, so that "[INFO]  " + ts joins text; two character
  // pointers cannot be added.
  const std::string ts = kTs;
  const Case cases[] = {
      {"info", Rec(Level::kInfo, "hello"), "[INFO]  " + ts + " hello"},
      {"trace", Rec(Level::kTrace, "t"), "[TRACE] " + ts + " t"},
      {"debug", Rec(Level::kDebug, "d"), "[DEBUG] " + ts + " d"},
      {"warn", Rec(Level::kWarn, "w"), "[WARN]  " + ts + " w"},
      {"error", Rec(Level::kError, "e"), "[ERROR] " + ts + " e"},
      {"message stays readable, line breaks escaped", Rec(Level::kInfo, "say \"hi\" to C:\\x\nnext"),
       "[INFO]  " + ts + " say \"hi\" to C:\\x\\nnext"},
      {"fields",
       Rec(Level::kWarn, "Loaded server id",
           {{"server_id", "1b4e28ba-2fa1-11d2-883f-0016d3cca427"},
            {"n", 3},
            {"space", "a b"},
            {"quote", "a\"b"},
            {"eq", "k=v"},
            {"empty", ""},
            {"ok", true},
            {"nil", nullptr},
            {"list", std::vector<std::string>{"a", "b c"}},
            {"key", qv::log::Secret("hunter2hunter2")}}),
       "[WARN]  " + ts +
           " Loaded server id: server_id=1b4e28ba-2fa1-11d2-883f-0016d3cca427 n=3 space=\"a b\" quote=\"a\\\"b\" "
           "eq=\"k=v\" empty=\"\" ok=true nil=<nil> list=[a,\"b c\"] key=[REDACTED]"},
      {"field with line break", Rec(Level::kError, "m", {{"error", qv::MakeError("x\ny")}}),
       "[ERROR] " + ts + " m: error=\"x\\ny\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = qv::log::FormatTextLine(c.record);
    EXPECT_EQ(line, c.want);
    // The host takes the level from the tag of a plain line.
    auto entry = qv::standin::ParseLogLine(line, nullptr);
    EXPECT_FALSE(entry.json);
    EXPECT_EQ(entry.level, qv::log::LevelName(c.record.level));
  }
}

// One field of each kind of value, in both line forms: the JSON form quotes every text (the
// words for non-finite numbers and the redaction mark too), the plain form only texts that
// would not read back as one word.
TEST(FormatLines, EachKindOfValueInBothForms) {
  struct Case {
    const char* name;
    qv::log::Value value;
    std::string json;
    std::string text;
  };
  // A double is written with the fewest digits that read back as the same value, so 0.1 stays 0.1
  // and a third takes sixteen digits; negative zero keeps its sign. Replacing invalid bytes does
  // not by itself make the plain form quote a word, and neither does the U+2028 separator. An
  // empty secret shows the same mark as a set one, so a line does not tell the two apart.
  const Case cases[] = {
      {"null", nullptr, "null", "<nil>"},
      {"true", true, "true", "true"},
      {"false", false, "false", "false"},
      {"smallest int64", std::numeric_limits<int64_t>::min(), "-9223372036854775808", "-9223372036854775808"},
      {"largest uint64", std::numeric_limits<uint64_t>::max(), "18446744073709551615", "18446744073709551615"},
      {"double, shortest form", 0.1, "0.1", "0.1"},
      {"double, all digits", 1.0 / 3, "0.3333333333333333", "0.3333333333333333"},
      {"double, exponent", 1e300, "1e+300", "1e+300"},
      {"negative zero", -0.0, "-0", "-0"},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), "\"NaN\"", "NaN"},
      {"+Inf", std::numeric_limits<double>::infinity(), "\"+Inf\"", "+Inf"},
      {"-Inf", -std::numeric_limits<double>::infinity(), "\"-Inf\"", "-Inf"},
      {"duration in seconds", milliseconds(250), "0.25", "0.25"},
      {"word", "word", "\"word\"", "word"},
      {"empty text", "", "\"\"", "\"\""},
      {"text with a space", "a b", "\"a b\"", "\"a b\""},
      {"text with '='", "k=v", "\"k=v\"", "\"k=v\""},
      {"text with a backslash", "C:\\x", "\"C:\\\\x\"", "\"C:\\\\x\""},
      {"control characters", "a\tb\x01", "\"a\\tb\\u0001\"", "\"a\\tb\\u0001\""},
      {"DEL", "a\x7f", "\"a\\u007f\"", "\"a\\u007f\""},
      {"utf-8 kept, line separator too", "\xC3\xA9\xE2\x80\xA8", "\"\xC3\xA9\xE2\x80\xA8\"", "\xC3\xA9\xE2\x80\xA8"},
      {"invalid utf-8 replaced in a bare word", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\"", "a\xEF\xBF\xBD" "b"},
      {"html characters as they are", "<&>", "\"<&>\"", "<&>"},
      {"null error", qv::Err{}, "\"<nil>\"", "<nil>"},
      {"error text", qv::MakeError("no such key"), "\"no such key\"", "\"no such key\""},
      {"secret", qv::log::Secret("hunter2hunter2"), "\"[REDACTED]\"", "[REDACTED]"},
      {"empty secret", qv::log::Secret(""), "\"[REDACTED]\"", "[REDACTED]"},
      {"empty list", std::vector<std::string>{}, "[]", "[]"},
      {"list", std::vector<std::string>{"a", "b c", "", "d\xFF"},
       "[\"a\",\"b c\",\"\",\"d\xEF\xBF\xBD\"]", "[a,\"b c\",\"\",d\xEF\xBF\xBD]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One record goes through both formatters, so a difference between the two results comes from
    // the form alone.
    Record r = Rec(Level::kInfo, "m", {{"v", c.value}});
    EXPECT_EQ(qv::log::FormatJSONLine(r), Head("info", "m") + ",\"v\":" + c.json + "}");
    EXPECT_EQ(qv::log::FormatTextLine(r), std::string("[INFO]  ") + kTs + " m: v=" + c.text);
  }
}

// A line too long for the host: every text is cut to 1024 bytes, never inside a UTF-8
// sequence, and marked; the redaction mark and the other values stay whole.
TEST(FormatJSONLine, OverlongLinesCutEachTextAlike) {
  const std::string ascii(70000, 'x');
  // After "yy" come groups of three bytes, so 340 whole groups end at offset 1022. The next "x" is
  // byte 1022, C3 is byte 1023 and A9 is byte 1024. A cut at 1024 would leave C3 without its
  // second byte, so the text has to end at 1023.
  const std::string multibyte = "yy" + Repeat("x\xC3\xA9", 30000);  // byte 1024 continues a sequence
  // The mark is added after the kept bytes and not counted among them: 1024 bytes and 14 of mark
  // make 1038.
  const std::string cut = ascii.substr(0, 1024) + "...(truncated)";
  const std::string cut_multibyte = multibyte.substr(0, 1023) + "...(truncated)";
  // The list shows that the cut applies to each text by itself: "short" stays whole beside a
  // neighbour that is cut. The secret is as long as the first text, yet only its mark is written,
  // so there is nothing to cut.
  Record r = Rec(Level::kInfo, "m",
                 {{"s", ascii},
                  {"list", std::vector<std::string>{"short", multibyte}},
                  {"key", qv::log::Secret(ascii)},
                  {"n", 7},
                  {"d", 2.5},
                  {"inf", std::numeric_limits<double>::infinity()}});
  EXPECT_EQ(qv::log::FormatJSONLine(r), Head("info", "m") + ",\"s\":\"" + cut + "\",\"list\":[\"short\",\"" + cut_multibyte +
                                            "\"],\"key\":\"[REDACTED]\",\"n\":7,\"d\":2.5,\"inf\":\"+Inf\"}");
  // The plain form has no such limit.
  EXPECT_NE(qv::log::FormatTextLine(r).find(" s=" + ascii + " "), std::string::npos);
}

// Checks only the bound and that the host still reads the line as JSON without complaint, not
// which parts were given up to get there.
TEST(FormatJSONLine, OverlongRecordsStayWithinTheHostsLineBuffer) {
  struct Case {
    const char* name;
    Record record;
  };
  Fields many;
  // Many small fields instead of one long text: written in full they take about 378,000 bytes, and
  // their values are numbers, so cutting texts does not shorten this line.
  for (int i = 0; i < 20000; ++i) many.push_back({"field_" + std::to_string(i), i});
  const Case cases[] = {
      {"long message", Rec(Level::kInfo, std::string(200000, 'm'))},
      {"long value", Rec(Level::kInfo, "m", {{"pem", std::string(100000, 'x')}})},
      {"long multibyte value", Rec(Level::kInfo, "m", {{"v", Repeat("x\xC3\xA9", 40000)}})},
      {"many fields", Rec(Level::kInfo, "m", many)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = qv::log::FormatJSONLine(c.record);
    EXPECT_LE(line.size(), qv::log::kMaxLineBytes);
    std::vector<std::string> problems;
    auto e = qv::standin::ParseLogLine(line, &problems);
    EXPECT_TRUE(e.json);
    EXPECT_TRUE(problems.empty());
  }
}

TEST(Logger, WritesEnabledLevelsWithBoundFields) {
  auto sink = std::make_shared<qv::log::MemorySink>();
  qv::log::LoggerOptions o;
  o.format = qv::log::Format::kJSON;
  o.level = Level::kWarn;
  o.sink = sink;
  // The clock is replaced so that the lines carry kTs, which Head() expects.
  o.now = [] { return FixedTime(); };
  auto logger = qv::log::NewLogger(o);
  // The child writes to the same sink as its parent, and its bound fields come before those of the
  // call. The parent does not gain them: its own line below has no "plugin".
  auto child = logger->With({{"plugin", "ua"}});
  logger->Trace("t");
  logger->Debug("d");
  logger->Info("i");
  logger->Warn("w", {{"k", 1}});
  child->Error("e", {{"k", 2}});
  EXPECT_FALSE(logger->Enabled(Level::kInfo));
  EXPECT_TRUE(logger->Enabled(Level::kError));
  // Comparing the whole list also proves that the three calls below warn wrote nothing.
  EXPECT_EQ(sink->Lines(), (std::vector<std::string>{Head("warn", "w") + ",\"k\":1}",
                                                      Head("error", "e") + ",\"plugin\":\"ua\",\"k\":2}"}));
}

// A pipe takes the place of standard error, so the test reads the bytes that really reach the
// descriptor. Both lines are written before anything reads them, so they have to fit in the pipe's
// buffer; much more output would block the test.
TEST(Logger, HostLoggerWritesJSONFromTraceAndDefaultWritesTextFromInfo) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  int old = qv::log::StderrFd();
  qv::log::SetStderrFd(p[1]);
  // Drops any default logger set earlier in this process, so that Default() gives the built-in
  // one, which writes text from info up.
  qv::log::SetDefault(nullptr);
  qv::log::NewHostLogger()->Trace("host trace", {{"count", 1}});
  qv::log::Default()->Debug("dropped");
  qv::log::Default()->Info("default info");
  // The old descriptor goes back before the pipe's write end is closed, otherwise later log lines
  // would go to a closed descriptor. The close itself is what ends the read loop: while a write
  // end is open, read() waits for more instead of returning 0.
  qv::log::SetStderrFd(old);
  ::close(p[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(p[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(p[0]);
  auto nl = out.find('\n');
  ASSERT_NE(nl, std::string::npos);
  auto first = nlohmann::json::parse(out.substr(0, nl));
  EXPECT_EQ(first["@level"], "trace");
  EXPECT_EQ(first["@message"], "host trace");
  EXPECT_EQ(first["count"], 1);
  std::string second = out.substr(nl + 1);
  EXPECT_EQ(second.rfind("[INFO]  ", 0), 0u) << second;
  EXPECT_NE(second.find(" default info\n"), std::string::npos);
  // Searches all the output, so the debug line may appear neither before nor after the two
  // expected ones.
  EXPECT_EQ(out.find("dropped"), std::string::npos);
}

// When one secret contains another, the longer has to be replaced first: hiding "tokenABC" first
// would turn "tokenABCDEF" into "[REDACTED]DEF" and show its tail.
TEST(Redact, ReplacesRegisteredSecretsEverywhereInALine) {
  qv::log::RegisterSecret("tokenABC");
  qv::log::RegisterSecret("tokenABCDEF");  // contains the first: replaced whole
  qv::log::RegisterSecret("abc");          // too short to scrub
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"no secret here: abc", "no secret here: abc"},
      {"t=tokenABC and tokenABC", "t=[REDACTED] and [REDACTED]"},
      {"long tokenABCDEF", "long [REDACTED]"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::log::Redact(c.in), c.want);

  // The secret stands in the message, a field's key, its value and a list element, since any of
  // them can carry one into a line.
  auto r = Rec(Level::kInfo, "auth with tokenABC", {{"tokenABC", "x tokenABC"}, {"list", std::vector<std::string>{"tokenABC"}}});
  EXPECT_EQ(qv::log::FormatJSONLine(r), Head("info", "auth with [REDACTED]") +
                                            ",\"[REDACTED]\":\"x [REDACTED]\",\"list\":[\"[REDACTED]\"]}");
  EXPECT_EQ(qv::log::FormatTextLine(r), std::string("[INFO]  ") + kTs +
                                            " auth with [REDACTED]: [REDACTED]=\"x [REDACTED]\" list=[[REDACTED]]");
  // The registry belongs to the whole process, so texts left in it would be hidden in the lines of
  // later tests too.
  qv::log::ForgetSecret("tokenABC");
  qv::log::ForgetSecret("tokenABCDEF");
  EXPECT_EQ(qv::log::Redact("tokenABC"), "tokenABC");
}

// The registry keeps the latest texts, a text registered again once, and besides them what is
// kept: however many other texts come, a kept one stays hidden; when its last holder ends it is
// one of the latest, and goes with them.
TEST(Redact, AKeptTextStaysHiddenWhateverElseIsRegistered) {
  // Registers one text more than the registry keeps, enough to push out everything held only as
  // one of the latest. Each call needs a prefix of its own, since a text registered again counts
  // once and would push nothing out.
  auto flood = [](const std::string& prefix) {
    for (size_t i = 0; i <= qv::log::kMaxSecrets; ++i) qv::log::RegisterSecret(prefix + std::to_string(i));
  };
  qv::log::RegisterSecret("registered-once-2");
  // If every repeat took a place of its own, these kMaxSecrets + 1 calls would have pushed
  // "registered-once-2" out.
  for (size_t i = 0; i <= qv::log::kMaxSecrets; ++i) qv::log::RegisterSecret("again-and-again-1");
  EXPECT_EQ(qv::log::Redact("registered-once-2"), "[REDACTED]") << "registered again, a text counts once";

  // The holders sit in optionals so that reset() can end each of them at a chosen step, with a
  // flood between the two.
  std::optional<qv::log::KeptSecret> live(std::in_place, "live-token-7Qx");
  std::optional<qv::log::KeptSecret> copy(std::in_place, *live);
  flood("cloud-proof-a-");
  EXPECT_EQ(qv::log::Redact("t=live-token-7Qx"), "t=[REDACTED]");
  EXPECT_EQ(qv::log::Redact("registered-once-2"), "registered-once-2") << "the latest only";
  // Only the copy holds the text now. If the end of the first holder released it, the next flood
  // would push it out.
  live.reset();
  flood("cloud-proof-b-");
  EXPECT_EQ(qv::log::Redact("t=live-token-7Qx"), "t=[REDACTED]") << "another holder keeps it";
  copy.reset();
  EXPECT_EQ(qv::log::Redact("t=live-token-7Qx"), "t=[REDACTED]") << "released, it is one of the latest";
  // With no holder left, the text has only its place among the latest, and this flood takes it:
  // the line shows it in clear again.
  flood("cloud-proof-c-");
  EXPECT_EQ(qv::log::Redact("t=live-token-7Qx"), "t=live-token-7Qx");
  for (size_t i = 0; i <= qv::log::kMaxSecrets; ++i) qv::log::ForgetSecret("cloud-proof-c-" + std::to_string(i));
}

}  // namespace
