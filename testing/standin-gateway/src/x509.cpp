#include "qv/standin/x509.hpp"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>

#include "qv/core/base64.hpp"
#include "qv/openssl/openssl.hpp"

namespace qv::standin::x509 {

KeyPtr NewKey() {
  EVP_PKEY* k = EVP_EC_gen("P-256");
  return k ? KeyPtr(k, EVP_PKEY_free) : nullptr;
}

std::string CertDER(X509* c) {
  if (c == nullptr) return {};
  unsigned char* buf = nullptr;
  int n = i2d_X509(c, &buf);
  if (n <= 0) return {};
  std::string out(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  OPENSSL_free(buf);
  return out;
}

std::string CertPEM(X509* c) {
  if (c == nullptr) return {};
  openssl::BioPtr b(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(b.get(), c);
  return openssl::BioText(b.get());
}

CertPtr ParseCertDER(const std::string& der) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* c = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (c == nullptr) return nullptr;
  CertPtr cert(c, X509_free);
  if (p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return nullptr;
  return cert;
}

std::shared_ptr<X509_NAME> Name(const std::string& cn) {
  X509_NAME* n = X509_NAME_new();
  X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  return std::shared_ptr<X509_NAME>(n, X509_NAME_free);
}

CertPtr MakeCACert(const X509_NAME* subject, EVP_PKEY* pub, X509* issuer, EVP_PKEY* issuer_key) {
  static std::atomic<long> serial{1000};
  X509* x = X509_new();
  CertPtr cert(x, X509_free);
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, pub);
  X509_set_subject_name(x, subject);
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : subject);
  X509* iss = issuer ? issuer : x;
  openssl::AddExtension(x, NID_basic_constraints, "critical,CA:TRUE", iss);
  openssl::AddExtension(x, NID_key_usage, "critical,keyCertSign,cRLSign", iss);
  openssl::AddExtension(x, NID_subject_key_identifier, "hash", iss);
  openssl::AddExtension(x, NID_authority_key_identifier, "keyid:always", iss);
  if (X509_sign(x, issuer_key, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

TestCA TestCA::Root(const std::string& cn) {
  TestCA ca;
  ca.key = NewKey();
  ca.cert = MakeCACert(Name(cn).get(), ca.key.get(), nullptr, ca.key.get());
  return ca;
}

TestCA TestCA::Intermediate(const std::string& cn) const {
  TestCA ca;
  ca.key = NewKey();
  ca.cert = MakeCACert(Name(cn).get(), ca.key.get(), cert.get(), key.get());
  return ca;
}

std::string MakeCSR(const std::string& cn) {
  KeyPtr key = NewKey();
  X509_REQ* req = X509_REQ_new();
  X509_REQ_set_version(req, 0);
  X509_REQ_set_subject_name(req, Name(cn).get());
  X509_REQ_set_pubkey(req, key.get());
  X509_REQ_sign(req, key.get(), EVP_sha256());
  unsigned char* buf = nullptr;
  int n = i2d_X509_REQ(req, &buf);
  std::string out;
  if (n > 0) out.assign(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  OPENSSL_free(buf);
  X509_REQ_free(req);
  return out;
}

std::string VerifyChain(const std::string& leaf_der, const std::vector<std::string>& intermediates_der,
                        const std::vector<std::string>& roots_der) {
  CertPtr leaf = ParseCertDER(leaf_der);
  if (!leaf) return "leaf does not parse";
  std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
  std::vector<CertPtr> keep;
  for (const auto& d : roots_der) {
    CertPtr c = ParseCertDER(d);
    if (!c) return "root does not parse";
    X509_STORE_add_cert(store.get(), c.get());
    keep.push_back(c);
  }
  std::shared_ptr<STACK_OF(X509)> untrusted(sk_X509_new_null(), [](STACK_OF(X509)* s) { sk_X509_free(s); });
  for (const auto& d : intermediates_der) {
    CertPtr c = ParseCertDER(d);
    if (!c) return "intermediate does not parse";
    sk_X509_push(untrusted.get(), c.get());
    keep.push_back(c);
  }
  std::shared_ptr<X509_STORE_CTX> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted.get());
  int ok = X509_verify_cert(ctx.get());
  return ok == 1 ? "" : X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
}

std::string CommonName(const std::string& der) {
  CertPtr c = ParseCertDER(der);
  if (!c) return {};
  char buf[256] = {0};
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(c.get()), NID_commonName, buf, sizeof buf) < 0) return {};
  return buf;
}

std::string EncodeBase64(const std::string& bytes) { return qv::EncodeBase64(bytes); }

bool DecodeBase64(const std::string& text, std::string& out) {
  auto r = qv::DecodeBase64(text);
  out = std::move(r.value);
  return !r.err;
}

}  // namespace qv::standin::x509
