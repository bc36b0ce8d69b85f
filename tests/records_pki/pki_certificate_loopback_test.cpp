// The certificate request as the upstream authority makes it, against a real HTTP server on
// loopback: what goes on the wire, and how the answer's chain is read back.
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "quorvane/operations/pki.hpp"
#include "tests/support/loopback_client.hpp"

namespace quorvane {
namespace {

// The authority's server answers its one operation; any other request is not found.
class PkiLoopback : public testing::LoopbackClientTest {
 protected:
  PkiLoopback() : LoopbackClientTest("") {}
  void SetUp() override {
    LoopbackClientTest::SetUp();
    // The base SetUp runs first, and only then is the handler installed. The handler captures
    // this, because it answers from the fixture's fields and records the request in them.
    server_.SetHandler([this](const httplib::Request& req, httplib::Response& res) {
      // A request with another method or path returns before anything is recorded, so calls_ and
      // the got_ fields describe certificate requests only.
      if (req.method != "POST" || req.path != "/get-pki-certificate") {
        res.status = 404;
        return;
      }
      // The server handles requests on a thread other than the test's, so the shared fields are
      // touched under the lock.
      std::lock_guard<std::mutex> l(mu_);
      got_body_ = req.body;
      got_content_type_ = req.get_header_value("Content-Type");
      ++calls_;
      res.status = status_;
      res.set_content(answer_, answer_type_);
    });
  }
  // Sets status, body and type under one lock, so a request cannot be answered with a mixture of
  // two answers. Call it before Call; the answer stays in force until it is replaced.
  void Answer(int status, std::string body, std::string type = "application/json") {
    std::lock_guard<std::mutex> l(mu_);
    status_ = status;
    answer_ = std::move(body);
    answer_type_ = std::move(type);
  }
  // Sets three properties and leaves the rest absent, which is what lets a test compare the whole
  // body on the wire.
  static GetPKICertificate PluginRequest() {
    GetPKICertificate r;
    r.SetCertIssuerName("spire-intermediate");
    r.SetCsrDataBase64("Q1NS");
    r.SetToken("t-123");
    return r;
  }
  // Passes the record through Body(), the setter that Execute insists on.
  ApiGetPKICertificateRequest::Return Call(GetPKICertificate r) {
    return client_->V2Api->GetPKICertificate(qv::Context::Background()).Body(std::move(r)).Execute();
  }

  std::mutex mu_;
  int status_ = 200;
  std::string answer_;
  std::string answer_type_;
  std::string got_body_;
  std::string got_content_type_;
  int calls_ = 0;
};

TEST_F(PkiLoopback, SendsExactlyThePluginKeysAndReadsTheChain) {
  Answer(200, R"({"cert_item_id":9,"data":"-----BEGIN CERTIFICATE-----\nA\n-----END CERTIFICATE-----\n","parent_cert":"UEFSRU5U","path":"/x"})");
  auto out = Call(PluginRequest());
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  ASSERT_NE(out.response, nullptr);
  EXPECT_EQ(out.response->status_code, 200);
  // The body ends in a line break after the JSON object, and that break is part of the exact
  // comparison.
  EXPECT_EQ(got_body_, "{\"cert-issuer-name\":\"spire-intermediate\",\"csr-data-base64\":\"Q1NS\",\"token\":\"t-123\"}\n");
  EXPECT_EQ(got_content_type_, "application/json");
  ASSERT_TRUE(out.result.has_value());
  // The answer is a raw literal, so its \n are JSON escapes; reading turns them into the real line
  // breaks expected here.
  EXPECT_EQ(out.result->GetData(), "-----BEGIN CERTIFICATE-----\nA\n-----END CERTIFICATE-----\n");
  EXPECT_TRUE(out.result->HasParentCert());
  // The parent certificate comes back as the text that was sent, without being decoded.
  EXPECT_EQ(out.result->GetParentCert(), "UEFSRU5U");
  EXPECT_EQ(out.result->GetCertItemId(), 9);
}

TEST_F(PkiLoopback, AbsentAndEmptyParentCertAreToldApart) {
  struct Case {
    const char* answer;
    bool has_parent;
  };
  for (const Case& c : {Case{R"({"data":"D"})", false}, Case{R"({"data":"D","parent_cert":""})", true},
                        Case{R"({"data":"D","parent_cert":null})", false}}) {
    SCOPED_TRACE(c.answer);
    Answer(200, c.answer);
    auto out = Call(PluginRequest());
    ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
    ASSERT_TRUE(out.result.has_value());
    EXPECT_EQ(out.result->GetData(), "D");
    EXPECT_EQ(out.result->HasParentCert(), c.has_parent);
    // The getter gives the empty text in all three cases, so only HasParentCert tells an empty
    // value from a null or missing one.
    EXPECT_EQ(out.result->GetParentCert(), "");
  }
}

TEST_F(PkiLoopback, TypedSetterAloneSendsNothing) {
  // The typed setter does not count as Body(), so Execute fails before sending: there is no
  // response, no result, and the handler is never called.
  auto out = client_->V2Api->GetPKICertificate(qv::Context::Background()).GetPKICertificate(PluginRequest()).Execute();
  ASSERT_NE(out.err, nullptr);
  EXPECT_EQ(out.err->Error(), "Body() is required and must be specified");
  EXPECT_EQ(out.response, nullptr);
  EXPECT_FALSE(out.result.has_value());
  std::lock_guard<std::mutex> l(mu_);
  EXPECT_EQ(calls_, 0);
}

TEST_F(PkiLoopback, RefusalCarriesStatusBodyAndServiceError) {
  // The handler also gives 404 for an unknown path, but without this body. The body checks below
  // therefore show that the request reached the operation.
  Answer(404, R"({"error":"issuer not found"})");
  auto out = Call(PluginRequest());
  ASSERT_NE(out.err, nullptr);
  EXPECT_FALSE(out.result.has_value());
  ASSERT_NE(out.response, nullptr);
  EXPECT_EQ(out.response->status_code, 404);
  // Finds the concrete error type behind the general error; the raw body and the parsed service
  // error are both reached through it.
  auto gen = qv::ErrorAs<GenericOpenAPIError>(out.err);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->Error(), "404 Not Found");
  EXPECT_EQ(gen->Body(), R"({"error":"issuer not found"})");
  ASSERT_NE(gen->ModelJSONError(), nullptr);
  EXPECT_EQ(gen->ModelJSONError()->GetError(), "issuer not found");
}

}  // namespace
}  // namespace quorvane
