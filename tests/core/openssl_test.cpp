// OpenSSL's error text in the forms the libraries show: the first or the last queued error, in
// full or its reason alone, and what is shown when none is queued; a certificate read from PEM.
#include "qv/openssl/openssl.hpp"

#include <gtest/gtest.h>

#include <openssl/asn1.h>

#include <string>

namespace qv::openssl {
namespace {

// Two errors, queued as a failed nested reading queues them: first where it failed, last the
// reading that gave up.
void QueueTwo() {
  ERR_clear_error();
  ERR_raise(ERR_LIB_ASN1, ASN1_R_WRONG_TAG);
  ERR_raise(ERR_LIB_ASN1, ERR_R_NESTED_ASN1_ERROR);
}

TEST(OpenSSLErrorText, NamesTheFirstQueuedErrorInFullAndEmptiesTheQueue) {
  QueueTwo();
  EXPECT_EQ(ErrorText("reading the key"), "reading the key: error:068000A8:asn1 encoding routines::wrong tag");
  EXPECT_EQ(ERR_peek_error(), 0u);
  // Nothing queued: the words alone.
  EXPECT_EQ(ErrorText("reading the key"), "reading the key");
}

TEST(OpenSSLErrorText, EachQueuedErrorInEachForm) {
  struct Case {
    Queued which;
    ErrorForm form;
    const char* text;
  } cases[] = {
      {Queued::kFirst, ErrorForm::kFull, "error:068000A8:asn1 encoding routines::wrong tag"},
      {Queued::kLast, ErrorForm::kFull, "error:0688010A:asn1 encoding routines::nested asn1 error"},
      {Queued::kFirst, ErrorForm::kReason, "wrong tag"},
      {Queued::kLast, ErrorForm::kReason, "nested asn1 error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QueueTwo();
    EXPECT_EQ(QueuedError("none", c.which, c.form), c.text);
    EXPECT_EQ(ERR_peek_error(), 0u) << "the queue is emptied";
    EXPECT_EQ(QueuedError("none", c.which, c.form), "none") << "nothing queued";
  }
}

TEST(OpenSSLErrorText, AReasonWithoutTextShowsTheFallback) {
  ERR_clear_error();
  ERR_raise(ERR_LIB_ASN1, 4000);  // a reason OpenSSL has no text for
  EXPECT_EQ(QueuedError("invalid DER", Queued::kLast, ErrorForm::kReason), "invalid DER");
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Two self-signed certificates, CN=first and CN=second.
const char* kFirst =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBdzCCAR2gAwIBAgIUAfkEPzg3x/AuiDUd6bhJC38/ovEwCgYIKoZIzj0EAwIw\n"
    "EDEOMAwGA1UEAwwFZmlyc3QwIBcNMjYxMjE5MDc1MTAxWhgPMjEyNjExMjUwNzUx\n"
    "MDFaMBAxDjAMBgNVBAMMBWZpcnN0MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE\n"
    "XAtenbmxyCwyUbq2Binc4+8WNO5J0Ohu2nQngfNQiZVIHWXfaJs9CsC6GwGHx1Mz\n"
    "0DA7KFzWO6074DON3Zf3xKNTMFEwHQYDVR0OBBYEFIGUay3ZbvEUsnB6gX5NphEa\n"
    "TQyBMB8GA1UdIwQYMBaAFIGUay3ZbvEUsnB6gX5NphEaTQyBMA8GA1UdEwEB/wQF\n"
    "MAMBAf8wCgYIKoZIzj0EAwIDSAAwRQIgLaBD3CqfJdjD0i/LuPHpmPgZqgAgC//6\n"
    "ibwELN222S4CIQC7oJATlJmX3f9imCTsFsicBLsIT0M+y/Z52LgmmqCHug==\n"
    "-----END CERTIFICATE-----\n";
const char* kSecond =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBeTCCAR+gAwIBAgIUUsrytdvkt3RRcyZ+RFqK6C1I73YwCgYIKoZIzj0EAwIw\n"
    "ETEPMA0GA1UEAwwGc2Vjb25kMCAXDTI2MTIxOTA3NTEwMVoYDzIxMjYxMTI1MDc1\n"
    "MTAxWjARMQ8wDQYDVQQDDAZzZWNvbmQwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNC\n"
    "AASxS5aE94DlHDKACzeTpfTNwydnHO/jMJnGy/rzjZcblylYBGDkM0a4PURx7sUF\n"
    "f14vaDQPDU+b3xbqkpqXNAlRo1MwUTAdBgNVHQ4EFgQUKD3Ec94ObZAZMsPbtF+q\n"
    "wn4+zcMwHwYDVR0jBBgwFoAUKD3Ec94ObZAZMsPbtF+qwn4+zcMwDwYDVR0TAQH/\n"
    "BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiEA5HkvSM/2Yg05/2v3n1/HjB9cBCn+\n"
    "0guB6Z/M7M1aEYkCIEa78F5mIIZcBgW8b0SpIQMfra66vxUamULlQqq7mB8o\n"
    "-----END CERTIFICATE-----\n";

std::string CommonName(X509* cert) {
  char cn[64] = {0};
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
  return cn;
}

TEST(ReadPEMCertificate, ReadsTheFirstCertificateOfAText) {
  const std::string text = std::string("the chain:\n") + kFirst + "and its issuer:\n" + kSecond;
  X509Ptr cert = ReadPEMCertificate(text);
  ASSERT_NE(cert, nullptr) << QueuedError("none queued");
  EXPECT_EQ(CommonName(cert.get()), "first");
  ASSERT_NE(cert = ReadPEMCertificate(kSecond), nullptr);
  EXPECT_EQ(CommonName(cert.get()), "second");
}

TEST(ReadPEMCertificate, NullWithoutACertificateThatReads) {
  std::string broken = kFirst;
  broken[100] = '*';  // a byte of the body outside Base64
  for (const std::string& text : {std::string(), std::string("no PEM here"), broken}) {
    SCOPED_TRACE(text);
    ERR_clear_error();
    EXPECT_EQ(ReadPEMCertificate(text), nullptr);
    EXPECT_NE(ERR_peek_error(), 0u) << "OpenSSL says why";
    ERR_clear_error();
  }
}

}  // namespace
}  // namespace qv::openssl
