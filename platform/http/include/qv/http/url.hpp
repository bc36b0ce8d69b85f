#pragma once
// URLs taken apart and put together again, and query strings in form encoding. The parsing is
// libcurl's (the transport's own), kept behind this header.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/qv/errors.hpp"

namespace qv::http {

class Url {
 public:
  enum class Part { kScheme, kUser, kPassword, kHost, kPort, kPath, kQuery, kFragment };

  Url();
  ~Url();
  Url(const Url&) = delete;
  Url& operator=(const Url&) = delete;

  // Reads an absolute URL, or a reference resolved against the URL held already. With
  // `as_written`, any scheme is taken and the path stays as it is written ("." and ".."
  // kept); otherwise only the transport's schemes, and the path is resolved. The error's text
  // is the parser's ("Bad scheme", "Malformed input to a URL function", ...).
  Err Parse(const std::string& text, bool as_written = false);
  // The part, or nullopt when the URL has none. `default_port`: a port not written is the
  // scheme's.
  std::optional<std::string> Get(Part part, bool default_port = false) const;
  // The host as libcurl names it when it resolves it and matches it against no_proxy: an
  // international name in its ASCII form (IDNA, converted by libcurl in the process's locale,
  // "bücher.test" as "xn--bcher-kva.test" in a UTF-8 one), any other host as Get gives it; the
  // parser's error when the URL has no host or the name cannot be converted.
  Result<std::string> AsciiHost() const;
  // Replaces the part (a scheme the transport does not speak is taken too); nullopt removes it.
  void Set(Part part, const std::optional<std::string>& value);
  // The whole URL, or the parser's error.
  Result<std::string> Text() const;

 private:
  void* handle_;
};

// The password of a URL's user information ("https://user:password@host/v2"), as written;
// empty when the URL has none. The text before "://" is taken as a scheme in any letter case
// (blanks before it aside); a text without one is read from its start
// ("user:password@host:8080/v2"). A password that holds an "@", "/", "#" or "?" unencoded runs
// to the last "@" (src/url.cpp says when); so does what follows a number after a host without
// a user ("http://admin:77?Secret@gw/v2", where libcurl reads "admin" as the host and 77 as its
// port), a port and a path hidden with it.
std::string_view URLPassword(std::string_view url);
// The URL with that password written as "xxxxx" ("https://user:xxxxx@host/v2"); any other
// text unchanged. Every message or log line that names a URL names it so.
std::string RedactURL(std::string_view url);
// The text with the password of every URL in it written so: each URL that begins with a scheme
// and "://", or with "//" at the text's start or after a '<', a space, a tab or '"' (a header
// field's value: a Location, a Link, a proxy's URL). A URL there ends at a space, a tab, '"',
// '<' or '>', but a password that holds one of them as it is runs to the last "@" (not one
// that begins with a number: it ends with the URL).
std::string RedactURLs(std::string_view text);

// A query's keys and their values, keys in ascending order.
using QueryValues = std::map<std::string, std::vector<std::string>>;

// The pairs of a query ("a=1&b=&c"), keys and values form-decoded; a pair without "=" has an
// empty value, empty pairs are skipped.
QueryValues ParseQuery(std::string_view query);
// Each value as one key=value pair, keys in ascending order, form-encoded, joined by "&". With
// `brackets_in_keys`, "[" and "]" stay as they are in keys (values keep "%5B" and "%5D").
std::string EncodeForm(const QueryValues& values, bool brackets_in_keys = false);

}  // namespace qv::http
