#pragma once
// Automatic mutual TLS: the self-signed certificate each side makes, and the check of the
// host's certificate. The stand-in host makes its own certificate with the same routine.
#include <string>

#include "quorvane/qv/errors.hpp"

namespace qv::pluginsdk::detail {

struct ServerCert {
  std::string cert_pem;
  std::string key_pem;
  std::string cert_der_base64;  // standard Base64 of the DER form, without padding
};

// A fresh self-signed certificate for "localhost": ECDSA P-521, CA, client and server use.
qv::Result<ServerCert> GenerateServerCert();

// Checks that pem holds at least one certificate and nothing that fails to parse as one.
qv::Err CheckCertificatePem(const std::string& pem);

}  // namespace qv::pluginsdk::detail
