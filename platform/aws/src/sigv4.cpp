/*
 * Signs HTTP requests with AWS Signature Version 4. SignV4 brings method, path, query, headers and
 * body hash into one canonical text, hashes that into a string to sign, and signs it with a key
 * derived from the secret, date, region and service. The helpers above it produce the canonical
 * forms, which must match byte for byte what the service computes from the request it receives.
 * The result goes into the request's own headers, so later edits to signed parts invalidate the
 * signature. The code keeps no state between calls.
 */
#include "qv/aws/sigv4.hpp"

#include "qv/core/ascii.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <ctime>
#include <map>

namespace qv::aws {
namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerASCII(c);
  return out;
}

// Writes two lower-case digits per byte, high half first: 0xAF gives "af". Lower case matters,
// because the hashes become part of the text that is signed.
std::string Hex(const unsigned char* p, size_t n) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 0xf]);
  }
  return out;
}

// Returns the 32 raw bytes, not hex, since they serve as the key of the next step. They may
// include zero bytes, so the string is built with its length.
std::string HmacSha256(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Trims the value and folds every run of white space (line breaks of a folded header
// included) into one space.
std::string CanonicalHeaderValue(std::string_view v) {
  std::string out;
  bool pending_space = false;
  for (char c : v) {
    if (IsSpace(c)) {
      // A space is only noted here and written when another character follows. Leading space is
      // dropped because out is still empty, trailing space because nothing follows: "  a \t b "
      // gives "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    out.push_back(c);
  }
  return out;
}

// Removes "." and ".." segments and empty segments; keeps a trailing "/".
std::string NormalizePath(std::string_view path) {
  std::vector<std::string_view> segments;
  bool trailing_slash = false;
  size_t pos = 0;
  // The bound is <= so that the empty segment after a final "/" is visited too; that visit sets
  // trailing_slash. "/a/./b/../c/" becomes "/a/c/".
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string_view::npos) next = path.size();
    std::string_view seg = path.substr(pos, next - pos);
    bool last = next == path.size();
    if (seg == "..") {
      // A ".." at the root has nothing to remove and is ignored, so "/../x" becomes "/x".
      if (!segments.empty()) segments.pop_back();
      trailing_slash = last;
    } else if (seg == ".") {
      trailing_slash = last;
    } else if (seg.empty()) {
      trailing_slash = last;
    } else {
      segments.push_back(seg);
      trailing_slash = false;
    }
    pos = next + 1;
  }
  std::string out = "/";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(segments[i]);
  }
  if (!segments.empty() && trailing_slash) out.push_back('/');
  return out;
}

// Decodes and encodes each name and value again, so different spellings of one query give one
// canonical form. A name without "=" gets an empty value and empty items vanish: "b=2&&a=1&flag"
// becomes "a=1&b=2&flag=".
std::string CanonicalQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t pos = 0;
  while (pos <= query.size() && !query.empty()) {
    size_t amp = query.find('&', pos);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view item = query.substr(pos, amp - pos);
    if (!item.empty()) {
      size_t eq = item.find('=');
      std::string_view k = item.substr(0, eq);
      std::string_view v = eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
      pairs.emplace_back(UriEncode(QueryUnescape(k), false), UriEncode(QueryUnescape(v), false));
    }
    pos = amp + 1;
  }
  // Sorting comes after encoding, because the order is defined on the encoded text; equal names
  // are ordered by value.
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out.push_back('&');
    out += k;
    out.push_back('=');
    out += v;
  }
  return out;
}

// Formats the time in UTC whatever the local zone is. SignV4 relies on the first eight characters
// being year, month and day.
std::string AmzDate(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Fields that proxies and clients rewrite, and the signature's own field: never signed.
bool Unsigned(const std::string& lower_name) {
  // The comparison is exact, so the caller passes a name already in lower case.
  return lower_name == "authorization" || lower_name == "user-agent" || lower_name == "x-amzn-trace-id" ||
         lower_name == "expect";
}

}  // namespace

std::string SignableRequest::URL() const {
  std::string u = scheme + "://" + host + path;
  if (!query.empty()) u += "?" + query;
  return u;
}

// Matches names without regard to case and returns the values in header order; the result is empty
// when the header is absent.
std::vector<std::string> SignableRequest::HeaderValues(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : headers)
    if (EqualFoldASCII(k, name)) out.push_back(v);
  return out;
}

std::string Sha256Hex(std::string_view data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
  return Hex(md, sizeof md);
}

std::string UriEncode(std::string_view s, bool keep_slash) { return PercentEncode(s, keep_slash); }

// Adds the signature fields to req and returns the intermediate texts as well. Both checks come
// before the first change, so on an error req is left as it was. Body and headers must be final
// before the call.
Result<SigningResult> SignV4(SignableRequest& req, const Credentials& creds, std::string_view service,
                             std::string_view region, std::chrono::system_clock::time_point when,
                             const SignOptions& options) {
  if (!creds.HasKeys()) return {{}, MakeError("aws sigv4: credentials have no access key id or secret access key")};
  if (req.host.empty() && req.HeaderValues("host").empty())
    return {{}, MakeError("aws sigv4: request has no host")};

  // A request signed before carries the fields of that signature; drop them.
  std::erase_if(req.headers, [](const auto& f) {
    std::string n = ToLower(f.first);
    return n == "authorization" || n == "x-amz-date" || n == "x-amz-security-token" || n == "x-amz-content-sha256";
  });
  // Host has to be among the signed headers. One set by the caller is kept, even if it differs
  // from req.host.
  if (req.HeaderValues("host").empty()) req.headers.emplace_back("Host", req.host);

  const std::string amz_date = AmzDate(when);
  const std::string date = amz_date.substr(0, 8);
  const std::string payload_hash = Sha256Hex(req.body);

  // These fields are added before the canonical headers are collected, so that the signature
  // covers them; Authorization can only follow once the signature exists.
  if (!creds.session_token.empty()) req.headers.emplace_back("X-Amz-Security-Token", creds.session_token);
  req.headers.emplace_back("X-Amz-Date", amz_date);
  if (options.add_content_sha256) req.headers.emplace_back("x-amz-content-sha256", payload_hash);

  // Canonical headers: lower-case names in order, values of repeated names joined by ",".
  std::map<std::string, std::string> canonical;
  for (const auto& [name, value] : req.headers) {
    std::string lower = ToLower(name);
    if (Unsigned(lower)) continue;
    // The token is still sent as a header in this case, it is only left out of the signature.
    if (lower == "x-amz-security-token" && !options.sign_session_token) continue;
    // The map supplies the name order that signing requires. Repeated fields join in request
    // order: "X-A: 1" and "x-a: 2" give "x-a:1,2".
    auto [it, inserted] = canonical.try_emplace(lower, CanonicalHeaderValue(value));
    if (!inserted) it->second += "," + CanonicalHeaderValue(value);
  }
  std::string canonical_headers, signed_headers;
  for (const auto& [name, value] : canonical) {
    canonical_headers += name + ":" + value + "\n";
    if (!signed_headers.empty()) signed_headers.push_back(';');
    signed_headers += name;
  }

  std::string path = req.path.empty() ? "/" : req.path;
  if (options.normalize_path) path = NormalizePath(path);

  SigningResult out;
  // Each canonical header already ends in a line break, so the "\n" after them makes the required
  // blank line. The body hash is always the last line, even when it is not sent as a header.
  out.canonical_request = req.method + "\n" + UriEncode(path, true) + "\n" + CanonicalQuery(req.query) + "\n" +
                          canonical_headers + "\n" + signed_headers + "\n" + payload_hash;

  // The scope's date, region and service must equal those in the key derivation below, and the
  // date must be that of amz_date.
  const std::string scope = date + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
  out.string_to_sign =
      std::string(kAlgorithm) + "\n" + amz_date + "\n" + scope + "\n" + Sha256Hex(out.canonical_request);

  // Each step's output keys the next, which binds the final key to one day, region and service.
  // Only the last HMAC is turned into hex.
  std::string key = HmacSha256("AWS4" + creds.secret_access_key, date);
  key = HmacSha256(key, region);
  key = HmacSha256(key, service);
  key = HmacSha256(key, "aws4_request");
  const std::string sig = HmacSha256(key, out.string_to_sign);
  out.signature = Hex(reinterpret_cast<const unsigned char*>(sig.data()), sig.size());

  req.headers.emplace_back("Authorization", std::string(kAlgorithm) + " Credential=" + creds.access_key_id + "/" +
                                                scope + ", SignedHeaders=" + signed_headers +
                                                ", Signature=" + out.signature);
  return {std::move(out), nullptr};
}

}  // namespace qv::aws
