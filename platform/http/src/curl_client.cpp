// The libcurl transport. Each connection lives in one curl easy handle (which keeps at most
// one connection open), driven through a multi handle of its own so that a wait can be
// woken when the caller's context is cancelled. Handles are pooled per origin: up to
// max_idle_conns_per_host idle ones are kept for reuse (keep-alive), and at most
// max_conns_per_host are in use at once. The transport chooses the proxy and resolves the host
// names a new connection needs itself (resolver.hpp), and hands libcurl the addresses.
#include <curl/curl.h>
#include <linux/tcp.h>  // the tcp_info with byte counters (glibc's <netinet/tcp.h> has an older one)
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "proxy.hpp"
#include "qv/core/ascii.hpp"
#include "quorvane/qv/http.hpp"
#include "qv/http/redirect_observer.hpp"
#include "qv/http/url.hpp"
#include "resolver.hpp"

namespace qv::http {

namespace {

// The key under which WithMaxResponseBody keeps its limit.
struct MaxResponseBodyKey {
  bool operator==(const MaxResponseBodyKey&) const = default;
};
// The key under which WithRedirectObserver keeps its function.
struct RedirectObserverKey {
  bool operator==(const RedirectObserverKey&) const = default;
};

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether libcurl's TLS is OpenSSL's, whose handles the transport may look into (the records a
// connection moves, the alerts it gets).
bool CurlSpeaksOpenSSL() {
  static const bool openssl = [] {
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    return v && v->ssl_version && std::string_view(v->ssl_version).substr(0, 8) == "OpenSSL/";
  }();
  return openssl;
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

// Text with the password of a proxy string ("[scheme://][user[:password]@]host[:port]", as
// libcurl takes it) written as xxxxx where the string stands in it: libcurl quotes the whole
// string in some of its error texts, whether or not it could read it as a URL. The rest of the
// text (an address, a port that holds the same digits) stays as it is.
std::string WithoutProxyPassword(std::string text, const std::string& proxy) {
  if (proxy.empty() || URLPassword(proxy).empty() || text.find(proxy) == std::string::npos) return RedactURLs(text);
  const std::string shown = RedactURL(proxy);
  for (size_t i = text.find(proxy); i != std::string::npos; i = text.find(proxy, i + shown.size()))
    text.replace(i, proxy.size(), shown);
  return RedactURLs(text);
}

struct Origin {
  std::string scheme, host, port;
  // The host as libcurl resolves it (Url::AsciiHost), in lower case; empty when libcurl cannot
  // convert it, and fails the transfer before it resolves anything.
  std::string name;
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
  // (libcurl converts only a name that is not ASCII.)
  if (std::all_of(o.host.begin(), o.host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    o.name = o.host;
  } else {
    o.name = u.AsciiHost().value;
    std::transform(o.name.begin(), o.name.end(), o.name.begin(), LowerASCII);
  }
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

// The bytes a TCP socket has moved: received, and sent and acknowledged by the peer. False when
// the kernel does not say.
bool SocketBytes(curl_socket_t fd, std::uint64_t& bytes) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
      len < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    return false;
  bytes = info.tcpi_bytes_received + info.tcpi_bytes_acked;
  return true;
}

struct Conn {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  bool configured = false;  // the options every transfer of this client shares are set
  Clock::time_point idle_since{};  // when it was last put back into the pool
  char errbuf[CURL_ERROR_SIZE] = {0};
  std::string proxy;        // the proxy curl was given last
  bool proxy_set = false;
  // The sockets curl has open for this handle (more than one while it tries several addresses),
  // and what the ones it closed moved: the no-progress bound counts bytes where they move.
  std::array<curl_socket_t, 4> sockets{CURL_SOCKET_BAD, CURL_SOCKET_BAD, CURL_SOCKET_BAD, CURL_SOCKET_BAD};
  std::uint64_t opened = 0;  // sockets opened so far
  std::uint64_t closed_bytes = 0;
  // What TLS records added to the bytes they carried, both ways, so far (their headers, and the
  // cipher's expansion of those protected), taken off what the sockets moved.
  std::uint64_t tls_overhead = 0;
  const SSL_CIPHER* tls_cipher = nullptr;  // the cipher whose expansion is tls_expansion
  std::size_t tls_expansion = 0;
  int tls_alert = -1;  // the fatal alert the server sent during this transfer; -1: none
  // The server asked for a client certificate in a handshake of this transfer, and got none.
  bool tls_no_certificate = false;
  // For the bytes a sending of the request wrote (LastSendingWrote): the sockets opened when it
  // was last sent, and libcurl's count of request bytes (CURLINFO_REQUEST_SIZE) as the first
  // socket after that opened, before a new tunnel's CONNECT to its proxy, which the count takes
  // in too; -1 when libcurl did not say.
  std::uint64_t opened_at_sending = 0;
  long request_size_at_open = 0;
  // The requests curl sent again on a fresh connection with this handle, in all its transfers:
  // curl counts them over the handle's life, and sends none again once it has done so
  // kCurlMostResends times.
  int resent = 0;
  // The connect in progress, which the transport bounds itself (ConnectWatch): from a new
  // connection's first socket (or, for the first connection of an exchange, from the exchange's
  // start: dial_timeout bounds the name's resolution too) until curl is ready to write the
  // request on it (OnRequestReady), TLS handshakes and a proxy's tunnel included. The time spent
  // in TLS handshakes (from the ClientHello until both Finished messages went) is tls_handshake_timeout's,
  // each handshake on its own; the rest is dial_timeout's.
  bool connecting = false;
  std::optional<Clock::time_point> dial_from;  // where the exchange's first connect counts from
  Clock::time_point connect_began{};
  Clock::duration in_handshakes{};  // the connect's handshakes that ended
  std::optional<Clock::time_point> handshake_began;  // the handshake in progress
  bool client_finished = false, server_finished = false;
  ~Conn() {
    if (multi) curl_multi_cleanup(multi);
    if (easy) curl_easy_cleanup(easy);
  }
  // Whether the handle holds a connection (curl uses it again unless it finds it closed).
  bool AnySocket() const {
    return std::any_of(sockets.begin(), sockets.end(), [](curl_socket_t fd) { return fd != CURL_SOCKET_BAD; });
  }
  // Whether it holds a connection that the server has not closed, or reset, while it was idle.
  // Curl would open another in place of a closed one with the addresses it was given for the
  // first, however old they are.
  bool AnyOpenSocket() const {
    return std::any_of(sockets.begin(), sockets.end(), [](curl_socket_t fd) {
      if (fd == CURL_SOCKET_BAD) return false;
      pollfd p{fd, POLLIN | POLLRDHUP, 0};
      if (::poll(&p, 1, 0) < 0) return true;  // nothing known: as curl would, try it
      return (p.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) == 0;
    });
  }
  // The bytes of the HTTP exchange the handle's sockets have moved so far; false when the kernel
  // does not say.
  bool SocketsMoved(std::uint64_t& total) const {
    total = closed_bytes;
    for (curl_socket_t fd : sockets) {
      std::uint64_t bytes = 0;
      if (fd == CURL_SOCKET_BAD) continue;
      if (!SocketBytes(fd, bytes)) return false;
      total += bytes;
    }
    // (A record's overhead is counted as soon as its header is read or written, its bytes as
    // they cross the socket: for a moment the difference may fall short.)
    total = total > tls_overhead ? total - tls_overhead : 0;
    return true;
  }
};

int OnSocketOpened(void* user, curl_socket_t fd, curlsocktype) {
  auto* c = static_cast<Conn*>(user);
  if (!c->connecting) {
    // A new connection (another address of one in progress is no new one).
    c->connecting = true;
    c->connect_began = c->dial_from.value_or(Clock::now());
    c->dial_from.reset();
    c->in_handshakes = Clock::duration::zero();
    c->handshake_began.reset();
  }
  if (c->opened == c->opened_at_sending &&
      curl_easy_getinfo(c->easy, CURLINFO_REQUEST_SIZE, &c->request_size_at_open) != CURLE_OK)
    c->request_size_at_open = -1;
  ++c->opened;
  for (curl_socket_t& s : c->sockets)
    if (s == CURL_SOCKET_BAD) {
      s = fd;
      break;
    }
  return CURL_SOCKOPT_OK;
}

int OnSocketClose(void* user, curl_socket_t fd) {
  auto* c = static_cast<Conn*>(user);
  for (curl_socket_t& s : c->sockets)
    if (s == fd) {
      std::uint64_t bytes = 0;
      if (SocketBytes(fd, bytes)) c->closed_bytes += bytes;
      s = CURL_SOCKET_BAD;
    }
  return ::close(fd);
}

// What a protected record adds to the plaintext it carries with the connection's cipher: exact
// for the AEAD ciphers (TLS 1.3: the content type and the tag; TLS 1.2: the explicit nonce, but
// for ChaCha20, and the tag); for a CBC cipher of TLS 1.2, the IV, the MAC and at most a block of
// padding, so that a record is never counted as more than it carries.
std::size_t CipherExpansion(const SSL* ssl, const SSL_CIPHER* cipher) {
  const std::string_view name = SSL_CIPHER_get_name(cipher);
  const std::size_t tag = name.find("CCM8") != std::string_view::npos || name.find("CCM_8") != std::string_view::npos ? 8 : 16;
  if (SSL_version(ssl) >= TLS1_3_VERSION) return 1 + tag;
  const int nid = SSL_CIPHER_get_cipher_nid(cipher);
  if (SSL_CIPHER_is_aead(cipher)) return (nid == NID_chacha20_poly1305 ? 0 : 8) + tag;
  const EVP_CIPHER* evp = EVP_get_cipherbynid(nid);
  const EVP_MD* md = EVP_get_digestbynid(SSL_CIPHER_get_digest_nid(cipher));
  const int block = evp ? EVP_CIPHER_get_block_size(evp) : 0;
  const int mac = md ? EVP_MD_get_size(md) : 0;
  return static_cast<std::size_t>(std::max(0, 2 * block + mac));
}

// Sees every TLS record a connection reads and writes, and its alerts: a record's header and, for
// a protected one, its cipher's expansion count as overhead (a protected record still counts as at
// least the byte it carries); a fatal alert from the server is kept for the transfer's error.
void OnTlsMessage(int write_p, int, int content_type, const void* buf, size_t len, SSL* ssl, void* user) {
  auto* c = static_cast<Conn*>(user);
  const auto* b = static_cast<const unsigned char*>(buf);
  if (content_type == SSL3_RT_HEADER && len >= SSL3_RT_HEADER_LENGTH) {
    const std::size_t length = (std::size_t{b[3]} << 8) | b[4];
    std::size_t expansion = 0;
    if (b[0] == SSL3_RT_APPLICATION_DATA) {
      if (const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl)) {
        if (cipher != c->tls_cipher) {
          c->tls_cipher = cipher;
          c->tls_expansion = CipherExpansion(ssl, cipher);
        }
        expansion = length > c->tls_expansion ? c->tls_expansion : (length > 0 ? length - 1 : 0);
      }
    }
    c->tls_overhead += SSL3_RT_HEADER_LENGTH + expansion;
  } else if (content_type == SSL3_RT_HANDSHAKE && len >= 4 && c->connecting &&
             ((write_p && b[0] == SSL3_MT_CLIENT_HELLO) || b[0] == SSL3_MT_FINISHED)) {
    // A handshake begins with the client's hello and is over once both sides' Finished went (in
    // either order: a resumed TLS 1.2 session has the server's first).
    const Clock::time_point now = Clock::now();
    if (b[0] == SSL3_MT_CLIENT_HELLO) {
      if (!c->handshake_began) c->handshake_began = now;
      c->client_finished = c->server_finished = false;
    } else {
      (write_p ? c->client_finished : c->server_finished) = true;
      if (c->handshake_began && c->client_finished && c->server_finished) {
        c->in_handshakes += now - *c->handshake_began;
        c->handshake_began.reset();
      }
    }
  } else if (content_type == SSL3_RT_ALERT && !write_p && len >= 2 && b[0] == SSL3_AL_FATAL) {
    c->tls_alert = b[1];
  } else if (content_type == SSL3_RT_HANDSHAKE && write_p && len >= 4 && b[0] == SSL3_MT_CERTIFICATE) {
    // The client's Certificate message, sent only when the server asks for one: this client has
    // none to give (TLS 1.3 writes a request context before the list; TLS 1.2 the list alone).
    const size_t list_at = SSL_version(ssl) >= TLS1_3_VERSION ? 4 + 1 + (len > 4 ? b[4] : 0) : 4;
    c->tls_no_certificate = len >= list_at + 3 && b[list_at] == 0 && b[list_at + 1] == 0 && b[list_at + 2] == 0;
  }
}

// Called by curl with each new TLS context of the handle (the connection's, a proxy's too).
CURLcode OnSslContext(CURL*, void* ssl_ctx, void* user) {
  SSL_CTX_set_msg_callback(static_cast<SSL_CTX*>(ssl_ctx), OnTlsMessage);
  SSL_CTX_set_msg_callback_arg(static_cast<SSL_CTX*>(ssl_ctx), user);
  return CURLE_OK;
}

// The name of a TLS alert, for an error's text.
std::string AlertName(int alert) {
  switch (alert) {  // (those OpenSSL 3.0 does not name)
    case 86: return "inappropriate fallback";
    case 109: return "missing extension";
    case 116: return "certificate required";
  }
  return SSL_alert_desc_string_long(alert);
}

// The no-progress bound: over every window of no_progress_timeout an exchange moves at least a
// byte a second (at least one byte in a window shorter than two seconds), or it ends. The bytes
// are those of the HTTP exchange, headers and bodies, as they move: counted on the handle's
// sockets, as TCP received them and as the peer acknowledged those sent, so that the head of an
// answer counts as it arrives (a header line still incomplete included), less what TLS records
// add to what they carry (OnTlsMessage), so that a byte a TLS record carries counts as one, as
// it does over plain HTTP. The count is sampled a 64th of the window apart: a call shorter than
// that asks the kernel nothing, and a stall is seen at most two samples late. Until the handle
// opens a socket (while the host name resolves), nothing can have moved, and the bound ends the
// exchange at its very moment. Where the kernel gives no count, the handle's own is used (body
// bytes either way, and whole header lines).
class StallWatch {
 public:
  static constexpr std::uint64_t kBytesPerSecond = 1;

  void Start(std::chrono::milliseconds window, Clock::time_point now, const Conn& conn) {
    window_ = window;
    if (window.count() <= 0) return;
    need_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(window.count()) * kBytesPerSecond / 1000);
    step_ = std::max<Clock::duration>(window / kSteps, std::chrono::milliseconds(1));
    next_ = now + step_;
    quiet_until_ = conn.AnySocket() ? Clock::time_point() : now + window;
    opened_ = conn.opened;
  }
  bool Enabled() const { return window_.count() > 0; }
  // When the bound falls if the handle opens no socket before (none once it has one).
  Clock::time_point QuietUntil() const { return quiet_until_; }
  // When Stalled has something to look at again.
  Clock::time_point Next() const { return quiet_until_ != Clock::time_point() ? std::min(next_, quiet_until_) : next_; }

  // Takes a sample when one is due; true when the bytes moved since the newest sample a window
  // old or more are fewer than needed.
  bool Stalled(Clock::time_point now, const Conn& conn) {
    if (quiet_until_ != Clock::time_point()) {
      if (conn.opened != opened_) {
        quiet_until_ = Clock::time_point();
      } else if (now >= quiet_until_) {
        moved_ = 0;
        return true;
      }
    }
    if (now < next_) return false;
    std::uint64_t bytes = 0;
    if (from_sockets_ && !conn.SocketsMoved(bytes)) {
      // Counts of another kind are not compared with these: the samples start again.
      from_sockets_ = false;
      n_ = 0;
    }
    if (!from_sockets_) bytes = HandleMoved(conn.easy);
    const Clock::time_point horizon = now - window_;
    size_t base = n_;
    for (size_t i = n_; i-- > 0;)
      if (samples_[i].at <= horizon) {
        base = i;
        break;
      }
    if (base != n_) {
      moved_ = bytes >= samples_[base].bytes ? bytes - samples_[base].bytes : need_;
      if (moved_ < need_) return true;
      std::move(samples_.begin() + base, samples_.begin() + n_, samples_.begin());
      n_ -= base;
    }
    if (n_ == samples_.size()) {
      std::move(samples_.begin() + 1, samples_.end(), samples_.begin());
      --n_;
    }
    samples_[n_++] = {now, bytes};
    next_ = now + step_;
    return false;
  }

  // What the error says once Stalled was true: the setting and what moved.
  std::string What() const {
    const std::string window = std::to_string(window_.count()) + " ms";
    if (moved_ == 0) return "no byte sent or received for " + window + " (no_progress_timeout)";
    return "fewer than " + std::to_string(need_) + " bytes sent or received in the last " + window +
           ", below the minimum of 1 byte a second (no_progress_timeout)";
  }

 private:
  static constexpr int kSteps = 64;

  static std::uint64_t HandleMoved(CURL* h) {
    curl_off_t down = 0, up = 0;
    long header = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(h, CURLINFO_HEADER_SIZE, &header);
    return static_cast<std::uint64_t>(down) + static_cast<std::uint64_t>(up) + static_cast<std::uint64_t>(header);
  }

  struct Sample {
    Clock::time_point at;
    std::uint64_t bytes;
  };
  std::chrono::milliseconds window_{0};
  Clock::duration step_{};
  std::uint64_t need_ = 1;
  Clock::time_point next_{};
  // While the handle has no socket: when the bound falls (none once it opened one).
  Clock::time_point quiet_until_{};
  std::uint64_t opened_ = 0;
  bool from_sockets_ = true;
  // Spaced a step apart at least, and none older than needed: a window's worth and two more.
  std::array<Sample, kSteps + 2> samples_{};
  size_t n_ = 0;
  std::uint64_t moved_ = 0;
};

// The connect's bounds, which the transport keeps itself where libcurl's TLS is OpenSSL's (its
// messages show where each handshake begins and ends, OnTlsMessage): dial_timeout bounds the
// connect's time outside its TLS handshakes (the name's resolution, the TCP connect, a proxy's
// tunnel), tls_handshake_timeout each handshake, and a zero duration is no bound for that setting
// alone. libcurl's own bound on a connect covers its handshakes too and cannot be turned off (0
// is its default of 300 s): it is given kNoCurlBound then.
class ConnectWatch {
 public:
  ConnectWatch(std::chrono::milliseconds dial, std::chrono::milliseconds tls) : dial_(dial), tls_(tls) {}

  // When the bound of the connect in progress falls; time_point::max(): none.
  Clock::time_point Ends(const Conn& c) const {
    if (!c.connecting) return Clock::time_point::max();
    if (c.handshake_began) return tls_.count() > 0 ? *c.handshake_began + tls_ : Clock::time_point::max();
    return dial_.count() > 0 ? c.connect_began + c.in_handshakes + dial_ : Clock::time_point::max();
  }
  // What the error says once Ends has passed: the setting, and the time it counted.
  std::string What(const Conn& c, Clock::time_point now) const {
    auto ms = [](Clock::duration d) { return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); };
    if (c.handshake_began)
      return "TLS handshake timed out after " + ms(now - *c.handshake_began) + " milliseconds (tls_handshake_timeout: " +
             ms(tls_) + " ms)";
    return "Connection timed out after " + ms(now - c.connect_began) + " milliseconds (dial_timeout: " + ms(dial_) + " ms)";
  }

 private:
  std::chrono::milliseconds dial_, tls_;
};

// libcurl's bound on a connect where it is to have none of its own: longer than any connect the
// system keeps trying (its SYN retries end one within minutes), and within what libcurl takes.
constexpr long kNoCurlBound = 0x7fffffff;
// How much later than the call's bound curl's own bound on it falls.
constexpr std::chrono::milliseconds kCurlCallSlack{10};

struct HostPool {
  std::deque<std::unique_ptr<Conn>> idle;
  int open = 0;  // handles in use or idle
  // Wakes the calls waiting for one of this origin's connections: one let go, or a caller's
  // context cancelled.
  std::condition_variable freed;
};

struct Exchange {
  ResponsePtr resp = std::make_shared<Response>();
  std::size_t max_body = 0;  // 0: no limit
  bool too_large = false;
  // An allocation for the answer failed: the exchange ends with an error, the process goes on.
  bool out_of_memory = false;
  // The connection it goes on.
  Conn* conn = nullptr;
  // A request that must not be sent twice once any of it was written (POST, PATCH); whether a
  // sending was refused.
  bool once = false;
  bool refused_resend = false;
  // The sendings of the call's request that wrote any of it, before the last one (a call sends
  // its request at most twice); libcurl's count of request bytes at the last.
  int written_sendings = 0;
  long size_at_sending = 0;
  // How far the exchange came: libcurl began to write the request (its connection was ready), a
  // line of the answer came, the head of the final answer came whole.
  bool request_sent = false;
  bool answer_begun = false;
  bool head_done = false;
  // The proxy setting names no host libcurl can read (it reports the setting, not a name).
  bool proxy_unreadable = false;
};

// When the call began: request_timeout bounds it from then on, its first wait for a free
// connection included.
struct CallBound {
  Clock::time_point began;
};

// A call sends its request at most this often (libcurl's repeats and the transport's).
constexpr int kMostSendings = 2;
// How often libcurl sends a request again on a fresh connection with one handle, at most
// (CONN_MAX_RETRIES, lib/transfer.c): a handle that did is not used again.
constexpr int kCurlMostResends = 5;

// The bytes of the request that its last sending wrote; -1 when libcurl does not say; 0 before
// any. Those are what libcurl counted as request bytes since (CURLINFO_REQUEST_SIZE), up to the
// first socket a new connection opened since, if any: the count takes in a new tunnel's CONNECT
// to its proxy, which is not the request.
long LastSendingWrote(const Exchange& ex) {
  if (!ex.request_sent) return 0;
  long now = 0;
  if (ex.conn->opened != ex.conn->opened_at_sending) now = ex.conn->request_size_at_open;
  else if (curl_easy_getinfo(ex.conn->easy, CURLINFO_REQUEST_SIZE, &now) != CURLE_OK) return -1;
  return now < 0 || ex.size_at_sending < 0 ? -1 : now - ex.size_at_sending;
}

// Called once the connection is ready, just before the request is written on it; again only
// when curl would send it again on a fresh connection, after a kept-alive one closed without an
// answer (curl repeats nothing else: CURLOPT_MAXREDIRS is 0). Once any of a request that must
// not be sent twice was written, the server may have received it: it is not sent again, and the
// failure reaches the caller; nor is a request that was written twice sent a third time.
int OnRequestReady(void* user, char*, char*, int, int) {
  auto* ex = static_cast<Exchange*>(user);
  // The connection is ready: a connect curl makes from now on is one of its own.
  ex->conn->connecting = false;
  ex->conn->dial_from.reset();
  if (ex->request_sent) {
    ++ex->conn->resent;
    const long written = LastSendingWrote(*ex);  // by the sending that failed
    if (written != 0) ++ex->written_sendings;
    if ((written != 0 && ex->once) || ex->written_sendings >= kMostSendings) {
      ex->refused_resend = true;
      return CURL_PREREQFUNC_ABORT;
    }
  }
  ex->request_sent = true;
  if (curl_easy_getinfo(ex->conn->easy, CURLINFO_REQUEST_SIZE, &ex->size_at_sending) != CURLE_OK) ex->size_at_sending = -1;
  ex->conn->opened_at_sending = ex->conn->opened;
  return CURL_PREREQFUNC_OK;
}

void ReadHeaderLine(Exchange* ex, std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    // A new status line: an interim answer (100 Continue) or the final one.
    ex->answer_begun = true;
    ex->head_done = false;
    ex->resp->header = Header();
    size_t sp = line.find(' ');
    ex->resp->proto = std::string(line.substr(0, sp));
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    ex->resp->status = std::string(rest);
    ex->resp->status_code = 0;
    for (size_t i = 0; i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9'; ++i)
      ex->resp->status_code = ex->resp->status_code * 10 + (rest[i] - '0');
    return;
  }
  if (line.empty()) {
    ex->head_done = true;
    return;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view name = line.substr(0, colon), value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  ex->resp->header.Add(CanonicalHeaderKey(name), std::string(value));
}

// No exception may cross libcurl's frames (it would end the process): an allocation that fails
// here ends the exchange instead, with its connection, and the caller gets an error.
size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  try {
    ReadHeaderLine(ex, std::string_view(data, size * n));
  } catch (const std::exception&) {
    ex->out_of_memory = true;
    return 0;  // ends the transfer
  }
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
  try {
    if (body.capacity() < need) body.reserve(std::max(need, body.capacity() * 2));
  } catch (const std::exception&) {
    ex->out_of_memory = true;
    return 0;  // ends the transfer
  }
  body.append(data, size * n);
  return size * n;
}

// libcurl's limits on the head of an answer (lib/http.h: CURL_MAX_HTTP_HEADER, and
// MAX_HTTP_RESP_HEADER_SIZE, whose error libcurl tells only in its text).
constexpr std::size_t kMaxHeaderLine = 100 * 1024;
constexpr std::size_t kMaxHeaders = 300 * 1024;
constexpr std::string_view kTooLargeHeaders = "Too large response headers";

// The error of a transfer that did not end well: its text (after the method and URL) and the
// cause a program tests for (null: none).
struct Failure {
  std::string text;
  Err cause;
};

// The one table from how a transfer ended to its error: libcurl's result, told apart by what the
// exchange itself saw. The transport's own loop ends a transfer before libcurl has a result for
// its bounds: the context's (its error), the call's (request_timeout, CallTimedOut), the
// connect's (ConnectWatch) and the no-progress bound (ErrTimedOut each); a name it
// resolves itself (ErrNameNotResolved, or ErrNotSent when no resolution can be made); a URL it
// cannot send (ErrNotSent); a redirect past the tenth (ErrTooManyRedirects). Of the rest, first
// what the exchange saw whatever libcurl's result:
//   an allocation for the answer failed, an answer over the limit   ErrResponseTooLarge
//   a fatal TLS alert from the server before any of the answer (a client certificate it wants,
//   after a TLS 1.3 handshake libcurl already took as done)         ErrTLSFailed
//   (after some of the answer: ErrConnectionLost)
//   a server that asked for a client certificate in this transfer's handshake, got none and
//   ended the connection before any answer (its alert unread, as when libcurl was still
//   writing the request)                                            ErrTLSFailed
//   a request not sent again on a fresh connection                  ErrClosedWithoutAnswer
// then libcurl's result:
//   COULDNT_RESOLVE_HOST, COULDNT_RESOLVE_PROXY                     ErrNameNotResolved
//   COULDNT_RESOLVE_PROXY of a proxy setting libcurl cannot read
//   ("Unsupported proxy syntax")                                    ErrNotSent
//   COULDNT_CONNECT                                                 ErrConnectionFailed
//   PROXY: a SOCKS proxy refused the tunnel (its reply), or closed
//   the connection in its handshake                                 ErrConnectionFailed
//   SSL_CONNECT_ERROR, PEER_FAILED_VERIFICATION, the other SSL_*    ErrTLSFailed
//   UNSUPPORTED_PROTOCOL, URL_MALFORMAT, NOT_BUILT_IN before any
//   byte of the request was written (LastSendingWrote)              ErrNotSent
//   UNSUPPORTED_PROTOCOL after: an answer that is not HTTP ("Received
//   HTTP/0.9 when not allowed"), a status line that does not parse
//   ("Unsupported response code"), an HTTP version libcurl does not
//   speak; the server may have acted on the request                 ErrConnectionLost
//   OPERATION_TIMEDOUT (request_timeout; the connect's bounds, where
//   libcurl keeps them)                                             ErrTimedOut
//   OUT_OF_MEMORY before the head of the answer is whole: a header line longer than libcurl
//   takes                                                           ErrResponseTooLarge
//   RECV_ERROR "Too large response headers"                         ErrResponseTooLarge
//   SEND_ERROR, RECV_ERROR before the request was written: the proxy's tunnel failed (refused,
//   lost)                                                           ErrConnectionFailed
//   GOT_NOTHING; SEND_ERROR, RECV_ERROR (a reset) after the request was written and before any
//   of the answer                                                   ErrClosedWithoutAnswer
//   SEND_ERROR, RECV_ERROR once the answer began; PARTIAL_FILE      ErrConnectionLost
// ErrClosedWithoutAnswer is itself a kind of ErrConnectionLost. Left without a cause, since a
// program can do no more with them than report them: WEIRD_SERVER_REPLY (an HTTP/1.x head that
// is not valid, an invalid Content-Length), BAD_CONTENT_ENCODING (a gzip body that does not
// decode), OUT_OF_MEMORY once the head is whole (libcurl's own allocation failed), FAILED_INIT
// (the multi handle failed), UNRECOVERABLE_POLL, ABORTED_BY_CALLBACK, WRITE_ERROR (only the
// callbacks above refuse a write, and say why), AUTH_ERROR and the other PROXY failures (a
// proxy's authentication, a SOCKS handshake it cannot make, what it does not support). Never met
// with the options set here: the FTP, mail, file and other protocols' codes, HTTP2*, HTTP3,
// TOO_MANY_REDIRECTS (curl follows none; a 417 to the caller's Expect, which it would repeat,
// DoOnce takes as an answer), HTTP_RETURNED_ERROR (every status is an answer),
// RANGE_ERROR, BAD_DOWNLOAD_RESUME, READ_ERROR, SEND_FAIL_REWIND (seen as the request not sent
// again), AGAIN, NO_CONNECTION_AVAILABLE, RECURSIVE_API_CALL.
Failure Judge(CURLcode result, const char* curl_text, const Exchange& ex, const Conn& c, const std::string& timeout_setting) {
  std::string text = curl_text && *curl_text ? curl_text : curl_easy_strerror(result);
  if (ex.out_of_memory)
    return {"response does not fit in memory (" + std::to_string(ex.resp->body.size()) + " bytes of its body read)",
            ErrResponseTooLarge()};
  if (ex.too_large || result == CURLE_FILESIZE_EXCEEDED)
    return {"response body larger than " + std::to_string(ex.max_body) + " bytes", ErrResponseTooLarge()};
  const std::string alert = c.tls_alert >= 0 ? "TLS alert from the server: " + AlertName(c.tls_alert) : "";
  // (libcurl's own text may then tell of something else that failed on the way out.)
  if (c.tls_no_certificate && !ex.answer_begun &&
      (!alert.empty() || result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING ||
       result == CURLE_SSL_CONNECT_ERROR))
    return {"the server asked for a client certificate, which this client does not send" +
                (alert.empty() ? std::string() : " (" + alert + ")"),
            ErrTLSFailed()};
  // Once the answer began, the server had read the request: its connection was lost.
  if (!alert.empty()) return {alert, ex.answer_begun ? ErrConnectionLost() : ErrTLSFailed()};
  if (ex.refused_resend)
    return {"the connection closed after the request was sent, without an answer; the request was not sent again",
            ErrClosedWithoutAnswer()};
  switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST: return {text, ErrNameNotResolved()};
    case CURLE_COULDNT_CONNECT: return {text, ErrConnectionFailed()};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CLIENTCERT: return {text, ErrTLSFailed()};
    case CURLE_COULDNT_RESOLVE_PROXY:
      // A proxy setting libcurl cannot read ("Unsupported proxy syntax"): no name was looked up.
      return {text, ex.proxy_unreadable ? ErrNotSent() : ErrNameNotResolved()};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN: {
      // Also an answer that is not HTTP ("Received HTTP/0.9 when not allowed"), or whose status
      // line does not parse: once any of the request was written, the server may have acted on it.
      return {text, ex.written_sendings > 0 || LastSendingWrote(ex) > 0 ? ErrConnectionLost() : ErrNotSent()};
    }
    case CURLE_PROXY: {
      // A SOCKS proxy that refused the tunnel (or closed the connection in its handshake); its
      // authentication and what it cannot do stay without a cause.
      long why = CURLPX_OK;
      curl_easy_getinfo(c.easy, CURLINFO_PROXY_ERROR, &why);
      switch (why) {
        case CURLPX_CLOSED:
        case CURLPX_REQUEST_FAILED:
        case CURLPX_IDENTD:
        case CURLPX_IDENTD_DIFFER:
        case CURLPX_REPLY_GENERAL_SERVER_FAILURE:
        case CURLPX_REPLY_NOT_ALLOWED:
        case CURLPX_REPLY_NETWORK_UNREACHABLE:
        case CURLPX_REPLY_HOST_UNREACHABLE:
        case CURLPX_REPLY_CONNECTION_REFUSED:
        case CURLPX_REPLY_TTL_EXPIRED: return {text, ErrConnectionFailed()};
        default: return {text, nullptr};
      }
    }
    case CURLE_OPERATION_TIMEDOUT:
      return {timeout_setting.empty() ? text : text + " (" + timeout_setting + ")", ErrTimedOut()};
    case CURLE_OUT_OF_MEMORY:
      if (ex.request_sent && !ex.head_done)
        return {"response header line longer than " + std::to_string(kMaxHeaderLine) + " bytes", ErrResponseTooLarge()};
      return {text, nullptr};
    case CURLE_GOT_NOTHING: return {text, ErrClosedWithoutAnswer()};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      if (std::string_view(text).substr(0, kTooLargeHeaders.size()) == kTooLargeHeaders)
        return {"response header fields larger than " + std::to_string(kMaxHeaders) + " bytes in all", ErrResponseTooLarge()};
      if (!ex.request_sent) return {text, ErrConnectionFailed()};
      if (!ex.answer_begun) return {text, ErrClosedWithoutAnswer()};
      return {text, ErrConnectionLost()};
    case CURLE_PARTIAL_FILE: return {text, ErrConnectionLost()};
    default: return {text, nullptr};
  }
}

std::string Millis(std::chrono::milliseconds d) { return std::to_string(d.count()) + " ms"; }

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
  static constexpr int kMaxRedirects = 10;

  explicit CurlClient(TransportSettings s) : s_(std::move(s)) { GlobalInit(); }

  // Follows redirects itself, as the policy allows, at most kMaxRedirects of them: a redirect
  // past those ends the call with ErrTooManyRedirects (the observer sees that answer too).
  // request_timeout bounds the whole call from its start, its waits for a free connection
  // included: every redirect followed and every request sent again share it.
  Outcome Do(const Request& req) override {
    Request cur = req;
    CallBound bound{Clock::now()};
    for (int followed = 0;; ++followed) {
      bool expectation_refused = false;
      Outcome out = DoOnce(cur, 0, &expectation_refused, bound);
      if (expectation_refused) {
        // The server does not take the caller's `Expect: 100-continue` (417), and the body was
        // not sent: the request goes once more without it, as libcurl sends one whose Expect is
        // its own. The observer sees the 417 and the request sent again.
        cur.header.Del("Expect");
        if (const RedirectObserver* observer = RedirectObserverOf(cur.ctx); observer && out.response)
          (*observer)(*out.response, &cur);
        out = DoOnce(cur, 1, nullptr, bound);
      }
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
      const RedirectObserver* observer = RedirectObserverOf(cur.ctx);
      if (followed == kMaxRedirects) {
        if (observer) (*observer)(*out.response, nullptr);
        return {nullptr, RequestError(cur, cur.url, "stopped after " + std::to_string(kMaxRedirects) + " redirects",
                                      ErrTooManyRedirects())};
      }
      if (code == 301 || code == 302 || code == 303) {
        if (cur.method != "GET" && cur.method != "HEAD") {
          cur.method = "GET";
          cur.body.reset();
          cur.header.Del("Content-Type");
          cur.header.Del("Content-Length");
        }
      }
      cur.url = next;
      if (observer) (*observer)(*out.response, &cur);
    }
  }

 private:
  // A connection of the origin's pool: an idle one, or a new one while the pool is under the cap
  // (max_conns_per_host). Else it waits for one of the origin's to come free, until the caller's
  // context ends (null, `err` its error) or `call_ends` (time_point::max(): never) passes,
  // request_timeout's end of the call (null, `err` left null). The wait is woken by a connection
  // of its origin let go and by the context's cancel, and ends at the context's deadline or
  // `call_ends`, whichever is nearer.
  std::unique_ptr<Conn> Acquire(const std::string& key, const Context& ctx, Clock::time_point call_ends, Err& err) {
    // (Ended after the lock is let go: the cancel's callback takes the lock, and a registration
    // ends only once a callback running on another thread has.)
    Context::Registration woken;
    bool registered = false;
    std::unique_lock<std::mutex> lk(mu_);
    HostPool& p = pools_[key];
    for (bool first = true;; first = false) {
      // (The caller looked at both just before.) A caller that gives up takes no connection, and
      // hands the wake-up it may have had on to the next one waiting.
      if (!first && (ctx.Done() || Clock::now() >= call_ends)) {
        err = ctx.Error();
        p.freed.notify_one();
        return nullptr;
      }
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
      if (!registered) {
        // (Registered without the lock: a context already cancelled runs the callback at once.)
        registered = true;
        lk.unlock();
        woken = ctx.OnCancel([this, &p] {
          std::lock_guard<std::mutex> g(mu_);
          p.freed.notify_all();
        });
        lk.lock();
        continue;
      }
      Clock::time_point until = call_ends;
      if (const auto deadline = ctx.Deadline()) until = std::min(until, *deadline);
      if (until == Clock::time_point::max()) p.freed.wait(lk);
      else p.freed.wait_until(lk, until);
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
    p.freed.notify_one();
  }

  // The options every transfer on a connection of this client shares.
  void Configure(Conn& c) {
    CURL* h = c.easy;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, c.errbuf);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Names are resolved before curl starts (resolver.hpp), so curl resolves none itself; should
    // it, a transfer given up on would leave curl's resolver thread to finish alone rather than
    // wait for it.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // The transport follows redirects itself (Do). Curl follows none, and repeats a request
    // itself only on a fresh connection after a kept-alive one closed unanswered: a 417 to the
    // caller's `Expect: 100-continue`, which it would repeat with that field again and again, ends
    // its transfer (DoOnce).
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 0L);
    // The head of a proxy's answer to CONNECT is not the answer.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s_.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s_.ca_file.c_str());
    // The sockets of the handle: whether it holds a connection, and the bytes they move.
    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, OnSocketOpened);
    curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, &c);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, OnSocketClose);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &c);
    if (CurlSpeaksOpenSSL()) {
      curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
      curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &c);
    }
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnRequestReady);
    // (Zero is no bound: the body waits for the server's word. Curl's own zero sends it at once.)
    curl_easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS,
                     s_.expect_continue_timeout.count() > 0
                         ? static_cast<long>(std::min<long long>(s_.expect_continue_timeout.count(), kNoCurlBound))
                         : kNoCurlBound);
    if (s_.tcp_keepalive.count() > 0) {
      long secs = std::max<long>(1, static_cast<long>(s_.tcp_keepalive.count() / 1000));
      curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
      curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, secs);
      curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, secs);
    }
    // The proxy is chosen for each transfer (ChooseProxy), the environment's no_proxy included.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  }

  // The call that began at `call_began`, ended now by request_timeout: one text, which names the
  // call's time, whichever clock saw the bound pass (curl's, the transfer loop's, the
  // resolution's, the check before an exchange, the wait for a free connection).
  Err CallTimedOut(const Request& req, Clock::time_point call_began) const {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - call_began);
    return RequestError(req, req.url,
                        "Operation timed out after " + std::to_string(spent.count()) +
                            " milliseconds (request_timeout: " + Millis(s_.request_timeout) + ")",
                        ErrTimedOut());
  }

  // The connect's bounds as the transport keeps them itself (ConnectWatch), where it can see
  // where a TLS handshake begins and ends; else none, and curl keeps them (CurlConnectBound).
  ConnectWatch OwnConnectWatch() const {
    if (!CurlSpeaksOpenSSL()) return ConnectWatch(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    return ConnectWatch(s_.dial_timeout, s_.tls_handshake_timeout);
  }

  // Curl's bound on a connect of an exchange that began at `began`, for CURLOPT_CONNECTTIMEOUT_MS
  // (`left`: the milliseconds from curl's start to a moment). Where the transport keeps the
  // connect's bounds itself, curl has none; else curl's covers the name's resolution, the connect
  // and, for https, the TLS handshake, with dial_timeout and tls_handshake_timeout together, and
  // none where dial_timeout is zero.
  template <class Left>
  long CurlConnectBound(const Origin& origin, Clock::time_point began, Left left) const {
    if (CurlSpeaksOpenSSL() || s_.dial_timeout.count() <= 0) return kNoCurlBound;
    return left(began + s_.dial_timeout + (origin.scheme == "https" ? s_.tls_handshake_timeout : std::chrono::milliseconds(0)));
  }

  // The setting of curl's bound on a connect, for a transfer it ended ("" where there is none).
  std::string CurlConnectSetting(const Origin& origin) const {
    if (CurlSpeaksOpenSSL() || s_.dial_timeout.count() <= 0) return "";
    if (origin.scheme == "https")
      return "dial_timeout and tls_handshake_timeout: " + Millis(s_.dial_timeout) + " + " + Millis(s_.tls_handshake_timeout);
    return "dial_timeout: " + Millis(s_.dial_timeout);
  }

  // ParseOrigin, of a URL called lately from what it gave then (a name converted from an
  // international one is not kept: the conversion depends on the locale).
  bool OriginOf(const std::string& url, Origin& o) {
    {
      std::lock_guard<std::mutex> lk(origins_mu_);
      for (const auto& [called, origin] : origins_)
        if (called == url && !url.empty()) {
          o = origin;
          return true;
        }
    }
    if (!ParseOrigin(url, o)) return false;
    if (o.name == o.host) {
      std::lock_guard<std::mutex> lk(origins_mu_);
      origins_[next_origin_++ % kOrigins] = {url, o};
    }
    return true;
  }

  // Resolves the host names a new connection needs (the origin's, or the proxy's and, for a SOCKS
  // proxy that wants an address, the origin's), within the transfer's bounds (`request_left`:
  // what is left of the call's, which began at `call_began`), and lists them for curl in
  // `entries`. Null once done; else the transfer's error.
  Err ResolveNames(const Request& req, const Origin& origin, const detail::ProxyRoute& route, Clock::time_point began,
                   Clock::time_point call_began, Clock::time_point call_ends, StallWatch& stall, const Conn& conn,
                   curl_slist*& entries) {
    struct Name {
      const std::string* host;
      const std::string* port;
      const char* kind;
    };
    std::vector<Name> names;
    if (!route.host.empty()) names.push_back({&route.host, &route.port, "proxy"});
    if (route.url.empty() || route.origin_resolved_here) names.push_back({&origin.name, &origin.port, "host"});
    Clock::time_point until = call_ends;
    if (s_.dial_timeout.count() > 0) until = std::min(until, began + s_.dial_timeout);
    if (stall.Enabled() && stall.QuietUntil() != Clock::time_point()) until = std::min(until, stall.QuietUntil());
    for (const Name& n : names) {
      if (n.host->empty() || detail::IsAddress(*n.host)) continue;
      // A SOCKS4 proxy is given an IPv4 address, looked up alone, as libcurl looks it up.
      const bool ipv4_only = n.host == &origin.name && route.origin_ipv4_only;
      detail::Lookup found = detail::Resolve(*n.host, ipv4_only, req.ctx, until);
      if (found.how == detail::Lookup::How::kResolved && ipv4_only) {  // (localhost's answer)
        std::erase_if(found.addresses, [](const std::string& a) { return a.find(':') != std::string::npos; });
        if (found.addresses.empty()) found.how = detail::Lookup::How::kNotResolved;
      }
      switch (found.how) {
        case detail::Lookup::How::kResolved: {
          // libcurl keeps a name's addresses under its first 255 characters, and takes no longer
          // name in an entry.
          std::string entry = n.host->substr(0, 255) + ":" + *n.port + ":";
          for (size_t i = 0; i < found.addresses.size(); ++i) {
            const std::string& a = found.addresses[i];
            entry += (i ? "," : "") + (a.find(':') != std::string::npos ? "[" + a + "]" : a);
          }
          curl_slist* more = curl_slist_append(entries, entry.c_str());
          if (!more) return RequestError(req, req.url, "cannot create a transfer", ErrNotSent());
          entries = more;
          break;
        }
        case detail::Lookup::How::kNotResolved:
          return RequestError(req, req.url, std::string("Could not resolve ") + n.kind + ": " + *n.host, ErrNameNotResolved());
        case detail::Lookup::How::kNotStarted:
          return RequestError(req, req.url, std::string("cannot resolve ") + n.kind + " " + *n.host + ": " + found.error,
                              ErrNotSent());
        case detail::Lookup::How::kContextDone: {
          Err done = req.ctx.Error();
          return RequestError(req, req.url, done->Error(), done);
        }
        case detail::Lookup::How::kTimedOut: {
          // The bound that passed: the call's first, where it did.
          const Clock::time_point now = Clock::now();
          if (now >= call_ends) return CallTimedOut(req, call_began);
          if (stall.Enabled() && stall.QuietUntil() != Clock::time_point() && now >= stall.QuietUntil() &&
              stall.Stalled(now, conn))
            return RequestError(req, req.url, stall.What(), ErrTimedOut());
          const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(now - began);
          return RequestError(req, req.url,
                              "Resolving timed out after " + std::to_string(took.count()) + " milliseconds" +
                                  (s_.dial_timeout.count() > 0 ? " (dial_timeout: " + Millis(s_.dial_timeout) + ")" : ""),
                              ErrTimedOut());
        }
      }
    }
    return nullptr;
  }

  // One exchange (curl's transfer), within what is left of the call's bound. `written_before`:
  // the sendings of the call's request that wrote any of it before this one. Where the server
  // answered the caller's `Expect: 100-continue` with 417 before any of the body was written,
  // and the request may be sent once more, `expectation_refused` (when given) is set, and the
  // outcome holds the 417 without an error.
  Outcome DoOnce(const Request& req, int written_before, bool* expectation_refused, CallBound& bound) {
    Origin origin;
    if (!OriginOf(req.url, origin))
      return {nullptr, RequestError(req, req.url, "unsupported or malformed URL", ErrNotSent())};
    if (origin.scheme != "http" && origin.scheme != "https")
      return {nullptr, RequestError(req, req.url, "unsupported protocol scheme \"" + origin.scheme + "\"", ErrNotSent())};
    if (req.ctx.Done()) return {nullptr, RequestError(req, req.url, req.ctx.Error()->Error(), req.ctx.Error())};
    // The call's bound ran out in the exchanges before this one, or runs out while this one
    // waits for a free connection.
    Clock::time_point call_ends = Clock::time_point::max();
    if (s_.request_timeout.count() > 0) {
      call_ends = bound.began + s_.request_timeout;
      if (Clock::now() >= call_ends) return {nullptr, CallTimedOut(req, bound.began)};
    }

    Err err;
    const std::string key = origin.Key();
    auto conn = Acquire(key, req.ctx, call_ends, err);
    if (!conn) {
      if (!err) return {nullptr, CallTimedOut(req, bound.began)};
      return {nullptr, RequestError(req, req.url, err->Error(), err)};
    }
    if (!conn->easy || !conn->multi) {
      Release(key, std::move(conn), false);
      return {nullptr, RequestError(req, req.url, "cannot create a transfer", ErrNotSent())};
    }

    CURL* h = conn->easy;
    if (!conn->configured) {
      Configure(*conn);
      conn->configured = true;
    }
    const Clock::time_point began = Clock::now();
    StallWatch stall;
    stall.Start(s_.no_progress_timeout, began, *conn);
    // A connect this exchange makes counts from here (dial_timeout bounds the name's resolution
    // too); one curl makes again for a resend, from its own start.
    conn->connecting = false;
    conn->dial_from = began;

    // The proxy, and the names a new connection needs: a handle that holds an open connection
    // uses it again (curl then has the names it had), one that has none resolves them first.
    const detail::ProxyRoute route = detail::ChooseProxy(s_.proxy, s_.proxy_url, origin.scheme, origin.name);
    const bool same_proxy = conn->proxy_set && conn->proxy == route.url;
    if (!same_proxy) {
      curl_easy_setopt(h, CURLOPT_PROXY, route.url.c_str());
      conn->proxy = route.url;
      conn->proxy_set = true;
    }
    curl_slist* resolved = nullptr;
    if (!same_proxy || !conn->AnyOpenSocket()) {
      if (Err failed = ResolveNames(req, origin, route, began, bound.began, call_ends, stall, *conn, resolved)) {
        curl_slist_free_all(resolved);
        Release(key, std::move(conn), false);
        return {nullptr, failed};
      }
    }
    curl_easy_setopt(h, CURLOPT_RESOLVE, resolved);
    // Curl's own bounds: what is left of the call's, and the connect's where the transport does
    // not keep those itself (ConnectWatch), at least a millisecond each. (Curl judges a connect's
    // bound from the transfer's start, and that of a connection it makes again for a resend from
    // that connection's start.) Curl may see its bound on the call up to a millisecond early: the
    // transfer loop ends the call at its bound itself, and curl's, kCurlCallSlack later, is there
    // for a moment the loop is not looking.
    const Clock::time_point curl_began = Clock::now();
    auto left = [curl_began](Clock::time_point ends) {
      return static_cast<long>(std::clamp<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(ends - curl_began).count() + 1, 1, kNoCurlBound));
    };
    const long curl_connect_bound = CurlConnectBound(origin, began, left);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, curl_connect_bound);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, call_ends == Clock::time_point::max() ? 0L : left(call_ends + kCurlCallSlack));
    const ConnectWatch connect = OwnConnectWatch();

    Exchange ex;
    ex.conn = conn.get();
    ex.written_sendings = written_before;
    ex.proxy_unreadable = !route.url.empty() && route.host.empty();
    conn->errbuf[0] = 0;
    conn->tls_alert = -1;
    conn->tls_no_certificate = false;
    char* errbuf = conn->errbuf;
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &ex);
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
      // (curl writes a body below 64 KiB with the head, in one send; a larger one after it, in
      // pieces.) Not idempotent: OnRequestReady refuses a second sending.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, b.data());
      ex.once = req.method == "POST" || req.method == "PATCH";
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
    // The smaller of the client's limit and the one the caller's context sets (0: none).
    const std::size_t call_limit = MaxResponseBody(req.ctx);
    ex.max_body = s_.max_response_body == 0 || (call_limit != 0 && call_limit < s_.max_response_body)
                      ? call_limit
                      : s_.max_response_body;
    // A body announced larger than the limit ends the exchange before it is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ex.max_body));

    // Run the transfer, waking up when the context is cancelled. Every bound ends it at any
    // moment, name resolution included: the context's, request_timeout's, the connect's and the
    // no-progress bound, checked here, and curl's own. request_timeout's end of the call is
    // checked here, not left to curl: curl judges its bound from the transfer's first start, but
    // when it sends the request again on a fresh connection (after a kept-alive one closed
    // unanswered) it sets its wake-up for the bound again from there, and would see the bound
    // passed only at that wake-up or the next bytes, which would give the call more.
    CURLM* m = conn->multi;
    curl_multi_add_handle(m, h);
    auto wake = req.ctx.OnCancel([m] { curl_multi_wakeup(m); });
    CURLcode result = CURLE_OK;
    Err ctx_err;
    bool stalled = false;
    bool call_timed_out = false;
    std::string connect_timed_out;  // what the error says, where the connect's bound ended it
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
      const Clock::time_point now = Clock::now();
      // (The call's bound first: where it passed, it is what ended the call, whatever else passed.)
      if ((call_timed_out = now >= call_ends)) break;
      const Clock::time_point connect_ends = connect.Ends(*conn);
      if (now >= connect_ends) {
        connect_timed_out = connect.What(*conn, now);
        break;
      }
      if (stall.Enabled() && (stalled = stall.Stalled(now, *conn))) break;
      // Until the caller's deadline, the call's or the connect's bound, or the next look at the
      // bytes moved, whichever comes first, and at most a second (curl shortens the wait further
      // for bounds of its own).
      long long wait_ms = 1000;
      auto until = [&wait_ms, now](Clock::time_point t) {
        if (t == Clock::time_point::max()) return;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count() + 1;
        wait_ms = std::clamp<long long>(left, 0, wait_ms);
      };
      if (auto dl = req.ctx.Deadline()) until(*dl);
      until(call_ends);
      until(connect_ends);
      if (stall.Enabled()) until(stall.Next());
      curl_multi_poll(m, nullptr, 0, static_cast<int>(wait_ms), nullptr);
    }
    wake = Context::Registration();
    curl_multi_remove_handle(m, h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(hdrs);
    curl_easy_setopt(h, CURLOPT_RESOLVE, nullptr);  // (curl keeps the addresses for the handle)
    curl_slist_free_all(resolved);

    const bool was_connecting = conn->connecting;
    conn->connecting = false;
    conn->dial_from.reset();
    if (ctx_err || stalled || call_timed_out || !connect_timed_out.empty()) {
      // The transfer was cut short: its connection is not reused.
      Release(key, std::move(conn), false);
      if (stalled) return {nullptr, RequestError(req, req.url, stall.What(), ErrTimedOut())};
      if (call_timed_out) return {nullptr, CallTimedOut(req, bound.began)};
      if (!connect_timed_out.empty()) return {nullptr, RequestError(req, req.url, connect_timed_out, ErrTimedOut())};
      return {nullptr, RequestError(req, req.url, ctx_err->Error(), ctx_err)};
    }
    // A 417 to the caller's `Expect: 100-continue` while curl held the body back (curl read the
    // answer, passing over its body, and kept the connection): the request may go once more,
    // unless it was written twice already, and the 417 is then the answer.
    const bool expectation_failed = result == CURLE_TOO_MANY_REDIRECTS && ex.head_done && ex.resp->status_code == 417;
    const bool reusable = conn->resent < kCurlMostResends;
    if (expectation_failed && expectation_refused && ex.written_sendings + 1 < kMostSendings) {
      Release(key, std::move(conn), reusable);
      *expectation_refused = true;
      return {ex.resp, nullptr};
    }
    if (result != CURLE_OK && !expectation_failed) {
      std::string setting;
      if (result == CURLE_OPERATION_TIMEDOUT) {
        // Curl's bounds: the call's (what is left of it, rounded up) and, where the transport does
        // not keep the connect's itself, the connect's. Curl's clock is not quite the transport's
        // (it counts CLOCK_MONOTONIC_RAW where the system has it): the connect's bound ended the
        // transfer only where curl had one, the connect was in progress and the call's bound had
        // not passed.
        const bool by_connect = curl_connect_bound != kNoCurlBound && was_connecting && Clock::now() < call_ends;
        if (call_ends != Clock::time_point::max() && !by_connect) {
          Release(key, std::move(conn), false);
          return {nullptr, CallTimedOut(req, bound.began)};
        }
        setting = CurlConnectSetting(origin);
      }
      Failure failure = Judge(result, errbuf, ex, *conn, setting);
      // What was read of the answer goes at once: after a failed allocation, the memory is wanted.
      ex.resp.reset();
      Release(key, std::move(conn), false);
      return {nullptr, RequestError(req, req.url, WithoutProxyPassword(std::move(failure.text), route.url),
                                    std::move(failure.cause))};
    }
    Release(key, std::move(conn), reusable);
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
  std::map<std::string, HostPool> pools_;  // (never erased: a waiter holds its pool)
  // The origins of the URLs called last: a program calls the same few again and again, and
  // libcurl's parse of a URL is the largest part of the transport's own work in a call.
  static constexpr size_t kOrigins = 8;
  std::mutex origins_mu_;
  std::array<std::pair<std::string, Origin>, kOrigins> origins_;
  size_t next_origin_ = 0;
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

const Err& ErrConnectionLost() {
  static const Err e = MakeError("the connection was lost after the request was sent");
  return e;
}

const Err& ErrClosedWithoutAnswer() {
  // A kind of ErrConnectionLost: an error that has this cause has that one too.
  static const Err e = std::make_shared<PlainError>("the connection closed without an answer", ErrConnectionLost());
  return e;
}

const Err& ErrTooManyRedirects() {
  static const Err e = MakeError("too many redirects");
  return e;
}

const Err& ErrTimedOut() {
  static const Err e = MakeError("timed out");
  return e;
}

const Err& ErrNameNotResolved() {
  static const Err e = MakeError("the host name could not be resolved");
  return e;
}

const Err& ErrConnectionFailed() {
  static const Err e = MakeError("the connection could not be made");
  return e;
}

const Err& ErrTLSFailed() {
  static const Err e = MakeError("TLS failed");
  return e;
}

const Err& ErrResponseTooLarge() {
  static const Err e = MakeError("the response is too large");
  return e;
}

const Err& ErrNotSent() {
  static const Err e = MakeError("the request was not sent");
  return e;
}

Context WithRedirectObserver(const Context& parent, RedirectObserver observer) {
  return WithValue(parent, RedirectObserverKey{}, std::move(observer));
}

const RedirectObserver* RedirectObserverOf(const Context& ctx) {
  const std::any* v = ctx.Value(RedirectObserverKey{});
  return v ? std::any_cast<RedirectObserver>(v) : nullptr;
}

HttpClientPtr NewCurlClient(const TransportSettings& settings) { return std::make_shared<CurlClient>(settings); }

HttpClientPtr DefaultClient() {
  static HttpClientPtr c = NewCurlClient(TransportSettings{});
  return c;
}

}  // namespace qv::http
