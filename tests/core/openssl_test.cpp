// OpenSSL's error text in the forms the libraries show: the first or the last queued error, in
// full or its reason alone, and what is shown when none is queued.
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

}  // namespace
}  // namespace qv::openssl
