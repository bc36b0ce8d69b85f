// Line formats of the logger: timestamps, field values in either form, JSON lines, plain text
// lines, secret scrubbing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "qv/log/log.hpp"
#include "qv/core/json_string.hpp"

namespace qv::log {

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::kTrace: return "trace";
    case Level::kDebug: return "debug";
    case Level::kInfo: return "info";
    case Level::kWarn: return "warn";
    case Level::kError: return "error";
    case Level::kOff: return "off";
  }
  return "info";
}

// ---- secrets ----

namespace {

struct SecretRegistry {
  std::shared_mutex mu;
  std::deque<std::string> secrets;     // the latest, oldest first
  std::map<std::string, size_t> kept;  // the texts KeptSecrets hold, with how many hold each
};

SecretRegistry& Registry() {
  static SecretRegistry* r = new SecretRegistry();  // never destroyed: used until exit
  return *r;
}

}  // namespace

namespace {

void RegisterLocked(SecretRegistry& r, std::string_view secret) {
  auto it = std::find(r.secrets.begin(), r.secrets.end(), secret);
  if (it != r.secrets.end()) r.secrets.erase(it);
  r.secrets.emplace_back(secret);
  while (r.secrets.size() > kMaxSecrets) r.secrets.pop_front();
}

}  // namespace

void RegisterSecret(std::string_view secret) {
  if (secret.size() < kMinSecretLength) return;
  auto& r = Registry();
  std::unique_lock lock(r.mu);
  RegisterLocked(r, secret);
}

KeptSecret::KeptSecret(std::string secret) {
  if (secret.size() < kMinSecretLength) return;
  auto& r = Registry();
  std::unique_lock lock(r.mu);
  ++r.kept[secret];
  secret_ = std::move(secret);
}

KeptSecret::KeptSecret(const KeptSecret& o) : secret_(o.secret_) {
  if (secret_.empty()) return;
  auto& r = Registry();
  std::unique_lock lock(r.mu);
  ++r.kept[secret_];
}

KeptSecret::~KeptSecret() {
  if (secret_.empty()) return;
  auto& r = Registry();
  std::unique_lock lock(r.mu);
  auto it = r.kept.find(secret_);
  if (it == r.kept.end() || --it->second > 0) return;
  r.kept.erase(it);
  RegisterLocked(r, secret_);
}

void ForgetSecret(std::string_view secret) {
  auto& r = Registry();
  std::unique_lock lock(r.mu);
  auto it = std::find(r.secrets.begin(), r.secrets.end(), secret);
  if (it != r.secrets.end()) r.secrets.erase(it);
}

std::string Redact(std::string_view text) {
  std::string out(text);
  auto& r = Registry();
  std::shared_lock lock(r.mu);
  if (r.secrets.empty() && r.kept.empty()) return out;
  // Longest first, so that a secret containing another is replaced whole. (A text both kept
  // and among the latest is found once: its first replacement leaves nothing for the second.)
  std::vector<const std::string*> order;
  order.reserve(r.secrets.size() + r.kept.size());
  for (const auto& s : r.secrets) order.push_back(&s);
  for (const auto& [s, holders] : r.kept) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
  for (const std::string* s : order) {
    size_t pos = 0;
    while ((pos = out.find(*s, pos)) != std::string::npos) {
      out.replace(pos, s->size(), kRedacted);
      pos += kRedacted.size();
    }
  }
  return out;
}

std::string CutText(std::string text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t cut = max_bytes;
  // Do not cut inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text += kCutMark;
  return text;
}

// ---- timestamps ----

std::string FormatTimestamp(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto us = time_point_cast<microseconds>(t);
  if (us > t) us -= microseconds(1);  // floor for times before the epoch
  auto secs = time_point_cast<seconds>(us);
  if (secs > us) secs -= seconds(1);
  long long frac = (us - secs).count();
  std::time_t tt = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
  return buf;
}

// ---- values ----

namespace {

std::string FormatDouble(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  // Use the shortest form that reads back the same value.
  for (int prec = 1; prec <= 17; ++prec) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*g", prec, d);
    if (std::strtod(b, nullptr) == d) return b;
  }
  return buf;
}

// A field's value in either line form. The forms differ only in how they write texts, so a
// Form gives three things: kNull, what null is written as; Word(out, w), for the logger's own
// words (the names of non-finite numbers, the redaction mark); and Text(out, s), for a text
// of the caller's, which it scrubs of secrets (and may cut).
template <class Form>
void AppendValue(std::string& out, const Value& v, const Form& form) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out += Form::kNull;
        } else if constexpr (std::is_same_v<T, bool>) {
          out += x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>) {
          out += std::to_string(x);
        } else if constexpr (std::is_same_v<T, double>) {
          if (std::isfinite(x)) out += FormatDouble(x);
          else form.Word(out, std::isnan(x) ? "NaN" : (x > 0 ? "+Inf" : "-Inf"));
        } else if constexpr (std::is_same_v<T, std::string>) {
          form.Text(out, x);
        } else if constexpr (std::is_same_v<T, Secret>) {
          form.Word(out, kRedacted);
        } else if constexpr (std::is_same_v<T, Value::Strings>) {
          out.push_back('[');
          for (size_t i = 0; i < x.size(); ++i) {
            if (i) out.push_back(',');
            form.Text(out, x[i]);
          }
          out.push_back(']');
        }
      },
      v.storage());
}

}  // namespace

// ---- JSON ----

namespace {

void AppendJSONString(std::string& out, std::string_view s) { qv::AppendJSONString<qv::kLogJson>(out, s); }

bool IsReservedKey(std::string_view k) {
  return k == "@level" || k == "@message" || k == "@timestamp" || k == "@module";
}

// Texts of a record after scrubbing and (when asked) cutting to at most max_text bytes.
std::string Prepare(std::string_view text, size_t max_text) { return CutText(Redact(text), max_text); }

// Every text quoted; the caller's texts cut to max_text bytes.
struct JSONForm {
  static constexpr std::string_view kNull = "null";
  size_t max_text;
  static void Word(std::string& out, std::string_view w) { AppendJSONString(out, w); }
  void Text(std::string& out, std::string_view s) const { AppendJSONString(out, Prepare(s, max_text)); }
};

std::string BuildJSON(const Record& r, std::string_view module, size_t max_text, size_t max_fields) {
  std::string out;
  out.reserve(128 + r.message.size());
  out += "{\"@level\":";
  AppendJSONString(out, LevelName(r.level));
  out += ",\"@message\":";
  AppendJSONString(out, Prepare(r.message, max_text));
  if (!module.empty()) {
    out += ",\"@module\":";
    AppendJSONString(out, Prepare(module, max_text));
  }
  out += ",\"@timestamp\":";
  AppendJSONString(out, FormatTimestamp(r.time));
  size_t n = std::min(max_fields, r.fields.size());
  for (size_t i = 0; i < n; ++i) {
    const Field& f = r.fields[i];
    out.push_back(',');
    std::string key = Prepare(f.key, max_text);
    if (IsReservedKey(key)) key.insert(key.begin(), '_');
    AppendJSONString(out, key);
    out.push_back(':');
    AppendValue(out, f.value, JSONForm{max_text});
  }
  if (n < r.fields.size()) {
    out += ",\"_fields_dropped\":" + std::to_string(r.fields.size() - n);
  }
  out.push_back('}');
  return out;
}

constexpr size_t kUnlimited = static_cast<size_t>(-1);

}  // namespace

std::string FormatJSONLine(const Record& record, std::string_view module) {
  std::string line = BuildJSON(record, module, kUnlimited, kUnlimited);
  if (line.size() <= kMaxLineBytes) return line;
  // Too long for the host to read in one piece: cut long texts, then drop fields.
  line = BuildJSON(record, module, 1024, kUnlimited);
  for (size_t fields = record.fields.size(); line.size() > kMaxLineBytes && fields > 0;) {
    fields = fields > 16 ? fields / 2 : fields - 1;
    line = BuildJSON(record, module, 1024, fields);
  }
  return line;
}

// ---- plain text ----

namespace {

bool NeedsQuoting(std::string_view s) {
  if (s.empty()) return true;
  for (unsigned char c : s) {
    if (c <= ' ' || c == '"' || c == '=' || c == '\\' || c == 0x7F) return true;
  }
  return false;
}

// Text with control characters escaped, quoted when needed.
void AppendTextString(std::string& out, std::string_view s, bool allow_bare) {
  if (allow_bare && !NeedsQuoting(s)) {
    // Still replace invalid UTF-8, via the JSON escaper's rules.
    std::string j;
    AppendJSONString(j, s);
    out.append(j, 1, j.size() - 2);
    return;
  }
  AppendJSONString(out, s);
}

// The message itself is written bare, with only line breaks and control characters escaped.
void AppendTextMessage(std::string& out, std::string_view s) {
  std::string j;
  AppendJSONString(j, s);
  std::string_view inner(j.data() + 1, j.size() - 2);
  // Undo the escaping of quotes and backslashes, which read fine in plain text.
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\\' && i + 1 < inner.size() && (inner[i + 1] == '"' || inner[i + 1] == '\\')) {
      out.push_back(inner[i + 1]);
      ++i;
    } else {
      out.push_back(inner[i]);
    }
  }
}

// The logger's words bare; the caller's texts bare where they read as one word, else quoted.
struct TextForm {
  static constexpr std::string_view kNull = "<nil>";
  static void Word(std::string& out, std::string_view w) { out += w; }
  static void Text(std::string& out, std::string_view s) { AppendTextString(out, Redact(s), true); }
};

}  // namespace

std::string FormatTextLine(const Record& record) {
  std::string out;
  std::string tag = "[";
  for (char c : LevelName(record.level)) tag.push_back(static_cast<char>(c - 'a' + 'A'));
  tag.push_back(']');
  out += tag;
  out.append(tag.size() < 8 ? 8 - tag.size() : 1, ' ');
  out += FormatTimestamp(record.time);
  out.push_back(' ');
  AppendTextMessage(out, Redact(record.message));
  if (!record.fields.empty()) {
    out += ":";
    for (const Field& f : record.fields) {
      out.push_back(' ');
      AppendTextString(out, Redact(f.key), true);
      out.push_back('=');
      AppendValue(out, f.value, TextForm{});
    }
  }
  return out;
}

}  // namespace qv::log
