/*
 * Helpers shared by the credential sources: environment and file access, a one-shot HTTP exchange
 * and an INI parser. They report failures as values, and an unset variable reads the same as an
 * empty one.
 */
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "internal.hpp"
#include "qv/core/ascii.hpp"
#include "qv/core/regular_file.hpp"

namespace qv::aws::internal {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string ExpandHome(std::string path) {
  // Only the caller's own home is expanded: with HOME "/root", "~/x" gives "/root/x", while
  // "~bob/x" stays as it is. Without HOME the path is returned unchanged.
  if (path == "~" || path.rfind("~/", 0) == 0) {
    std::string home = Env("HOME");
    if (!home.empty()) path = home + path.substr(1);
  }
  return path;
}

Result<std::optional<std::string>> ReadFile(const std::string& path, std::string_view setting, bool missing_ok) {
  auto file = ReadRegularFile(path, kCredentialFileLimit, setting);
  if (!file.err) return {std::move(file.value.content), nullptr};
  auto failure = ErrorAs<FileReadError>(file.err);
  // Only a file that does not exist may pass as "no value, no error". A file that exists but
  // cannot be read, for lack of permission for instance, is still an error.
  if (missing_ok && failure && failure->kind() == FileReadError::Kind::kOpen && failure->sys_errno() == ENOENT)
    return {std::nullopt, nullptr};
  return {std::nullopt, NamingSetting(file.err, setting)};
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}


Result<http::ResponsePtr> Send(const Context& ctx, const Exchange& ex) {
  http::TransportSettings settings;
  settings.dial_timeout = ex.dial_timeout;
  settings.tls_handshake_timeout = ex.total_timeout;
  settings.request_timeout = ex.total_timeout;
  // Container and instance metadata addresses have meaning only on this host, so a proxy could not
  // reach the right endpoint.
  settings.proxy = http::ProxyMode::kNone;
  // A redirect comes back as a status other than 200, which the callers report as a failure;
  // tokens in the headers do not follow it elsewhere.
  settings.redirects = http::RedirectPolicy::kNone;
  settings.max_idle_conns_per_host = 0;
  auto client = http::NewCurlClient(settings);

  // The child context ends at this timeout or with ctx, whichever comes first.
  auto [bounded, cancel] = WithTimeout(ctx, ex.total_timeout);
  http::Request req;
  req.method = ex.method;
  req.url = ex.url;
  for (const auto& [k, v] : ex.headers) req.header.Add(k, v);
  req.body = ex.body;
  req.ctx = bounded;
  http::Outcome out = client->Do(req);
  cancel();
  if (out.err) return {nullptr, out.err};
  if (!out.response) return {nullptr, MakeError("empty response from " + ex.url)};
  return {out.response, nullptr};
}

IniFile ParseIni(std::string_view text) {
  IniFile out;
  std::string section;
  bool in_section = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view raw = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // An indented line continues the value above it (nested settings such as s3 = ...):
    // none of those carry credentials, so they are skipped.
    bool indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close == std::string::npos) {
        // Keys after a broken header are dropped until the next good one, so they cannot land in
        // the section before it.
        in_section = false;
        continue;
      }
      // "[profile  name]" and "[ name ]" alike: fold inner white space.
      std::string inner = Trim(std::string_view(line).substr(1, close - 1));
      std::string folded;
      for (char c : inner) {
        if (std::isspace(static_cast<unsigned char>(c))) {
          if (!folded.empty() && folded.back() != ' ') folded.push_back(' ');
        } else {
          folded.push_back(c);
        }
      }
      section = folded;
      in_section = true;
      // Creates the section even if no keys follow. A repeated header adds to the same section,
      // and a later key replaces an earlier one.
      out[section];
      continue;
    }
    if (!in_section || indented) continue;
    // Splits at the first "=", so a value may hold more of them: "k = ab==" gives "ab==". Keys are
    // lowered, section names keep their case.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(std::string_view(line).substr(0, eq));
    for (char& c : key) c = LowerASCII(c);
    out[section][key] = Trim(std::string_view(line).substr(eq + 1));
  }
  return out;
}

}  // namespace qv::aws::internal
