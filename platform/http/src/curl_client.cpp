// The libcurl transport. Each connection lives in one curl easy handle (which keeps at most
// one connection open), driven through a multi handle of its own so that a wait can be
// woken when the caller's context is cancelled. Handles are pooled per origin: up to
// max_idle_conns_per_host idle ones are kept for reuse (keep-alive), and at most
// max_conns_per_host are in use at once.
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "qv/core/ascii.hpp"
#include "quorvane/qv/http.hpp"
#include "qv/http/url.hpp"

namespace qv::http {

namespace {

// The key under which WithMaxResponseBody keeps its limit.
struct MaxResponseBodyKey {
  bool operator==(const MaxResponseBodyKey&) const = default;
};

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class TransportError : public ErrorValue {
 public:
  TransportError(std::string text, Err cause) : text_(std::move(text)), cause_(std::move(cause)) {}
  std::string Error() const override { return text_; }
  Err Unwrap() const override { return cause_; }

 private:
  std::string text_;
  Err cause_;
};

// The error of a request: its method and URL (the password of the URL written as xxxxx), then
// what went wrong.
Err RequestError(const Request& req, const std::string& url, const std::string& what, Err cause = nullptr) {
  std::string method = req.method;
  if (!method.empty()) {
    method[0] = UpperASCII(method[0]);
    for (size_t i = 1; i < method.size(); ++i) method[i] = LowerASCII(method[i]);
  }
  return std::make_shared<TransportError>(method + " \"" + RedactURL(url) + "\": " + what, std::move(cause));
}

struct Origin {
  std::string scheme, host, port;
  std::string Key() const { return scheme + "://" + host + ":" + port; }
  bool operator==(const Origin& o) const { return scheme == o.scheme && host == o.host && port == o.port; }
};

// Splits an absolute URL; false when it is not one.
bool ParseOrigin(const std::string& url, Origin& o) {
  Url u;
  if (u.Parse(url)) return false;
  auto scheme = u.Get(Url::Part::kScheme), host = u.Get(Url::Part::kHost);
  auto port = u.Get(Url::Part::kPort, /*default_port=*/true);
  if (!scheme || !host || !port) return false;
  o.scheme = std::move(*scheme);
  o.host = std::move(*host);
  o.port = std::move(*port);
  std::transform(o.scheme.begin(), o.scheme.end(), o.scheme.begin(), LowerASCII);
  std::transform(o.host.begin(), o.host.end(), o.host.begin(), LowerASCII);
  return true;
}

// The absolute form of a Location value, resolved against the URL it answered.
bool ResolveLocation(const std::string& base, const std::string& location, std::string& out) {
  Url u;
  if (u.Parse(base) || u.Parse(location)) return false;
  auto full = u.Text();
  if (full.err) return false;
  out = std::move(full.value);
  return true;
}

struct Conn {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  bool configured = false;  // the options every transfer of this client shares are set
  Clock::time_point idle_since{};  // when it was last put back into the pool
  char errbuf[CURL_ERROR_SIZE] = {0};
  ~Conn() {
    if (multi) curl_multi_cleanup(multi);
    if (easy) curl_easy_cleanup(easy);
  }
};

struct HostPool {
  std::deque<std::unique_ptr<Conn>> idle;
  int open = 0;  // handles in use or idle
};

struct Exchange {
  ResponsePtr resp = std::make_shared<Response>();
  bool in_headers = true;
  std::size_t max_body = 0;  // 0: no limit
  bool too_large = false;
  // The body of a request that must not be sent twice, handed to curl piece by piece.
  std::string_view upload;
  std::size_t uploaded = 0;
  bool refused_resend = false;
  // The no-progress bound: the bytes moved so far (sent, and received with the header lines)
  // as last seen, and when that count last changed. 0: no bound.
  std::chrono::milliseconds no_progress{0};
  std::size_t header_bytes = 0;
  curl_off_t moved = 0;
  Clock::time_point last_progress{};
  bool stalled = false;
};

// curl calls this often while bytes move, and about once a second (at each wait of the
// transfer loop below) while none do: it ends the exchange once no byte went either way for
// the bound.
int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* ex = static_cast<Exchange*>(user);
  const curl_off_t moved = dlnow + ulnow + static_cast<curl_off_t>(ex->header_bytes);
  const Clock::time_point now = Clock::now();
  if (moved != ex->moved) {
    ex->moved = moved;
    ex->last_progress = now;
    return 0;
  }
  if (now - ex->last_progress < ex->no_progress) return 0;
  ex->stalled = true;
  return 1;  // ends the transfer
}

// Hands curl the next piece of the request body.
size_t OnUpload(char* buf, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t len = std::min(size * n, ex->upload.size() - ex->uploaded);
  std::memcpy(buf, ex->upload.data() + ex->uploaded, len);
  ex->uploaded += len;
  return len;
}

// curl rewinds the body only to send the request again on a fresh connection, after a
// kept-alive one closed without an answer. Once any of the body was taken, the server may
// have received the request: it is not sent again, and the failure reaches the caller.
int OnUploadSeek(void* user, curl_off_t offset, int origin) {
  auto* ex = static_cast<Exchange*>(user);
  if (origin == SEEK_SET && offset == 0 && ex->uploaded == 0) return CURL_SEEKFUNC_OK;
  ex->refused_resend = true;
  return CURL_SEEKFUNC_CANTSEEK;
}

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  ex->header_bytes += size * n;
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    // A new status line: an interim answer (100 Continue) or the final one.
    ex->resp->header = Header();
    size_t sp = line.find(' ');
    ex->resp->proto = std::string(line.substr(0, sp));
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    ex->resp->status = std::string(rest);
    ex->resp->status_code = 0;
    for (size_t i = 0; i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9'; ++i)
      ex->resp->status_code = ex->resp->status_code * 10 + (rest[i] - '0');
    return size * n;
  }
  if (line.empty()) return size * n;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return size * n;
  std::string_view name = line.substr(0, colon), value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  ex->resp->header.Add(CanonicalHeaderKey(name), std::string(value));
  return size * n;
}

size_t OnBody(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  std::string& body = ex->resp->body;
  if (ex->max_body && size * n > ex->max_body - body.size()) {
    ex->too_large = true;
    return 0;  // ends the transfer
  }
  // The body keeps a few spare bytes of capacity past its end, so that a JSON parser that
  // reads ahead can parse it where it is instead of copying it first.
  constexpr size_t kSpare = 64;
  const size_t need = body.size() + size * n + kSpare;
  if (body.capacity() < need) body.reserve(std::max(need, body.capacity() * 2));
  body.append(data, size * n);
  return size * n;
}

const char* ReasonPhrase(int code) {
  switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
  }
  return "";
}

class CurlClient : public HttpClient {
 public:
  explicit CurlClient(TransportSettings s) : s_(std::move(s)) { GlobalInit(); }

  Outcome Do(const Request& req) override {
    Request cur = req;
    for (int hop = 0;; ++hop) {
      Outcome out = DoOnce(cur);
      if (out.err || s_.redirects == RedirectPolicy::kNone) return out;
      int code = out.response->status_code;
      if (code != 301 && code != 302 && code != 303 && code != 307 && code != 308) return out;
      std::string location = out.response->header.Get("Location");
      if (location.empty()) return out;
      std::string next;
      if (!ResolveLocation(cur.url, location, next)) return out;
      if (s_.redirects == RedirectPolicy::kSameOrigin) {
        Origin a, b;
        // A redirect elsewhere would hand the request (and the credentials in it) to another
        // server: the answer goes back to the caller instead.
        if (!ParseOrigin(cur.url, a) || !ParseOrigin(next, b) || !(a == b)) return out;
      }
      if (hop >= 9) return {nullptr, RequestError(cur, next, "stopped after 10 redirects")};
      if (code == 301 || code == 302 || code == 303) {
        if (cur.method != "GET" && cur.method != "HEAD") {
          cur.method = "GET";
          cur.body.reset();
          cur.header.Del("Content-Type");
          cur.header.Del("Content-Length");
        }
      }
      cur.url = next;
    }
  }

 private:
  std::unique_ptr<Conn> Acquire(const std::string& key, const Context& ctx, Err& err) {
    std::unique_lock<std::mutex> lk(mu_);
    for (;;) {
      HostPool& p = pools_[key];
      // The most recently used comes back first, so when it has been idle too long, all have.
      if (!p.idle.empty() && s_.idle_conn_timeout.count() > 0 &&
          Clock::now() - p.idle.back()->idle_since >= s_.idle_conn_timeout) {
        p.open -= static_cast<int>(p.idle.size());
        p.idle.clear();
      }
      if (!p.idle.empty()) {
        auto c = std::move(p.idle.back());
        p.idle.pop_back();
        return c;
      }
      if (s_.max_conns_per_host <= 0 || p.open < s_.max_conns_per_host) {
        ++p.open;
        auto c = std::make_unique<Conn>();
        c->easy = curl_easy_init();
        c->multi = curl_multi_init();
        return c;
      }
      if (ctx.Done()) {
        err = ctx.Error();
        return nullptr;
      }
      cv_.wait_for(lk, std::chrono::milliseconds(50));
    }
  }

  void Release(const std::string& key, std::unique_ptr<Conn> c, bool reusable) {
    std::lock_guard<std::mutex> lk(mu_);
    HostPool& p = pools_[key];
    if (reusable && static_cast<int>(p.idle.size()) < std::max(0, s_.max_idle_conns_per_host)) {
      c->idle_since = Clock::now();
      p.idle.push_back(std::move(c));
    } else {
      --p.open;
      c.reset();
    }
    cv_.notify_one();
  }

  // The options every transfer on a connection of this client shares; a handle serves one
  // origin, so the connect time-out (which includes the TLS handshake for https) is fixed too.
  void Configure(Conn& c, const Origin& origin) {
    CURL* h = c.easy;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, c.errbuf);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s_.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s_.ca_file.c_str());
    long connect_ms = static_cast<long>(s_.dial_timeout.count());
    if (origin.scheme == "https" && connect_ms > 0) connect_ms += static_cast<long>(s_.tls_handshake_timeout.count());
    if (connect_ms > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    if (s_.request_timeout.count() > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(s_.request_timeout.count()));
    if (s_.no_progress_timeout.count() > 0) {
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    }
    if (s_.expect_continue_timeout.count() > 0)
      curl_easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, static_cast<long>(s_.expect_continue_timeout.count()));
    if (s_.tcp_keepalive.count() > 0) {
      long secs = std::max<long>(1, static_cast<long>(s_.tcp_keepalive.count() / 1000));
      curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
      curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, secs);
      curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, secs);
    }
    switch (s_.proxy) {
      case ProxyMode::kNone:
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
        break;
      case ProxyMode::kExplicit: curl_easy_setopt(h, CURLOPT_PROXY, s_.proxy_url.c_str()); break;
      case ProxyMode::kEnvironment: break;
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  }

  Outcome DoOnce(const Request& req) {
    Origin origin;
    if (!ParseOrigin(req.url, origin)) return {nullptr, RequestError(req, req.url, "unsupported or malformed URL")};
    if (origin.scheme != "http" && origin.scheme != "https")
      return {nullptr, RequestError(req, req.url, "unsupported protocol scheme \"" + origin.scheme + "\"")};
    if (req.ctx.Done()) return {nullptr, RequestError(req, req.url, req.ctx.Error()->Error(), req.ctx.Error())};

    Err err;
    const std::string key = origin.Key();
    auto conn = Acquire(key, req.ctx, err);
    if (!conn) return {nullptr, RequestError(req, req.url, err->Error(), err)};
    if (!conn->easy || !conn->multi) {
      Release(key, std::move(conn), false);
      return {nullptr, RequestError(req, req.url, "cannot create a transfer")};
    }

    CURL* h = conn->easy;
    if (!conn->configured) {
      Configure(*conn, origin);
      conn->configured = true;
    }
    Exchange ex;
    conn->errbuf[0] = 0;
    char* errbuf = conn->errbuf;
    curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING,
                     s_.accept_gzip && !req.header.Has("Accept-Encoding") ? "gzip" : nullptr);

    // Method and body (each transfer sets all of them: the handle keeps its options).
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    if (req.method == "GET" && !req.body) {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (req.method == "HEAD") {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
      // The body lives in req, which outlives the transfer.
      static const std::string kNoBody;
      const std::string& b = req.body ? *req.body : kNoBody;
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(b.size()));
      if (req.method == "POST" || req.method == "PATCH") {
        // Not idempotent: handed over through callbacks that refuse a second sending.
        ex.upload = b;
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, OnUpload);
        curl_easy_setopt(h, CURLOPT_READDATA, &ex);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, OnUploadSeek);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, &ex);
      } else {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, b.data());
      }
      if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }

    // Headers exactly as given; curl adds none of its own defaults (Accept, Content-Type, Expect).
    curl_slist* hdrs = nullptr;
    for (const auto& [n, v] : req.header.Fields()) {
      std::string line = v.empty() ? n + ";" : n + ": " + v;
      hdrs = curl_slist_append(hdrs, line.c_str());
    }
    if (!req.header.Has("Accept")) hdrs = curl_slist_append(hdrs, "Accept:");
    if (!req.header.Has("Content-Type")) hdrs = curl_slist_append(hdrs, "Content-Type:");
    if (!req.header.Has("Expect")) hdrs = curl_slist_append(hdrs, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, hdrs);

    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    ex.no_progress = s_.no_progress_timeout;
    if (ex.no_progress.count() > 0) {
      ex.last_progress = Clock::now();
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
    }
    // The smaller of the client's limit and the one the caller's context sets (0: none).
    const std::size_t call_limit = MaxResponseBody(req.ctx);
    ex.max_body = s_.max_response_body == 0 || (call_limit != 0 && call_limit < s_.max_response_body)
                      ? call_limit
                      : s_.max_response_body;
    // A body announced larger than the limit ends the exchange before it is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ex.max_body));

    // Run the transfer, waking up when the context is cancelled.
    CURLM* m = conn->multi;
    curl_multi_add_handle(m, h);
    auto wake = req.ctx.OnCancel([m] { curl_multi_wakeup(m); });
    CURLcode result = CURLE_OK;
    Err ctx_err;
    for (;;) {
      int running = 0;
      CURLMcode mc = curl_multi_perform(m, &running);
      if (mc != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        CURLMsg* msg;
        while ((msg = curl_multi_info_read(m, &left)) != nullptr)
          if (msg->msg == CURLMSG_DONE) result = msg->data.result;
        break;
      }
      if ((ctx_err = req.ctx.Error())) break;
      // Until the caller's deadline or the no-progress bound, whichever comes first, and at
      // most a second.
      long long wait_ms = 1000;
      auto until = [&wait_ms](Clock::time_point t) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count() + 1;
        wait_ms = std::clamp<long long>(left, 0, wait_ms);
      };
      if (auto dl = req.ctx.Deadline()) until(*dl);
      if (ex.no_progress.count() > 0) until(ex.last_progress + ex.no_progress);
      curl_multi_poll(m, nullptr, 0, static_cast<int>(wait_ms), nullptr);
    }
    wake = Context::Registration();
    curl_multi_remove_handle(m, h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(hdrs);

    if (ctx_err) {
      // The transfer was cut short: its connection is not reused.
      Release(key, std::move(conn), false);
      return {nullptr, RequestError(req, req.url, ctx_err->Error(), ctx_err)};
    }
    // The handle keeps its options: the next transfer sets its own body.
    curl_easy_setopt(h, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, nullptr);
    if (result != CURLE_OK) {
      std::string what = errbuf[0] ? errbuf : curl_easy_strerror(result);
      Err cause;
      if (ex.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        what = "response body larger than " + std::to_string(ex.max_body) + " bytes";
      } else if (ex.stalled) {
        what = "no byte sent or received for " + std::to_string(ex.no_progress.count()) + " ms";
        cause = ErrTimedOut();
      } else if (result == CURLE_OPERATION_TIMEDOUT) {
        cause = ErrTimedOut();
      } else if (ex.refused_resend) {
        what = "the connection closed after the request was sent, without an answer; the request was not sent again";
        cause = ErrClosedWithoutAnswer();
      } else if (result == CURLE_GOT_NOTHING) {
        cause = ErrClosedWithoutAnswer();
      }
      Release(key, std::move(conn), false);
      return {nullptr, RequestError(req, req.url, what, cause)};
    }
    Release(key, std::move(conn), true);
    Response& r = *ex.resp;
    // "200" alone becomes "200 OK".
    if (r.status.size() == 3) {
      const char* reason = ReasonPhrase(r.status_code);
      if (*reason) r.status += std::string(" ") + reason;
    }
    if (s_.accept_gzip && !req.header.Has("Accept-Encoding") && r.header.Get("Content-Encoding") == "gzip") {
      // The body was decoded here: the caller sees it as the plain body it is.
      r.header.Del("Content-Encoding");
      r.header.Del("Content-Length");
    }
    return {ex.resp, nullptr};
  }

  const TransportSettings s_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, HostPool> pools_;
};

}  // namespace

Context WithMaxResponseBody(const Context& parent, std::size_t bytes) {
  return WithValue(parent, MaxResponseBodyKey{}, bytes);
}

std::size_t MaxResponseBody(const Context& ctx) {
  const std::any* v = ctx.Value(MaxResponseBodyKey{});
  const std::size_t* bytes = v ? std::any_cast<std::size_t>(v) : nullptr;
  return bytes ? *bytes : 0;
}

const Err& ErrClosedWithoutAnswer() {
  static const Err e = MakeError("the connection closed without an answer");
  return e;
}

const Err& ErrTimedOut() {
  static const Err e = MakeError("timed out");
  return e;
}

HttpClientPtr NewCurlClient(const TransportSettings& settings) { return std::make_shared<CurlClient>(settings); }

HttpClientPtr DefaultClient() {
  static HttpClientPtr c = NewCurlClient(TransportSettings{});
  return c;
}

}  // namespace qv::http
