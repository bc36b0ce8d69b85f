// Request preparation and sending: content-type choice, body encoding, forms, the URL with
// its query, headers, and the optional debug dump.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>

#include "quorvane/api_client.hpp"
#include "quorvane/xml_codec.hpp"
#include "qv/core/ascii.hpp"
#include "qv/http/redirect_observer.hpp"
#include "qv/http/url.hpp"

namespace quorvane {

namespace {

// Whether ct contains, in any letter case, "application/" or "text/", then optionally a run of
// characters other than ";" ending in "+", then `suffix` ("json" or "xml"): the test
// (?i:(?:application|text)/(?:[^;]+\+)?json), by search, without a regex engine.
bool MatchesMediaSuffix(std::string_view ct, std::string_view suffix) {
  auto at = [&](size_t pos, std::string_view word) {
    return pos + word.size() <= ct.size() && qv::EqualFoldASCII(ct.substr(pos, word.size()), word);
  };
  for (size_t p = 0; p < ct.size(); ++p) {
    size_t q;
    if (at(p, "application/")) q = p + 12;
    else if (at(p, "text/")) q = p + 5;
    else continue;
    if (at(q, suffix)) return true;
    // A run without ";" that ends in "+" right before the suffix.
    for (size_t k = q; k < ct.size() && ct[k] != ';'; ++k)
      if (k > q && ct[k] == '+' && at(k + 1, suffix)) return true;
  }
  return false;
}

std::string RandomBoundary() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string b;
  for (int i = 0; i < 60; ++i) b.push_back(hex[rng() % 16]);
  return b;
}

std::string EscapeQuotes(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Lexical clean-up of a path: no "." elements, ".." resolved where possible, no doubled separators.
std::string CleanPath(const std::string& p) {
  std::string s = std::filesystem::path(p).lexically_normal().string();
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "." : s;
}

std::string BaseName(const std::string& p) {
  std::string s = p;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

class MultipartWriter {
 public:
  MultipartWriter() : boundary_(RandomBoundary()) {}
  void Field(const std::string& name, const std::string& value) {
    Open("Content-Disposition: form-data; name=\"" + EscapeQuotes(name) + "\"\r\n");
    body_ += value;
  }
  void File(const std::string& field, const std::string& filename, const std::string& content) {
    Open("Content-Disposition: form-data; name=\"" + EscapeQuotes(field) + "\"; filename=\"" + EscapeQuotes(filename) +
         "\"\r\nContent-Type: application/octet-stream\r\n");
    body_ += content;
  }
  std::string Close() {
    body_ += (parts_ ? "\r\n--" : "--") + boundary_ + "--\r\n";
    return std::move(body_);
  }
  std::string ContentType() const { return "multipart/form-data; boundary=" + boundary_; }

 private:
  void Open(const std::string& headers) {
    body_ += (parts_ ? "\r\n--" : "--") + boundary_ + "\r\n" + headers + "\r\n";
    ++parts_;
  }
  std::string boundary_, body_;
  int parts_ = 0;
};

// The error of a request that cannot be made: its cause tells a program that nothing was sent.
qv::Err NotSent(std::string text) { return std::make_shared<qv::PlainError>(std::move(text), qv::http::ErrNotSent()); }

qv::Err AddFile(MultipartWriter& w, const std::string& field, const std::string& path) {
  std::ifstream in(CleanPath(path), std::ios::binary);
  if (!in) return NotSent("open " + path + ": " + std::strerror(errno));
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return NotSent("read " + path + ": " + std::strerror(errno));
  w.File(field, BaseName(path), buf.str());
  return nullptr;
}

std::mutex& DebugMutex() {
  static std::mutex m;
  return m;
}

// One entry of the process's standard log: the local date and time, a newline, the text, a newline.
void DebugLog(const std::string& text) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
  std::lock_guard<std::mutex> lk(DebugMutex());
  std::cerr << stamp << " \n" << text << "\n" << std::flush;
}

// The header lines of a dump, one per field as it is held. Credentials stay out of the log, as
// bodies do: the values of the fields that carry them are written as "xxxxx", and so is the
// password of every URL in any other (a Location, a proxy's), as error texts write it.
void DumpHeader(std::string& out, const qv::http::Header& header) {
  static constexpr std::string_view kCredentials[] = {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"};
  for (const auto& [k, v] : header.Fields()) {
    bool credential = std::any_of(std::begin(kCredentials), std::end(kCredentials),
                                  [&k = k](std::string_view c) { return qv::EqualFoldASCII(k, c); });
    out += k;
    out += ": ";
    out += credential ? std::string("xxxxx") : qv::http::RedactURLs(v);
    out += "\r\n";
  }
}

std::string DumpRequest(const qv::http::Request& r) {
  using Part = qv::http::Url::Part;
  qv::http::Url u;
  std::string target = "/", host;
  if (!u.Parse(r.url)) {
    if (auto path = u.Get(Part::kPath)) target = *path;
    if (auto query = u.Get(Part::kQuery)) target += "?" + *query;
    if (auto h = u.Get(Part::kHost)) host = *h;
    if (auto port = u.Get(Part::kPort)) host += ":" + *port;
  }
  std::string out = r.method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  DumpHeader(out, r.header);
  if (r.body) out += "Content-Length: " + std::to_string(r.body->size()) + "\r\n";
  return out + "\r\n";
}

std::string DumpResponse(const qv::http::Response& r) {
  std::string out = r.proto + " " + r.status + "\r\n";
  DumpHeader(out, r.header);
  return out + "\r\n";
}

}  // namespace

bool IsJsonContentType(std::string_view ct) { return MatchesMediaSuffix(ct, "json"); }
bool IsXmlContentType(std::string_view ct) { return MatchesMediaSuffix(ct, "xml"); }

std::string selectHeaderContentType(const std::vector<std::string>& contentTypes) {
  if (contentTypes.empty()) return "";
  for (const auto& c : contentTypes)
    if (qv::EqualFoldASCII(c, "application/json")) return "application/json";
  return contentTypes.front();
}

std::string selectHeaderAccept(const std::vector<std::string>& accepts) {
  if (accepts.empty()) return "";
  for (const auto& c : accepts)
    if (qv::EqualFoldASCII(c, "application/json")) return "application/json";
  std::string out;
  for (size_t i = 0; i < accepts.size(); ++i) out += (i ? "," : "") + accepts[i];
  return out;
}

std::string detectContentType(const RequestBody& body) {
  switch (body.kind()) {
    // A record, a list or a map, and a stream, which is always handed over by reference.
    case RequestBody::Kind::kValue:
    case RequestBody::Kind::kStream: return "application/json; charset=utf-8";
    case RequestBody::Kind::kText: return "text/plain; charset=utf-8";
    case RequestBody::Kind::kBytes: return DetectContentType(body.data());
    case RequestBody::Kind::kOther: return "text/plain; charset=utf-8";
  }
  return "text/plain; charset=utf-8";
}

qv::Result<std::string> setBody(const RequestBody& body, const std::string& contentType) {
  std::string buf;
  switch (body.kind()) {
    case RequestBody::Kind::kStream: {
      std::ostringstream s;
      s << body.stream()->rdbuf();
      if (body.stream()->bad()) return {"", NotSent("read error while reading the body")};
      buf = s.str();
      break;
    }
    case RequestBody::Kind::kBytes:
    case RequestBody::Kind::kText: buf = body.data(); break;
    case RequestBody::Kind::kValue:
      if (IsJsonContentType(contentType)) {
        if (auto err = codec::WriteJSON(*body.type(), body.value(), buf)) return {"", err};
        buf.push_back('\n');
      } else if (IsXmlContentType(contentType)) {
        if (auto err = xml::Write(*body.type(), body.value(), buf)) return {"", err};
      }
      break;
    case RequestBody::Kind::kOther: break;
  }
  if (buf.empty()) return {"", NotSent("invalid body type " + contentType + "\n")};
  return {std::move(buf), nullptr};
}

qv::Result<qv::http::Request> APIClient::prepareRequest(const std::optional<qv::Context>& ctx, const std::string& path,
                                                        const std::string& method,
                                                        const std::optional<RequestBody>& postBody,
                                                        HeaderParams& headerParams, const QueryParams& queryParams,
                                                        const FormParams& formParams,
                                                        const std::vector<formFile>& formFiles) {
  using R = qv::Result<qv::http::Request>;
  std::optional<std::string> body;

  if (postBody) {
    auto it = headerParams.find("Content-Type");
    if (it == headerParams.end() || it->second.empty()) headerParams["Content-Type"] = detectContentType(*postBody);
    auto encoded = setBody(*postBody, headerParams["Content-Type"]);
    if (encoded.err) return R{{}, encoded.err};
    body = std::move(encoded.value);
  }

  const std::string contentType = headerParams.count("Content-Type") ? headerParams["Content-Type"] : "";
  if ((contentType.rfind("multipart/form-data", 0) == 0 && !formParams.empty()) || !formFiles.empty()) {
    if (body) return R{{}, NotSent("Cannot specify postBody and multipart form at the same time.")};
    MultipartWriter w;
    for (const auto& [k, vals] : formParams) {
      for (const auto& v : vals) {
        if (!k.empty() && k[0] == '@') {
          if (auto err = AddFile(w, k.substr(1), v)) return R{{}, err};
        } else {
          w.Field(k, v);
        }
      }
    }
    for (const auto& f : formFiles)
      if (!f.fileBytes.empty() && !f.fileName.empty()) w.File(f.formFileName, BaseName(f.fileName), f.fileBytes);
    headerParams["Content-Type"] = w.ContentType();
    body = w.Close();
    headerParams["Content-Length"] = std::to_string(body->size());
  }

  if (headerParams.count("Content-Type") && headerParams["Content-Type"].rfind("application/x-www-form-urlencoded", 0) == 0 &&
      !formParams.empty()) {
    if (body) return R{{}, NotSent("Cannot specify postBody and x-www-form-urlencoded form at the same time.")};
    body = qv::http::EncodeForm(formParams);
    headerParams["Content-Length"] = std::to_string(body->size());
  }

  // URL, with the host and scheme overrides.
  using Part = qv::http::Url::Part;
  qv::http::Url u;
  if (auto err = u.Parse(path, /*as_written=*/true)) return R{{}, NotSent("parse \"" + qv::http::RedactURL(path) + "\": " + err->Error())};
  // A password that begins with "?", "#" or "/" as it is, or with digits and then one of them
  // ("http://admin:?Secret@gw/v2", "http://admin:77?Secret@gw/v2"), makes the URL read as the
  // user name for a host, with a port (empty or not), and the password a part of the request's
  // target: sent, it would go to that host, and show in every text that names the request (its
  // errors, the dump). So does a user name that holds one of them ("http://admin?Secret@gw/v2").
  // A URL read without user information that holds an "@" is such a one: no gateway is reached
  // by it (the paths of the operations hold no "@").
  if (path.find('@') != std::string::npos && !u.Get(Part::kUser) && !u.Get(Part::kPassword)) {
    if (!qv::http::URLPassword(path).empty())
      return R{{}, NotSent("parse \"" + qv::http::RedactURL(path) +
                           "\": the password holds a \"?\", \"#\" or \"/\" unencoded, which would end the host")};
    return R{{}, NotSent("parse \"" + qv::http::RedactURL(path) +
                         "\": the URL has an \"@\" after its host but no user information: a user name or "
                         "password that holds a \"?\", \"#\" or \"/\" unencoded would end the host")};
  }
  if (!cfg_->Host.empty()) {
    // "host", "host:port", "[v6]" or "[v6]:port".
    std::string host = cfg_->Host, port;
    size_t colon = host.rfind(':');
    size_t bracket = host.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    u.Set(Part::kHost, host);
    u.Set(Part::kPort, port.empty() ? std::nullopt : std::optional<std::string>(port));
  }
  if (!cfg_->Scheme.empty()) u.Set(Part::kScheme, cfg_->Scheme);

  // Query: the URL's own parameters, then queryParams after the existing values of each key.
  qv::http::QueryValues query;
  if (auto q = u.Get(Part::kQuery)) query = qv::http::ParseQuery(*q);
  for (const auto& [k, vals] : queryParams)
    for (const auto& v : vals) query[k].push_back(v);
  // "[" and "]" travel unescaped in keys; values keep "%5B" and "%5D".
  std::string encoded = qv::http::EncodeForm(query, /*brackets_in_keys=*/true);

  // The query (and fragment) are appended by hand: the URL parser rewrites the escapes of a
  // part set on its own in lower case, and values must keep "%5B" and "%5D" as encoded.
  std::string frag = u.Get(Part::kFragment).value_or("");
  u.Set(Part::kQuery, std::nullopt);
  u.Set(Part::kFragment, std::nullopt);
  auto full = u.Text();
  if (full.err) return R{{}, NotSent("parse \"" + qv::http::RedactURL(path) + "\": " + full.err->Error())};
  qv::http::Request req;
  req.url = std::move(full.value);
  if (!encoded.empty()) req.url += "?" + encoded;
  if (!frag.empty()) req.url += "#" + frag;
  req.method = method;
  req.body = std::move(body);
  for (const auto& [k, v] : headerParams) req.header.Add(k, v);
  if (!cfg_->UserAgent.empty()) req.header.Add("User-Agent", cfg_->UserAgent);
  if (ctx) req.ctx = *ctx;
  for (const auto& [k, v] : cfg_->DefaultHeader) req.header.Add(qv::http::CanonicalHeaderKey(k), v);
  return R{std::move(req), nullptr};
}

qv::http::Outcome APIClient::callAPI(const qv::http::Request& request) {
  if (!cfg_->Debug) return cfg_->HTTPClient->Do(request);
  DebugLog(DumpRequest(request));
  // Each redirect the transport follows: the answer that redirected, then the request after it;
  // and the one past the last it follows, which ends the call.
  qv::http::Request traced = request;
  traced.ctx = qv::http::WithRedirectObserver(request.ctx, [](const qv::http::Response& redirect,
                                                              const qv::http::Request* next) {
    DebugLog(DumpResponse(redirect));
    if (next) DebugLog(DumpRequest(*next));
  });
  qv::http::Outcome out = cfg_->HTTPClient->Do(traced);
  if (out.err) return out;
  if (out.response) DebugLog(DumpResponse(*out.response));
  return out;
}

}  // namespace quorvane
