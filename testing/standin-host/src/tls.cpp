// The host's certificate for mutual TLS, and the plugin's certificate from the handshake line.
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <memory>

#include "qv/standin/host.hpp"

namespace qv::standin {

namespace {

struct PkeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
struct BioFree { void operator()(BIO* p) const { BIO_free_all(p); } };

std::string SslError(const std::string& what) {
  unsigned long e = ERR_get_error();
  char buf[256] = {0};
  if (e) ERR_error_string_n(e, buf, sizeof buf);
  ERR_clear_error();
  return what + (e ? std::string(": ") + buf : std::string());
}

std::string MemText(BIO* bio) {
  BUF_MEM* mem = nullptr;
  BIO_get_mem_ptr(bio, &mem);
  return mem ? std::string(mem->data, mem->length) : std::string();
}

bool Ext(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

}  // namespace

qv::Result<HostCert> GenerateHostCert() {
  std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_EC_gen("P-521"));
  if (!key) return {{}, MakeError(SslError("host key"))};
  std::unique_ptr<X509, X509Free> cert(X509_new());
  X509_set_version(cert.get(), 2);
  BIGNUM* bn = BN_new();
  BN_rand(bn, 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -30);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());
  if (!Ext(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !Ext(cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment,keyCertSign") ||
      !Ext(cert.get(), NID_ext_key_usage, "serverAuth,clientAuth") ||
      !Ext(cert.get(), NID_subject_alt_name, "DNS:localhost"))
    return {{}, MakeError(SslError("host certificate extensions"))};
  if (X509_sign(cert.get(), key.get(), EVP_sha512()) <= 0) return {{}, MakeError(SslError("signing host certificate"))};
  HostCert out;
  std::unique_ptr<BIO, BioFree> cb(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(cb.get(), cert.get());
  out.cert_pem = MemText(cb.get());
  std::unique_ptr<BIO, BioFree> kb(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(kb.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  out.key_pem = MemText(kb.get());
  return {out, nullptr};
}

qv::Result<std::string> ServerCertPem(const std::string& raw_base64_der) {
  std::string b64 = raw_base64_der;
  for (char c : b64) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'))
      return {"", MakeError("server certificate field is not unpadded standard Base64")};
  }
  while (b64.size() % 4) b64.push_back('=');
  std::string der(b64.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()), reinterpret_cast<const unsigned char*>(b64.data()),
                          static_cast<int>(b64.size()));
  if (n < 0) return {"", MakeError("server certificate field does not decode")};
  size_t pad = 0;
  for (size_t i = b64.size(); i > 0 && b64[i - 1] == '='; --i) ++pad;
  der.resize(static_cast<size_t>(n) - pad);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert) return {"", MakeError(SslError("server certificate does not parse"))};
  if (p != reinterpret_cast<const unsigned char*>(der.data()) + der.size())
    return {"", MakeError("server certificate field holds bytes after the certificate")};
  if (X509_check_host(cert.get(), "localhost", 0, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT, nullptr) != 1)
    return {"", MakeError("server certificate does not name localhost")};
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert.get());
  return {MemText(bio.get()), nullptr};
}

}  // namespace qv::standin
