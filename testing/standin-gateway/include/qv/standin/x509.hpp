#pragma once
// X.509 pieces for tests (OpenSSL): certificate authorities held in memory, CSRs, PEM and DER
// conversions and chain verification. Test tooling only: keys are made fresh and never kept.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace qv::standin::x509 {

using KeyPtr = std::shared_ptr<EVP_PKEY>;
using CertPtr = std::shared_ptr<X509>;

// A new P-256 key (null when OpenSSL fails).
KeyPtr NewKey();
std::string CertDER(X509* cert);
std::string CertPEM(X509* cert);
// Null when der is not exactly one certificate.
CertPtr ParseCertDER(const std::string& der);
// A CN-only name.
std::shared_ptr<X509_NAME> Name(const std::string& cn);

// A CA certificate (CA:TRUE, keyCertSign) valid for an hour, for subject and pub, signed by
// issuer with issuer_key (null issuer: self-signed with issuer_key).
CertPtr MakeCACert(const X509_NAME* subject, EVP_PKEY* pub, X509* issuer, EVP_PKEY* issuer_key);

// A certificate authority held in memory.
struct TestCA {
  KeyPtr key;
  CertPtr cert;

  static TestCA Root(const std::string& cn);
  TestCA Intermediate(const std::string& cn) const;
  std::string DER() const { return CertDER(cert.get()); }
  std::string PEM() const { return CertPEM(cert.get()); }
};

// A DER CSR for a new key.
std::string MakeCSR(const std::string& cn);

// Verifies leaf against the roots (trust anchors), with the untrusted intermediates; "" when
// it verifies, otherwise why not.
std::string VerifyChain(const std::string& leaf_der, const std::vector<std::string>& intermediates_der,
                        const std::vector<std::string>& roots_der);

// The subject's common name of a DER certificate ("" when there is none).
std::string CommonName(const std::string& der);

// Standard Base64 (with padding), and its decoding (false when text is not Base64).
std::string EncodeBase64(const std::string& bytes);
bool DecodeBase64(const std::string& text, std::string& out);

}  // namespace qv::standin::x509
