#pragma once
// AWS Signature Version 4, header form: adds X-Amz-Date (and X-Amz-Security-Token,
// optionally X-Amz-Content-Sha256) and the Authorization header to a request.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv/aws/credentials.hpp"
#include "quorvane/qv/errors.hpp"

namespace qv::aws {

// A request to sign. The header fields are kept in order and letter for letter, and the
// signer appends its own fields after them.
struct SignableRequest {
  std::string method = "GET";
  std::string scheme = "https";
  std::string host;       // host[:port], as it goes into the Host header
  std::string path = "/";  // the path as written on the request line
  std::string query;      // the query as written on the request line, without "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // scheme://host/path[?query]
  std::string URL() const;
  // Values of the field of that name (compared without regard to letter case), in order.
  std::vector<std::string> HeaderValues(std::string_view name) const;
};

struct SignOptions {
  // Remove "." and ".." segments and empty segments from the path before signing (what
  // every service but S3 expects).
  bool normalize_path = true;
  // Also send and sign X-Amz-Content-Sha256 with the body's hash.
  bool add_content_sha256 = false;
  // Sign X-Amz-Security-Token; when false the token is sent but left out of the signature
  // (a few services ask for that).
  bool sign_session_token = true;
};

// The intermediate texts of a signature, for diagnostics and tests.
struct SigningResult {
  std::string canonical_request;
  std::string string_to_sign;
  std::string signature;  // lower-case hex
};

// Signs req in place for service and region at the given time. Fails when the credentials
// lack a key or the request lacks a host.
Result<SigningResult> SignV4(SignableRequest& req, const Credentials& creds, std::string_view service,
                             std::string_view region, std::chrono::system_clock::time_point when,
                             const SignOptions& options = {});

// Lower-case hex of SHA-256 of data.
std::string Sha256Hex(std::string_view data);

// RFC 3986 percent-encoding of everything but A-Z a-z 0-9 - . _ ~ (and "/" when keep_slash).
std::string UriEncode(std::string_view s, bool keep_slash);

}  // namespace qv::aws
