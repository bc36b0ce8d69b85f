#pragma once
// The stand-in gateway's certificate: a self-signed P-256 certificate for 127.0.0.1 and
// localhost, and a PEM file of it that a client can trust.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace qv::standin {

struct GatewayCertFree {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};

struct GatewayCert {
  std::unique_ptr<X509, GatewayCertFree> cert;
  std::unique_ptr<EVP_PKEY, GatewayCertFree> key;
  std::string pem_path;  // the certificate as PEM, in a private temporary file
  std::string error;
  bool ok() const { return error.empty(); }
};

GatewayCert MakeSelfSignedCert();

}  // namespace qv::standin
