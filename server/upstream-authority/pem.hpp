#pragma once
// X.509 certificates and certificate signing requests (OpenSSL), PEM blocks, and reading
// PEM certificates from texts and files.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/qv/errors.hpp"

typedef struct x509_st X509;
typedef struct X509_req_st X509_REQ;

namespace qv::ua {

// An object of OpenSSL read from DER (a certificate, a certificate request): its DER bytes and
// the parsed form, shared by copies. A default-constructed one holds neither (it has no DER
// bytes). Self is the class that derives from it; T the OpenSSL type it holds.
template <class Self, class T>
class ParsedDER {
 public:
  // Exactly one DER object, nothing after it.
  static qv::Result<Self> ParseDER(std::string_view der);
  const std::string& DER() const { return der_; }

 protected:
  T* held() const { return held_.get(); }

 private:
  std::string der_;
  std::shared_ptr<T> held_;
};

// One X.509 certificate.
class Certificate : public ParsedDER<Certificate, X509> {
 public:
  X509* x509() const { return held(); }
};
using Certificates = std::vector<Certificate>;

// A PKCS #10 certificate signing request. The signature is not checked.
class CertificateRequest : public ParsedDER<CertificateRequest, X509_REQ> {
 public:
  X509_REQ* x509_req() const { return held(); }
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
// The error of a text that holds well-formed certificates, but not exactly one:
// "expected 1 PEM blocks; got %d".
class CertificateCountError : public qv::ErrorValue {
 public:
  explicit CertificateCountError(std::size_t count) : count_(count) {}
  std::string Error() const override { return "expected 1 PEM blocks; got " + std::to_string(count_); }
  std::size_t count() const { return count_; }

 private:
  std::size_t count_;
};
// Exactly one certificate; the blocks are checked as above, one by one, before their count
// (a CertificateCountError).
qv::Result<Certificate> ParseCertificate(std::string_view pem);
// The most a PEM file of certificates may hold: some thousands of certificates, far more than
// any bundle of roots.
inline constexpr std::size_t kMaxCertificatesFile = std::size_t{4} << 20;
// Every certificate of a PEM file, read whole: a regular file (a symbolic link to one is
// followed) of at most kMaxCertificatesFile bytes, opened without blocking. A FIFO, a device or
// a larger file is refused at once; a read failure gives its error (qv::ReadRegularFile).
// `setting` names the setting that gave the path, for the messages.
qv::Result<Certificates> LoadCertificates(const std::string& path,
                                          std::string_view setting = "supplemental_bundle_path");

}  // namespace qv::ua
