#include "qv/http/url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <utility>

#include "qv/core/ascii.hpp"

namespace qv::http {

namespace {

CURLUPart PartOf(Url::Part p) {
  switch (p) {
    case Url::Part::kScheme: return CURLUPART_SCHEME;
    case Url::Part::kUser: return CURLUPART_USER;
    case Url::Part::kPassword: return CURLUPART_PASSWORD;
    case Url::Part::kHost: return CURLUPART_HOST;
    case Url::Part::kPort: return CURLUPART_PORT;
    case Url::Part::kPath: return CURLUPART_PATH;
    case Url::Part::kQuery: return CURLUPART_QUERY;
    case Url::Part::kFragment: return CURLUPART_FRAGMENT;
  }
  return CURLUPART_URL;
}

CURLU* Handle(void* h) { return static_cast<CURLU*>(h); }

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Whether libcurl reads text as a URL (a text without a scheme as an http one).
bool Parses(std::string_view text, bool has_scheme) {
  std::string url(has_scheme ? "" : "http://");
  url += text;
  CURLU* h = curl_url();
  if (!h) return false;
  const bool ok = curl_url_set(h, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) == CURLUE_OK;
  curl_url_cleanup(h);
  return ok;
}

// Whether s is a port as written: one digit or more (in range or not).
bool IsPort(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether a host and port ("host:8080", "[::1]:99999") ends in a port.
bool EndsInPort(std::string_view hostport) {
  const size_t colon = hostport.rfind(':');
  return colon != std::string_view::npos && IsPort(hostport.substr(colon + 1));
}

// Where the password of the user information lies in text, a URL that begins it (blanks
// before its scheme aside): its offset and length; npos when there is none. The URL ends at
// url_end, where a text holds more than the URL. In a URL that libcurl reads, the user
// information ends at the authority's "@" (the authority ends at the first "/", "?" or "#").
// A password may hold those, or an "@", unencoded ("http://u:p/ss@host"); then all that may
// be the password is hidden, and nothing else (user names, hosts, ports, paths, queries):
// - An authority without an "@" whose ":" is followed by no port (a number, in range or not)
//   names no host that libcurl would use, but a user and the start of a password, which runs
//   to the URL's last "@". An empty port is one such ("http://admin:?Secret@gw/v2" reads as
//   the host "admin"). In a text, where the URL has no "@" after it, the password may hold what
//   ends the URL there (a space, a "<") and runs to the text's last "@". A URL with no "@"
//   after its authority has no password.
// - An authority without an "@" whose ":" is followed by a port, in a URL with an "@" after the
//   authority, may be a user and a password that begins with digits
//   ("http://admin:77?Secret@gw/v2" reads as the host "admin" at port 77): what runs from the
//   port to the URL's last "@" is hidden, a port and a path with it. In a text, it ends at the
//   URL's end. An address in brackets is a host: no user name begins with "[".
// - An authority with an "@" is read as libcurl reads it; where libcurl cannot read the URL and
//   the host after that "@" has no port, the password may run to the URL's last "@".
std::pair<size_t, size_t> PasswordSpan(std::string_view text, size_t url_end = std::string_view::npos) {
  constexpr auto npos = std::string_view::npos;
  url_end = std::min(url_end, text.size());
  // Where the URL starts (blanks before it aside, as libcurl quotes a proxy setting that has
  // them), and its authority ("user:password@host:port"): after "scheme://", after a leading
  // "//", or at the start of a text without scheme ("user:password@host/v2").
  size_t from = 0;
  while (from < url_end && (text[from] == ' ' || text[from] == '\t')) ++from;
  size_t start = from;
  const size_t sep = text.substr(0, url_end).find("://", from);
  bool scheme = sep != npos && sep > from;
  for (size_t i = from; scheme && i < sep; ++i) scheme = IsSchemeChar(text[i]);
  if (scheme) {
    start = sep + 3;
  } else if (text.substr(from, 2) == "//") {
    start = from + 2;
  }
  const size_t end = std::min(text.find_first_of("/?#", start), url_end);
  const std::string_view authority = text.substr(start, end - start);
  const size_t colon = authority.find(':');
  if (colon == npos) return {npos, 0};
  const size_t last_at = text.substr(0, url_end).rfind('@');
  const size_t host_at = authority.rfind('@');
  if (host_at != npos) {
    if (colon > host_at) return {npos, 0};
    // Only a URL whose "@" lies past the authority can be read in two ways (the cheap looks first).
    if (last_at != npos && last_at > end && !EndsInPort(authority.substr(host_at + 1)) &&
        !Parses(text.substr(scheme ? from : start, url_end - (scheme ? from : start)), scheme))
      return {start + colon + 1, last_at - start - colon - 1};
    return {start + colon + 1, host_at - colon - 1};
  }
  if (authority[0] == '[') return {npos, 0};
  size_t at = last_at;
  if ((at == npos || at < end) && url_end < text.size() && !IsPort(authority.substr(colon + 1))) at = text.rfind('@');
  if (at == npos || at < end) return {npos, 0};
  return {start + colon + 1, at - start - colon - 1};
}

// The part, or the parser's error.
Result<std::string> GetPart(void* handle, CURLUPart part, unsigned flags) {
  char* v = nullptr;
  const CURLUcode uc = curl_url_get(Handle(handle), part, &v, flags);
  Result<std::string> out;
  if (uc == CURLUE_OK && v) out.value = v;
  else out.err = MakeError(curl_url_strerror(uc));
  curl_free(v);
  return out;
}

}  // namespace

Url::Url() : handle_(curl_url()) {}
Url::~Url() { curl_url_cleanup(Handle(handle_)); }

Err Url::Parse(const std::string& text, bool as_written) {
  const CURLUcode uc = curl_url_set(Handle(handle_), CURLUPART_URL, text.c_str(),
                                    as_written ? CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS : 0);
  return uc == CURLUE_OK ? nullptr : MakeError(curl_url_strerror(uc));
}

std::optional<std::string> Url::Get(Part part, bool default_port) const {
  char* v = nullptr;
  const CURLUcode uc =
      curl_url_get(Handle(handle_), PartOf(part), &v, part == Part::kPort && default_port ? CURLU_DEFAULT_PORT : 0);
  std::optional<std::string> out;
  if (uc == CURLUE_OK && v) out = v;
  curl_free(v);
  return out;
}

Result<std::string> Url::AsciiHost() const { return GetPart(handle_, CURLUPART_HOST, CURLU_PUNYCODE); }

void Url::Set(Part part, const std::optional<std::string>& value) {
  curl_url_set(Handle(handle_), PartOf(part), value ? value->c_str() : nullptr,
               part == Part::kScheme ? CURLU_NON_SUPPORT_SCHEME : 0);
}

Result<std::string> Url::Text() const { return GetPart(handle_, CURLUPART_URL, 0); }

QueryValues ParseQuery(std::string_view qs) {
  QueryValues query;
  size_t pos = 0;
  while (pos <= qs.size()) {
    size_t amp = qs.find('&', pos);
    std::string_view pair = qs.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      query[QueryUnescape(pair.substr(0, eq))].push_back(eq == std::string_view::npos ? "" : QueryUnescape(pair.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  return query;
}

std::string EncodeForm(const QueryValues& values, bool brackets_in_keys) {
  std::string out;
  for (const auto& [k, vals] : values) {
    const std::string key = QueryEscape(k, brackets_in_keys);
    for (const auto& val : vals) {
      if (!out.empty()) out.push_back('&');
      out += key + "=" + QueryEscape(val);
    }
  }
  return out;
}

std::string_view URLPassword(std::string_view url) {
  const auto [at, len] = PasswordSpan(url);
  return at == std::string_view::npos ? std::string_view() : url.substr(at, len);
}

std::string RedactURL(std::string_view url) {
  const auto [at, len] = PasswordSpan(url);
  if (at == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, at));
  out += "xxxxx";
  out += url.substr(at + len);
  return out;
}

std::string RedactURLs(std::string_view text) {
  std::string out;
  size_t copied = 0;
  for (size_t at = text.find("//"); at != std::string_view::npos; at = text.find("//", at + 2)) {
    // A URL after a scheme, or one that begins with "//" (at the start, after a "<", a blank or
    // a '"': a header field's value, a Link's "<...>").
    if ((at != 0 && std::string_view(":< \t\"").find(text[at - 1]) == std::string_view::npos) || at < copied)
      continue;
    // A URL runs to what ends one in a text (not to ',', ';' or '\'', which a password may hold
    // as they are); PasswordSpan finds its authority, and a password that runs past that end.
    const size_t end = text.find_first_of("\"<> \t", at + 2);
    const auto [from, len] = PasswordSpan(text.substr(at), end == std::string_view::npos ? end : end - at);
    if (from == std::string_view::npos) continue;
    out += text.substr(copied, at + from - copied);
    out += "xxxxx";
    copied = at + from + len;
  }
  if (copied == 0) return std::string(text);
  out += text.substr(copied);
  return out;
}

}  // namespace qv::http
