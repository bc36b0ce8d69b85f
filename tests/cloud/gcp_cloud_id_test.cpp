// The GCP identity: a service-account key made here, exchanged at a loopback token
// endpoint that checks the assertion's signature, and a loopback metadata server.
#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "cloudprovider/gcp/cloud_id.hpp"
#include "qv/core/base64.hpp"
#include "qv/gcp/jwt.hpp"
#include "qv/openssl/openssl.hpp"
#include "tests/support/cloud_stand_in.hpp"
#include "tests/support/machine_delay.hpp"
#include "tests/support/stalled_call.hpp"
#include "tests/support/closed_port.hpp"

namespace {

using namespace std::chrono_literals;
using quorvane::testing::EndsWithItsOwnBound;
using quorvane::testing::Stall;
using quorvane::testing::StandIn;
using quorvane::cloudprovider::gcp::GetCloudID;

// The time-outs of the source's own exchanges: the token endpoint's, the metadata server's.
constexpr std::chrono::milliseconds kTokenEndpointExchange = 30s;
constexpr std::chrono::milliseconds kMetadataServerExchange = 10s;
// And the time-outs of their connects.
constexpr std::chrono::milliseconds kTokenEndpointConnect = 10s;
constexpr std::chrono::milliseconds kMetadataServerConnect = 2s;

using PKey = qv::openssl::PkeyPtr;

PKey NewRsaKey() { return PKey(EVP_RSA_gen(2048)); }

std::string PrivatePem(EVP_PKEY* key) {
  qv::openssl::BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return qv::openssl::BioText(bio.get());
}

bool VerifyRs256(EVP_PKEY* key, const std::string& input, const std::string& sig) {
  qv::openssl::Ptr<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
  return EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
}

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// An ID token as Google would issue it; the signature does not matter to the plugin.
std::string IdToken(const std::string& audience, int64_t exp) {
  return qv::EncodeBase64URL(R"({"alg":"RS256","typ":"JWT"})") + "." +
         qv::EncodeBase64URL(
             nlohmann::json{{"aud", audience}, {"exp", exp}, {"iss", "https://accounts.google.com"}}.dump()) +
         ".c2lnbmF0dXJl";
}

// What signing tells of a key it cannot use: OpenSSL's first queued error in full.
TEST(SignRS256, SignsWithAnRSAKeyAndNamesWhatIsWrongWithAnyOther) {
  PKey rsa = NewRsaKey();
  auto sig = qv::gcp::SignRS256(PrivatePem(rsa.get()), "header.claims");
  ASSERT_FALSE(sig.err) << sig.err->Error();
  EXPECT_TRUE(VerifyRs256(rsa.get(), "header.claims", sig.value));

  PKey ec(EVP_EC_gen("P-256"));
  struct Case {
    const char* name;
    std::string pem;
    std::string error;
  } cases[] = {
      {"no PEM block", "not a key", "jwt: reading the private key: error:1E08010C:DECODER routines::unsupported"},
      {"a block that does not decode", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n",
       "jwt: reading the private key: error:1E08010C:DECODER routines::unsupported"},
      {"an EC key", PrivatePem(ec.get()), "jwt: the private key is not an RSA key"},
  };
  for (const auto& c : cases) {
    auto r = qv::gcp::SignRS256(c.pem, "header.claims");
    ASSERT_TRUE(r.err) << c.name;
    EXPECT_EQ(r.err->Error(), c.error) << c.name;
    EXPECT_EQ(ERR_peek_error(), 0u) << c.name << ": OpenSSL's queue is left empty";
  }
}

class GcpCloudIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& v : quorvane::testing::CloudVariables()) env_.Unset(v);
    env_.Set("HOME", dir_.path().string());
  }

  quorvane::testing::ScopedEnv env_;
  quorvane::testing::TempDir dir_;
};

class ServiceAccountTest : public GcpCloudIdTest {
 protected:
  void SetUp() override {
    GcpCloudIdTest::SetUp();
    token_.server().Post("/token", [this](const httplib::Request& req, httplib::Response& res) { Exchange(req, res); });
    token_.Start();
    WriteKeyFile(nlohmann::json{{"type", "service_account"},
                                {"project_id", "proj"},
                                {"private_key_id", "key-1"},
                                {"private_key", PrivatePem(key_.get())},
                                {"client_email", "plugin@proj.iam.gserviceaccount.com"},
                                {"client_id", "1"},
                                {"token_uri", token_.Base() + "/token"}});
  }

  void WriteKeyFile(const nlohmann::json& doc) {
    env_.Set("GOOGLE_APPLICATION_CREDENTIALS", dir_.Write("key.json", doc.dump()));
  }

  // The token endpoint: checks the grant and the assertion (signature under the
  // service account's public key, header, claims) and answers with an ID token.
  void Exchange(const httplib::Request& req, httplib::Response& res) {
    auto fail = [&](const std::string& why) {
      res.status = 400;
      res.set_content(nlohmann::json{{"error", "invalid_grant"}, {"error_description", why}}.dump(),
                      "application/json");
    };
    if (req.get_param_value("grant_type") != "urn:ietf:params:oauth:grant-type:jwt-bearer")
      return fail("grant_type");
    const std::string jwt = req.get_param_value("assertion");
    size_t d1 = jwt.find('.'), d2 = jwt.find('.', d1 + 1);
    if (d1 == std::string::npos || d2 == std::string::npos) return fail("not a JWT");
    auto sig = qv::DecodeBase64URL(jwt.substr(d2 + 1));
    if (!sig || !VerifyRs256(key_.get(), jwt.substr(0, d2), *sig)) return fail("bad signature");
    auto header = nlohmann::json::parse(qv::DecodeBase64URL(jwt.substr(0, d1)).value_or("{}"));
    auto claims = nlohmann::json::parse(qv::DecodeBase64URL(jwt.substr(d1 + 1, d2 - d1 - 1)).value_or("{}"));
    if (header.value("alg", "") != "RS256" || header.value("kid", "") != "key-1") return fail("header");
    if (claims.value("iss", "") != "plugin@proj.iam.gserviceaccount.com" ||
        claims.value("aud", "") != token_.Base() + "/token")
      return fail("iss/aud");
    const int64_t iat = claims.value("iat", int64_t{0}), exp = claims.value("exp", int64_t{0});
    if (std::llabs(iat - Now()) > 60 || exp - iat != 3600) return fail("iat/exp");
    const std::string audience = claims.value("target_audience", "");
    {
      std::lock_guard<std::mutex> lock(mu_);
      audiences_.push_back(audience);
    }
    res.set_content(nlohmann::json{{"id_token", IdToken(audience, Now() + id_token_lifetime_)}}.dump(),
                    "application/json");
  }

  std::vector<std::string> Audiences() {
    std::lock_guard<std::mutex> lock(mu_);
    return audiences_;
  }

  static void SetUpTestSuite() { shared_key_ = NewRsaKey().release(); }
  static void TearDownTestSuite() { EVP_PKEY_free(shared_key_); }

  static inline EVP_PKEY* shared_key_ = nullptr;  // one key for the suite: RSA generation is slow
  PKey key_{EVP_PKEY_dup(shared_key_)};
  StandIn token_;
  std::mutex mu_;
  std::vector<std::string> audiences_;
  std::atomic<int64_t> id_token_lifetime_{3600};
};

TEST_F(ServiceAccountTest, PayloadIsTheIdTokenForTheAudience) {
  auto r = GetCloudID(qv::Context::Background(), "https://gateway.example");
  ASSERT_FALSE(r.err) << r.err->Error();
  ASSERT_EQ(Audiences(), std::vector<std::string>{"https://gateway.example"});
  auto token = quorvane::testing::DecodeStdBase64(r.value);
  ASSERT_TRUE(token);
  auto claims = nlohmann::json::parse(*qv::DecodeBase64URL(token->substr(token->find('.') + 1,
                                                                               token->rfind('.') - token->find('.') - 1)));
  EXPECT_EQ(claims["aud"], "https://gateway.example");
}

TEST_F(ServiceAccountTest, EmptyAudienceAsksForTheServiceDefault) {
  auto r = GetCloudID(qv::Context::Background(), "");
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(Audiences(), std::vector<std::string>{"quorvane.io"});
}

TEST_F(ServiceAccountTest, ExpiredTokenIsInvalid) {
  id_token_lifetime_ = -60;
  auto r = GetCloudID(qv::Context::Background(), "aud");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error(), "signed JWT is invalid");
}

TEST_F(ServiceAccountTest, TokenAboutToExpireIsInvalid) {
  id_token_lifetime_ = 3;
  auto r = GetCloudID(qv::Context::Background(), "aud");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error(), "signed JWT is invalid");
}

TEST_F(ServiceAccountTest, AssertionSignedWithAnotherKeyIsRefused) {
  PKey other = NewRsaKey();
  WriteKeyFile(nlohmann::json{{"type", "service_account"},
                              {"private_key_id", "key-1"},
                              {"private_key", PrivatePem(other.get())},
                              {"client_email", "plugin@proj.iam.gserviceaccount.com"},
                              {"token_uri", token_.Base() + "/token"}});
  auto r = GetCloudID(qv::Context::Background(), "aud");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("signed JWT is not available: ", 0), 0u) << r.err->Error();
  EXPECT_NE(r.err->Error().find("bad signature"), std::string::npos);
}

TEST_F(ServiceAccountTest, UnusableKeyFiles) {
  struct Case {
    std::string name;
    std::string content;  // empty: no file at all
  };
  for (const Case& c : std::vector<Case>{
           {"missing", ""},
           {"not JSON", "not json"},
           {"user credentials", R"({"type":"authorized_user","client_id":"a","refresh_token":"b"})"},
           {"no private key", R"({"type":"service_account","client_email":"a@b"})"},
           {"bad private key", R"({"type":"service_account","client_email":"a@b","private_key":"-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"})"},
       }) {
    SCOPED_TRACE(c.name);
    if (c.content.empty())
      env_.Set("GOOGLE_APPLICATION_CREDENTIALS", (dir_.path() / "absent.json").string());
    else
      env_.Set("GOOGLE_APPLICATION_CREDENTIALS", dir_.Write("bad.json", c.content));
    auto r = GetCloudID(qv::Context::Background(), "aud");
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err->Error().rfind("failed to retrieve signed JWT: ", 0), 0u) << r.err->Error();
  }
  EXPECT_EQ(token_.Count(), 0u);
}

TEST_F(ServiceAccountTest, TokenEndpointRefusal) {
  StandIn refusing;
  refusing.server().Post("/token", [](const httplib::Request&, httplib::Response& res) {
    res.status = 403;
    res.set_content(R"({"error":"access_denied"})", "application/json");
  });
  refusing.Start();
  WriteKeyFile(nlohmann::json{{"type", "service_account"},
                              {"private_key", PrivatePem(key_.get())},
                              {"client_email", "plugin@proj.iam.gserviceaccount.com"},
                              {"token_uri", refusing.Base() + "/token"}});
  auto r = GetCloudID(qv::Context::Background(), "aud");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error(), R"(signed JWT is not available: idtoken: token endpoint answered 403: {"error":"access_denied"})");
}

// The tests that wait out a time-out of the product's own, tens of seconds long, are in suites
// whose names end in "Waits": scripts/test.sh runs those beside the others, since they only wait.
class ServiceAccountWaits : public ServiceAccountTest {};

// A token endpoint that takes the assertion in and never answers: the exchange ends with its
// own 30 s.
TEST_F(ServiceAccountWaits, TokenEndpointThatNeverAnswersEndsAtItsTimeOut) {
  StandIn silent;
  Stall stall;  // after the stand-in: releases its handlers before it stops
  silent.server().Post("/token", stall.Handler());
  silent.Start();
  WriteKeyFile(nlohmann::json{{"type", "service_account"},
                              {"private_key", PrivatePem(key_.get())},
                              {"client_email", "plugin@proj.iam.gserviceaccount.com"},
                              {"token_uri", silent.Base() + "/token"}});
  auto r = EndsWithItsOwnBound(stall, kTokenEndpointExchange, [] { return GetCloudID(qv::Context::Background(), "aud"); });
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("signed JWT is not available: idtoken: token endpoint: ", 0), 0u) << r.err->Error();
}

// The token endpoint, and then the metadata server, whose connection never completes: each
// connect ends with its own time-out.
TEST_F(ServiceAccountWaits, AnEndpointWhoseConnectNeverCompletesEndsAtItsConnectTimeOut) {
  quorvane::testing::UnansweredConnectPort unanswered;
  WriteKeyFile(nlohmann::json{{"type", "service_account"},
                              {"private_key", PrivatePem(key_.get())},
                              {"client_email", "plugin@proj.iam.gserviceaccount.com"},
                              {"token_uri", unanswered.Base() + "/token"}});
  auto r = quorvane::testing::ConnectEndsWithItsOwnBound(kTokenEndpointConnect,
                                                         [] { return GetCloudID(qv::Context::Background(), "aud"); });
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("signed JWT is not available: idtoken: token endpoint: ", 0), 0u) << r.err->Error();

  env_.Unset("GOOGLE_APPLICATION_CREDENTIALS");
  env_.Set("GCE_METADATA_HOST", unanswered.HostPort());
  r = quorvane::testing::ConnectEndsWithItsOwnBound(kMetadataServerConnect,
                                                    [] { return GetCloudID(qv::Context::Background(), "aud"); });
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("signed JWT is not available: idtoken: metadata server: ", 0), 0u) << r.err->Error();
  EXPECT_TRUE(Audiences().empty());
}

class MetadataServerTest : public GcpCloudIdTest {
 protected:
  void SetUp() override {
    GcpCloudIdTest::SetUp();
    md_.server().Get("/computeMetadata/v1/instance/service-accounts/default/identity",
                     [this](const httplib::Request& req, httplib::Response& res) {
                       if (req.get_header_value("Metadata-Flavor") != "Google") {
                         res.status = 403;
                         return;
                       }
                       res.set_header("Metadata-Flavor", "Google");
                       if (status_ != 200) {
                         res.status = status_;
                         res.set_content("unavailable", "text/plain");
                         return;
                       }
                       res.set_content(IdToken(req.get_param_value("audience"), Now() + lifetime_), "text/plain");
                     });
    md_.Start();
    env_.Set("GCE_METADATA_HOST", md_.HostPort());
  }

  StandIn md_;
  std::atomic<int> status_{200};
  std::atomic<int64_t> lifetime_{3600};
};

TEST_F(MetadataServerTest, PayloadIsTheIdentityToken) {
  auto r = GetCloudID(qv::Context::Background(), "https://gateway.example/x?y");
  ASSERT_FALSE(r.err) << r.err->Error();
  // Base64 of the token text as the server sent it.
  auto token = quorvane::testing::DecodeStdBase64(r.value);
  ASSERT_TRUE(token);
  EXPECT_EQ(r.value, qv::EncodeBase64(*token));
  auto exp = qv::gcp::JwtExpiry(*token);
  ASSERT_FALSE(exp.err);
  EXPECT_GT(exp.value, std::chrono::system_clock::now());
  auto seen = md_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].params.find("audience")->second, "https://gateway.example/x?y");
}

TEST_F(MetadataServerTest, RequestCarriesTheFlavorAndTheAudience) {
  auto r = GetCloudID(qv::Context::Background(), "");
  ASSERT_FALSE(r.err) << r.err->Error();
  auto seen = md_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("Metadata-Flavor"), "Google");
  EXPECT_EQ(seen[0].params.find("audience")->second, "quorvane.io");
  EXPECT_EQ(seen[0].params.find("format")->second, "full");
}

TEST_F(MetadataServerTest, ExpiredTokenIsInvalid) {
  lifetime_ = -1;
  auto r = GetCloudID(qv::Context::Background(), "aud");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error(), "signed JWT is invalid");
}

TEST_F(MetadataServerTest, ServerErrorMeansNotAvailable) {
  status_ = 503;
  auto r = GetCloudID(qv::Context::Background(), "aud");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error(), "signed JWT is not available: idtoken: metadata server answered 503: unavailable");
}

TEST_F(MetadataServerTest, AnswerThatIsNotATokenMeansNotAvailable) {
  md_.Stop();
  StandIn odd;
  odd.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  odd.Start();
  env_.Set("GCE_METADATA_HOST", odd.HostPort());
  auto r = GetCloudID(qv::Context::Background(), "aud");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("signed JWT is not available: ", 0), 0u) << r.err->Error();
}

// (A suite that waits, as ServiceAccountWaits.)
class MetadataServerWaits : public MetadataServerTest {};

// A metadata server that takes the identity request in and never answers: the exchange ends
// with its own 10 s.
TEST_F(MetadataServerWaits, MetadataServerThatNeverAnswersEndsAtItsTimeOut) {
  StandIn silent;
  Stall stall;  // after the stand-in: releases its handlers before it stops
  silent.server().Get("/computeMetadata/v1/instance/service-accounts/default/identity", stall.Handler());
  silent.Start();
  env_.Set("GCE_METADATA_HOST", silent.HostPort());
  auto r = EndsWithItsOwnBound(stall, kMetadataServerExchange, [] { return GetCloudID(qv::Context::Background(), "aud"); });
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Error().rfind("signed JWT is not available: idtoken: metadata server: ", 0), 0u) << r.err->Error();
  EXPECT_EQ(md_.Count(), 0u);
}

TEST_F(MetadataServerTest, NeverThroughAProxy) {
  StandIn proxy;
  proxy.server().Get(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 502; });
  proxy.Start();
  for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy"}) env_.Set(v, proxy.Base());
  auto r = GetCloudID(qv::Context::Background(), "aud");
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(proxy.Count(), 0u);
}

TEST_F(MetadataServerTest, KeyFileWinsOverTheMetadataServer) {
  env_.Set("GOOGLE_APPLICATION_CREDENTIALS", dir_.Write("user.json", R"({"type":"authorized_user"})"));
  auto r = GetCloudID(qv::Context::Background(), "aud");
  ASSERT_TRUE(r.err);
  EXPECT_EQ(md_.Count(), 0u);
}


// The key file is read only when it is a regular file (or a link to one) of at most 512 KiB,
// opened without blocking: read whole, a FIFO held the caller until something wrote to it, and
// /dev/zero or a huge file took the memory. The error names the variable and the file, and
// comes at once: from the file alone (250 ms allowed, with what the machine added), so that a
// reader that waited a while for a FIFO's writer, however soon it gave up, fails.
TEST_F(ServiceAccountTest, TheKeyFileIsReadOnlyWhenASmallRegularFile) {
  std::ifstream key_file(std::getenv("GOOGLE_APPLICATION_CREDENTIALS"), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(key_file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(good.empty());
  using quorvane::testing::FileKind;
  for (FileKind kind : {FileKind::kFIFO, FileKind::kDevice, FileKind::kOversized, FileKind::kMissing, FileKind::kSymlink}) {
    SCOPED_TRACE(quorvane::testing::KindName(kind));
    const std::string path = quorvane::testing::MakeFile(dir_, kind, "named-key.json", good);
    env_.Set("GOOGLE_APPLICATION_CREDENTIALS", path);
    // Timed from the call on the reader's own thread (whose start is the test's), over the
    // computation of this process's threads.
    std::optional<quorvane::testing::TimeBound> refused;
    std::chrono::steady_clock::time_point answered{};
    auto r = quorvane::testing::WithoutBlocking(path, [&] {
      refused.emplace(std::chrono::milliseconds(250)).CountingRunDelayOf();
      auto got = GetCloudID(qv::Context::Background(), "aud");
      answered = std::chrono::steady_clock::now();
      return got;
    });
    if (kind == FileKind::kSymlink) {
      EXPECT_FALSE(r.err) << r.err->Error();
      continue;
    }
    EXPECT_TRUE(refused->EndedAt(answered)) << "the refusal";
    ASSERT_TRUE(r.err);
    const std::string named = "GOOGLE_APPLICATION_CREDENTIALS \"" + path + "\" is ";
    const std::string want = kind == FileKind::kFIFO        ? named + "a FIFO, not a regular file"
                             : kind == FileKind::kDevice    ? named + "a character device, not a regular file"
                             : kind == FileKind::kOversized ? named + "larger than 524288 bytes"
                                                            : "GOOGLE_APPLICATION_CREDENTIALS: open " + path +
                                                                  ": No such file or directory";
    EXPECT_EQ(r.err->Error(), "failed to retrieve signed JWT: google: cannot read the credentials file: " + want);
  }
  EXPECT_EQ(Audiences().size(), 1u) << "only the good file made a token request";
}

}  // namespace
