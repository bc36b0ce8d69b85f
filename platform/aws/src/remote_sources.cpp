// The credential sources that ask an endpoint: STS for a web identity, the container
// credentials endpoint and the EC2 instance metadata service.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "internal.hpp"
#include "qv/core/ascii.hpp"
#include "qv/aws/sigv4.hpp"
#include "qv/aws/sts.hpp"
#include "qv/aws/testing.hpp"

namespace qv::aws {
namespace {

// Guards both override strings below, which the setters may change while another thread is
// fetching credentials.
std::mutex g_seam_mu;
std::string g_sts_endpoint;    // guarded by g_seam_mu
std::string g_container_host;  // guarded by g_seam_mu

// Copies one of the guarded strings under the lock. The parameter has to stay a reference: passed
// by value, the string would be copied in the caller, before the mutex is held.
std::string Seam(const std::string& v) {
  std::lock_guard<std::mutex> lock(g_seam_mu);
  return v;
}

}  // namespace

namespace testing {
// The override holds for the whole process until it is set again. An empty string brings back the
// regional STS host, because WebIdentityCredentials falls back when it reads an empty value.
void SetStsEndpointForTesting(std::string url) {
  std::lock_guard<std::mutex> lock(g_seam_mu);
  g_sts_endpoint = std::move(url);
}
void SetContainerHostForTesting(std::string host) {
  std::lock_guard<std::mutex> lock(g_seam_mu);
  g_container_host = std::move(host);
}
}  // namespace testing

namespace internal {
namespace {

using namespace std::chrono_literals;

// Keeps error texts short when an endpoint answers with a long page. A trimmed body of 600 bytes
// becomes its first 512 bytes plus "...", 515 in all; one of exactly 512 bytes stays whole.
std::string Snippet(const std::string& body) {
  std::string s = Trim(body);
  if (s.size() > 512) s = s.substr(0, 512) + "...";
  return s;
}

// A source that was set up but could not deliver. Setting configured tells it apart from a source
// that merely was not asked for, which returns a note and no error. A cause is kept in the error
// chain, so ErrorAs and ErrorIs still find it.
SourceResult Failed(std::string text, Err cause = nullptr) {
  SourceResult r;
  r.configured = true;
  r.err = cause ? WrapError(std::move(text), std::move(cause)) : MakeError(std::move(text));
  return r;
}

SourceResult Found(Credentials c) {
  SourceResult r;
  r.configured = true;
  r.creds = std::move(c);
  return r;
}

// Reads AccessKeyId / SecretAccessKey / Token from the JSON answer of the container
// endpoint and of the instance metadata service.
SourceResult CredentialsFromJson(const std::string& body, const std::string& what, const std::string& source) {
  // With exceptions switched off, bad JSON yields a discarded value instead of a throw, so it
  // becomes an ordinary error below.
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Failed("aws: " + what + " answered with no JSON object");
  // A missing key and a value that is not a string both read as "", so find's result is never
  // dereferenced at end() and a null Token simply means no session token.
  auto text = [&](const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // Code is optional: an answer without it goes on to the key check, and only a Code other than
  // "Success" is taken as a refusal, even though the HTTP status was 200.
  if (auto code = text("Code"); !code.empty() && code != "Success")
    return Failed("aws: " + what + " answered Code " + code + ": " + text("Message"));
  Credentials c{text("AccessKeyId"), text("SecretAccessKey"), text("Token"), source};
  if (!c.HasKeys()) return Failed("aws: " + what + " answered without AccessKeyId and SecretAccessKey");
  return Found(std::move(c));
}

bool AllowedPlainHttpAddress(const sockaddr* sa) {
  if (sa->sa_family == AF_INET) {
    uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr);
    return (a >> 24) == 127 || a == 0xA9FEAA02u /*169.254.170.2*/ || a == 0xA9FEAA17u /*169.254.170.23*/;
  }
  if (sa->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      sockaddr_in v4{};
      v4.sin_family = AF_INET;
      std::memcpy(&v4.sin_addr, a.s6_addr + 12, 4);
      return AllowedPlainHttpAddress(reinterpret_cast<const sockaddr*>(&v4));
    }
    in6_addr ecs{};
    inet_pton(AF_INET6, "fd00:ec2::23", &ecs);
    return std::memcmp(&a, &ecs, sizeof a) == 0;
  }
  return false;
}

// Plain HTTP to the full URI is allowed only to a loopback address or the container
// link-local addresses; a host name counts only when every address it resolves to does.
Err CheckFullUri(const std::string& uri) {
  const std::string bad = "aws: AWS_CONTAINER_CREDENTIALS_FULL_URI \"" + uri + "\": ";
  size_t sep = uri.find("://");
  if (sep == std::string::npos) return MakeError(bad + "not an absolute URL");
  std::string scheme = uri.substr(0, sep);
  // An https URI is accepted here without looking at its host; the address rule below concerns
  // plain http only.
  if (EqualFoldASCII(scheme, "https")) return nullptr;
  if (!EqualFoldASCII(scheme, "http")) return MakeError(bad + "scheme must be http or https");
  std::string authority = uri.substr(sep + 3, uri.find_first_of("/?#", sep + 3) - (sep + 3));
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  std::string host;
  // An IPv6 literal holds colons of its own, so it is cut at the bracket and not at the port
  // colon: "[::1]:80" gives "::1", while "localhost:80" gives "localhost".
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return MakeError(bad + "bad IPv6 address");
    host = authority.substr(1, close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  if (host.empty()) return MakeError(bad + "no host");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res); rc != 0)
    return MakeError(bad + "cannot resolve " + host + ": " + gai_strerror(rc));
  // An empty result list counts as a refusal, and a single address outside the allowed set turns
  // ok false for good.
  bool ok = res != nullptr;
  for (addrinfo* p = res; p; p = p->ai_next) ok = ok && AllowedPlainHttpAddress(p->ai_addr);
  freeaddrinfo(res);
  if (!ok)
    return MakeError(bad +
                     "plain http is allowed only to a loopback address or to 169.254.170.2, 169.254.170.23 or "
                     "fd00:ec2::23");
  return nullptr;
}

// Encodes names and values with "/" included, so a "&" or "=" inside a token or ARN cannot split a
// field. Fields keep the order in which they are given.
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out.push_back('&');
    out += UriEncode(k, false) + "=" + UriEncode(v, false);
  }
  return out;
}

}  // namespace

// Trades the token in token_file for temporary keys of role_arn. The request carries no signature,
// since the token itself proves the identity; this source therefore works before any AWS keys
// exist.
SourceResult WebIdentityCredentials(const Context& ctx, const std::string& role_arn, const std::string& token_file,
                                    std::string_view token_setting, const std::string& session_name,
                                    const std::string& region, const std::string& source) {
  // With missing_ok false an absent file is an error, so past the next check token.value is known
  // to hold a string. The file is read again on each call, which picks up a token that has been
  // rotated.
  auto token = ReadFile(token_file, token_setting, false);
  if (token.err) return Failed("aws: reading the web identity token: " + token.err->Error(), token.err);
  std::string name = session_name;
  // STS requires a session name. The nanosecond clock makes the default differ from call to call;
  // with a 19-digit count it is 28 characters long, within the limit of 64.
  if (name.empty())
    name = "quorvane-" + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());

  std::string endpoint = Seam(g_sts_endpoint);
  if (endpoint.empty()) endpoint = "https://" + StsHost(region.empty() ? "us-east-1" : region) + "/";

  Exchange ex;
  ex.method = "POST";
  ex.url = endpoint;
  ex.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
  ex.body = FormEncode({{"Action", "AssumeRoleWithWebIdentity"},
                        {"RoleArn", role_arn},
                        {"RoleSessionName", name},
                        {"Version", std::string(kStsApiVersion)},
                        {"WebIdentityToken", Trim(*token.value)}});
  ex.dial_timeout = 5s;
  ex.total_timeout = 10s;
  auto resp = Send(ctx, ex);
  if (resp.err) return Failed("aws: AssumeRoleWithWebIdentity: " + resp.err->Error(), resp.err);

  pugi::xml_document doc;
  // Parsed before the status is looked at, because error answers are XML too and supply the Code
  // and Message used below.
  bool parsed = static_cast<bool>(doc.load_string(resp.value->body.c_str()));
  if (resp.value->status_code != 200) {
    std::string detail = Snippet(resp.value->body);
    if (parsed) {
      pugi::xml_node e = doc.child("ErrorResponse").child("Error");
      if (e) detail = std::string(e.child_value("Code")) + ": " + e.child_value("Message");
    }
    return Failed("aws: AssumeRoleWithWebIdentity answered " + std::to_string(resp.value->status_code) + ", " +
                  detail);
  }
  // pugixml returns an empty node for a missing child and "" for its value, so this chain needs no
  // checks: an answer of another shape ends as credentials without keys.
  pugi::xml_node c =
      doc.child("AssumeRoleWithWebIdentityResponse").child("AssumeRoleWithWebIdentityResult").child("Credentials");
  Credentials creds{c.child_value("AccessKeyId"), c.child_value("SecretAccessKey"), c.child_value("SessionToken"),
                    source};
  if (!parsed || !creds.HasKeys()) return Failed("aws: AssumeRoleWithWebIdentity answered without credentials");
  return Found(std::move(creds));
}

// Tries the relative URI first and ignores the full one when both are set. With neither set the
// result holds only a note, no error.
SourceResult ContainerCredentials(const Context& ctx) {
  const std::string relative = Env("AWS_CONTAINER_CREDENTIALS_RELATIVE_URI");
  const std::string full = Env("AWS_CONTAINER_CREDENTIALS_FULL_URI");
  std::string url;
  if (!relative.empty()) {
    std::string host = Seam(g_container_host);
    if (host.empty()) host = "169.254.170.2";
    url = "http://" + host + (relative[0] == '/' ? "" : "/") + relative;
  } else if (!full.empty()) {
    if (Err e = CheckFullUri(full)) return Failed(e->Error());
    url = full;
  } else {
    SourceResult r;
    r.note = "container: AWS_CONTAINER_CREDENTIALS_RELATIVE_URI and AWS_CONTAINER_CREDENTIALS_FULL_URI not set";
    return r;
  }

  std::string token;
  // The token file wins over the token variable. A file that cannot be read is a failure and does
  // not fall back to the variable.
  if (std::string file = Env("AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE"); !file.empty()) {
    auto t = ReadFile(file, "AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE", false);
    if (t.err) return Failed("aws: reading the container authorization token: " + t.err->Error(), t.err);
    token = Trim(*t.value);
  } else {
    token = Env("AWS_CONTAINER_AUTHORIZATION_TOKEN");
  }
  // The token becomes a header value, where a line break would start a new header field. The
  // file's content was trimmed, so only inner breaks are caught there; the variable is taken as it
  // stands, so even a trailing newline is refused.
  if (token.find_first_of("\r\n") != std::string::npos)
    return Failed("aws: the container authorization token holds a line break");

  Exchange ex;
  ex.url = url;
  ex.headers = {{"Accept", "application/json"}};
  if (!token.empty()) ex.headers.emplace_back("Authorization", token);
  ex.dial_timeout = 2s;
  ex.total_timeout = 5s;
  auto resp = Send(ctx, ex);
  if (resp.err) return Failed("aws: container credentials endpoint: " + resp.err->Error(), resp.err);
  if (resp.value->status_code != 200)
    return Failed("aws: container credentials endpoint answered " + std::to_string(resp.value->status_code) + ": " +
                  Snippet(resp.value->body));
  return CredentialsFromJson(resp.value->body, "container credentials endpoint", "container endpoint");
}

// Three requests that build on each other: a PUT for a session token, a GET for the role name, and
// a GET for that role's keys. Each step needs the answer of the one before, and the first failure
// ends the run.
SourceResult InstanceMetadataCredentials(const Context& ctx) {
  if (EqualFoldASCII(Env("AWS_EC2_METADATA_DISABLED"), "true")) {
    SourceResult r;
    r.note = "instance metadata: AWS_EC2_METADATA_DISABLED is true";
    return r;
  }
  std::string endpoint = Env("AWS_EC2_METADATA_SERVICE_ENDPOINT");
  if (endpoint.empty())
    endpoint = EqualFoldASCII(Env("AWS_EC2_METADATA_SERVICE_ENDPOINT_MODE"), "ipv6") ? "http://[fd00:ec2::254]"
                                                                               : "http://169.254.169.254";
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();

  Exchange ex;
  // Send applies these limits afresh to each request, so the three together may take about 6
  // seconds unless ctx ends sooner.
  ex.dial_timeout = 1s;
  ex.total_timeout = 2s;

  ex.method = "PUT";
  ex.url = endpoint + "/latest/api/token";
  // The lifetime asked for the session token is in seconds, six hours here; the token is used for
  // the next two requests and then dropped.
  ex.headers = {{"X-aws-ec2-metadata-token-ttl-seconds", "21600"}};
  ex.body = "";
  auto resp = Send(ctx, ex);
  if (resp.err) return Failed("session token: " + resp.err->Error(), resp.err);
  if (resp.value->status_code != 200)
    return Failed("session token: status " + std::to_string(resp.value->status_code));
  const std::string session = Trim(resp.value->body);
  if (session.empty() || session.find_first_of("\r\n") != std::string::npos)
    return Failed("session token: unusable answer");

  ex.method = "GET";
  // The Exchange is reused, so the PUT's body is removed and its headers are replaced as a whole;
  // otherwise they would go out with the GETs.
  ex.body.reset();
  ex.headers = {{"X-aws-ec2-metadata-token", session}};
  ex.url = endpoint + "/latest/meta-data/iam/security-credentials/";
  resp = Send(ctx, ex);
  if (resp.err) return Failed("role name: " + resp.err->Error(), resp.err);
  if (resp.value->status_code == 404) return Failed("no IAM role is attached to this instance");
  if (resp.value->status_code != 200) return Failed("role name: status " + std::to_string(resp.value->status_code));
  std::string body = resp.value->body;
  // The listing has one name per line and the first is used: "role-a\nrole-b" gives "role-a".
  // Without a newline, find returns npos and substr keeps the whole body. Trim removes a trailing
  // carriage return.
  std::string role = Trim(body.substr(0, body.find('\n')));
  if (role.empty()) return Failed("no IAM role is attached to this instance");

  // The session header is still in ex.headers from the listing request; only the URL changes.
  ex.url = endpoint + "/latest/meta-data/iam/security-credentials/" + UriEncode(role, false);
  resp = Send(ctx, ex);
  if (resp.err) return Failed("credentials of role " + role + ": " + resp.err->Error(), resp.err);
  if (resp.value->status_code != 200)
    return Failed("credentials of role " + role + ": status " + std::to_string(resp.value->status_code));
  return CredentialsFromJson(resp.value->body, "instance metadata service", "instance metadata");
}

}  // namespace internal
}  // namespace qv::aws
