// Operations end to end against a real server on loopback: the one execute routine with every
// variant, the answers it decodes or turns into a GenericOpenAPIError, and the login operation
// as the upstream authority calls it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/api_client.hpp"
#include "quorvane/operation.hpp"
#include "quorvane/operations/auth.hpp"
#include "tests/support/loopback.hpp"
#include "tests/support/raw_http_server.hpp"

namespace quorvane {
namespace {

using detail::BodyRef;
using detail::OperationSpec;
using detail::ResultRef;
using detail::Variant;
using testing::Loopback;

class Operations : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_ = std::make_shared<Configuration>();
    cfg_->Servers = {ServerConfiguration{server_.Origin(), "", {}}};
    qv::http::TransportSettings ts;
    ts.redirects = qv::http::RedirectPolicy::kNone;
    cfg_->HTTPClient = qv::http::NewCurlClient(ts);
    client_ = NewAPIClient(cfg_);
  }

  struct Call {
    std::optional<AuthOutput> result;
    qv::http::ResponsePtr response;
    qv::Err err;
  };
  Call Run(Variant variant, const std::optional<Auth>& body, const char* path = "/op") {
    OperationSpec op{"V2ApiService.Op", path, variant};
    Call c;
    c.response = detail::ExecuteOperation(client_.get(), qv::Context::Background(), op, detail::BodyOf(body),
                                          ResultRef{&codec::TypeOf<std::optional<AuthOutput>>::get(), &c.result}, c.err);
    return c;
  }

  Loopback server_;
  std::shared_ptr<Configuration> cfg_;
  std::shared_ptr<APIClient> client_;
};

Auth LoginBody() {
  Auth a;
  a.SetAccessId("p-123");
  return a;
}

// The message is the status line's own text (as the server words the reason phrase).
const std::string kStatusText = "<status text>";

struct AnswerCase {
  std::string name;
  int status;
  std::string content_type;  // "" sends none
  std::string body;
  // Expectations.
  bool want_error;
  std::string want_message;  // "" with want_error: any message other than the status text
  bool want_model;
  std::string want_model_error;  // the model's "error", "" when it has none
  bool want_result;
  std::string want_token;
};

class Answers : public Operations, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, DecodeOrFail) {
  const AnswerCase& c = GetParam();
  server_.Answer(c.status, c.body, c.content_type);
  Call call = Run(Variant::kPost, LoginBody());

  ASSERT_NE(call.response, nullptr) << qv::ErrorText(call.err);
  EXPECT_EQ(call.response->status_code, c.status);
  EXPECT_EQ(call.response->status.substr(0, 4), std::to_string(c.status) + " ");
  EXPECT_EQ(call.response->body, c.body);  // still readable after the call

  // After a failed decoding below 300 the result may hold part of the data.
  bool partial = c.want_error && c.status < 300;
  if (!partial) {
    EXPECT_EQ(call.result.has_value(), c.want_result);
  }
  if (c.want_result) {
    EXPECT_EQ(call.result->GetToken(), c.want_token);
  }
  if (!c.want_error) {
    EXPECT_EQ(call.err, nullptr) << qv::ErrorText(call.err);
    return;
  }
  auto gerr = qv::ErrorAs<GenericOpenAPIError>(call.err);
  ASSERT_NE(gerr, nullptr) << qv::ErrorText(call.err);
  EXPECT_EQ(gerr->Body(), c.body);
  if (c.want_message.empty()) {
    // The reader's own message.
    EXPECT_FALSE(gerr->Error().empty());
    EXPECT_NE(gerr->Error(), call.response->status);
    EXPECT_NE(gerr->Error(), "undefined response type");
  } else if (c.want_message == kStatusText) {
    EXPECT_EQ(gerr->Error(), call.response->status);
  } else {
    EXPECT_EQ(gerr->Error(), c.want_message);
  }
  EXPECT_EQ(gerr->Model().has_value(), c.want_model);
  if (c.want_model) {
    const JSONError* m = gerr->ModelJSONError();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->HasError(), !c.want_model_error.empty());
    EXPECT_EQ(m->GetError(), c.want_model_error);
  }
}

const char* kJson = "application/json";

INSTANTIATE_TEST_SUITE_P(
    Cases, Answers,
    ::testing::Values(
        AnswerCase{"Ok", 200, kJson, R"({"token":"t-1","unknown":[1]})", false, "", false, "", true, "t-1"},
        AnswerCase{"Created", 201, kJson, R"({"token":"t-2"})", false, "", false, "", true, "t-2"},
        AnswerCase{"OkEmptyBody", 200, kJson, "", false, "", false, "", false, ""},
        AnswerCase{"NoContent", 204, "", "", false, "", false, "", false, ""},
        AnswerCase{"OkNull", 200, kJson, "null", false, "", false, "", false, ""},
        AnswerCase{"UpperCaseType", 200, "APPLICATION/JSON", R"({"token":"u"})", false, "", false, "", true, "u"},
        AnswerCase{"TypeWithCharset", 200, "application/json; charset=utf-8", R"({"Token":"c"})", false, "", false,
                   "", true, "c"},
        AnswerCase{"ProblemJson", 200, "application/problem+json", R"({"token":"p"})", false, "", false, "", true,
                   "p"},
        AnswerCase{"Xml", 200, "application/xml", "<AuthOutput><Token>x</Token></AuthOutput>", false, "", false, "",
                   true, "x"},
        // A type that matches both patterns is read as XML.
        AnswerCase{"JsonAndXml", 200, "application/json+xml", "<AuthOutput><Token>both</Token></AuthOutput>", false,
                   "", false, "", true, "both"},
        AnswerCase{"OkHtml", 200, "text/html", "<html></html>", true, "undefined response type", false, "", false,
                   ""},
        AnswerCase{"OkWrongShape", 200, kJson, "[1,2]", true, "", false, "", false, ""},
        AnswerCase{"OkBrokenJson", 200, kJson, "{\"token\":", true, "", false, "", false, ""},
        AnswerCase{"MultipleChoices", 300, kJson, R"({"error":"pick"})", true, kStatusText, true, "pick",
                   false, ""},
        AnswerCase{"Found", 302, kJson, R"({"error":"moved"})", true, "302 Found", true, "moved", false, ""},
        AnswerCase{"Unauthorized", 401, kJson, R"({"error":"access denied","code":7})", true, "401 Unauthorized",
                   true, "access denied", false, ""},
        AnswerCase{"NotFoundWithoutErrorKey", 404, kJson, R"({"message":"x"})", true, "404 Not Found", true, "",
                   false, ""},
        AnswerCase{"ServerErrorEmpty", 500, kJson, "", true, "500 Internal Server Error", true, "", false, ""},
        AnswerCase{"ServerErrorNull", 500, kJson, "null", true, "500 Internal Server Error", true, "", false, ""},
        AnswerCase{"BadGatewayHtml", 502, "text/html", "<html>bad</html>", true, "undefined response type", false,
                   "", false, ""},
        AnswerCase{"BadRequestBrokenJson", 400, kJson, "not json", true, "", false, "", false, ""},
        AnswerCase{"ErrorArray", 403, kJson, "[\"no\"]", true, "", false, "", false, "" }),
    [](const auto& info) { return info.param.name; });

struct VariantCase {
  std::string name;
  Variant variant;
  bool give_body;
  // Expectations on the wire.
  std::string method;
  std::string content_type;  // "" when none may be sent
  std::string body;
};

class Variants : public Operations, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(Variants, WhatIsSent) {
  const VariantCase& c = GetParam();
  server_.Answer(200, R"({"token":"v"})");
  Call call = Run(c.variant, c.give_body ? std::optional<Auth>(LoginBody()) : std::nullopt, "/variant");
  ASSERT_EQ(call.err, nullptr) << qv::ErrorText(call.err);
  ASSERT_TRUE(call.result.has_value());
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, c.method);
  EXPECT_EQ(seen[0].path, "/variant");
  EXPECT_EQ(seen[0].Count("Accept"), 1u);
  EXPECT_EQ(seen[0].Get("Accept"), "application/json");
  EXPECT_EQ(seen[0].Count("Content-Type"), c.content_type.empty() ? 0u : 1u);
  EXPECT_EQ(seen[0].Get("Content-Type"), c.content_type);
  EXPECT_EQ(seen[0].body, c.body);
  EXPECT_EQ(seen[0].Count("User-Agent"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Variants,
    ::testing::Values(
        VariantCase{"Post", Variant::kPost, true, "POST", "application/json", "{\"access-id\":\"p-123\"}\n"},
        VariantCase{"OptionalWithBody", Variant::kPostOptional, true, "POST", "application/json",
                    "{\"access-id\":\"p-123\"}\n"},
        VariantCase{"OptionalWithoutBody", Variant::kPostOptional, false, "POST", "application/json", ""},
        VariantCase{"NoBody", Variant::kNoBody, false, "POST", "", ""},
        VariantCase{"DeleteWithoutBody", Variant::kDeleteOptional, false, "DELETE", "application/json", ""},
        VariantCase{"DeleteWithBody", Variant::kDeleteOptional, true, "DELETE", "application/json",
                    "{\"access-id\":\"p-123\"}\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Operations, AnswerWithoutContentType) {
  for (int status : {200, 500}) {
    testing::RawServer raw("HTTP/1.1 " + std::to_string(status) +
                           " Whatever\r\nContent-Length: 15\r\nConnection: close\r\n\r\n{\"token\":\"t-1\"}");
    cfg_->Servers = {ServerConfiguration{raw.Origin(), "", {}}};
    Call call = Run(Variant::kPost, LoginBody());
    ASSERT_NE(call.response, nullptr) << qv::ErrorText(call.err);
    EXPECT_FALSE(call.response->header.Has("Content-Type"));
    auto gerr = qv::ErrorAs<GenericOpenAPIError>(call.err);
    ASSERT_NE(gerr, nullptr) << qv::ErrorText(call.err);
    EXPECT_EQ(gerr->Error(), "undefined response type");
    EXPECT_EQ(gerr->Body(), "{\"token\":\"t-1\"}");
    EXPECT_FALSE(gerr->Model().has_value());
    EXPECT_FALSE(call.result.has_value());
  }
}

TEST_F(Operations, ListBodyIsSentAsOneJsonArray) {
  server_.Answer(200, "{}");
  std::optional<List<Auth>> lines = List<Auth>{LoginBody(), Auth{}};
  OperationSpec op{"V2ApiService.Batch", "/batch", Variant::kPostList};
  std::optional<AuthOutput> result;
  qv::Err err;
  auto resp = detail::ExecuteOperation(client_.get(), qv::Context::Background(), op, detail::BodyOf(lines),
                                       ResultRef{&codec::TypeOf<std::optional<AuthOutput>>::get(), &result}, err);
  ASSERT_EQ(err, nullptr) << qv::ErrorText(err);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, "[{\"access-id\":\"p-123\"},{}]\n");
  EXPECT_EQ(seen[0].Get("Content-Type"), "application/json");
}

TEST_F(Operations, RequiredBodyMissingSendsNothing) {
  for (Variant v : {Variant::kPost, Variant::kPostList}) {
    Call call = Run(v, std::nullopt);
    ASSERT_NE(call.err, nullptr);
    EXPECT_EQ(call.err->Error(), "Body() is required and must be specified");
    EXPECT_EQ(qv::ErrorAs<GenericOpenAPIError>(call.err), nullptr);
    EXPECT_EQ(call.response, nullptr);
    EXPECT_FALSE(call.result.has_value());
  }
  EXPECT_EQ(server_.SeenCount(), 0u);
}

TEST_F(Operations, BaseUrlFailureComesBeforeTheBodyCheck) {
  cfg_->Servers.clear();
  Call call = Run(Variant::kPost, std::nullopt);
  auto gerr = qv::ErrorAs<GenericOpenAPIError>(call.err);
  ASSERT_NE(gerr, nullptr) << qv::ErrorText(call.err);
  EXPECT_EQ(gerr->Error(), "index 0 out of range -1");
  EXPECT_EQ(call.response, nullptr);
}

TEST_F(Operations, UnparsableBaseUrlFailsThePreparation) {
  cfg_->Servers = {ServerConfiguration{"http://[bad", "", {}}};
  Call call = Run(Variant::kPost, LoginBody());
  ASSERT_NE(call.err, nullptr);
  EXPECT_EQ(qv::ErrorAs<GenericOpenAPIError>(call.err), nullptr);
  EXPECT_EQ(call.response, nullptr);
  EXPECT_EQ(server_.SeenCount(), 0u);
}

// A call that is not sent says so (qv::http::ErrNotSent among its causes), with the text it has
// always had and, where that is its kind, as a GenericOpenAPIError.
TEST_F(Operations, CallsNotSentSaySo) {
  struct Case {
    std::string name;
    std::optional<std::string> base;  // the one server's URL; "": no server; none: the fixture's
    bool body;
    std::string text;  // "": any
    bool generic;
  };
  const std::vector<Case> cases = {
      {"no body", std::nullopt, false, "Body() is required and must be specified", false},
      {"no server for the base URL", "", true, "index 0 out of range -1", true},
      {"a base URL that cannot be read", "http://[bad", true, "", false},
      {"a scheme the transport does not speak", "gopher://127.0.0.1:1", true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cfg_->Servers = {ServerConfiguration{c.base.value_or(server_.Origin()), "", {}}};
    if (c.base && c.base->empty()) cfg_->Servers.clear();
    Call call = Run(Variant::kPost, c.body ? std::optional<Auth>(LoginBody()) : std::nullopt);
    ASSERT_NE(call.err, nullptr);
    EXPECT_TRUE(qv::ErrorIs(call.err, qv::http::ErrNotSent())) << call.err->Error();
    if (!c.text.empty()) {
      EXPECT_EQ(call.err->Error(), c.text);
    }
    EXPECT_EQ(qv::ErrorAs<GenericOpenAPIError>(call.err) != nullptr, c.generic) << call.err->Error();
    EXPECT_EQ(call.response, nullptr);
  }
  EXPECT_EQ(server_.SeenCount(), 0u);
}

TEST_F(Operations, BaseUrlAndPathAreConcatenated) {
  cfg_->Servers = {ServerConfiguration{server_.Origin() + "/api/v2", "", {}}};
  Run(Variant::kPost, LoginBody(), "/auth");
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/api/v2/auth");
}

// The login as the upstream authority performs it, through the real operation.
TEST_F(Operations, LoginThroughTheAuthOperation) {
  server_.Answer(200, R"({"token":"t-abc","creds":{"expiry":12},"new_key":true})");
  Auth login = NewAuthWithDefaults();
  login.SetAccessType("aws_iam");
  login.SetCloudId("Y2xvdWQ=");
  login.SetAccessId("p-aws");
  auto out = client_->V2Api->Auth(qv::Context::Background()).Body(login).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(out.result->GetToken(), "t-abc");
  EXPECT_EQ(out.result->GetCreds().GetExpiry(), 12);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/auth");
  EXPECT_EQ(seen[0].body,
            "{\"access-id\":\"p-aws\",\"access-type\":\"aws_iam\",\"cloud-id\":\"Y2xvdWQ=\",\"gcp-audience\":\"" +
                std::string(kDefaultAudience) + "\",\"json\":false,\"oci-auth-type\":\"apikey\"}\n");
  EXPECT_EQ(seen[0].Get("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].Get("Accept"), "application/json");
}

TEST_F(Operations, RefusedLoginCarriesTheServiceMessage) {
  server_.Answer(401, R"({"error":"access denied: wrong access key"})");
  auto out = client_->V2Api->Auth(qv::Context::Background()).Body(NewAuthWithDefaults()).Execute();
  auto gerr = qv::ErrorAs<GenericOpenAPIError>(out.err);
  ASSERT_NE(gerr, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(gerr->Error(), "401 Unauthorized");
  ASSERT_NE(gerr->ModelJSONError(), nullptr);
  EXPECT_EQ(gerr->ModelJSONError()->GetError(), "access denied: wrong access key");
  ASSERT_NE(out.response, nullptr);
  EXPECT_EQ(out.response->status_code, 401);
  EXPECT_EQ(out.response->body, R"({"error":"access denied: wrong access key"})");
  EXPECT_FALSE(out.result.has_value());
}

TEST_F(Operations, TypedSetterAloneIsNoBody) {
  auto out = client_->V2Api->Auth(qv::Context::Background()).Auth(NewAuthWithDefaults()).Execute();
  ASSERT_NE(out.err, nullptr);
  EXPECT_EQ(out.err->Error(), "Body() is required and must be specified");
  EXPECT_EQ(out.response, nullptr);
  EXPECT_EQ(server_.SeenCount(), 0u);
}

TEST_F(Operations, BuilderSettersLeaveTheOriginalAlone) {
  auto start = client_->V2Api->Auth(qv::Context::Background());
  auto withBody = start.Body(LoginBody());
  EXPECT_FALSE(start.body().has_value());
  EXPECT_TRUE(withBody.body().has_value());
  EXPECT_FALSE(withBody.typed().has_value());
}

TEST_F(Operations, TransportFailureComesBackUnchanged) {
  // The answer is held until the call has ended, however long the deadline takes to come.
  server_.SetHandler([this](const httplib::Request&, httplib::Response& res) {
    server_.Hold(std::chrono::minutes(5));
    res.set_content("{}", "application/json");
  });
  auto [ctx, cancel] = qv::WithTimeout(qv::Context::Background(), std::chrono::milliseconds(200));
  auto out = client_->V2Api->Auth(ctx).Body(LoginBody()).Execute();
  server_.Release();
  cancel();
  ASSERT_NE(out.err, nullptr);
  EXPECT_EQ(qv::ErrorAs<GenericOpenAPIError>(out.err), nullptr);
  EXPECT_TRUE(qv::ErrorIs(out.err, qv::ContextDeadlineExceeded())) << out.err->Error();
  EXPECT_EQ(out.response, nullptr);
}

// Every request carries its credential in its body: a client on a transport of the default
// settings (as DefaultClient(), which a configuration without a transport gets) follows a
// redirect only on the same origin, and answers a redirect to another origin as the failed
// status it is, having sent nothing there.
TEST(DefaultTransport, LoginFollowsNoRedirectToAnotherOrigin) {
  struct Case {
    int code;
    bool elsewhere;
  };
  const std::vector<Case> cases = {{301, true}, {302, true}, {307, true}, {308, true}, {307, false}, {308, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.elsewhere ? " to another port" : " to the same origin"));
    Loopback other;
    other.Answer(200, R"({"token":"t-elsewhere"})");
    Loopback gateway;
    const std::string target = (c.elsewhere ? other.Origin() : gateway.Origin()) + "/v2/auth-here";
    gateway.SetHandler([&](const httplib::Request& req, httplib::Response& res) {
      if (req.path == "/v2/auth") {
        res.status = c.code;
        res.set_header("Location", target);
        res.set_content(R"({"error":"moved"})", "application/json");
      } else {
        res.set_content(R"({"token":"t-here"})", "application/json");
      }
    });
    auto cfg = std::make_shared<Configuration>();
    cfg->Servers = {ServerConfiguration{gateway.Origin() + "/v2", "", {}}};
    // Its own, so that its kept-alive connections end with each case.
    cfg->HTTPClient = qv::http::NewCurlClient(qv::http::TransportSettings{});
    auto client = NewAPIClient(cfg);
    Auth login = NewAuthWithDefaults();
    login.SetAccessId("p-redirected");
    login.SetAccessKey("key-that-stays-home");
    auto out = client->V2Api->Auth(qv::Context::Background()).Body(login).Execute();

    EXPECT_EQ(other.SeenCount(), 0u) << "the login went to another origin";
    ASSERT_NE(out.response, nullptr) << qv::ErrorText(out.err);
    if (c.elsewhere) {
      EXPECT_EQ(out.response->status_code, c.code);
      auto gerr = qv::ErrorAs<GenericOpenAPIError>(out.err);
      ASSERT_NE(gerr, nullptr) << qv::ErrorText(out.err);
      EXPECT_EQ(gerr->Error(), out.response->status);
      ASSERT_NE(gerr->ModelJSONError(), nullptr);
      EXPECT_EQ(gerr->ModelJSONError()->GetError(), "moved");
      EXPECT_FALSE(out.result.has_value());
      EXPECT_EQ(gateway.SeenCount(), 1u);
    } else {
      ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
      ASSERT_TRUE(out.result.has_value());
      EXPECT_EQ(out.result->GetToken(), "t-here");
      auto seen = gateway.Seen();
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[1].path, "/v2/auth-here");
      EXPECT_NE(seen[1].body.find("key-that-stays-home"), std::string::npos) << "307 and 308 keep the body";
    }
  }
}

}  // namespace
}  // namespace quorvane
