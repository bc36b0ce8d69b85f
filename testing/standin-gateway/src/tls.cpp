#include "tls.hpp"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "qv/core/unique_fd.hpp"
#include "qv/openssl/openssl.hpp"

namespace qv::standin {

GatewayCert MakeSelfSignedCert() {
  GatewayCert out;
  out.key.reset(EVP_EC_gen("P-256"));
  if (!out.key) {
    out.error = openssl::ErrorText("key");
    return out;
  }
  out.cert.reset(X509_new());
  X509* c = out.cert.get();
  X509_set_version(c, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof(serial));
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof(serial), nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(c), -60);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("stand-in gateway"), -1,
                             -1, 0);
  X509_set_issuer_name(c, name);
  X509_set_pubkey(c, out.key.get());
  if (!openssl::AddExtension(c, NID_basic_constraints, "critical,CA:TRUE") ||
      !openssl::AddExtension(c, NID_key_usage, "critical,digitalSignature,keyCertSign") ||
      !openssl::AddExtension(c, NID_ext_key_usage, "serverAuth") ||
      !openssl::AddExtension(c, NID_subject_key_identifier, "hash") ||
      !openssl::AddExtension(c, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")) {
    out.error = openssl::ErrorText("extensions");
    return out;
  }
  if (X509_sign(c, out.key.get(), EVP_sha256()) <= 0) {
    out.error = openssl::ErrorText("sign");
    return out;
  }

  std::string path = (std::filesystem::temp_directory_path() / "standin-gateway-XXXXXX.pem").string();
  UniqueFd fd(mkstemps(path.data(), 4));  // mode 0600
  if (!fd) {
    out.error = "cannot create the certificate file";
    return out;
  }
  FILE* f = fdopen(fd.get(), "w");
  if (!f) {
    out.error = "cannot open the certificate file";
    return out;
  }
  fd.release();  // the stream's from here on
  const bool written = PEM_write_X509(f, c) == 1;
  fclose(f);
  if (!written) {
    std::remove(path.c_str());
    out.error = openssl::ErrorText("write certificate");
    return out;
  }
  out.pem_path = path;
  return out;
}

}  // namespace qv::standin
