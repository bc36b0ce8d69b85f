#pragma once
// OpenSSL handles that free themselves, OpenSSL's error text, the bytes of a memory BIO, a
// certificate read from PEM text, and an X.509 v3 extension added to a certificate.
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/buffer.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <climits>
#include <memory>
#include <string>
#include <string_view>

namespace qv::openssl {

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Ptr = std::unique_ptr<T, Deleter<T, Free>>;

using PkeyPtr = Ptr<EVP_PKEY, EVP_PKEY_free>;
using X509Ptr = Ptr<X509, X509_free>;
using BioPtr = Ptr<BIO, BIO_free_all>;
using BnPtr = Ptr<BIGNUM, BN_free>;

// Which of the errors OpenSSL has queued a text is made of, and how much of it it shows.
enum class Queued { kFirst, kLast };
enum class ErrorForm {
  kFull,    // "error:<code>:<library>:<function>:<reason>"
  kReason,  // the reason alone, as "wrong tag"
};

// The text of the first or the last queued error, or `none` when no error is queued (or, for
// the reason alone, when the error has no reason text); the queue is emptied.
inline std::string QueuedError(std::string_view none, Queued which = Queued::kFirst,
                               ErrorForm form = ErrorForm::kFull) {
  const unsigned long e = which == Queued::kFirst ? ERR_peek_error() : ERR_peek_last_error();
  std::string text;
  if (e != 0 && form == ErrorForm::kFull) {
    char buf[256] = {0};
    ERR_error_string_n(e, buf, sizeof buf);
    text = buf;
  } else if (e != 0) {
    if (const char* reason = ERR_reason_error_string(e)) text = reason;
  }
  ERR_clear_error();
  return text.empty() ? std::string(none) : text;
}

// "what: <the first queued error in full>", or only "what" when none is queued; the queue is
// emptied.
inline std::string ErrorText(const std::string& what) {
  const std::string e = QueuedError("");
  return e.empty() ? what : what + ": " + e;
}

// What a memory BIO holds.
inline std::string BioText(BIO* bio) {
  BUF_MEM* mem = nullptr;
  BIO_get_mem_ptr(bio, &mem);
  return mem ? std::string(mem->data, mem->length) : std::string();
}

// The first certificate of a PEM text (anything may stand around it); null when it holds none
// that reads, OpenSSL's queue then saying why.
inline X509Ptr ReadPEMCertificate(std::string_view pem) {
  if (pem.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Adds the extension `nid` with the configuration text `value` to a certificate issued by
// `issuer` (null: a self-issued one).
inline bool AddExtension(X509* cert, int nid, const char* value, X509* issuer = nullptr) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer != nullptr ? issuer : cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

}  // namespace qv::openssl
