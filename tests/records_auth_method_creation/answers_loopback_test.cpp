// The answers of the auth-method operations against a real HTTP server on loopback: which
// answer record each family decodes into, the free-form answers of the older updates, and the
// secrets of a creation answer ("access_key", "prv_key"), which reach the caller's record and
// the error's body but never the debug dump or an error text.
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "quorvane/operations/auth_method_creation.hpp"
#include "quorvane/operations/auth_method_creation_older.hpp"
#include "quorvane/operations/auth_method_update.hpp"
#include "quorvane/operations/auth_method_update_older.hpp"
#include "tests/support/json.hpp"
#include "tests/support/loopback_client.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

constexpr const char* kAccessKey = "AK-6f1c0e9d-secret";
constexpr const char* kPrvKey = "-----BEGIN PRIVATE KEY-----PK-2b7a-secret-----END PRIVATE KEY-----";

std::string FullCreationAnswer() {
  return std::string(R"({"access_id":"p-abc123","access_key":")") + kAccessKey + R"(","name":"/ops/m","prv_key":")" +
         kPrvKey + R"(","extra":{"n":1}})";
}

// The operations' paths right below the server's origin.
class AuthMethodAnswers : public testing::LoopbackClientTest {
 protected:
  AuthMethodAnswers() : LoopbackClientTest("") {}
};

TEST_F(AuthMethodAnswers, KerberosUpdateAnswersAsTheCreationsDo) {
  server_.Answer(200, FullCreationAnswer());
  AuthMethodUpdateKerberos kerberos;
  kerberos.SetName("/ops/m");
  auto k = svc().AuthMethodUpdateKerberos(Ctx()).Body(kerberos).Execute();
  ASSERT_FALSE(k.err) << qv::ErrorText(k.err);
  ASSERT_TRUE(k.result.has_value());
  EXPECT_EQ(k.result->GetAccessId(), "p-abc123");
  EXPECT_EQ(k.result->GetAccessKey(), kAccessKey);
  EXPECT_EQ(k.result->GetPrvKey(), kPrvKey);

  // The other updates keep the name and the private key alone.
  auto l = svc().AuthMethodUpdateLdap(Ctx()).Body(AuthMethodUpdateLdap()).Execute();
  ASSERT_FALSE(l.err) << qv::ErrorText(l.err);
  ASSERT_TRUE(l.result.has_value());
  EXPECT_EQ(l.result->GetName(), "/ops/m");
  EXPECT_EQ(l.result->GetPrvKey(), kPrvKey);
  EXPECT_EQ(Json(*l.result), std::string(R"({"name":"/ops/m","prv_key":")") + kPrvKey + "\"}");

  // The older Kubernetes creation and update answer records of their own.
  auto c = svc().CreateAuthMethodK8S(Ctx()).Body(CreateAuthMethodK8S()).Execute();
  ASSERT_FALSE(c.err) << qv::ErrorText(c.err);
  EXPECT_EQ(Json(*c.result), std::string(R"({"access_id":"p-abc123","prv_key":")") + kPrvKey + "\"}");
  auto u = svc().UpdateAuthMethodK8S(Ctx()).Body(UpdateAuthMethodK8S()).Execute();
  ASSERT_FALSE(u.err) << qv::ErrorText(u.err);
  EXPECT_EQ(Json(*u.result), std::string(R"({"prv_key":")") + kPrvKey + "\"}");
  auto cert = svc().UpdateAuthMethodCert(Ctx()).Body(UpdateAuthMethodCert()).Execute();
  ASSERT_FALSE(cert.err) << qv::ErrorText(cert.err);
  EXPECT_EQ(Json(*cert.result), R"({"access_id":"p-abc123"})");
}

// The seven older updates without an answer record hand back the service's JSON object as it is.
TEST_F(AuthMethodAnswers, OlderUpdatesAnswerTheFreeFormObject) {
  struct Case {
    const char* label;
    int status;
    const char* body;
    const char* type;
    bool result;      // an object comes back, and no error
    bool generic;     // the error is a GenericOpenAPIError
    const char* out;  // the object's JSON, when one comes back
  };
  const Case cases[] = {
      {"Object", 200, R"({"a":[1,2.5,{"b":null}],"c":"x","t":true})", "application/json", true, false,
       R"({"a":[1,2.5,{"b":null}],"c":"x","t":true})"},
      {"EmptyObject", 200, "{}", "application/json", true, false, "{}"},
      {"EmptyBody", 200, "", "application/json", false, false, ""},
      {"Null", 200, "null", "application/json", false, false, ""},
      {"List", 200, "[1]", "application/json", false, true, ""},
      {"Text", 201, R"("done")", "application/json", false, true, ""},
      {"Xml", 200, "<a>1</a>", "application/xml", false, true, ""},
      {"Html", 200, "<p>ok</p>", "text/html", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server_.Answer(c.status, c.body, c.type);
    UpdateAuthMethodOIDC oidc;
    oidc.SetName("n");
    oidc.SetUniqueIdentifier("email");
    auto r = svc().UpdateAuthMethodOIDC(Ctx()).Body(oidc).Execute();
    ASSERT_NE(r.response, nullptr);
    EXPECT_EQ(r.response->status_code, c.status);
    if (c.result) {
      EXPECT_FALSE(r.err) << qv::ErrorText(r.err);
      ASSERT_TRUE(r.result.has_value());
      EXPECT_EQ(Json(*r.result), c.out);
    } else if (c.generic) {
      const auto* g = dynamic_cast<const GenericOpenAPIError*>(r.err.get());
      ASSERT_NE(g, nullptr) << qv::ErrorText(r.err);
      EXPECT_EQ(g->Body(), c.body);
    } else {
      EXPECT_FALSE(r.err) << qv::ErrorText(r.err);
      EXPECT_FALSE(r.result.has_value());
    }
  }
  auto sent = server_.Seen();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().path, "/update-auth-method-oidc");
  EXPECT_EQ(sent.back().body, "{\"name\":\"n\",\"unique-identifier\":\"email\"}\n");
}

// Everything the process writes to its standard error (file descriptor 2, whatever writes
// to it) while one of these lives.
class StandardErrorFile {
 public:
  StandardErrorFile() : file_(std::tmpfile()), saved_(::dup(2)) {
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(::fileno(file_), 2);
  }
  ~StandardErrorFile() {
    Restore();
    std::fclose(file_);
  }
  // Puts the standard error back and returns what was written to it.
  std::string Take() {
    Restore();
    std::string out;
    std::rewind(file_);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) out.append(buf, n);
    return out;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

void ExpectNoSecret(const std::string& text, const char* where) {
  EXPECT_EQ(text.find(kAccessKey), std::string::npos) << "the access key reached " << where << ": " << text;
  EXPECT_EQ(text.find("PK-2b7a"), std::string::npos) << "the private key reached " << where << ": " << text;
}

TEST_F(AuthMethodAnswers, CreationSecretsStayOutOfTheLogAndTheErrorText) {
  cfg_->Debug = true;
  struct Case {
    const char* label;
    int status;
    std::string body;
    const char* type;
    bool ok;
  };
  const Case cases[] = {
      {"Decoded", 200, FullCreationAnswer(), "application/json", true},
      // A value of the wrong type beside the secrets: the decoding fails.
      {"WrongType", 200,
       std::string(R"({"access_key":")") + kAccessKey + R"(","name":7,"prv_key":")" + kPrvKey + "\"}",
       "application/json", false},
      {"NotJson", 200, std::string("access_key=") + kAccessKey + "&prv_key=" + kPrvKey, "text/plain", false},
      {"BrokenJson", 200, std::string(R"({"access_key":")") + kAccessKey + R"(","prv_key":")" + kPrvKey,
       "application/json", false},
      {"FailedStatus", 409, FullCreationAnswer(), "application/json", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server_.Answer(c.status, c.body, c.type);
    AuthMethodCreateApiKey req;
    req.SetName("/ops/m");
    std::string log;
    ApiAuthMethodCreateApiKeyRequest::Return r;
    {
      StandardErrorFile err;
      r = svc().AuthMethodCreateApiKey(Ctx()).Body(req).Execute();
      log = err.Take();
    }
    EXPECT_NE(log.find("POST /auth-method-create-api-key"), std::string::npos) << log;
    ExpectNoSecret(log, "the debug dump");
    ASSERT_NE(r.response, nullptr);
    EXPECT_EQ(r.response->body, c.body);  // the caller still has the service's answer
    if (c.ok) {
      ASSERT_FALSE(r.err) << qv::ErrorText(r.err);
      ASSERT_TRUE(r.result.has_value());
      EXPECT_EQ(r.result->GetAccessKey(), kAccessKey);
      EXPECT_EQ(r.result->GetPrvKey(), kPrvKey);
      continue;
    }
    const auto* g = dynamic_cast<const GenericOpenAPIError*>(r.err.get());
    ASSERT_NE(g, nullptr) << qv::ErrorText(r.err);
    ExpectNoSecret(g->Error(), "the error text");
    ExpectNoSecret(qv::ErrorText(r.err), "the error text");
    EXPECT_EQ(g->Body(), c.body);
    if (c.status >= 300) {
      EXPECT_EQ(g->Error(), "409 Conflict");
    }
  }
}

}  // namespace
}  // namespace quorvane
