// The migration and gateway configuration operations whose path, body or answer is out of the
// ordinary, through their typed builders against a real server on loopback: the status report's
// path, the personal-item migration that may go without a body, the required keys an update
// always sends, whole answers decoded, and answers of the wrong kind.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"
#include "tests/support/loopback_client.hpp"

#include "quorvane/operations/gateway_config.hpp"
#include "quorvane/operations/migrations.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Runs operations end to end over loopback. Each test first gives the server an answer, then
// builds a request, executes it and checks the error, the request the server saw and the decoded
// result. The answer stays in place for later calls until it is replaced, so one setting can serve
// several calls. The server, the client and the record of seen requests come from the shared test
// fixture, and expected answers are read from data files where they are long.
std::string Fixture(const char* name) { return ReadFixture(QV_GATEWAY_CONFIG_TESTDATA, name); }

using GatewayConfigOperations = testing::LoopbackClientTest;

TEST_F(GatewayConfigOperations, TheStatusReportHasItsOwnPath) {
  server_.Answer(200, R"({"migration_id":"mig-ad-01","migration_state":"running","targets":{"total":4,"migrated":1}})");
  GatewayStatusMigration req;
  req.SetName("corp-ad");
  auto out = svc().GatewayStatusMigration(Ctx()).Body(req).Execute();
  // The assertion ends the test on an error, printing its text, before the lines below look into a
  // result that would not be there.
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().path, "/v2/gateway-migration-status");
  // The body sent is the record's compact text followed by one line feed. The ID was not set and
  // the status request has no required keys, so only the name goes out.
  EXPECT_EQ(Last().body, "{\"name\":\"corp-ad\"}\n");
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(out.result->GetMigrationState(), "running");
  EXPECT_EQ(out.result->GetTargets().GetTotal(), 4);
  EXPECT_FALSE(out.result->HasRotatedSecrets());
}

TEST_F(GatewayConfigOperations, PersonalItemsMayGoWithoutABody) {
  server_.Answer(200, R"({"migration_items":{"total":12,"migrated":10,"skipped":2,"failed":0}})");
  GatewayMigratePersonalItems typed;
  // This value must never reach the server in the two calls of the loop; it is sent only by the
  // last call, which passes the record to Body.
  typed.SetVar1passwordEmail("it@example.com");
  // Neither Body nor the typed setter, then the typed setter alone: both send no body.
  for (auto call : {svc().GatewayMigratePersonalItems(Ctx()), svc().GatewayMigratePersonalItems(Ctx())
                                                                 .GatewayMigratePersonalItems(typed)}) {
    auto out = call.Execute();
    ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
    // Taken once, so that all the checks below concern the same request.
    testing::SeenRequest seen = Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v2/gateway-migrate-personal-items");
    EXPECT_EQ(seen.body, "");
    // The content type is sent even though the body is empty.
    EXPECT_EQ(seen.Get("Content-Type"), "application/json");
    EXPECT_EQ(seen.Get("Accept"), "application/json");
    ASSERT_TRUE(out.result.has_value());
    EXPECT_EQ(out.result->GetMigrationItems().GetMigrated(), 10);
    // The answer gives failed as 0. The getter alone could not tell that from a missing count, so
    // presence is checked.
    EXPECT_TRUE(out.result->GetMigrationItems().HasFailed());
  }
  // The same record passed through Body is sent, which shows that the empty bodies above come from
  // how it was handed over and not from its content.
  auto with = svc().GatewayMigratePersonalItems(Ctx()).Body(typed).Execute();
  ASSERT_EQ(with.err, nullptr) << qv::ErrorText(with.err);
  EXPECT_EQ(Last().body, "{\"1password-email\":\"it@example.com\"}\n");
  // Two calls in the loop and one here: every call reached the server exactly once.
  EXPECT_EQ(server_.SeenCount(), 3u);
}

TEST_F(GatewayConfigOperations, AnUpdateSendsTheRequiredSettingsEmpty) {
  server_.Answer(200, R"({"migration_name":"aws-eu"})");
  GatewayUpdateMigration req;
  // Only the name and the region are set. The three required settings are added empty, while the
  // unset ID and new name stay out of the body.
  req.SetName("aws-eu");
  req.SetAwsRegion("eu-west-1");
  auto out = svc().GatewayUpdateMigration(Ctx()).Body(req).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().path, "/v2/gateway-update-migration");
  EXPECT_EQ(Last().body,
            "{\"aws-region\":\"eu-west-1\",\"name\":\"aws-eu\",\"si-target-name\":\"\",\"si-users-path-template\":\"\","
            "\"target-location\":\"\"}\n");
  EXPECT_EQ(out.result->GetMigrationName(), "aws-eu");
}

TEST_F(GatewayConfigOperations, TheWholeConfigurationIsDecoded) {
  server_.Answer(200, Fixture("gateway_config.json"));
  // An empty record given to Body is sent as {}, unlike a call without Body for the personal
  // items, which sends nothing.
  auto out = svc().GatewayGetConfig(Ctx()).Body(GatewayGetConfig{}).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().path, "/v2/gateway-get-config");
  EXPECT_EQ(Last().body, "{}\n");
  ASSERT_TRUE(out.result.has_value());
  // Comparing the whole text written again with a second data file catches a field that was
  // dropped, misspelt or read into the wrong place, without a getter check for each one.
  EXPECT_EQ(Json(*out.result), Fixture("gateway_config.canonical.json"));
  // The value is 2^40, which a 32-bit field could not hold.
  EXPECT_EQ(out.result->GetSaml().GetDefaultProtectionKeyId(), 1099511627776LL);
  EXPECT_TRUE(out.result->GetCache().GetProactiveCacheEnable());
}

TEST_F(GatewayConfigOperations, TheChangeRecordOfAKubernetesAuthCreation) {
  server_.Answer(200, Fixture("k8s_auth_config_change.json"));
  GatewayCreateK8SAuthConfig req;
  req.SetName("prod-cluster");
  req.SetAccessId("p-k8s901");
  req.SetK8sHost("https://10.0.0.1:6443");
  req.SetSigningKey("c2lnbmluZy1rZXk=");
  // The request takes this switch as a text, while the stored record read back in the next test
  // has it as a boolean under another key.
  req.SetDisableIssuerValidation("true");
  auto out = svc().GatewayCreateK8SAuthConfig(Ctx()).Body(req).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().path, "/v2/gateway-create-k8s-auth-config");
  // The expected keys are in byte order, not in the order of the setters above: access-id comes
  // first though the name was set first.
  EXPECT_EQ(Last().body,
            "{\"access-id\":\"p-k8s901\",\"disable-issuer-validation\":\"true\",\"k8s-host\":\"https://10.0.0.1:6443\","
            "\"name\":\"prod-cluster\",\"signing-key\":\"c2lnbmluZy1rZXk=\"}\n");
  ASSERT_TRUE(out.result.has_value());
  EXPECT_EQ(Json(*out.result), Fixture("k8s_auth_config_change.canonical.json"));
  const ConfigChange& change = out.result->GetPartsChange();
  // A double cannot hold this stamp: near 1.7e18 its values lie 256 apart, so the last digits
  // would change. The equality shows that it is read as an integer.
  EXPECT_EQ(change.GetUpdateStamp(), 1714824000123456789LL);
  EXPECT_EQ(change.GetConfigHash().GetMQueue(), "mq5");
  EXPECT_TRUE(change.GetConfigHash().HasProducers());
  // The rotators are compared as a free-form value, so the expectation is parsed from JSON rather
  // than built as a list of texts.
  EXPECT_EQ(change.GetConfigHash().GetRotators(), Any::parse(R"(["r17","r18"])"));
  const K8SAuthsConfigLastChange& k8s = change.GetLastChange().GetLastK8sAuthsChange();
  EXPECT_EQ(k8s.GetCreatedK8sAuthsIds(), (List<Text>{"k8s-9b0e"}));
  // Presence is what counts for these two: the changed IDs were given in the answer, the deleted
  // ones were not.
  EXPECT_TRUE(k8s.HasChangedK8sAuthsIds());
  EXPECT_FALSE(k8s.HasDeletedK8sAuthsIds());
  // The producer errors are free-form too. Numbers inside them are compared as floating point,
  // hence 3.0 for the attempts.
  EXPECT_EQ(change.GetLastStatus().GetProducersErrors()["/dynamic/aws-admin"]["attempts"], Any(3.0));
  EXPECT_EQ(change.GetLastStatus().GetMigrationsStatus().GetLastStatuses().at("mig-ad-01"), "finished");
  EXPECT_TRUE(change.GetRequiredActivity().GetMigrationsRequiredActivity().at("mig-si-01"));
}

TEST_F(GatewayConfigOperations, AReadOfOneKubernetesAuthCarriesItsProtectionKey) {
  // The answer holds both k8s_host and k8s-host. Only the underscore spelling is a key of the
  // stored record, so "ignored" must not replace the address although it comes later.
  server_.Answer(200, R"({"name":"prod-cluster","protection_key":"/keys/k8s","k8s_host":"https://10.0.0.1:6443",)"
                      R"("disable_iss_validation":true,"k8s-host":"ignored"})");
  GatewayGetK8SAuthConfig req;
  req.SetName("prod-cluster");
  auto out = svc().GatewayGetK8SAuthConfig(Ctx()).Body(req).Execute();
  ASSERT_EQ(out.err, nullptr) << qv::ErrorText(out.err);
  EXPECT_EQ(Last().body, "{\"name\":\"prod-cluster\"}\n");
  EXPECT_EQ(out.result->GetProtectionKey(), "/keys/k8s");
  EXPECT_TRUE(out.result->GetDisableIssValidation());
  EXPECT_EQ(Json(*out.result), R"({"disable_iss_validation":true,"k8s_host":"https://10.0.0.1:6443",)"
                               R"("name":"prod-cluster","protection_key":"/keys/k8s"})");
}

// A value of another kind than the record's fails the call, with the answer kept in the error.
TEST_F(GatewayConfigOperations, AnswersOfTheWrongKindFailTheCall) {
  // Pairs an answer with the operation that has to read it. The operations give results of
  // different types, so each function returns only the error, which lets one loop run them all.
  // The server answers 200 each time, so the failure comes from decoding alone: the first answer,
  // for instance, gives a key ID as the number 12 where a text is needed.
  struct Case {
    const char* answer;
    std::function<qv::Err(V2ApiService&)> call;
  } cases[] = {
      {R"({"default_protection_key_id":12,"saml_access_id":"p"})",
       [](V2ApiService& s) { return s.GatewayGetDefaults(Ctx()).Body({}).Execute().err; }},
      {R"({"ldap_enable":"true"})",
       [](V2ApiService& s) { return s.GatewayGetLdapAuthConfig(Ctx()).Body({}).Execute().err; }},
      {R"({"cache_ttl":60})", [](V2ApiService& s) { return s.GatewayGetCache(Ctx()).Body({}).Execute().err; }},
      {R"({"body":{"k8s_migrations":[{"payload":{"ca":"LS0t"}}]}})",
       [](V2ApiService& s) { return s.GatewayListMigration(Ctx()).Body({}).Execute().err; }},
      {R"({"parts_change":{"update_stamp":"1"}})",
       [](V2ApiService& s) { return s.GatewayDeleteK8SAuthConfig(Ctx()).Body({}).Execute().err; }},
  };
  for (const auto& c : cases) {
    // Adds the answer to any failure message, since the assertions are the same for every case.
    SCOPED_TRACE(c.answer);
    server_.Answer(200, c.answer);
    qv::Err err = c.call(svc());
    // Looks for the API error type within the returned error. The check on the next line must stop
    // the test when it is not found, because the pointer is used after it.
    auto gen = qv::ErrorAs<GenericOpenAPIError>(err);
    ASSERT_NE(gen, nullptr);
    // The answer is kept byte for byte, so a caller can still inspect what could not be decoded.
    EXPECT_EQ(gen->Body(), c.answer);
    EXPECT_FALSE(gen->Error().empty());
  }
  // The same protection key ID as a text is what the read of the defaults takes.
  server_.Answer(200, R"({"default_protection_key_id":"12","dowk_route_version":3,"notify_on_status_change":false})");
  auto ok = svc().GatewayGetDefaults(Ctx()).Body({}).Execute();
  ASSERT_EQ(ok.err, nullptr) << qv::ErrorText(ok.err);
  EXPECT_EQ(ok.result->GetDefaultProtectionKeyId(), "12");
  // The answer carries false here. Has reports that the key was given, whatever its value.
  EXPECT_TRUE(ok.result->HasNotifyOnStatusChange());
}

TEST_F(GatewayConfigOperations, AnEmptyAnswerGivesNoResult) {
  server_.Answer(200, "");
  auto cache = svc().GatewayGetCache(Ctx()).Body({}).Execute();
  // An empty 200 answer is no error, yet there is no result either. A caller therefore has to test
  // has_value as well as err before using the result.
  EXPECT_EQ(cache.err, nullptr) << qv::ErrorText(cache.err);
  EXPECT_FALSE(cache.result.has_value());
  auto migration = svc().GatewayGetMigration(Ctx()).Body({}).Execute();
  EXPECT_EQ(migration.err, nullptr) << qv::ErrorText(migration.err);
  EXPECT_FALSE(migration.result.has_value());
}

TEST_F(GatewayConfigOperations, UpdatesWithNothingSetGoAsEmptyObjects) {
  // This one answer serves all three updates below.
  server_.Answer(200, R"({"updated":true})");
  auto cache = svc().GatewayUpdateCache(Ctx()).Body(GatewayUpdateCache{}).Execute();
  ASSERT_EQ(cache.err, nullptr) << qv::ErrorText(cache.err);
  EXPECT_EQ(Last().body, "{}\n");
  EXPECT_TRUE(cache.result->GetUpdated());
  GatewayUpdateDefaults d;
  // The switch is a text, so "false" is an ordinary value that is sent like any other.
  d.SetEventOnStatusChange("false");
  auto defaults = svc().GatewayUpdateDefaults(Ctx()).Body(d).Execute();
  ASSERT_EQ(defaults.err, nullptr) << qv::ErrorText(defaults.err);
  EXPECT_EQ(Last().path, "/v2/gateway-update-defaults");
  EXPECT_EQ(Last().body, "{\"event-on-status-change\":\"false\"}\n");
  auto ldap = svc().GatewayUpdateLdapAuthConfig(Ctx()).Body({}).Execute();
  ASSERT_EQ(ldap.err, nullptr) << qv::ErrorText(ldap.err);
  EXPECT_EQ(Last().body, "{}\n");
  EXPECT_TRUE(ldap.result->GetUpdated());
}

}  // namespace
}  // namespace quorvane
