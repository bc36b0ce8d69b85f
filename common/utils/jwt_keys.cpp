#include "common/utils/jwt_keys.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include <simdjson.h>

#include <nlohmann/json.hpp>

#include "quorvane/operations/secrets.hpp"
#include "common/config/client.hpp"
#include "qv/core/ascii.hpp"
#include "qv/core/base64.hpp"
#include "qv/textparse/quote.hpp"
#include "qv/core/status.hpp"

namespace qv::utils {
namespace {

const qv::Err& NoClient() {
  static const qv::Err e = qv::MakeError("the REST client is not configured");
  return e;
}

qv::Err SecretNameRequired() {
  return qv::StatusErr(qv::Code::kFailedPrecondition, "jwt_keys_secret_name is required");
}

// The token for the next request record (empty when the access hands out none at all).
qv::Result<std::string> TokenOf(const ServiceAccess& service) {
  return service.token ? service.token() : qv::Result<std::string>{};
}

// The store's reads, an item's description and a secret's value, change nothing on the service.
template <class Record>
constexpr bool kReadsOnly = std::is_same_v<Record, quorvane::DescribeItem> || std::is_same_v<Record, quorvane::GetSecretValue>;

// One exchange of the key store: the record, carrying `token`, sent by `send` (the record's
// operation on the client); without a token to carry, nothing is sent and the token's error is
// the exchange's. Every request of the store goes through here. A read whose
// connection the server closed before answering (typically a kept-alive one it was closing
// for being idle as the read went out) is sent once more; a write is not, since the service
// may have done it.
template <class Record, class Send>
Exchange SendOnce(const ServiceAccess& service, Record rec, const qv::Result<std::string>& token, const Send& send) {
  if (token.err) return {nullptr, token.err};
  const auto& client = service.client;
  if (!client) return {nullptr, NoClient()};
  rec.SetToken(token.value);
  if constexpr (kReadsOnly<Record>) {
    auto out = send(*client->V2Api, rec);
    if (!out.err || out.response || !qv::ErrorIs(out.err, qv::http::ErrClosedWithoutAnswer()))
      return {std::move(out.response), std::move(out.err)};
  }
  auto out = send(*client->V2Api, std::move(rec));
  return {std::move(out.response), std::move(out.err)};
}

// The repeat of a first exchange under the 401 rule (see retryOnUnauthorized).
// first was sent with token.
template <class Record, class Send>
Exchange Retried(const qv::Context& ctx, Exchange first, const std::string& token, const ServiceAccess& service,
                 std::string_view action, const Record& rec, const Send& send) {
  return retryOnUnauthorized(ctx, std::move(first.response), std::move(first.err), token, service, action,
                             [&](const std::string& renewed) { return SendOnce(service, rec, {renewed, nullptr}, send); });
}

// The exchange with the 401 rule: sent with the current token, repeated once with a renewed
// one when answered 401; any other failure is an Unauthenticated status naming `action`.
template <class Record, class Send>
Exchange Call(const qv::Context& ctx, const ServiceAccess& service, std::string_view action, const Record& rec,
              const Send& send) {
  const qv::Result<std::string> token = TokenOf(service);
  return Retried(ctx, SendOnce(service, rec, token, send), token.value, service, action, rec, send);
}

// A secret's whole value, written with format "json" (UpdateSecretVal, CreateSecret).
template <class Record>
Record WriteRecord(const std::string& name, const std::string& value) {
  Record rec;
  rec.SetName(name);
  rec.SetValue(value);
  rec.SetFormat("json");
  return rec;
}

// The document is read with simdjson's DOM, whose objects keep their members in document
// order (duplicates included): every member is visited once, in that order, the later of two
// matching members winning. (A map-backed reader that keeps insertion order would look every
// member up among the ones before it.)
using Element = simdjson::dom::element;
using Type = simdjson::dom::element_type;

// The JSON type name for messages.
std::string TypeName(const Element& v) {
  switch (v.type()) {
    case Type::NULL_VALUE: return "null";
    case Type::BOOL: return "bool";
    case Type::INT64:
    case Type::UINT64:
    case Type::DOUBLE: return "number";
    case Type::STRING: return "string";
    case Type::ARRAY: return "array";
    case Type::OBJECT: return "object";
  }
  return "value";
}

qv::Err WrongType(const Element& v, std::string_view where, std::string_view want) {
  return qv::MakeError("cannot read " + TypeName(v) + " into " + std::string(where) + " of type " + std::string(want));
}

// One stored key from a JSON value (null reads as an empty key).
qv::Err ReadStoredKey(const Element& v, storedJWTKey& out) {
  if (v.is_null()) return nullptr;
  if (!v.is_object()) return WrongType(v, "keys", "object");
  for (auto [k, m] : simdjson::dom::object(v)) {
    if (qv::EqualFoldASCII(k, "key_id") || qv::EqualFoldASCII(k, "public_key")) {
      const bool id = qv::EqualFoldASCII(k, "key_id");
      std::string& dst = id ? out.KeyID : out.PublicKey;
      if (m.is_null()) continue;  // null leaves the member as it was
      if (!m.is_string()) return WrongType(m, id ? "key_id" : "public_key", "string");
      dst = std::string(std::string_view(m));
    } else if (qv::EqualFoldASCII(k, "expires_at")) {
      switch (m.type()) {
        case Type::NULL_VALUE: break;
        case Type::INT64: out.ExpiresAt = std::int64_t(m); break;
        case Type::UINT64:
        case Type::DOUBLE: return qv::MakeError("cannot read number " + simdjson::minify(m) + " into expires_at of type int64");
        default: return WrongType(m, "expires_at", "int64");
      }
    }
  }
  return nullptr;
}

}  // namespace

// ---- the document ----

qv::Result<std::string> MarshalJWTKeysDocument(const storedJWTKeys& doc) {
  qv::Result<std::string> r;
  std::string& out = r.value;
  out = "{\"keys\":[";
  bool first = true;
  for (const auto& k : doc.Keys) {
    if (!first) out.push_back(',');
    first = false;
    auto id = quorvane::ToJSON(k.KeyID);
    auto pk = quorvane::ToJSON(k.PublicKey);
    if (id.err || pk.err) {
      r.err = id.err ? id.err : pk.err;
      out.clear();
      return r;
    }
    out += "{\"key_id\":";
    out += id.value;
    out += ",\"public_key\":";
    out += pk.value;
    out += ",\"expires_at\":";
    char buf[24];
    auto tc = std::to_chars(buf, buf + sizeof buf, k.ExpiresAt);
    out.append(buf, static_cast<size_t>(tc.ptr - buf));
    out.push_back('}');
  }
  out += "]}";
  return r;
}

qv::Result<storedJWTKeys> ParseJWTKeysDocument(std::string_view text) {
  qv::Result<storedJWTKeys> r;
  simdjson::dom::parser parser;
  Element doc;
  if (auto error = parser.parse(text.data(), text.size()).get(doc)) {
    r.err = qv::MakeError(std::string("invalid JSON: ") + simdjson::error_message(error));
    return r;
  }
  if (doc.is_null()) return r;
  if (!doc.is_object()) {
    r.err = WrongType(doc, "the document", "object");
    return r;
  }
  for (auto [k, v] : simdjson::dom::object(doc)) {
    if (!qv::EqualFoldASCII(k, "keys")) continue;
    r.value.Keys.clear();
    if (v.is_null()) continue;
    if (!v.is_array()) {
      r.err = WrongType(v, "keys", "array");
      r.value.Keys.clear();
      return r;
    }
    for (Element e : simdjson::dom::array(v)) {
      storedJWTKey key;
      if (auto err = ReadStoredKey(e, key)) {
        r.err = err;
        r.value.Keys.clear();
        return r;
      }
      r.value.Keys.push_back(std::move(key));
    }
  }
  return r;
}

qv::Result<JWTKeys> storedJWTKeys::toPluginKeys() const {
  qv::Result<JWTKeys> r;
  for (const auto& k : Keys) {
    if (k.KeyID.empty()) {
      r.err = qv::StatusErr(qv::Code::kInternal, "stored JWT key is missing key_id");
    } else if (k.PublicKey.empty()) {
      r.err = qv::StatusErr(qv::Code::kInternal, "stored JWT key " + qv::Quote(k.KeyID) + " is missing public_key");
    } else {
      auto der = DecodeBase64(k.PublicKey);
      if (der.err) {
        r.err = qv::StatusErr(qv::Code::kInternal,
                              "invalid public_key for JWT key " + qv::Quote(k.KeyID) + ": " + der.err->Error(), der.err);
      } else {
        r.value.push_back(JWTKey{k.KeyID, std::move(der.value), k.ExpiresAt});
        continue;
      }
    }
    r.value.clear();
    return r;
  }
  return r;
}

qv::Result<std::vector<storedJWTKey>> toStoredJWTKeys(const JWTKeys& keys) {
  qv::Result<std::vector<storedJWTKey>> r;
  r.value.reserve(keys.size());
  for (const auto& k : keys) {
    if (k.key_id.empty()) {
      r.err = qv::StatusErr(qv::Code::kInvalidArgument, "JWT key is missing key_id");
    } else if (k.public_key.empty()) {
      r.err = qv::StatusErr(qv::Code::kInvalidArgument, "jwt key " + qv::Quote(k.key_id) + " is missing public_key");
    } else {
      r.value.push_back(storedJWTKey{k.key_id, EncodeBase64(k.public_key), k.expires_at});
      continue;
    }
    r.value.clear();
    return r;
  }
  return r;
}

std::string toJSONString(const quorvane::Any& value) {
  if (value.is_string()) return value.get<std::string>();
  auto text = quorvane::ToJSON(value);
  // Only a non-finite number cannot be written; it cannot come from a JSON answer.
  return text.err ? std::string("null") : text.value;
}

std::optional<std::string> extractSecretValue(const std::optional<quorvane::Map<quorvane::Any>>& answer,
                                              const std::string& name) {
  if (!answer) return std::nullopt;
  for (const std::string& key : {std::string("value"), name, std::string("data")}) {
    auto it = answer->find(key);
    if (it != answer->end()) return toJSONString(it->second);
  }
  return std::nullopt;
}

// ---- the 401 rule ----

Exchange retryOnUnauthorized(const qv::Context& ctx, qv::http::ResponsePtr response, qv::Err err,
                             const std::string& refused_token, const ServiceAccess& service, std::string_view action,
                             const RepeatRequest& repeat) {
  Exchange out{std::move(response), std::move(err)};
  // The repeat's answer is judged below as the first one's is: the same failure is the same
  // status for the host, whichever of the two answered it.
  if (TokenRefused(out)) out = RepeatWithRenewedToken(ctx, service, refused_token, repeat);
  if (!out.err) return out;
  qv::Err shown = ExtractQuorvaneError(out.err);
  std::string msg = "failed to " + std::string(action) + ": status=" +
                    std::to_string(out.response ? out.response->status_code : 0) + " " +
                    (out.response ? out.response->status : std::string("<nil>")) + ", err=" + qv::ErrorText(shown);
  out.err = qv::StatusErr(qv::Code::kUnauthenticated, std::move(msg), out.err);
  return out;
}

// ---- the routines ----

qv::Result<bool> jwtKeysSecretExists(const qv::Context& ctx, const config::Config& cfg, const ServiceAccess& service) {
  quorvane::DescribeItem rec;
  rec.SetName(cfg.JWTKeysSecretName);
  auto send = [&ctx](quorvane::V2ApiService& api, quorvane::DescribeItem r) {
    return api.DescribeItem(qv::http::WithMaxResponseBody(ctx, config::kAnswerLimit)).Body(std::move(r)).Execute();
  };
  const qv::Result<std::string> token = TokenOf(service);
  Exchange first = SendOnce(service, rec, token, send);
  if (!first.err) return {true, nullptr};
  if (first.response && first.response->status_code == 404) return {false, nullptr};
  Exchange out = Retried(ctx, std::move(first), token.value, service, kActionDescribe, rec, send);
  if (!out.err) return {true, nullptr};
  // A repeat answered 404 (after a refusal) says what a first answer of 404 says.
  if (out.response && out.response->status_code == 404) return {false, nullptr};
  return {false, out.err};
}

const qv::Err& ErrSecretExists() {
  static const qv::Err e = qv::MakeError("the JWT keys secret exists already");
  return e;
}

qv::Result<JWTKeys> ReadJWTKeys(const qv::Context& ctx, const config::Config& cfg, const ServiceAccess& service,
                                bool* absent) {
  qv::Result<JWTKeys> r;
  const std::string& name = cfg.JWTKeysSecretName;
  if (name.empty()) {
    r.err = SecretNameRequired();
    return r;
  }
  quorvane::GetSecretValue rec;
  rec.SetNames({name});
  std::optional<quorvane::Map<quorvane::Any>> answer;
  const qv::Context doc_ctx =
      qv::http::WithMaxResponseBody(ctx, config::KeyDocumentAnswerLimit(cfg.JWTKeysRetentionMaxCount));
  Exchange out = Call(ctx, service, kActionGet, rec, [&](quorvane::V2ApiService& api, quorvane::GetSecretValue req) {
    auto got = api.GetSecretValue(doc_ctx).Body(std::move(req)).Execute();
    answer = std::move(got.result);
    return got;
  });
  if (out.err) {
    if (absent != nullptr && out.response && out.response->status_code == 404) {
      *absent = true;
      return r;
    }
    r.err = out.err;
    return r;
  }
  auto text = extractSecretValue(answer, name);
  if (!text) {
    r.err = qv::StatusErr(qv::Code::kInternal, "missing JWT keys in secret " + qv::Quote(name));
    return r;
  }
  auto doc = ParseJWTKeysDocument(*text);
  if (doc.err) {
    r.err = qv::StatusErr(qv::Code::kInternal,
                          "invalid JWT keys payload in secret " + qv::Quote(name) + ": " + doc.err->Error(), doc.err);
    return r;
  }
  return doc.value.toPluginKeys();
}

qv::Result<JWTKeys> LoadJWTKeys(const qv::Context& ctx, const config::Config& cfg, const ServiceAccess& service,
                                bool* absent) {
  if (cfg.JWTKeysSecretName.empty()) return {{}, SecretNameRequired()};
  auto exists = jwtKeysSecretExists(ctx, cfg, service);
  if (exists.err) return {{}, exists.err};
  if (absent != nullptr) *absent = !exists.value;
  if (!exists.value) return {};
  return ReadJWTKeys(ctx, cfg, service);
}

qv::Err StoreJWTKeys(const qv::Context& ctx, const config::Config& cfg, const JWTKeys& keys,
                     const ServiceAccess& service, StoreMode mode) {
  const std::string& name = cfg.JWTKeysSecretName;
  if (name.empty()) return SecretNameRequired();
  auto stored = toStoredJWTKeys(keys);
  if (stored.err) return stored.err;
  auto text = MarshalJWTKeysDocument(storedJWTKeys{std::move(stored.value)});
  if (text.err)
    return qv::StatusErr(qv::Code::kInternal, "failed to marshal JWT keys: " + text.err->Error(), text.err);
  auto exists = jwtKeysSecretExists(ctx, cfg, service);
  if (exists.err) return exists.err;
  if (exists.value && mode == StoreMode::kCreateOnly) return ErrSecretExists();
  if (exists.value)
    return Call(ctx, service, kActionUpdate, WriteRecord<quorvane::UpdateSecretVal>(name, text.value),
                [&ctx](quorvane::V2ApiService& api, quorvane::UpdateSecretVal rec) {
                  return api.UpdateSecretVal(qv::http::WithMaxResponseBody(ctx, config::kAnswerLimit)).Body(std::move(rec)).Execute();
                })
        .err;
  return Call(ctx, service, kActionCreate, WriteRecord<quorvane::CreateSecret>(name, text.value),
              [&ctx](quorvane::V2ApiService& api, quorvane::CreateSecret rec) {
                return api.CreateSecret(qv::http::WithMaxResponseBody(ctx, config::kAnswerLimit)).Body(std::move(rec)).Execute();
              })
      .err;
}

JWTKeys FilterExpiredJWTKeys(const JWTKeys& keys, std::chrono::system_clock::time_point now) {
  const std::int64_t unix_now = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
  JWTKeys out;
  for (const auto& k : keys)
    if (k.expires_at == 0 || k.expires_at > unix_now) out.push_back(k);
  return out;
}

qv::Result<JWTKeys> UpsertJWTKey(const JWTKeys& keys, const JWTKey* key) {
  qv::Result<JWTKeys> r;
  r.value = keys;
  if (key == nullptr) return r;
  for (auto& entry : r.value) {
    if (entry.key_id != key->key_id) continue;
    if (entry.public_key == key->public_key) {
      entry = *key;
      return r;
    }
    r.value.clear();
    r.err = qv::StatusErr(qv::Code::kInvalidArgument,
                          "JWT key " + qv::Quote(key->key_id) + " already exists with different public key");
    return r;
  }
  r.value.push_back(*key);
  return r;
}

JWTKeys PruneJWTKeys(const JWTKeys& keys, std::chrono::system_clock::time_point now,
                     std::chrono::nanoseconds retention, std::int64_t max_count) {
  if (keys.empty()) return keys;
  const auto cutoff_tp = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(retention);
  const std::int64_t cutoff =
      std::chrono::floor<std::chrono::seconds>(cutoff_tp.time_since_epoch()).count();
  JWTKeys kept;
  kept.reserve(keys.size());
  for (const auto& k : keys)
    if (k.expires_at == 0 || k.expires_at > cutoff) kept.push_back(k);
  if (max_count > 0 && kept.size() > static_cast<std::uint64_t>(max_count)) {
    std::stable_sort(kept.begin(), kept.end(), [](const JWTKey& a, const JWTKey& b) {
      if ((a.expires_at == 0) != (b.expires_at == 0)) return a.expires_at == 0;
      return a.expires_at > b.expires_at;
    });
    kept.resize(static_cast<size_t>(max_count));
  }
  return kept;
}

}  // namespace qv::utils
