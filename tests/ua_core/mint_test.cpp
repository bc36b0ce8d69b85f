// Minting against a gateway on loopback that signs the CSR with a CA it holds: the request
// on the wire, the chain and roots of each answer form (checked with OpenSSL), the failure
// statuses, and the 401 that refreshes the token and is sent once more.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qv/core/base64.hpp"
#include "qv/core/status.hpp"
#include "server/upstream-authority/mint.hpp"
#include "tests/support/fake_pki_gateway.hpp"
#include "tests/ua_core/support.hpp"

namespace qv::ua {
namespace {

using quorvane::testing::FakeGateway;
using PKIAnswer = FakeGateway::PKIAnswer;

class MintTest : public ::testing::Test {
 protected:
  void Start(bool with_intermediate = false) {
    gw_ = std::make_unique<FakeGateway>(with_intermediate);
    gw_->AcceptToken("tok-1");
    tokens_ = std::make_shared<uatest::Tokens>("tok-1", std::vector<std::string>{"tok-2"});
    gw_->AcceptToken("tok-2");
    access_ = uatest::Access(gw_->Client(), tokens_);
    csr_der_ = quorvane::testing::MakeCSR("SPIRE intermediate");
    auto csr = ParseCSR(csr_der_);
    ASSERT_EQ(csr.err, nullptr) << qv::ErrorText(csr.err);
    csr_ = csr.value;
  }
  qv::Result<MintResult> Mint(const Certificates& bundle = {}) {
    return MintX509CA(qv::Context::Background(), access_, "spire-issuer", csr_, bundle, *log_.logger);
  }
  static Certificate Cert(const std::string& der) {
    auto c = Certificate::ParseDER(der);
    EXPECT_EQ(c.err, nullptr) << qv::ErrorText(c.err);
    return c.value;
  }

  std::unique_ptr<FakeGateway> gw_;
  std::shared_ptr<uatest::Tokens> tokens_;
  utils::ServiceAccess access_;
  std::string csr_der_;
  CertificateRequest csr_;
  uatest::CapturedLog log_;
};

TEST_F(MintTest, SendsOnlyIssuerCsrAndTokenWithTheCsrAsBase64OfPem) {
  Start();
  auto r = Mint();
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  auto seen = gw_->Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/get-pki-certificate");
  const auto& body = seen[0].body;
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body.size(), 3u) << body.dump();
  EXPECT_EQ(body["cert-issuer-name"], "spire-issuer");
  EXPECT_EQ(body["token"], "tok-1");
  auto pem = qv::DecodeBase64(body["csr-data-base64"].get<std::string>());
  ASSERT_EQ(pem.err, nullptr);
  EXPECT_EQ(pem.value, EncodePEM("CERTIFICATE REQUEST", csr_der_));
  EXPECT_EQ(pem.value.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u);
  std::string_view rest;
  auto block = DecodePEM(pem.value, rest);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->bytes, csr_der_);
}

TEST_F(MintTest, ParentCertIsTheRootAndStaysOutOfTheChain) {
  Start();
  gw_->SetPKIAnswer(PKIAnswer::kParentCert);
  auto r = Mint();
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  ASSERT_EQ(r.value.x509_ca_chain.size(), 1u);
  ASSERT_EQ(r.value.upstream_x509_roots.size(), 1u);
  EXPECT_EQ(r.value.upstream_x509_roots[0], gw_->Root().DER());
  EXPECT_EQ(quorvane::testing::VerifyChain(r.value.x509_ca_chain[0], {}, r.value.upstream_x509_roots), "");
  // The issued certificate carries the CSR's key.
  auto leaf = quorvane::testing::ParseCertDER(r.value.x509_ca_chain[0]);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(leaf.get()), X509_REQ_get0_pubkey(csr_.x509_req())), 1);
  EXPECT_EQ(log_.Messages(), (std::vector<std::string>{"Certificate and chain received", "Finished to mintX509CA"}));
}

TEST_F(MintTest, WithoutParentCertTheLastCertificateOfDataIsTheRootAndStaysInTheChain) {
  Start(/*with_intermediate=*/true);
  gw_->SetPKIAnswer(PKIAnswer::kChainInData);
  auto r = Mint();
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  const auto& chain = r.value.x509_ca_chain;
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[1], gw_->Signer().DER());
  EXPECT_EQ(chain[2], gw_->Root().DER());
  ASSERT_EQ(r.value.upstream_x509_roots, (std::vector<std::string>{gw_->Root().DER()}));
  EXPECT_EQ(quorvane::testing::VerifyChain(chain[0], {chain[1], chain[2]}, r.value.upstream_x509_roots), "");
  EXPECT_EQ(log_.Messages(),
            (std::vector<std::string>{"Certificate received (root-only issuer, no parent chain)", "Finished to mintX509CA"}));
}

TEST_F(MintTest, OneCertificateWithoutParentIsItsOwnRoot) {
  Start();
  gw_->SetPKIAnswer(PKIAnswer::kIssuedOnly);
  auto r = Mint();
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  ASSERT_EQ(r.value.x509_ca_chain.size(), 1u);
  EXPECT_EQ(r.value.upstream_x509_roots, r.value.x509_ca_chain);
}

TEST_F(MintTest, SupplementalBundleFollowsTheRootWithoutDuplicates) {
  Start();
  gw_->SetPKIAnswer(PKIAnswer::kParentCert);
  auto other = quorvane::testing::TestCA::Root("Other Root");
  Certificates bundle = {Cert(other.DER()), Cert(gw_->Root().DER()), Cert(other.DER())};
  auto r = Mint(bundle);
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  EXPECT_EQ(r.value.upstream_x509_roots, (std::vector<std::string>{gw_->Root().DER(), other.DER()}));
}

TEST_F(MintTest, CertificateWithoutDerBytesFailsTheConversion) {
  Start();
  auto r = Mint({Certificate()});
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kInternal);
  EXPECT_EQ(r.err->Error(), "unable to form response upstream X.509 roots: missing X.509 certificate data");
}

struct BadAnswer {
  const char* name;
  PKIAnswer answer;
  qv::Code code;
  std::string prefix;  // the message starts with it
  std::string contains;
};

class MintBadAnswer : public MintTest, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(MintBadAnswer, GivesItsStatus) {
  Start();
  gw_->SetPKIAnswer(GetParam().answer);
  auto r = Mint();
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(qv::CodeOf(r.err), GetParam().code) << r.err->Error();
  EXPECT_EQ(r.err->Error().rfind(GetParam().prefix, 0), 0u) << r.err->Error();
  EXPECT_NE(r.err->Error().find(GetParam().contains), std::string::npos) << r.err->Error();
  EXPECT_TRUE(r.value.x509_ca_chain.empty());
  EXPECT_EQ(tokens_->Refreshes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MintBadAnswer,
    ::testing::Values(
        // Several concatenated certificates in parent_cert make one block with trailing data.
        BadAnswer{"ParentTwoCerts", PKIAnswer::kParentTwoCerts, qv::Code::kInternal,
                  "failed to parse certificate chain from response: ", "unable to parse \"CERTIFICATE\" PEM block 1"},
        BadAnswer{"ParentEmpty", PKIAnswer::kParentEmpty, qv::Code::kInternal,
                  "failed to parse certificate chain from response: ", "PEM block 1"},
        BadAnswer{"ParentNotBase64", PKIAnswer::kParentNotBase64, qv::Code::kInternal,
                  "failed to decode base64 certificate chain from response: ", "illegal base64 data"},
        BadAnswer{"NoData", PKIAnswer::kNoData, qv::Code::kInternal,
                  "failed to parse certificate from response: no PEM blocks", ""},
        BadAnswer{"EmptyBody", PKIAnswer::kEmptyBody, qv::Code::kInternal,
                  "failed to parse certificate from response: no PEM blocks", ""},
        BadAnswer{"OtherBlockType", PKIAnswer::kDataWithOtherBlock, qv::Code::kInternal,
                  "failed to parse certificate from response: expected block type \"CERTIFICATE\"; got \"PRIVATE KEY\"",
                  ""},
        // An answer that does not decode is the client's error: a plain error.
        BadAnswer{"Malformed", PKIAnswer::kMalformed, qv::Code::kUnknown, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused token: one refresh, and the request once more with the refreshed token, whose
// answer is the mint's. Refused again: the service's error as a plain error, and no third try.
TEST_F(MintTest, UnauthorizedRefreshesTheTokenOnceAndIsSentOnceMore) {
  Start();
  gw_->ExpireToken("tok-1");
  auto r = Mint();
  ASSERT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  EXPECT_EQ(r.value.x509_ca_chain.size(), 1u);
  EXPECT_EQ(tokens_->Refreshes(), 1);
  auto seen = gw_->Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body.value("token", ""), "tok-1");
  EXPECT_EQ(seen[1].body.value("token", ""), "tok-2");
  EXPECT_EQ(seen[0].body.value("csr-data-base64", ""), seen[1].body.value("csr-data-base64", ""));

  gw_->ClearRequests();
  gw_->ExpireToken("tok-2");
  r = Mint();
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kUnknown);
  EXPECT_EQ(r.err->Error(), "Quorvnane error: access token expired");
  EXPECT_EQ(tokens_->Refreshes(), 2);
  EXPECT_EQ(gw_->Requests().size(), 2u);
}

// The repeat after a refusal fails as the same answer fails a first request: the host is told
// the same plain error.
TEST_F(MintTest, ARepeatsFailureIsTheSameFailureAsAFirstAnswers) {
  Start();
  for (const auto& [status, body] : {std::pair<int, std::string>{500, R"({"error":"signer down"})"},
                                     std::pair<int, std::string>{403, "<html>denied</html>"}}) {
    SCOPED_TRACE(status);
    gw_->FailNext("/get-pki-certificate", status, body);
    auto as_first = Mint();
    ASSERT_NE(as_first.err, nullptr);
    gw_->FailNext("/get-pki-certificate", 401, R"({"error":"access token expired"})");
    gw_->FailNext("/get-pki-certificate", status, body);
    const int refreshes = tokens_->Refreshes();
    auto repeated = Mint();
    ASSERT_NE(repeated.err, nullptr);
    EXPECT_EQ(tokens_->Refreshes(), refreshes + 1);
    EXPECT_EQ(qv::CodeOf(repeated.err), qv::CodeOf(as_first.err));
    EXPECT_EQ(repeated.err->Error(), as_first.err->Error());
  }
}

TEST_F(MintTest, ServiceErrorWithoutErrorBodyKeepsTheClientError) {
  Start();
  gw_->FailNext("/get-pki-certificate", 500, "<html>oops</html>");
  auto r = Mint();
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kUnknown);
  EXPECT_NE(qv::ErrorAs<quorvane::GenericOpenAPIError>(r.err), nullptr);
}

TEST_F(MintTest, UnreachableGatewayIsAPlainError) {
  Start();
  gw_->Stop();
  auto r = Mint();
  ASSERT_NE(r.err, nullptr);
  EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kUnknown);
}

TEST(ParseCSR, RejectsWhatIsNotExactlyOneDerRequest) {
  std::string good = quorvane::testing::MakeCSR("x");
  // What the host is told: for DER that does not read, OpenSSL's reason for the reading that gave up.
  const std::string malformed = "failed to parse CSR data: x509: malformed certificate request: ";
  struct Case {
    const char* name;
    std::string der;
    std::string error;
  } cases[] = {
      {"empty", "", malformed + "no data"},
      {"garbage", "not a CSR at all", malformed + "nested asn1 error"},
      {"truncated", good.substr(0, good.size() / 2), malformed + "nested asn1 error"},
      {"trailing byte", good + std::string(1, '\0'), "failed to parse CSR data: x509: trailing data"},
      {"a certificate", quorvane::testing::TestCA::Root("r").DER(), malformed + "nested asn1 error"},
  };
  for (const auto& c : cases) {
    auto r = ParseCSR(c.der);
    ASSERT_NE(r.err, nullptr) << c.name;
    EXPECT_EQ(qv::CodeOf(r.err), qv::Code::kInvalidArgument) << c.name;
    EXPECT_EQ(r.err->Error().rfind("failed to parse CSR data: ", 0), 0u) << c.name << ": " << r.err->Error();
    EXPECT_EQ(r.err->Error(), c.error) << c.name;
  }
  EXPECT_EQ(ParseCSR(good).err, nullptr);
}

}  // namespace
}  // namespace qv::ua
