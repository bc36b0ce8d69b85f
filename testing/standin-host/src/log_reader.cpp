// The host's reading of the plugin's standard error and of its handshake line.
#include <algorithm>
#include <cctype>
#include <regex>

#include "qv/core/ascii.hpp"
#include "qv/standin/host.hpp"

namespace qv::standin {

namespace {

// The two bounds stop at each other, so a string of nothing but spaces gives an empty one. The
// casts matter because isspace is undefined for negative char values.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = LowerASCII(c);
  return s;
}

// Searching backwards from position 0 can match only at the start, so a long line is not scanned.
bool HasPrefix(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// A plain line: its level from the tag it starts with, else debug.
void PlainLine(LogEntry& e) {
  // The timestamp is left alone, so an entry turned plain because of its timestamp still carries
  // the refused text. The tag stays in the message.
  e.json = false;
  e.message = e.raw;
  static const std::pair<const char*, const char*> tags[] = {
      {"[TRACE]", "trace"}, {"[DEBUG]", "debug"}, {"[INFO]", "info"}, {"[WARN]", "warn"}, {"[ERROR]", "error"}};
  for (const auto& [tag, level] : tags) {
    if (HasPrefix(e.raw, tag)) {
      e.level = level;
      return;
    }
  }
  // These are the openings of a Go runtime crash, which carry no level tag of their own.
  if (HasPrefix(e.raw, "panic: ") || HasPrefix(e.raw, "fatal error: ")) {
    e.level = "error";
    return;
  }
  e.level = "debug";
}

}  // namespace

bool ValidHostTimestamp(const std::string& ts) {
  // Exactly six fraction digits are required. Groups 8 and 9 match only for a numeric offset such
  // as +02:00, not for Z.
  static const std::regex re(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.\d{6}(Z|[+-](\d{2}):(\d{2}))$)");
  std::smatch m;
  if (!std::regex_match(ts, m, re)) return false;
  int year = std::stoi(m[1]), month = std::stoi(m[2]), day = std::stoi(m[3]);
  int hour = std::stoi(m[4]), minute = std::stoi(m[5]), second = std::stoi(m[6]);
  // February has 29 here; the leap check below refuses that day in other years, so 2000-02-29
  // passes and 1900-02-29 does not. The month's range is tested before it is used as an index.
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  // For Z the offset groups are unmatched, and stoi on their empty text would throw.
  if (m[8].matched && (std::stoi(m[8]) > 23 || std::stoi(m[9]) > 59)) return false;
  return true;
}

// Gives an entry for a line of either kind; problems may be null, and then nothing is reported.
LogEntry ParseLogLine(const std::string& line, std::vector<std::string>* problems) {
  LogEntry e;
  e.raw = line;
  auto report = [&](const std::string& what) {
    if (problems) problems->push_back(what + ": " + line);
  };
  nlohmann::json j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  // Valid JSON that is not an object, such as 42, is also a plain line, and neither case is a
  // problem.
  if (j.is_discarded() || !j.is_object()) {
    PlainLine(e);
    return e;
  }
  bool crash = false;
  // The loop runs on after a bad key so that each one is reported. The string reads further down
  // rely on this check, since get would throw on another type.
  for (const char* key : {"@message", "@level", "@timestamp"}) {
    if (j.contains(key) && !j[key].is_string()) {
      report(std::string("non-text ") + key + " (the host would crash)");
      crash = true;
    }
  }
  if (crash) {
    PlainLine(e);
    return e;
  }
  if (j.contains("@timestamp")) {
    e.timestamp = j["@timestamp"].get<std::string>();
    if (!ValidHostTimestamp(e.timestamp)) {
      report("timestamp not in the host's layout");
      PlainLine(e);  // the host reads the whole line as plain text
      return e;
    }
  }
  e.json = true;
  if (j.contains("@message")) e.message = j["@message"].get<std::string>();
  // Case and surrounding spaces do not count: " WARN " is read as "warn".
  std::string level = j.contains("@level") ? Lower(Trim(j["@level"].get<std::string>())) : "";
  static const char* known[] = {"trace", "debug", "info", "warn", "error"};
  // An unknown level keeps the entry JSON, so its other fields are still collected below.
  if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return level == k; }) == std::end(known)) {
    report("level the host does not know");
    e.level = "debug";  // the host logs the raw line at debug
    e.message = line;
  } else {
    e.level = level;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "@message" || it.key() == "@level" || it.key() == "@timestamp") continue;
    e.fields[it.key()] = it.value();
  }
  return e;
}

// The handshake is returned beside an error too, filled as far as the reading got.
qv::Result<Handshake> ParseHandshake(const std::string& line) {
  Handshake h;
  h.raw = line;
  std::string t = Trim(line);
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty fields are kept, so "1|1|tcp|" splits into four parts, the last one empty.
  for (;;) {
    size_t bar = t.find('|', start);
    parts.push_back(t.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  h.field_count = parts.size();
  if (parts.size() < 4) return {h, MakeError("Unrecognized remote plugin message: " + line)};
  try {
    size_t pos = 0;
    h.core_version = std::stoi(parts[0], &pos);
    // stoi stops at the first character it cannot use and would take "1x" as 1; comparing pos with
    // the length refuses it. The throw shares the catch with stoi's own failures.
    if (pos != parts[0].size()) throw std::invalid_argument("core");
    h.app_version = std::stoi(parts[1], &pos);
    if (pos != parts[1].size()) throw std::invalid_argument("app");
  } catch (const std::exception&) {
    return {h, MakeError("Unrecognized remote plugin message: " + line)};
  }
  h.network = parts[2];
  h.address = parts[3];
  if (parts.size() > 4) h.protocol = parts[4];
  if (parts.size() > 5) h.server_cert = parts[5];
  // Checked only once the fields are stored, so a refused handshake still shows what the plugin
  // sent.
  if (h.core_version != 1) return {h, MakeError("Incompatible core API version with plugin: " + parts[0])};
  if (h.network != "unix" && h.network != "tcp") return {h, MakeError("Unknown address type: " + h.network)};
  if (h.protocol != "grpc") return {h, MakeError("Unsupported plugin protocol: " + h.protocol)};
  return {h, nullptr};
}

}  // namespace qv::standin
