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

#include "qv/pluginsdk/tls.hpp"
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


}  // namespace

qv::Result<HostCert> GenerateHostCert() {
  // The same kind of certificate the plugin makes for its side.
  auto made = qv::pluginsdk::detail::GenerateServerCert();
  if (made.err) return {{}, made.err};
  return {HostCert{made.value.cert_pem, made.value.key_pem}, nullptr};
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
