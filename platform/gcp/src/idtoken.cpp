/*
 * Obtains Google-signed ID tokens, by signing with a service-account key or by asking a metadata
 * server. NewIDTokenSource chooses the way once, when the source is made: key file first, then a
 * host named in the environment, then a probe of the link-local address. Each GetToken makes a new
 * HTTP exchange through Send and passes the returned JWT to TokenFromJwt, which reads its expiry.
 * Nothing is cached, so a caller that reuses a token keeps it and asks Token::Valid first. The
 * sources hold only strings set at construction.
 */
#include "qv/gcp/idtoken.hpp"

#include <cctype>
#include <cstddef>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "qv/core/ascii.hpp"
#include "qv/core/base64.hpp"
#include "qv/core/regular_file.hpp"
#include "qv/gcp/jwt.hpp"
#include "quorvane/qv/http.hpp"

namespace qv::gcp {
namespace {

using namespace std::chrono_literals;

// Used when the key file has no token_uri, or one that is empty or not a string.
constexpr const char* kDefaultTokenUri = "https://oauth2.googleapis.com/token";
constexpr const char* kDefaultMetadataHost = "169.254.169.254";
// The life of the signed assertion, not of the ID token that comes back for it.
constexpr auto kAssertionLifetime = 1h;
constexpr auto kExpiryLeeway = 10s;
// A service-account key file is a few KiB.
constexpr std::size_t kCredentialsFileLimit = 512 * 1024;

// An unset variable and one set to nothing both give an empty string, so the callers treat them
// alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string Trim(std::string_view s) {
  // isspace is undefined for negative values, hence the casts to unsigned char. Text that is all
  // blanks ends with b == e and gives an empty string.
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Bounds how much of a server's answer goes into an error message: a trimmed body of 600 bytes
// becomes its first 512 and "...".
std::string Snippet(const std::string& body) {
  std::string s = Trim(body);
  if (s.size() > 512) s = s.substr(0, 512) + "...";
  return s;
}

// One exchange with a credential endpoint: never through a proxy, no redirects, bounded.
http::Outcome Send(const Context& ctx, http::Request req, std::chrono::milliseconds dial,
                   std::chrono::milliseconds total) {
  http::TransportSettings settings;
  settings.dial_timeout = dial;
  settings.tls_handshake_timeout = total;
  settings.request_timeout = total;
  settings.proxy = http::ProxyMode::kNone;
  settings.redirects = http::RedirectPolicy::kNone;
  settings.max_idle_conns_per_host = 0;
  // The total limits the request's context as well as the transport, and the context derives from
  // the caller's.
  auto [bounded, cancel] = WithTimeout(ctx, total);
  req.ctx = bounded;
  http::Outcome out = http::NewCurlClient(settings)->Do(req);
  // Only after Do has returned, since the request runs under this context.
  cancel();
  // Turns "no error and no response" into an error, so callers may use out.response as soon as
  // they have seen that out.err is null.
  if (!out.err && !out.response) out.err = MakeError("empty response from " + req.url);
  return out;
}

// A JWT whose expiry cannot be read is an error here, so a token that is handed out has its expiry
// set from its own claim.
Result<Token> TokenFromJwt(std::string jwt) {
  auto expiry = JwtExpiry(jwt);
  if (expiry.err) return {{}, WrapError("idtoken: the answer is not a usable ID token: " + expiry.err->Error(), expiry.err)};
  // The expiry was read above, before the text is moved away.
  return {Token{std::move(jwt), expiry.value}, nullptr};
}

// Signs a JWT assertion with the account's own key and trades it at the token endpoint for the ID
// token.
class ServiceAccountSource : public IDTokenSource {
 public:
  ServiceAccountSource(std::string email, std::string key_id, std::string private_key, std::string token_uri,
                       std::string audience)
      : email_(std::move(email)),
        key_id_(std::move(key_id)),
        private_key_(std::move(private_key)),
        token_uri_(std::move(token_uri)),
        audience_(std::move(audience)) {}

  Result<Token> GetToken(const Context& ctx) override {
    // JWT times are whole seconds since the epoch. One reading of the clock serves both iat and
    // exp, so they differ by exactly 3600.
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    nlohmann::ordered_json header = {{"alg", "RS256"}, {"typ", "JWT"}};
    // Left out, rather than sent empty, when the key file gave no private_key_id.
    if (!key_id_.empty()) header["kid"] = key_id_;
    // The account vouches for itself, so it is both issuer and subject. "aud" is the endpoint that
    // receives this assertion; the audience wanted in the ID token travels in "target_audience".
    // Swapping the two would make the endpoint refuse the assertion.
    nlohmann::ordered_json claims = {{"iss", email_},
                                     {"sub", email_},
                                     {"aud", token_uri_},
                                     {"iat", now},
                                     {"exp", now + std::chrono::seconds(kAssertionLifetime).count()},
                                     {"target_audience", audience_}};
    // By default dump throws on text that is not UTF-8. Replacing the bad bytes keeps GetToken
    // reporting through its Result.
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    // The signature covers exactly these bytes, so the same string is reused in the assertion
    // instead of being serialized again.
    const std::string signing_input = EncodeBase64URL(header.dump(-1, ' ', false, kReplace)) + "." +
                                      EncodeBase64URL(claims.dump(-1, ' ', false, kReplace));
    auto sig = SignRS256(private_key_, signing_input);
    if (sig.err) return {{}, sig.err};
    const std::string assertion = signing_input + "." + EncodeBase64URL(sig.value);

    http::Request req;
    req.method = "POST";
    req.url = token_uri_;
    req.header.Add("Content-Type", "application/x-www-form-urlencoded");
    req.header.Add("Accept", "application/json");
    // The grant type contains colons and is percent-encoded; the assertion is base64url and dots,
    // which need no encoding in a form.
    req.body = "grant_type=" + PercentEncode("urn:ietf:params:oauth:grant-type:jwt-bearer") + "&assertion=" + assertion;
    http::Outcome out = Send(ctx, std::move(req), 10s, 30s);
    if (out.err) return {{}, WrapError("idtoken: token endpoint: " + out.err->Error(), out.err)};
    // Redirects are not followed, so a 3xx answer ends here too.
    if (out.response->status_code != 200)
      return {{}, MakeError("idtoken: token endpoint answered " + std::to_string(out.response->status_code) + ": " +
                            Snippet(out.response->body))};
    // Parsing without exceptions gives a discarded value for bad JSON. find runs only on an
    // object, and the test below checks the kind before it looks at the iterator.
    nlohmann::json doc = nlohmann::json::parse(out.response->body, nullptr, false);
    auto it = doc.is_object() ? doc.find("id_token") : doc.end();
    if (doc.is_discarded() || !doc.is_object() || it == doc.end() || !it->is_string())
      return {{}, MakeError("idtoken: the token endpoint answered without id_token")};
    return TokenFromJwt(it->get<std::string>());
  }

 private:
  std::string email_, key_id_, private_key_, token_uri_, audience_;
};

// Holds no key: the metadata server signs for the instance's default service account. The host
// goes into the URL as given, so it may carry a port.
class MetadataSource : public IDTokenSource {
 public:
  MetadataSource(std::string host, std::string audience) : host_(std::move(host)), audience_(std::move(audience)) {}

  Result<Token> GetToken(const Context& ctx) override {
    http::Request req;
    req.method = "GET";
    // An audience is often a URL itself, so it is encoded to stay a single query parameter.
    req.url = "http://" + host_ + "/computeMetadata/v1/instance/service-accounts/default/identity?audience=" +
              PercentEncode(audience_) + "&format=full";
    // The metadata server refuses requests that lack this header.
    req.header.Add("Metadata-Flavor", "Google");
    http::Outcome out = Send(ctx, std::move(req), 2s, 10s);
    if (out.err) return {{}, WrapError("idtoken: metadata server: " + out.err->Error(), out.err)};
    if (out.response->status_code != 200)
      return {{}, MakeError("idtoken: metadata server answered " + std::to_string(out.response->status_code) + ": " +
                            Snippet(out.response->body))};
    // The body is the bare JWT, not JSON; a line break around it must not become part of the
    // token.
    return TokenFromJwt(Trim(out.response->body));
  }

 private:
  std::string host_, audience_;
};

// Whether the metadata server answers at the link-local address as Google's does.
bool MetadataServerReachable(const Context& ctx) {
  // The status is not looked at: the header in the answer is what identifies the server. The short
  // limits keep the wait to about two seconds on a machine that has none.
  http::Request req;
  req.method = "GET";
  req.url = std::string("http://") + kDefaultMetadataHost + "/";
  req.header.Add("Metadata-Flavor", "Google");
  http::Outcome out = Send(ctx, std::move(req), 1s, 2s);
  return !out.err && out.response->header.Get("Metadata-Flavor") == "Google";
}

}  // namespace

bool Token::Valid() const {
  // Strictly greater, so exactly ten seconds left already counts as expired. A default Token fails
  // on its empty value.
  return !value.empty() && expiry > std::chrono::system_clock::now() + kExpiryLeeway;
}

Result<IDTokenSourcePtr> NewServiceAccountIDTokenSource(const std::string& key_json, const std::string& audience) {
  if (audience.empty()) return {nullptr, MakeError("idtoken: an audience is required")};
  nlohmann::json doc = nlohmann::json::parse(key_json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return {nullptr, MakeError("idtoken: the credentials file is not JSON")};
  // A missing field and one that is not a string both read as empty, so the checks below need only
  // one test.
  auto text = [&](const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string type = text("type");
  if (type != "service_account")
    return {nullptr, MakeError("idtoken: unsupported credentials type \"" + type +
                               "\": ID tokens need a service-account key")};
  const std::string email = text("client_email"), key = text("private_key");
  if (email.empty() || key.empty())
    return {nullptr, MakeError("idtoken: the service-account key has no client_email or private_key")};
  // Fail here rather than at the first token when the key cannot sign.
  if (auto probe = SignRS256(key, "probe"); probe.err) return {nullptr, probe.err};
  std::string token_uri = text("token_uri");
  if (token_uri.empty()) token_uri = kDefaultTokenUri;
  return {std::make_shared<ServiceAccountSource>(email, text("private_key_id"), key, token_uri, audience), nullptr};
}

// Makes no request and checks neither argument; a host that does not answer shows at the first
// GetToken.
IDTokenSourcePtr NewMetadataIDTokenSource(const std::string& metadata_host, const std::string& audience) {
  return std::make_shared<MetadataSource>(metadata_host, audience);
}

Result<IDTokenSourcePtr> NewIDTokenSource(const Context& ctx, const std::string& audience) {
  if (audience.empty()) return {nullptr, MakeError("idtoken: an audience is required")};
  // Once the variable is set there is no falling back: an unreadable or unsuitable file is an
  // error, not a reason to try the metadata server under another identity.
  if (std::string path = Env("GOOGLE_APPLICATION_CREDENTIALS"); !path.empty()) {
    auto file = ReadRegularFile(path, kCredentialsFileLimit, "GOOGLE_APPLICATION_CREDENTIALS");
    if (file.err)
      return {nullptr, WrapError("google: cannot read the credentials file: " +
                                     NamingSetting(file.err, "GOOGLE_APPLICATION_CREDENTIALS")->Error(),
                                 file.err)};
    return NewServiceAccountIDTokenSource(file.value.content, audience);
  }
  // A host named explicitly is taken without a probe.
  if (std::string host = Env("GCE_METADATA_HOST"); !host.empty())
    return {NewMetadataIDTokenSource(host, audience), nullptr};
  if (MetadataServerReachable(ctx)) return {NewMetadataIDTokenSource(kDefaultMetadataHost, audience), nullptr};
  return {nullptr, MakeError("google: could not find default credentials: GOOGLE_APPLICATION_CREDENTIALS is not set "
                             "and no metadata server answers")};
}

}  // namespace qv::gcp
