#pragma once
// X.509 certificates and certificate signing requests (OpenSSL), PEM blocks, and reading
// PEM certificates from texts and files.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv/errors.hpp"

typedef struct x509_st X509;
typedef struct X509_req_st X509_REQ;

namespace qv::ua {

// One X.509 certificate: its DER bytes and the parsed form. A default-constructed one holds
// neither (it has no DER bytes).
class Certificate {
 public:
  Certificate() = default;
  // Exactly one DER certificate, nothing after it.
  static qv::Result<Certificate> ParseDER(std::string_view der);
  const std::string& DER() const { return der_; }
  X509* x509() const { return x509_.get(); }

 private:
  std::string der_;
  std::shared_ptr<X509> x509_;
};
using Certificates = std::vector<Certificate>;

// A PKCS #10 certificate signing request: its DER bytes and the parsed form. The signature
// is not checked.
class CertificateRequest {
 public:
  CertificateRequest() = default;
  // Exactly one DER request, nothing after it.
  static qv::Result<CertificateRequest> ParseDER(std::string_view der);
  const std::string& DER() const { return der_; }
  X509_REQ* x509_req() const { return req_.get(); }

 private:
  std::string der_;
  std::shared_ptr<X509_REQ> req_;
};

// One PEM block.
struct PEMBlock {
  std::string type;
  std::map<std::string, std::string> headers;
  std::string bytes;
};

// The first well-formed PEM block of data, with rest set to the text after its end line;
// nullopt (rest = data) when there is none. Text outside blocks, and blocks that are not
// well formed (no matching end line, bad Base64), are skipped. Linear in the input size.
std::optional<PEMBlock> DecodePEM(std::string_view data, std::string_view& rest);

// One PEM block: the begin line, the Base64 body in lines of 64 characters, the end line,
// each line ending in "\n".
std::string EncodePEM(std::string_view type, std::string_view bytes);

// Every block of the text, in order; each must be of type "CERTIFICATE"
// ("expected block type %q; got %q") and hold exactly one DER certificate
// ("unable to parse %q PEM block %d: <reason>", counted from 1). No block: "no PEM blocks".
qv::Result<Certificates> ParseCertificates(std::string_view pem);
// Exactly one certificate; the blocks are checked as above, one by one, before their count:
// "expected 1 PEM blocks; got %d".
qv::Result<Certificate> ParseCertificate(std::string_view pem);
// Every certificate of a PEM file, read whole; a read failure gives its error.
qv::Result<Certificates> LoadCertificates(const std::string& path);

}  // namespace qv::ua
