// A program that translates its texts with gettext defines the function-like macro `_` before
// it includes the client, often as dgettext(domain, text). The whole client compiles under that
// macro, leaves it as the program defined it, and its operations (those that send no body among
// them) call as they do without it. A program's own macro X, the name the rows of the client's
// operation tables take while a header expands them, is left as the program defined it too.
#include <string>

namespace {
std::string Translated(const char* domain, const char* text) { return std::string(domain) + ":" + text; }
}  // namespace
#define _(text) Translated("consumer", text)
#define X(text) Translated("program", text)

#include "quorvane/quorvane.hpp"

#include <gtest/gtest.h>

#include "tests/support/loopback_client.hpp"

namespace quorvane {
namespace {

using UnderAGettextMacro = testing::LoopbackClientTest;

TEST_F(UnderAGettextMacro, TheProgramsMacroIsLeftAsItWas) { EXPECT_EQ(_("Log in"), "consumer:Log in"); }

TEST_F(UnderAGettextMacro, TheProgramsMacroXIsLeftAsItWas) { EXPECT_EQ(X("row"), "program:row"); }

TEST_F(UnderAGettextMacro, AnOperationWithoutBodySendsNone) {
  server_.Answer(200, R"({"logo":"data"})");
  auto out = svc().GetAccountLogo(Ctx()).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(*out.result, (Map<Text>{{"logo", "data"}}));
  EXPECT_EQ(Last().path, "/v2/get-account-logo");
  EXPECT_EQ(Last().body, "");
}

TEST_F(UnderAGettextMacro, AnOperationWithBodyTakesItAndItsTypedValue) {
  server_.Answer(200, R"({"token":"t-1"})");
  Auth login;
  login.SetAccessId(_("p-1"));
  auto out = svc().Auth(Ctx()).Auth(NewAuthWithDefaults()).Body(login).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(out.result->GetToken(), "t-1");
  EXPECT_EQ(Last().path, "/v2/auth");
  EXPECT_EQ(Last().body, "{\"access-id\":\"consumer:p-1\"}\n");
}

}  // namespace
}  // namespace quorvane
