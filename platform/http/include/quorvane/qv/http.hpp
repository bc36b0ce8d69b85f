#pragma once
// The HTTP transport: one small interface (HttpClient) and its libcurl implementation.
// Requests carry the caller's Context: cancelling it, or passing its deadline, aborts the
// exchange in flight.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/qv/context.hpp"  // also the durations
#include "quorvane/qv/errors.hpp"

namespace qv::http {

// Header fields in the order they are sent or were received. Names are kept letter for
// letter; Get compares them without regard to letter case.
class Header {
 public:
  void Add(std::string name, std::string value);
  // Replaces every field of that name by one.
  void Set(const std::string& name, std::string value);
  void Del(const std::string& name);
  // The first value of that name, or "".
  std::string Get(const std::string& name) const;
  std::vector<std::string> Values(const std::string& name) const;
  bool Has(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// "content-type" -> "Content-Type": letters at the start and after each "-" upper case.
std::string CanonicalHeaderKey(std::string_view name);

struct Request {
  std::string method = "GET";
  std::string url;
  Header header;
  std::optional<std::string> body;  // nullopt: no body at all
  Context ctx;
};

struct Response {
  int status_code = 0;
  std::string status;  // "200 OK": the code and the reason phrase of the status line
  std::string proto = "HTTP/1.1";
  Header header;
  std::string body;  // the whole body, read into memory
};
using ResponsePtr = std::shared_ptr<Response>;

struct Outcome {
  ResponsePtr response;  // null when no response was received
  Err err;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends the request and reads the whole answer. Every status is a response; only a
  // transport failure (refused, timed out, cancelled, TLS, ...) is an error.
  virtual Outcome Do(const Request& req) = 0;
};
using HttpClientPtr = std::shared_ptr<HttpClient>;

enum class ProxyMode {
  kNone,         // never use a proxy, whatever the environment says
  // The environment, as libcurl reads it: for http:// URLs `http_proxy` (lower case only: a web
  // server's programs get a client's "Proxy:" header as HTTP_PROXY, so the upper-case name is
  // ignored), for https:// URLs `https_proxy` or `HTTPS_PROXY`, then for either `all_proxy` or
  // `ALL_PROXY`; `no_proxy` or `NO_PROXY` lists the hosts reached directly ("*": all). Where
  // both spellings are set, the lower-case one counts.
  kEnvironment,
  kExplicit,     // TransportSettings::proxy_url
};

// Every request of the service carries its credential (an access key, a token) in its body, so a
// redirect followed to another origin hands the credential to that origin: the default follows
// only redirects that stay on the origin, and a redirect elsewhere reaches the caller as the 3xx
// answer it is.
enum class RedirectPolicy {
  kNone,        // every 3xx reaches the caller
  kSameOrigin,  // follow only to the same scheme, host and port (up to 10 redirects); the default
  kAny,         // follow any redirect (up to 10 redirects)
};

// Transport settings. A zero duration means "no limit", for that setting alone.
struct TransportSettings {
  // The connect: the host name's resolution, the TCP connect and a proxy's tunnel, each TLS
  // handshake aside, which tls_handshake_timeout bounds on its own from the client's hello on.
  // With dial_timeout 0 only the system's own retries end a TCP connect that gets no answer
  // (minutes), or another bound (no_progress_timeout, request_timeout, the caller's context);
  // with tls_handshake_timeout 0 a handshake has no bound of its own, and dial_timeout does not
  // bound it either. (Where libcurl's TLS is not OpenSSL's, the transport cannot tell the
  // handshake apart: libcurl then bounds the whole connect, handshake included, by the two
  // together, and dial_timeout 0 leaves all of it without a bound.)
  std::chrono::milliseconds dial_timeout{30000};
  std::chrono::milliseconds tls_handshake_timeout{10000};
  // The whole call, from its start: the waits for a free connection (max_conns_per_host), every
  // exchange, the redirects it follows and a request sent again share the one bound.
  std::chrono::milliseconds request_timeout{0};
  // An exchange that moves fewer bytes than one a second over this window (the bytes of the HTTP
  // exchange, sent and received, counted as they cross the socket: header lines still incomplete
  // included, and over TLS the bytes the records carry, not what the records add; at least one
  // byte in a window shorter than two seconds) ends with an error that has ErrTimedOut
  // among its causes; an answer that keeps arriving at a real rate, however long it takes, is
  // not cut. It ends a call to a server that accepted the connection and never answers, or
  // trickles its answer, and a name resolution that does not end.
  std::chrono::milliseconds no_progress_timeout{60000};
  // How long a body under the caller's `Expect: 100-continue` waits for the server's "100
  // Continue" before it goes unasked; 0: until the server answers.
  std::chrono::milliseconds expect_continue_timeout{1000};
  std::chrono::milliseconds tcp_keepalive{30000};           // keep-alive probes on open connections; 0 = off
  int max_idle_conns_per_host = 2;                          // idle connections kept for reuse
  // A kept-alive connection idle this long is closed instead of used again; 0 = no bound. A
  // server closes its idle connections after a time of its own: a request sent on one at that
  // moment finds it closed, and a POST or PATCH is then not sent again (see below). Set below
  // the servers' idle time-out, it keeps requests off the connections the servers may be closing.
  std::chrono::milliseconds idle_conn_timeout{0};
  int max_conns_per_host = 0;                               // open connections at once; 0 = no cap
  ProxyMode proxy = ProxyMode::kEnvironment;
  std::string proxy_url;
  bool accept_gzip = true;  // ask for gzip and decode it
  RedirectPolicy redirects = RedirectPolicy::kSameOrigin;
  std::string ca_file;      // trust anchors (PEM) used instead of the system store; empty: the system store
  // The largest response body accepted, in bytes (after gzip decoding); a larger one ends the
  // exchange with an error (cause ErrResponseTooLarge) and its connection is dropped. 0: no
  // limit, and an answer is read until it ends or memory runs out (which is also that error).
  std::size_t max_response_body = 0;
  // TLS certificates are always verified, host name included; there is no switch to turn it off.
  // A request that is not idempotent (POST, PATCH) is never sent again behind the caller's back:
  // when a kept-alive connection closes after it was written, the failure reaches the caller. No
  // request is sent more than twice in a call (a caller's `Expect: 100-continue` answered 417 is
  // sent once more without it).
};

// A child of ctx under which an exchange accepts a response body of at most `bytes` (after
// gzip decoding), or the client's own max_response_body when that is smaller: a caller that
// knows how large an answer can be bounds what one answer makes it hold. 0 sets no limit.
Context WithMaxResponseBody(const Context& parent, std::size_t bytes);
// The limit that WithMaxResponseBody set on ctx (the nearest one), or 0 when none was set.
std::size_t MaxResponseBody(const Context& ctx);

// The cause of an exchange's error when the connection was lost after the request was written
// (at least in part) on it: reset, or closed before the whole answer came, or dropped because
// the answer was not HTTP (a status line that does not parse, another protocol's greeting;
// libcurl's text says which) (test with qv::ErrorIs). The server may have received the request
// and acted on it: only a caller that
// knows the request changes nothing sends it again. A time-out (ErrTimedOut) or the context's
// end once the request was written leaves it as unknown.
const Err& ErrConnectionLost();

// One kind of ErrConnectionLost (an error that has this cause has that one too): the
// connection closed or was reset after the request was written and before any of the answer
// came, as when a server closes a kept-alive connection it holds idle at the moment a request
// arrives on it.
const Err& ErrClosedWithoutAnswer();

// The cause of an exchange's error when one of the transport's own time-outs ended it
// (dial_timeout, tls_handshake_timeout, request_timeout, no_progress_timeout; test with
// qv::ErrorIs), at any moment of the exchange, name resolution included; the error's text names
// the setting. A call ended by its context's deadline has qv::ContextDeadlineExceeded() as its
// cause instead: a caller that bounds its calls both ways tests both.
const Err& ErrTimedOut();

// The causes of the other failures a program tells apart (test with qv::ErrorIs):
// the host name (of the URL, or of the proxy) could not be resolved;
const Err& ErrNameNotResolved();
// the connection could not be made (refused, the network or host unreachable, a proxy's tunnel
// refused or lost: an HTTP proxy's answer to CONNECT, a SOCKS proxy's reply);
const Err& ErrConnectionFailed();
// TLS failed: the server's certificate is not trusted or not for the host, the handshake failed
// (a server that does not speak TLS on that port), the server refused the connection with a TLS
// alert before any of its answer, or asked for a client certificate (this client sends none)
// and ended the connection, which over TLS 1.3 comes after the handshake, the trust anchors
// could not be read;
const Err& ErrTLSFailed();
// the answer was larger than max_response_body (or the context's limit), or did not fit in the
// memory the process could get, or its head was larger than libcurl takes (a header line longer
// than 100 KiB, header fields of more than 300 KiB in all: the text says which); its connection
// is dropped;
const Err& ErrResponseTooLarge();
// the request was not sent: no byte of it was written; a URL that cannot be formed or that the
// transport does not speak, a proxy setting that cannot be read ("Unsupported proxy syntax"),
// no resolution of a name could be made (no thread, no socket for the system's resolver), or
// (from the client) a call without its required body or a body that cannot be encoded;
const Err& ErrNotSent();
// the answer to the request was a redirect past the tenth that the transport followed; its text
// names the URL that answered it.
const Err& ErrTooManyRedirects();

// The libcurl implementation: HTTP/1.1, keep-alive connection reuse per host.
HttpClientPtr NewCurlClient(const TransportSettings& settings);

// The client used when a caller supplies none (default settings).
HttpClientPtr DefaultClient();

}  // namespace qv::http
