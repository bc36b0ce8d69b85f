// The base URL of an operation: the server list it uses, the index and the variables the
// caller's context carries, and the messages of every wrong choice.
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/api_client.hpp"
#include "quorvane/operations/auth.hpp"
#include "tests/support/loopback.hpp"

namespace quorvane {
namespace {

using VarMap = std::map<std::string, std::string>;
using IndexMap = std::map<std::string, int>;
using OpVarMap = std::map<std::string, VarMap>;

const std::string kAuthKey = "V2ApiService.Auth";

ServerConfiguration HostServer() {
  ServerConfiguration s;
  s.URL = "https://{host}.example:{port}/v{host}";
  s.Variables["host"] = ServerVariable{"", "a", {"a", "b"}};
  s.Variables["port"] = ServerVariable{"", "8443", {}};
  return s;
}

Configuration TwoServers() {
  Configuration cfg;
  cfg.Servers = {ServerConfiguration{"http://zero", "", {}}, HostServer()};
  return cfg;
}

struct Choice {
  std::string name;
  Configuration cfg;
  // The context's entries, as (key, value) pairs, innermost last.
  std::vector<std::pair<const contextKey*, std::any>> values;
  std::string want_url;  // when want_error is empty
  std::string want_error;
};

qv::Context ContextWith(const std::vector<std::pair<const contextKey*, std::any>>& values) {
  qv::Context ctx = qv::Context::Background();
  for (const auto& [k, v] : values) ctx = qv::WithValue(ctx, *k, v);
  return ctx;
}

class ServerChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(ServerChoice, ChoosesTheBaseUrl) {
  const Choice& c = GetParam();
  auto got = c.cfg.ServerURLWithContext(ContextWith(c.values), kAuthKey);
  if (c.want_error.empty()) {
    ASSERT_EQ(got.err, nullptr) << got.err->Error();
    EXPECT_EQ(got.value, c.want_url);
  } else {
    ASSERT_NE(got.err, nullptr) << "got URL " << got.value;
    EXPECT_EQ(got.err->Error(), c.want_error);
  }
}

Configuration PerOperation() {
  Configuration cfg = TwoServers();
  cfg.OperationServers[kAuthKey] = {ServerConfiguration{"http://auth-zero", "", {}},
                                    ServerConfiguration{"http://auth-{v}", "", {{"v", ServerVariable{"", "d", {}}}}}};
  return cfg;
}

std::vector<Choice> Choices() {
  Configuration empty;
  Configuration one;
  one.Servers = {ServerConfiguration{"http://only", "", {}}};
  Configuration emptyForOp = one;
  emptyForOp.OperationServers[kAuthKey] = {};
  Configuration twice;
  twice.Servers = {ServerConfiguration{"http://{x}.{x}/{x}", "", {{"x", ServerVariable{"", "d", {}}}}}};
  Configuration undeclared;
  undeclared.Servers = {ServerConfiguration{"http://{a}/{b}", "", {{"a", ServerVariable{"", "A", {}}}}}};

  return {
      {"EmptyListNoContextValues", empty, {}, "", "index 0 out of range -1"},
      {"EmptyOperationListHidesGeneralList", emptyForOp, {}, "", "index 0 out of range -1"},
      {"IndexOnePastOneServer", one, {{&ContextServerIndex, 1}}, "", "index 1 out of range 0"},
      {"NegativeIndex", one, {{&ContextServerIndex, -1}}, "", "index -1 out of range 0"},
      {"IndexAsText", one, {{&ContextServerIndex, std::string("0")}}, "", "Invalid type std::string should be int"},
      {"IndexOfAnotherWidth", one, {{&ContextServerIndex, 0L}}, "", "Invalid type long should be int"},
      {"IndexMapOfWrongType", one, {{&ContextOperationServerIndices, std::map<std::string, long>{}}}, "",
       "Invalid type std::map<std::string, long> should be map[string]int"},
      {"VariablesOfWrongType", one, {{&ContextServerVariables, std::string("x")}}, "",
       "ctx value of ContextServerVariables has invalid type std::string should be map[string]string"},
      {"OperationVariablesOfWrongType", one, {{&ContextOperationServerVariables, VarMap{}}}, "",
       "ctx value of ContextOperationServerVariables has invalid type std::map<std::string, std::string> should be "
       "map[string]map[string]string"},
      // The index is looked at before the variables.
      {"IndexFailureBeforeVariables", one,
       {{&ContextServerIndex, std::string("0")}, {&ContextServerVariables, 1}}, "",
       "Invalid type std::string should be int"},
      {"DefaultsWithoutVariables", TwoServers(), {{&ContextServerIndex, 1}}, "https://a.example:8443/va", ""},
      {"AllowedValue", TwoServers(), {{&ContextServerIndex, 1}, {&ContextServerVariables, VarMap{{"host", "b"}}}},
       "https://b.example:8443/vb", ""},
      {"ValueOutsideTheEnum", TwoServers(),
       {{&ContextServerIndex, 1}, {&ContextServerVariables, VarMap{{"host", "c"}}}}, "",
       "the variable host in the server URL has invalid value c. Must be [a b]"},
      {"FreeVariableTakesAnyValue", TwoServers(),
       {{&ContextServerIndex, 1}, {&ContextServerVariables, VarMap{{"port", "1"}, {"unknown", "z"}}}},
       "https://a.example:1/va", ""},
      {"SameVariableTwice", twice, {{&ContextServerVariables, VarMap{{"x", "q"}}}}, "http://q.q/q", ""},
      {"UndeclaredBracesStay", undeclared, {{&ContextServerVariables, VarMap{{"b", "B"}}}}, "http://A/{b}", ""},
      {"OperationIndexWins", TwoServers(),
       {{&ContextServerIndex, 0}, {&ContextOperationServerIndices, IndexMap{{kAuthKey, 1}}}},
       "https://a.example:8443/va", ""},
      {"OperationIndexForAnotherOperation", TwoServers(),
       {{&ContextServerIndex, 0}, {&ContextOperationServerIndices, IndexMap{{"V2ApiService.Other", 1}}}},
       "http://zero", ""},
      {"OperationVariablesWin", TwoServers(),
       {{&ContextServerIndex, 1},
        {&ContextServerVariables, VarMap{{"host", "c"}}},
        {&ContextOperationServerVariables, OpVarMap{{kAuthKey, {{"host", "b"}}}}}},
       "https://b.example:8443/vb", ""},
      {"OperationVariablesForAnotherOperation", TwoServers(),
       {{&ContextServerIndex, 1},
        {&ContextServerVariables, VarMap{{"host", "b"}}},
        {&ContextOperationServerVariables, OpVarMap{{"V2ApiService.Other", {{"host", "c"}}}}}},
       "https://b.example:8443/vb", ""},
      {"OperationVariablesForAnotherOperationNoGeneral", TwoServers(),
       {{&ContextServerIndex, 1}, {&ContextOperationServerVariables, OpVarMap{{"V2ApiService.Other", {{"host", "c"}}}}}},
       "https://a.example:8443/va", ""},
      {"OperationListUsed", PerOperation(),
       {{&ContextServerIndex, 1}}, "http://auth-d", ""},
      {"OperationListWithOperationVariables", PerOperation(),
       {{&ContextServerIndex, 1}, {&ContextOperationServerVariables, OpVarMap{{kAuthKey, {{"v", "e"}}}}}},
       "http://auth-e", ""},
      // The nearest value under a key counts.
      {"NearestValueWins", TwoServers(), {{&ContextServerIndex, 1}, {&ContextServerIndex, 0}}, "http://zero", ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerChoice, ::testing::ValuesIn(Choices()),
                         [](const auto& info) { return info.param.name; });

TEST(ServerSelection, NoContextTakesServerZeroWithDefaults) {
  Configuration cfg;
  cfg.Servers = {HostServer(), ServerConfiguration{"http://one", "", {}}};
  auto got = cfg.ServerURLWithContext(std::nullopt, kAuthKey);
  ASSERT_EQ(got.err, nullptr);
  EXPECT_EQ(got.value, "https://a.example:8443/va");
  // An operation's own list is used also without a context, even when it is empty.
  cfg.OperationServers[kAuthKey] = {};
  got = cfg.ServerURLWithContext(std::nullopt, kAuthKey);
  ASSERT_NE(got.err, nullptr);
  EXPECT_EQ(got.err->Error(), "index 0 out of range -1");
}

TEST(ServerSelection, KeysAreMatchedByTypeNotByText) {
  Configuration cfg = TwoServers();
  // A plain text key with the key's letters is not the key.
  qv::Context ctx = qv::WithValue(qv::Context::Background(), std::string("serverIndex"), std::any(std::string("x")));
  auto got = cfg.ServerURLWithContext(ctx, kAuthKey);
  ASSERT_EQ(got.err, nullptr) << got.err->Error();
  EXPECT_EQ(got.value, "http://zero");
  EXPECT_EQ(ContextServerIndex.String(), "auth serverIndex");
  EXPECT_EQ(ContextOperationServerVariables.String(), "auth serverOperationVariables");
}

TEST(ServerSelection, ServerUrlUsesTheGeneralList) {
  Configuration cfg = TwoServers();
  cfg.OperationServers[kAuthKey] = {};
  auto got = cfg.ServerURL(1, {{"host", "b"}});
  ASSERT_EQ(got.err, nullptr);
  EXPECT_EQ(got.value, "https://b.example:8443/vb");
}

TEST(ServerSelection, ClientKeepsTheConfigurationItWasGiven) {
  auto cfg = std::make_shared<Configuration>();
  auto client = NewAPIClient(cfg);
  EXPECT_EQ(client->GetConfig().get(), cfg.get());
  EXPECT_NE(cfg->HTTPClient, nullptr);  // the default client was stored into it
  EXPECT_EQ(client->V2Api->client, client.get());
  cfg->AddDefaultHeader("x-a", "1");
  cfg->AddDefaultHeader("x-a", "2");
  EXPECT_EQ(cfg->DefaultHeader, (std::map<std::string, std::string>{{"x-a", "2"}}));
}

// A failed choice ends the operation before anything is sent.
TEST(ServerSelection, FailedChoiceSendsNothing) {
  testing::Loopback server;
  auto cfg = std::make_shared<Configuration>();
  cfg->Servers = {ServerConfiguration{server.Origin(), "", {}}};
  cfg->OperationServers[kAuthKey] = {};
  cfg->HTTPClient = qv::http::NewCurlClient({});
  auto client = NewAPIClient(cfg);
  auto out = client->V2Api->Auth(qv::Context::Background()).Body(NewAuthWithDefaults()).Execute();
  auto gerr = qv::ErrorAs<GenericOpenAPIError>(out.err);
  ASSERT_NE(gerr, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(gerr->Error(), "index 0 out of range -1");
  EXPECT_TRUE(gerr->Body().empty());
  EXPECT_FALSE(gerr->Model().has_value());
  EXPECT_EQ(out.response, nullptr);
  EXPECT_FALSE(out.result.has_value());

  cfg->OperationServers.clear();
  auto bad = client->V2Api->Auth(qv::WithValue(qv::Context::Background(), ContextServerIndex, std::any(3.5)))
                 .Body(NewAuthWithDefaults())
                 .Execute();
  ASSERT_NE(qv::ErrorAs<GenericOpenAPIError>(bad.err), nullptr);
  EXPECT_EQ(bad.err->Error(), "Invalid type double should be int");
  EXPECT_EQ(server.SeenCount(), 0u);
}

}  // namespace
}  // namespace quorvane
