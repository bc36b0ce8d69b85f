/*
 * Makes RS256 signatures through OpenSSL and reads the expiry out of a compact JWT. The two
 * functions share no state and report failures in their Result. The signature comes back as raw
 * bytes, which the caller still has to encode as base64url.
 */
#include "qv/gcp/jwt.hpp"

#include <openssl/pem.h>

#include <nlohmann/json.hpp>

#include "qv/core/base64.hpp"
#include "qv/openssl/openssl.hpp"

namespace qv::gcp {
namespace {

using MdCtxPtr = openssl::Ptr<EVP_MD_CTX, EVP_MD_CTX_free>;

// OpenSSL's first queued error in full.
std::string OpenSslError() { return openssl::QueuedError("unknown OpenSSL error"); }

}  // namespace

Result<std::string> SignRS256(const std::string& private_key_pem, std::string_view data) {
  // The BIO reads the caller's string in place, so the string must outlive it.
  openssl::BioPtr bio(BIO_new_mem_buf(private_key_pem.data(), int(private_key_pem.size())));
  if (!bio) return {{}, MakeError("jwt: " + OpenSslError())};
  openssl::PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return {{}, MakeError("jwt: reading the private key: " + OpenSslError())};
  // The PEM reader accepts other key types as well, and those would sign with a different
  // algorithm than RS256 names.
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return {{}, MakeError("jwt: the private key is not an RSA key")};
  MdCtxPtr ctx(EVP_MD_CTX_new());
  // Signing takes two calls: with a null buffer OpenSSL only reports the largest size, 256 bytes
  // for a 2048-bit key, and the second call writes. No padding is set because PKCS#1 v1.5 is the
  // default for RSA keys.
  size_t len = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    return {{}, MakeError("jwt: signing: " + OpenSslError())};
  std::string sig(len, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    return {{}, MakeError("jwt: signing: " + OpenSslError())};
  // The second call stored the length actually written in len.
  sig.resize(len);
  return {std::move(sig), nullptr};
}

Result<std::chrono::system_clock::time_point> JwtExpiry(std::string_view jwt) {
  size_t first = jwt.find('.');
  // Without a first dot there is no second search. For "a.b.c" the dots are at 1 and 3, and the
  // claims are the one character at 2.
  size_t second = first == std::string_view::npos ? first : jwt.find('.', first + 1);
  if (second == std::string_view::npos) return {{}, MakeError("jwt: not a compact JWT")};
  auto claims_text = DecodeBase64URL(jwt.substr(first + 1, second - first - 1));
  if (!claims_text) return {{}, MakeError("jwt: the claims are not base64url")};
  nlohmann::json claims = nlohmann::json::parse(*claims_text, nullptr, false);
  if (claims.is_discarded() || !claims.is_object()) return {{}, MakeError("jwt: the claims are not a JSON object")};
  auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number()) return {{}, MakeError("jwt: no numeric exp claim")};
  // Read as a double so that a fractional exp is accepted; the cast below drops the fraction, so
  // 1700000000.5 counts as 1700000000.
  double seconds = exp->get<double>();
  if (!(seconds >= 0 && seconds < 1e11)) return {{}, MakeError("jwt: exp claim out of range")};
  return {std::chrono::system_clock::time_point(std::chrono::seconds(static_cast<int64_t>(seconds))), nullptr};
}

}  // namespace qv::gcp
