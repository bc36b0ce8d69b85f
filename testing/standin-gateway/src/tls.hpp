#pragma once
// The stand-in gateway's certificate: a self-signed P-256 certificate for 127.0.0.1 and
// localhost, and a PEM file of it that a client can trust.
#include <string>

#include "qv/openssl/openssl.hpp"

namespace qv::standin {

struct GatewayCert {
  openssl::X509Ptr cert;
  openssl::PkeyPtr key;
  std::string pem_path;  // the certificate as PEM, in a private temporary file
  std::string error;
  bool ok() const { return error.empty(); }
};

GatewayCert MakeSelfSignedCert();

}  // namespace qv::standin
