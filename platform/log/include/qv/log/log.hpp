#pragma once
// The process's levelled, structured logger: a message plus key-value pairs, written one
// record per line. Two line forms:
//   - plain text, for the process's default logger:
//       [INFO]  2026-12-16T17:05:09.123456Z Loaded server id: server_id=1b4e...
//   - JSON, the form the plugin host parses from our standard error:
//       {"@level":"info","@message":"Loaded server id","@timestamp":"2026-12-16T17:05:09.123456Z","server_id":"1b4e..."}
// Secrets never reach a line: a value wrapped in Secret is written as "[REDACTED]", and every
// text registered with RegisterSecret is replaced by "[REDACTED]" wherever it shows up in a
// line (message, keys, values, error texts).
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "quorvane/qv/errors.hpp"

namespace qv::log {

enum class Level : int { kTrace = 0, kDebug = 1, kInfo = 2, kWarn = 3, kError = 4, kOff = 5 };

// "trace", "debug", "info", "warn", "error", "off".
std::string_view LevelName(Level level);

// What a secret value is written as.
inline constexpr std::string_view kRedacted = "[REDACTED]";

// A value that must never be logged. Its text is reachable only through Reveal().
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}
  const std::string& Reveal() const { return value_; }
  bool empty() const { return value_.empty(); }

 private:
  std::string value_;
};

// Registers a text that must never appear in a log line (an access key, a token). Texts
// shorter than kMinSecretLength are ignored: scrubbing them would mangle ordinary words.
// The registry keeps the latest kMaxSecrets texts (a text registered again counts once, as
// the latest), and besides them every text a KeptSecret holds.
inline constexpr size_t kMinSecretLength = 4;
inline constexpr size_t kMaxSecrets = 256;
void RegisterSecret(std::string_view secret);
// Removes a text from the latest ones (after a credential has been replaced for good); a text
// a KeptSecret holds stays.
void ForgetSecret(std::string_view secret);

// Keeps a text in the registry for as long as it lives, whatever else is registered meanwhile:
// the credentials and the token in use, which a flood of other registrations (a cloud proof
// for each attempt of a long outage) must not push out of the latest kMaxSecrets. When the
// last KeptSecret of a text ends, the text joins the latest ones, as if registered then. What
// is kept is bounded by the KeptSecrets alive.
class KeptSecret {
 public:
  KeptSecret() = default;
  explicit KeptSecret(std::string secret);
  KeptSecret(const KeptSecret& o);
  KeptSecret(KeptSecret&& o) noexcept : secret_(std::move(o.secret_)) { o.secret_.clear(); }
  KeptSecret& operator=(KeptSecret o) noexcept {
    std::swap(secret_, o.secret_);
    return *this;
  }
  ~KeptSecret();

 private:
  std::string secret_;  // empty: holds nothing
};
// text with every registered secret replaced by kRedacted.
std::string Redact(std::string_view text);

// One value of a key-value pair. Built implicitly from the usual types; an error is written
// as its text (null error: "<nil>").
class Value {
 public:
  using Strings = std::vector<std::string>;
  using Storage = std::variant<std::nullptr_t, bool, int64_t, uint64_t, double, std::string, Secret, Strings>;

  Value() : v_(nullptr) {}
  Value(std::nullptr_t) : v_(nullptr) {}
  Value(bool b) : v_(b) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>, int> = 0>
  Value(T i) : v_(static_cast<int64_t>(i)) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>, int> = 0>
  Value(T u) : v_(static_cast<uint64_t>(u)) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(static_cast<double>(f)) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Secret s) : v_(std::move(s)) {}
  Value(Strings list) : v_(std::move(list)) {}
  Value(const Err& e) : v_(ErrorText(e)) {}
  template <class Rep, class Period>
  Value(std::chrono::duration<Rep, Period> d)  // a duration is written in seconds
      : v_(std::chrono::duration<double>(d).count()) {}

  const Storage& storage() const { return v_; }

 private:
  Storage v_;
};

struct Field {
  std::string key;
  Value value;
};
using Fields = std::vector<Field>;

// One log record.
struct Record {
  Level level = Level::kInfo;
  std::chrono::system_clock::time_point time;
  std::string message;
  Fields fields;
};

// What a text cut short ends with.
inline constexpr std::string_view kCutMark = "...(truncated)";
// text cut to at most max_bytes (never inside a UTF-8 sequence) and marked with kCutMark;
// unchanged when it is not longer.
std::string CutText(std::string text, size_t max_bytes);

// The host's timestamp layout: UTC, exactly six fractional digits, e.g.
// "2026-12-16T17:05:09.123456Z". Sub-microsecond parts are cut off, not rounded.
std::string FormatTimestamp(std::chrono::system_clock::time_point t);

// The longest line the host reads in one piece (its read buffer is 64 KiB); longer records
// are shortened (long texts cut, then trailing fields dropped) to stay below it.
inline constexpr size_t kMaxLineBytes = 64 * 1024 - 1;

// A JSON line (no trailing newline). Keys "@level", "@message", "@timestamp", "@module"
// (only when module is not empty), then the fields in their order. A field whose key is one
// of the four "@" keys is written with a leading "_" so that it cannot replace them.
// Invalid UTF-8 is replaced by U+FFFD; non-finite numbers are written as texts.
std::string FormatJSONLine(const Record& record, std::string_view module = {});
// A plain text line (no trailing newline): the level tag ("[INFO]", the prefix by which the
// host recognises the level of a plain line) padded with spaces to eight characters, the
// timestamp, the message, then ": " and the fields as key=value separated by spaces. Texts
// with spaces, quotes, '=' or control characters are quoted with escapes, so a record is
// always one line.
std::string FormatTextLine(const Record& record);

// Where lines go. WriteLine gets a line without its newline and writes it, with the
// newline, in one piece.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void WriteLine(std::string_view line) = 0;
};
using SinkPtr = std::shared_ptr<Sink>;

// A sink writing to a file descriptor (not owned); lines of all fd sinks of the process are
// serialised, so they never interleave.
SinkPtr NewFdSink(int fd);
// A sink writing to the process's standard error as set by SetStderrFd (fd 2 at start). The
// plugin framework points it at a copy of the original standard error before it redirects
// fd 2, so log lines keep reaching the host.
SinkPtr StderrSink();
void SetStderrFd(int fd);
int StderrFd();

// A sink that keeps the lines in memory (tests).
class MemorySink : public Sink {
 public:
  void WriteLine(std::string_view line) override;
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

class Logger;
using LoggerPtr = std::shared_ptr<Logger>;

class Logger {
 public:
  virtual ~Logger() = default;

  // Writes a record when level is enabled.
  virtual void Log(Level level, std::string_view message, const Fields& fields) = 0;
  virtual bool Enabled(Level level) const = 0;
  // A logger that adds fields to every record, before the record's own.
  virtual LoggerPtr With(Fields fields) const = 0;

  void Trace(std::string_view message, const Fields& fields = {}) { Log(Level::kTrace, message, fields); }
  void Debug(std::string_view message, const Fields& fields = {}) { Log(Level::kDebug, message, fields); }
  void Info(std::string_view message, const Fields& fields = {}) { Log(Level::kInfo, message, fields); }
  void Warn(std::string_view message, const Fields& fields = {}) { Log(Level::kWarn, message, fields); }
  void Error(std::string_view message, const Fields& fields = {}) { Log(Level::kError, message, fields); }
};

enum class Format { kText, kJSON };

struct LoggerOptions {
  Format format = Format::kText;
  Level level = Level::kInfo;  // the lowest level written
  std::string module;          // JSON only: the "@module" key, left out when empty
  SinkPtr sink;                // null: StderrSink()
  // The clock (tests); null: the system clock.
  std::chrono::system_clock::time_point (*now)() = nullptr;
};
LoggerPtr NewLogger(LoggerOptions options);

// The JSON logger the plugin host reads: JSON lines on standard error, lowest level trace.
LoggerPtr NewHostLogger();

// The process's default logger: plain text lines on standard error, lowest level info.
LoggerPtr Default();
// Replaces the default logger (null restores the built-in one).
void SetDefault(LoggerPtr logger);

}  // namespace qv::log
