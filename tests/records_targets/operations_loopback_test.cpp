// The target operations whose names, paths or answers are out of the ordinary, called through
// their typed builders against a real server on loopback: the names and paths as the service
// spells them (the older LDAP creation with its small "l" beside its record's capital one, K8S
// and K8s, the native Kubernetes paths without "native", "hashi-vault" and "rabbitmq"), the
// free-form answers of two older updates, and the details updates' shared answer.
#include <string>

#include <gtest/gtest.h>

#include "quorvane/operations/cloud_targets.hpp"
#include "quorvane/operations/db_host_targets.hpp"
#include "quorvane/operations/devops_targets.hpp"
#include "tests/support/loopback_client.hpp"

namespace quorvane {
namespace {

// An answer given to server_ stays in force until the next Answer call, so a test may make several
// calls on one answer, and a call placed after a changed answer reads the new one.
class TargetOperations : public testing::LoopbackClientTest {};
using testing::Named;

// The two records differ in name so that the posted body tells which of them was sent: "sent" must
// appear there, and "typed" must not.
TEST_F(TargetOperations, OlderLdapCreationTakesItsRecordByTheRecordsName) {
  CreateLdapTarget typed = Named<CreateLdapTarget>("typed");
  CreateLdapTarget sent = Named<CreateLdapTarget>("sent");
  sent.SetLdapUrl("ldaps://dc1.example:636");

  // The builder's setter bears the record's name, not the operation's; alone it sends nothing.
  ApiCreateldapTargetRequest only_typed = svc().CreateldapTarget(Ctx()).CreateLdapTarget(typed);
  // The missing body is found before anything goes out, which is why the server's count is still
  // zero afterwards. The error must be non-null before its text is read, hence the ASSERT.
  auto none = only_typed.Execute();
  ASSERT_NE(none.err, nullptr);
  EXPECT_EQ(none.err->Error(), "Body() is required and must be specified");
  EXPECT_EQ(server_.SeenCount(), 0u);

  // The reply holds a name beside the ID; the extra key must not make the call fail.
  server_.Answer(200, R"({"target_id":31,"name":"ignored"})");
  // The same builder goes on after its failed Execute: giving it a body is enough, and the record
  // from the earlier setter has no effect on what is posted.
  auto out = only_typed.Body(sent).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().method, "POST");
  EXPECT_EQ(Last().path, "/v2/create-ldap-target");
  // The two bind fields were never set, yet they go out as empty strings. The text is compared
  // whole, so key order and the closing newline count too; the newline stands in an ordinary
  // literal because a raw one would keep the backslash and the n as two characters.
  EXPECT_EQ(Last().body, R"({"bind-dn":"","bind-dn-password":"","ldap-url":"ldaps://dc1.example:636","name":"sent"})" "\n");
  // The spelled-out reference type is a check in itself: it does not compile if the builder's
  // result is another type.
  std::optional<CreateLdapTargetOutput>& result = out.result;
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->GetTargetId(), 31);
}

// Calls the builder and gives the path it posted to and the target ID it read back.
template <class B>
std::pair<std::string, long long> Post(const B& builder, testing::Loopback& server) {
  // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function that returns a
  // pair cannot do. A failed call therefore runs on, and the fallbacks below keep it from reading
  // an empty result or list.
  auto out = builder.Execute();
  EXPECT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  auto seen = server.Seen();
  // No expected ID is -1, so a call without a result also fails the caller's comparison.
  long long id = out.result ? out.result->GetTargetId() : -1;
  return {seen.empty() ? "" : seen.back().path, id};
}

TEST_F(TargetOperations, NamesAndPathsAsTheServiceSpellsThem) {
  // One answer serves all the calls below; what differs from call to call is the path.
  server_.Answer(200, R"({"target_id":8})");
  using P = std::pair<std::string, long long>;
  EXPECT_EQ(Post(svc().CreateNativeK8STarget(Ctx()).Body(Named<CreateNativeK8STarget>("k")), server_),
            P("/v2/create-k8s-target", 8));
  EXPECT_EQ(Post(svc().UpdateNativeK8STarget(Ctx()).Body(Named<UpdateNativeK8STarget>("k")), server_),
            P("/v2/update-k8s-target", 8));
  EXPECT_EQ(Post(svc().TargetCreateK8s(Ctx()).Body(Named<TargetCreateK8s>("k")), server_),
            P("/v2/target-create-k8s", 8));
  EXPECT_EQ(Post(svc().TargetCreateSsh(Ctx()).Body(Named<TargetCreateSsh>("s")), server_),
            P("/v2/target-create-ssh", 8));
  EXPECT_EQ(Post(svc().UpdateSSHTarget(Ctx()).Body(Named<UpdateSSHTarget>("s")), server_),
            P("/v2/update-ssh-target", 8));
  EXPECT_EQ(Post(svc().UpdateGcpTarget(Ctx()).Body(Named<UpdateGcpTarget>("g")), server_),
            P("/v2/update-gcp-target", 8));
  EXPECT_EQ(Post(svc().UpdateGKETarget(Ctx()).Body(Named<UpdateGKETarget>("g")), server_),
            P("/v2/update-gke-target", 8));
  EXPECT_EQ(Post(svc().TargetUpdateDB(Ctx()).Body(Named<TargetUpdateDB>("d")), server_),
            P("/v2/target-update-db", 8));
  EXPECT_EQ(Post(svc().CreateHashiVaultTarget(Ctx()).Body(Named<CreateHashiVaultTarget>("v")), server_),
            P("/v2/create-hashi-vault-target", 8));
  EXPECT_EQ(Post(svc().TargetUpdateHashiVault(Ctx()).Body(Named<TargetUpdateHashiVault>("v")), server_),
            P("/v2/target-update-hashi-vault", 8));
  // A path derived by splitting the C++ name at its capitals would give "rabbit-mq"; the service
  // writes one word, both here and in the newer form below, whose name is capitalised differently.
  EXPECT_EQ(Post(svc().UpdateRabbitMQTarget(Ctx()).Body(Named<UpdateRabbitMQTarget>("r")), server_),
            P("/v2/update-rabbitmq-target", 8));
  EXPECT_EQ(Post(svc().TargetCreateRabbitMq(Ctx()).Body(Named<TargetCreateRabbitMq>("r")), server_),
            P("/v2/target-create-rabbitmq", 8));
  EXPECT_EQ(Post(svc().TargetUpdateWindows(Ctx()).Body(Named<TargetUpdateWindows>("w")), server_),
            P("/v2/target-update-windows", 8));
  EXPECT_EQ(Post(svc().CreateDockerhubTarget(Ctx()).Body(Named<CreateDockerhubTarget>("h")), server_),
            P("/v2/create-dockerhub-target", 8));
}

TEST_F(TargetOperations, OlderAwsAndWindowsUpdatesAnswerFreeForm) {
  UpdateAWSTarget aws = Named<UpdateAWSTarget>("a");
  // An explicit false must still be sent: the body below holds "update-version":false, so a field
  // is left out for being unset, not for being false.
  aws.SetUpdateVersion(false);
  UpdateWindowsTarget win = Named<UpdateWindowsTarget>("w");
  // This flag is a string, so it travels in quotes, unlike the boolean above.
  win.SetUseTls("true");

  server_.Answer(200, R"({"name":"a","target_id":12,"changes":{"region":["us-east-1","eu-west-1"]}})");
  auto a = svc().UpdateAWSTarget(Ctx()).Body(aws).Execute();
  ASSERT_EQ(a.err, nullptr) << qv::ErrorText(a.err);
  EXPECT_EQ(Last().path, "/v2/update-aws-target");
  EXPECT_EQ(Last().body, R"({"access-key":"","access-key-id":"","name":"a","update-version":false})" "\n");
  ASSERT_TRUE(a.result.has_value());
  // The size counts top-level keys: name, target_id and changes make 3, however much is nested
  // under changes. It is asserted first because the lookups below need those keys.
  ASSERT_EQ(a.result->size(), 3u);
  EXPECT_EQ(a.result->at("target_id"), Any(12));
  EXPECT_EQ(a.result->at("changes")["region"][1], Any("eu-west-1"));

  // The answer given for the AWS call is still in force, so this map has 3 keys too.
  auto w = svc().UpdateWindowsTarget(Ctx()).Body(win).Execute();
  ASSERT_EQ(w.err, nullptr) << qv::ErrorText(w.err);
  EXPECT_EQ(Last().path, "/v2/update-windows-target");
  EXPECT_EQ(Last().body, R"({"hostname":"","name":"w","password":"","use-tls":"true","username":""})" "\n");
  ASSERT_TRUE(w.result.has_value());
  EXPECT_EQ(w.result->size(), 3u);

  // An empty object is still an answer: the map is present and holds nothing. An empty body,
  // further down, gives no map at all, and no error either.
  server_.Answer(200, "{}");
  auto empty = svc().UpdateWindowsTarget(Ctx()).Body(win).Execute();
  ASSERT_EQ(empty.err, nullptr);
  ASSERT_TRUE(empty.result.has_value());
  EXPECT_TRUE(empty.result->empty());

  server_.Answer(200, "");
  auto nothing = svc().UpdateAWSTarget(Ctx()).Body(aws).Execute();
  EXPECT_EQ(nothing.err, nullptr) << qv::ErrorText(nothing.err);
  EXPECT_FALSE(nothing.result.has_value());

  // JSON, but not an object: an error and no map.
  for (const char* body : {"[1,2]", "\"done\"", "7"}) {
    server_.Answer(200, body);
    auto not_object = svc().UpdateWindowsTarget(Ctx()).Body(win).Execute();
    // The error must be of this type for the caller to get at the raw body, which is kept as
    // received.
    auto gen = qv::ErrorAs<GenericOpenAPIError>(not_object.err);
    ASSERT_NE(gen, nullptr) << body;
    EXPECT_EQ(gen->Body(), body);
    EXPECT_FALSE(not_object.result.has_value()) << body;
  }
}

TEST_F(TargetOperations, DetailsUpdatesAnswerWhetherTheTargetWasUpdated) {
  server_.Answer(200, R"({"updated":false,"target_id":3})");
  UpdateRDPTargetDetails rdp = Named<UpdateRDPTargetDetails>("win01");
  rdp.SetProtectionKey("pk");
  rdp.SetHostPort("3389");
  auto out = svc().UpdateRDPTargetDetails(Ctx()).Body(rdp).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().path, "/v2/update-rdp-target-details");
  EXPECT_EQ(Last().body, R"({"host-port":"3389","name":"win01","protection_key":"pk"})" "\n");
  std::optional<UpdateTargetOutput>& r = out.result;
  ASSERT_TRUE(r.has_value());
  // Presence is checked apart from the value, since a false read back could otherwise not be told
  // from a missing key.
  EXPECT_TRUE(r->HasUpdated());
  EXPECT_FALSE(r->GetUpdated());

  server_.Answer(200, R"({"updated":true})");
  UpdateWebTargetDetails web = Named<UpdateWebTargetDetails>("site");
  web.SetUrl("https://site.example/?a=1&b=<2>");
  auto w = svc().UpdateWebTargetDetails(Ctx()).Body(web).Execute();
  ASSERT_EQ(w.err, nullptr) << qv::ErrorText(w.err);
  EXPECT_EQ(Last().path, "/v2/update-web-target-details");
  EXPECT_EQ(Last().body, R"({"name":"site","url":"https://site.example/?a=1\u0026b=\u003c2\u003e"})" "\n");
  ASSERT_TRUE(w.result.has_value());
  EXPECT_TRUE(w.result->GetUpdated());

  // The service's refusal: the status text as the error, its message in the model.
  server_.Answer(404, R"({"error":"target not found"})");
  auto missing = svc().UpdateRabbitMQTargetDetails(Ctx()).Body(Named<UpdateRabbitMQTargetDetails>("mq")).Execute();
  // The refused request did reach the server, so its path can be checked before the error is.
  EXPECT_EQ(Last().path, "/v2/update-rabbitmq-target-details");
  auto gen = qv::ErrorAs<GenericOpenAPIError>(missing.err);
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->Error(), "404 Not Found");
  ASSERT_NE(gen->ModelJSONError(), nullptr);
  EXPECT_EQ(gen->ModelJSONError()->GetError(), "target not found");
  EXPECT_FALSE(missing.result.has_value());
}

TEST_F(TargetOperations, BodyIsACopyTakenWhenGiven) {
  server_.Answer(200, R"({"target_id":1})");
  TargetUpdateGitlab g = Named<TargetUpdateGitlab>("before");
  // The builder holds its own record from here on, so neither the new name nor the added address
  // set below may show in the body.
  auto builder = svc().TargetUpdateGitlab(Ctx()).Body(g);
  g.SetName("after");
  g.SetGitlabUrl("https://gitlab.example");
  ASSERT_EQ(builder.Execute().err, nullptr);
  EXPECT_EQ(Last().path, "/v2/target-update-gitlab");
  EXPECT_EQ(Last().body, "{\"name\":\"before\"}\n");
  // The same builder sends its body again.
  ASSERT_EQ(builder.Execute().err, nullptr);
  // Two requests for two Execute calls: sending does not use up the builder.
  EXPECT_EQ(server_.SeenCount(), 2u);
  EXPECT_EQ(Last().body, "{\"name\":\"before\"}\n");
}

}  // namespace
}  // namespace quorvane
