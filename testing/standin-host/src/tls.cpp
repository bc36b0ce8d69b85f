// The host's certificate for mutual TLS, and the plugin's certificate from the handshake line.
#include <openssl/pem.h>

#include <cctype>
#include <memory>

#include "qv/core/base64.hpp"
#include "qv/openssl/openssl.hpp"
#include "qv/pluginsdk/tls.hpp"
#include "qv/standin/host.hpp"

namespace qv::standin {

qv::Result<HostCert> GenerateHostCert() {
  // The same kind of certificate the plugin makes for its side.
  auto made = qv::pluginsdk::detail::GenerateServerCert();
  if (made.err) return {{}, made.err};
  return {HostCert{made.value.cert_pem, made.value.key_pem}, nullptr};
}

qv::Result<std::string> ServerCertPem(const std::string& raw_base64_der) {
  // A copy, because padding is appended to it: 10 characters get two "=" to make 12.
  std::string b64 = raw_base64_der;
  for (char c : b64) {
    // An "=" in the input is refused, and so are the "-" and "_" of the URL-safe alphabet.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'))
      return {"", MakeError("server certificate field is not unpadded standard Base64")};
  }
  while (b64.size() % 4) b64.push_back('=');
  auto decoded = qv::DecodeBase64(b64);
  if (decoded.err) return {"", MakeError("server certificate field does not decode")};
  const std::string der = std::move(decoded.value);
  // d2i_X509 moves p past what it parsed, so p must start as a separate pointer into der;
  // comparing it with the end of der then finds trailing bytes.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  openssl::X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert) return {"", MakeError(openssl::ErrorText("server certificate does not parse"))};
  if (p != reinterpret_cast<const unsigned char*>(der.data()) + der.size())
    return {"", MakeError("server certificate field holds bytes after the certificate")};
  // With this flag the subject's common name never counts, only the alternative names. The result
  // is 1 for a match, 0 for none and negative on an error, so both of the latter are refused.
  if (X509_check_host(cert.get(), "localhost", 0, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT, nullptr) != 1)
    return {"", MakeError("server certificate does not name localhost")};
  // The PEM is written from the parsed certificate, not from the text received.
  openssl::BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert.get());
  return {openssl::BioText(bio.get()), nullptr};
}

}  // namespace qv::standin
