/*
 * Builds a self-signed TLS certificate with a fresh key for "localhost", and checks that PEM text
 * holds at least one certificate and none that fails to parse. Generation fills the certificate
 * field by field, signs it, then encodes it as PEM and as base64 of its DER form, with the key as
 * PEM. The two functions don't call each other and share only OpenSSL's per-thread error queue.
 */
#include "qv/pluginsdk/tls.hpp"

#include <openssl/pem.h>
#include <openssl/rand.h>

#include <memory>
#include <string_view>

#include "qv/core/base64.hpp"
#include "qv/openssl/openssl.hpp"

namespace qv::pluginsdk::detail {

using openssl::BioPtr;
using openssl::BnPtr;
using openssl::PkeyPtr;
using openssl::X509Ptr;

qv::Result<ServerCert> GenerateServerCert() {
  PkeyPtr key(EVP_EC_gen("P-521"));
  if (!key) return {{}, MakeError(openssl::ErrorText("generating the TLS key"))};
  X509Ptr cert(X509_new());
  if (!cert) return {{}, MakeError(openssl::ErrorText("allocating the certificate"))};
  // X.509 counts versions from zero, so 2 means v3, the version that allows the extensions added
  // below.
  X509_set_version(cert.get(), 2);

  BnPtr serial(BN_new());
  if (!serial || !BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
    return {{}, MakeError(openssl::ErrorText("making the serial number"))};

  // Valid from a little in the past, so that a host clock slightly behind ours accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -30);
  // Counted in days from now: 365 * 30 = 10950, a little under 30 calendar years because leap days
  // are left out.
  X509_time_adj_ex(X509_getm_notAfter(cert.get()), 365 * 30, 0, nullptr);

  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // The issuer is a copy of the subject, so the CN must be in place first.
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());

  // The "hash" key identifier is computed from the public key, so X509_set_pubkey has to come
  // earlier.
  if (!openssl::AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !openssl::AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment,keyCertSign") ||
      !openssl::AddExtension(cert.get(), NID_ext_key_usage, "serverAuth,clientAuth") ||
      !openssl::AddExtension(cert.get(), NID_subject_alt_name, "DNS:localhost") ||
      !openssl::AddExtension(cert.get(), NID_subject_key_identifier, "hash"))
    return {{}, MakeError(openssl::ErrorText("adding the certificate extensions"))};

  // The signature covers every field above; a change made after this point would invalidate it.
  if (X509_sign(cert.get(), key.get(), EVP_sha512()) <= 0)
    return {{}, MakeError(openssl::ErrorText("signing the certificate"))};

  ServerCert out;
  {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_X509(bio.get(), cert.get()))
      return {{}, MakeError(openssl::ErrorText("encoding the certificate"))};
    out.cert_pem = openssl::BioText(bio.get());
  }
  {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // With no cipher given, the key is written as unencrypted PEM.
    if (!PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
      return {{}, MakeError(openssl::ErrorText("encoding the key"))};
    out.key_pem = openssl::BioText(bio.get());
  }
  // A null pointer makes i2d_X509 allocate the buffer, which is ours to free once encoded.
  unsigned char* der = nullptr;
  int der_len = i2d_X509(cert.get(), &der);
  if (der_len <= 0) return {{}, MakeError(openssl::ErrorText("encoding the certificate"))};
  out.cert_der_base64 = EncodeBase64Raw(std::string_view(reinterpret_cast<const char*>(der), static_cast<size_t>(der_len)));
  OPENSSL_free(der);
  return {std::move(out), nullptr};
}

qv::Err CheckCertificatePem(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  int count = 0;
  for (;;) {
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) break;
    ++count;
  }
  // Running out of certificates also ends in an error, PEM_R_NO_START_LINE. Two good certificates
  // give count 2 and that error on the third read; a different error rejects the whole text, even
  // after good ones.
  unsigned long e = ERR_peek_last_error();
  if (e && !(ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_NO_START_LINE)) {
    return MakeError(openssl::ErrorText("PLUGIN_CLIENT_CERT holds a certificate that does not parse"));
  }
  // Drops the expected end-of-input error so that it can't be mistaken for a later call's failure.
  ERR_clear_error();
  if (count == 0) return MakeError("PLUGIN_CLIENT_CERT holds no PEM certificate");
  return nullptr;
}

}  // namespace qv::pluginsdk::detail
