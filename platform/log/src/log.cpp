// Sinks and loggers.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "qv/log/log.hpp"

namespace qv::log {

namespace {

std::mutex& WriteMutex() {
  static std::mutex* m = new std::mutex();  // never destroyed: lines may be written until exit
  return *m;
}

// The one mutex, shared by the descriptor sinks, is held until the last byte is out: write may
// take only part of a line, and another thread's line could otherwise land in the gap.
void WriteAll(int fd, const std::string& data) {
  std::lock_guard lock(WriteMutex());
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    // After a short write the loop resumes at the first unsent byte: if 60 of 100 bytes went out,
    // the next call offers the last 40.
    off += static_cast<size_t>(n);
  }
}

class FdSink : public Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void WriteLine(std::string_view line) override {
    std::string data(line);
    data.push_back('\n');
    WriteAll(fd_, data);
  }

 private:
  int fd_;
};

std::atomic<int> g_stderr_fd{2};

// Looks the descriptor up for each line, so loggers built before SetStderrFd follow the change
// too. Serve depends on this when it turns fd 2 into a pipe to the host.
class StderrFdSink : public Sink {
 public:
  void WriteLine(std::string_view line) override {
    std::string data(line);
    data.push_back('\n');
    WriteAll(g_stderr_fd.load(), data);
  }
};

class LineLogger : public Logger {
 public:
  LineLogger(LoggerOptions options, Fields bound) : o_(std::move(options)), bound_(std::move(bound)) {
    // Log calls the sink without a null check, so a missing one is filled in here.
    if (!o_.sink) o_.sink = StderrSink();
  }

  // The first test matters when the logger's own level is kOff: a record at kOff would otherwise
  // pass the comparison.
  bool Enabled(Level level) const override { return level != Level::kOff && level >= o_.level; }

  void Log(Level level, std::string_view message, const Fields& fields) override {
    if (!Enabled(level)) return;
    Record r;
    r.level = level;
    r.time = o_.now ? o_.now() : std::chrono::system_clock::now();
    r.message = std::string(message);
    r.fields.reserve(bound_.size() + fields.size());
    // Bound fields go first, and FormatJSONLine drops from the end of an overlong line: with 3
    // bound and 5 passed, a cut to 4 keeps all 3 bound and 1 passed.
    r.fields.insert(r.fields.end(), bound_.begin(), bound_.end());
    r.fields.insert(r.fields.end(), fields.begin(), fields.end());
    o_.sink->WriteLine(o_.format == Format::kJSON ? FormatJSONLine(r, o_.module) : FormatTextLine(r));
  }

  LoggerPtr With(Fields fields) const override {
    Fields all = bound_;
    // Keys are not merged: one bound twice is written twice.
    all.insert(all.end(), std::make_move_iterator(fields.begin()), std::make_move_iterator(fields.end()));
    return std::make_shared<LineLogger>(o_, std::move(all));
  }

 private:
  LoggerOptions o_;
  Fields bound_;
};

struct DefaultHolder {
  std::mutex mu;
  LoggerPtr logger;
};

DefaultHolder& Holder() {
  static DefaultHolder* h = new DefaultHolder();  // never destroyed: background tasks log until exit
  return *h;
}

LoggerPtr BuiltInDefault() {
  LoggerOptions o;
  o.format = Format::kText;
  o.level = Level::kInfo;
  return NewLogger(std::move(o));
}

}  // namespace

SinkPtr NewFdSink(int fd) { return std::make_shared<FdSink>(fd); }

SinkPtr StderrSink() {
  static SinkPtr* s = new SinkPtr(std::make_shared<StderrFdSink>());
  return *s;
}

void SetStderrFd(int fd) { g_stderr_fd.store(fd); }
int StderrFd() { return g_stderr_fd.load(); }

void MemorySink::WriteLine(std::string_view line) {
  std::lock_guard lock(mu_);
  lines_.emplace_back(line);
}

std::vector<std::string> MemorySink::Lines() const {
  std::lock_guard lock(mu_);
  return lines_;
}

LoggerPtr NewLogger(LoggerOptions options) { return std::make_shared<LineLogger>(std::move(options), Fields{}); }

LoggerPtr NewHostLogger() {
  LoggerOptions o;
  o.format = Format::kJSON;
  o.level = Level::kTrace;
  return NewLogger(std::move(o));
}

LoggerPtr Default() {
  auto& h = Holder();
  std::lock_guard lock(h.mu);
  if (!h.logger) h.logger = BuiltInDefault();
  return h.logger;
}

void SetDefault(LoggerPtr logger) {
  auto& h = Holder();
  std::lock_guard lock(h.mu);
  // Null brings back the built-in logger, so Default never returns null. Callers that already hold
  // the previous pointer keep logging through it.
  h.logger = logger ? std::move(logger) : BuiltInDefault();
}

}  // namespace qv::log
