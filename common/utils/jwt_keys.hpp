#pragma once
// The JWT key store: the host's JWT public keys kept as one JSON document in one static
// secret of the service (named by jwt_keys_secret_name).
//
// The document:
//   {"keys":[{"key_id":"k1","public_key":"<standard Base64 of the DER key>","expires_at":0}]}
// written with the members in this order, without white space, "<", ">" and "&" as Unicode
// escapes, and an empty list as []. Reading accepts a missing or null "keys", ignores unknown
// members and matches member names without regard to letter case.
//
// Every routine runs on its caller's task and caches nothing: a load reads the secret anew,
// a store writes the whole document. A request answered 401 is repeated once with a renewed
// token (retryOnUnauthorized), and the repeat's answer is judged as the first one's would be. Loading, changing and storing
// the document as one unit, so that concurrent callers do not lose each other's change, is
// the business of the callers (see key_store.hpp).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/record.hpp"
#include "common/config/config.hpp"
#include "common/utils/service_access.hpp"
#include "quorvane/qv/context.hpp"
#include "quorvane/qv/errors.hpp"
#include "quorvane/qv/http.hpp"

namespace qv::utils {

// One host JWT key: the key ID, the public key's PKIX DER bytes (never interpreted here) and
// its expiry in Unix seconds (0: none).
struct JWTKey {
  std::string key_id;
  std::string public_key;
  std::int64_t expires_at = 0;
  bool operator==(const JWTKey&) const = default;
};
using JWTKeys = std::vector<JWTKey>;

// The action texts of the unauthenticated status.
inline constexpr std::string_view kActionDescribe = "describe JWT keys secret";
inline constexpr std::string_view kActionGet = "get JWT keys";
inline constexpr std::string_view kActionUpdate = "update JWT keys";
inline constexpr std::string_view kActionCreate = "create JWT keys";

// ---- the routines ----

// The stored keys. No secret yet: no keys and no error (the value is not asked for).
// Errors: FailedPrecondition "jwt_keys_secret_name is required"; the request errors of
// retryOnUnauthorized; Internal "missing JWT keys in secret %q",
// "invalid JWT keys payload in secret %q: %v" and the stored-key errors of toPluginKeys.
// With `absent`, *absent tells a secret that does not exist from one that holds no keys.
qv::Result<JWTKeys> LoadJWTKeys(const qv::Context& ctx, const config::Config& cfg, const ServiceAccess& service,
                                bool* absent = nullptr);

// The stored keys of a secret that is known to exist: GetSecretValue alone (no DescribeItem
// first), with the errors of LoadJWTKeys' reading steps. Reads a document back after a write.
// With `absent`, an answer of status 404 (the first, or the repeat's after a refusal) is no
// error: *absent is set, and there are no keys.
qv::Result<JWTKeys> ReadJWTKeys(const qv::Context& ctx, const config::Config& cfg, const ServiceAccess& service,
                                bool* absent = nullptr);

// How StoreJWTKeys writes: UpdateSecretVal when the secret exists and CreateSecret when it does
// not, or only CreateSecret (a secret that exists is not written: ErrSecretExists()).
enum class StoreMode { kUpdateOrCreate, kCreateOnly };

// Writes keys as the whole document: UpdateSecretVal when the secret exists, CreateSecret
// when it does not, both with format "json". Errors: FailedPrecondition
// "jwt_keys_secret_name is required"; InvalidArgument "JWT key is missing key_id",
// "jwt key %q is missing public_key"; Internal "failed to marshal JWT keys: %v"; the request
// errors of retryOnUnauthorized; with kCreateOnly, ErrSecretExists() for a secret that exists.
qv::Err StoreJWTKeys(const qv::Context& ctx, const config::Config& cfg, const JWTKeys& keys,
                     const ServiceAccess& service, StoreMode mode = StoreMode::kUpdateOrCreate);

// The error of a creation that found the secret there (nothing was written).
const qv::Err& ErrSecretExists();

// Adds key to keys: an entry with the same key ID and the same public key bytes is replaced in
// its place (its expiry may change); a new key ID is appended. The same key ID with another
// public key: InvalidArgument "JWT key %q already exists with different public key".
// No key (null): keys unchanged.
qv::Result<JWTKeys> UpsertJWTKey(const JWTKeys& keys, const JWTKey* key);

// The keys that survive: expires_at 0, or later than (now - retention) in whole Unix seconds,
// in their order. With max_count > 0 and more survivors than that: the keys without expiry
// first, then by expires_at from the latest, the first max_count of them in that order.
JWTKeys PruneJWTKeys(const JWTKeys& keys, std::chrono::system_clock::time_point now,
                     std::chrono::nanoseconds retention, std::int64_t max_count);

// The keys, in order, whose expires_at is 0 or later than now in Unix seconds: what the host
// is answered with.
JWTKeys FilterExpiredJWTKeys(const JWTKeys& keys, std::chrono::system_clock::time_point now);

// Whether the secret exists: DescribeItem without error, or answered 404 (does not exist).
// Other failures go through retryOnUnauthorized; its repeat is judged as a first answer
// would be: without error it exists, answered 404 it does not.
qv::Result<bool> jwtKeysSecretExists(const qv::Context& ctx, const config::Config& cfg, const ServiceAccess& service);

// ---- the 401 rule ----

// No error: the response, no error. Status 401: the plugin's rule for a refused token
// (RepeatWithRenewedToken, service_access.hpp): renew the token under ctx (the request's
// context; no login when the refused_token, the one the request carried, was renewed already),
// repeat once with the token current after that, and take the repeat's response and error in
// place of the first's (no token to repeat with: no response and the token's error), judged as
// follows as the first's are; a second 401 is not repeated.
// Any other failure: the response and Unauthenticated "failed to %s: status=%d %s, err=%v"
// (action, status code or 0, status line or "<nil>", the error after ExtractQuorvaneError).
Exchange retryOnUnauthorized(const qv::Context& ctx, qv::http::ResponsePtr response, qv::Err err,
                             const std::string& refused_token, const ServiceAccess& service, std::string_view action,
                             const RepeatRequest& repeat);

// ---- the document ----

struct storedJWTKey {
  std::string KeyID;
  std::string PublicKey;  // standard Base64 of the DER bytes
  std::int64_t ExpiresAt = 0;
};

struct storedJWTKeys {
  std::vector<storedJWTKey> Keys;
  // The host keys. Internal "stored JWT key is missing key_id",
  // "stored JWT key %q is missing public_key", "invalid public_key for JWT key %q: %v".
  qv::Result<JWTKeys> toPluginKeys() const;
};

// InvalidArgument "JWT key is missing key_id" or "jwt key %q is missing public_key" for the
// first key that lacks one.
qv::Result<std::vector<storedJWTKey>> toStoredJWTKeys(const JWTKeys& keys);

// The document's text (see the top of this file).
qv::Result<std::string> MarshalJWTKeysDocument(const storedJWTKeys& doc);
// Reads a document; the error's text says what is wrong with it.
qv::Result<storedJWTKeys> ParseJWTKeysDocument(std::string_view text);

// The document text in GetSecretValue's answer: the member "value", else the member named
// exactly like the secret, else "data", whatever its value (null included); nullopt when
// none is present or there is no answer.
std::optional<std::string> extractSecretValue(const std::optional<quorvane::Map<quorvane::Any>>& answer,
                                              const std::string& name);
// A text unchanged; any other value as compact JSON (null as "null").
std::string toJSONString(const quorvane::Any& value);

}  // namespace qv::utils
