// The OIDC client secrets of the service's answers, against a real HTTP server on loopback:
// handed to the caller as the service sent them, and never in the debug log or in an error
// text, whether the call succeeds, is refused, or its answer cannot be read.
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "quorvane/operations/roles.hpp"
#include "tests/support/loopback_client.hpp"

namespace quorvane {
namespace {

constexpr const char* kSecret = "oidc-Zq81-never-logged";

// The server answers the two operations; any other request is not found.
class OidcSecrets : public testing::LoopbackClientTest {
 protected:
  OidcSecrets() : LoopbackClientTest("") {}
  void SetUp() override {
    LoopbackClientTest::SetUp();
    server_.SetHandler([this](const httplib::Request& req, httplib::Response& res) {
      if (req.method != "POST" || (req.path != "/create-oidc-app" && req.path != "/rotate-oidc-client-secret")) {
        res.status = 404;
        return;
      }
      std::lock_guard<std::mutex> l(mu_);
      sent_ = req.body;
      res.status = status_;
      res.set_content(answer_, "application/json");
    });
    cfg_->Debug = true;  // the dump of every exchange goes to standard error
  }
  void Answer(int status, std::string body) {
    std::lock_guard<std::mutex> l(mu_);
    status_ = status;
    answer_ = std::move(body);
  }
  static CreateOidcApp App() {
    CreateOidcApp a;
    a.SetName("portal");
    a.SetRedirectUris("https://portal.example.com/cb");
    return a;
  }

  std::mutex mu_;
  int status_ = 200;
  std::string answer_, sent_;
};

TEST_F(OidcSecrets, HandedOverButNotLogged) {
  Answer(200, std::string(R"({"client_id":"cid-1","client_secret":")") + kSecret + R"(","name":"portal"})");
  ::testing::internal::CaptureStderr();
  auto out = client_->V2Api->CreateOidcApp(qv::Context::Background()).Body(App()).Execute();
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(out.result->GetClientSecret(), kSecret);
  EXPECT_EQ(out.result->GetClientId(), "cid-1");
  EXPECT_NE(log.find("POST /create-oidc-app"), std::string::npos) << log;  // the dump was written
  EXPECT_EQ(log.find(kSecret), std::string::npos) << log;
  EXPECT_EQ(sent_, "{\"name\":\"portal\",\"redirect-uris\":\"https://portal.example.com/cb\"}\n");

  Answer(200, std::string(R"({"new_secret":")") + kSecret + R"("})");
  RotateOidcClientSecret rotate;
  rotate.SetName("portal");
  ::testing::internal::CaptureStderr();
  auto rotated = client_->V2Api->RotateOidcClientSecret(qv::Context::Background()).Body(rotate).Execute();
  log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(rotated.err, nullptr) << qv::ErrorText(rotated.err);
  EXPECT_EQ(rotated.result->GetNewSecret(), kSecret);
  EXPECT_EQ(log.find(kSecret), std::string::npos) << log;
}

TEST_F(OidcSecrets, NotInTheTextOfAFailure) {
  struct Case {
    const char* what;
    int status;
    std::string answer;
  };
  const Case cases[] = {
      {"refused", 500, std::string(R"({"error":"failed","client_secret":")") + kSecret + R"("})"},
      {"unreadable answer", 200, std::string(R"({"client_id":5,"client_secret":")") + kSecret + R"("})"},
      {"not JSON", 200, std::string("client_secret=") + kSecret},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer(c.status, c.answer);
    ::testing::internal::CaptureStderr();
    auto out = client_->V2Api->CreateOidcApp(qv::Context::Background()).Body(App()).Execute();
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(out.err, nullptr);
    EXPECT_EQ(qv::ErrorText(out.err).find(kSecret), std::string::npos) << qv::ErrorText(out.err);
    EXPECT_EQ(log.find(kSecret), std::string::npos) << log;
    // The answer itself stays the caller's to read.
    auto api = qv::ErrorAs<GenericOpenAPIError>(out.err);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->Body(), c.answer);
  }
}

}  // namespace
}  // namespace quorvane
