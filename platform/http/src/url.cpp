#include "qv/http/url.hpp"

#include <curl/curl.h>

#include <utility>

#include "qv/core/ascii.hpp"

namespace qv::http {

namespace {

CURLUPart PartOf(Url::Part p) {
  switch (p) {
    case Url::Part::kScheme: return CURLUPART_SCHEME;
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

// Where the password of the user information lies in url: its offset and length; npos when
// there is none. In a URL that libcurl reads, the user information ends at the authority's
// "@" (the authority ends at the first "/", "?" or "#"). A text that it cannot read may be a
// URL whose password holds one of those, or an "@", unencoded ("http://u:p/ss@host/v2"): there
// the user information runs to the last "@" of the text, so that no part of what may be the
// password is shown.
std::pair<size_t, size_t> PasswordSpan(std::string_view url) {
  // Where the authority ("user:password@host:port") starts: after "scheme://", after a
  // leading "//", or at the start of a text without scheme ("user:password@host/v2").
  size_t start = 0;
  const size_t sep = url.find("://");
  bool scheme = sep != std::string_view::npos && sep > 0;
  for (size_t i = 0; scheme && i < sep; ++i) scheme = IsSchemeChar(url[i]);
  if (scheme) {
    start = sep + 3;
  } else if (url.substr(0, 2) == "//") {
    start = 2;
  }
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = url.size();
  const size_t last_at = url.rfind('@');
  if (last_at == std::string_view::npos || last_at < start) return {std::string_view::npos, 0};
  // Only a text whose "@" lies past the authority can be read in two ways (the cheap look first).
  if (last_at > end && !Parses(url.substr(scheme ? 0 : start), scheme)) end = last_at + 1;
  const std::string_view authority = url.substr(start, end - start);
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return {std::string_view::npos, 0};
  const size_t colon = authority.find(':');
  if (colon == std::string_view::npos || colon > at) return {std::string_view::npos, 0};
  return {start + colon + 1, at - colon - 1};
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
    if ((at != 0 && text[at - 1] != ':') || at < copied) continue;
    // A URL runs to what ends one in a text (not to ',', ';' or '\'', which a password may hold
    // as they are); PasswordSpan finds its authority.
    size_t end = text.find_first_of("\"<> \t", at + 2);
    if (end == std::string_view::npos) end = text.size();
    const auto [from, len] = PasswordSpan(text.substr(at, end - at));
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
