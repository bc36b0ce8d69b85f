// The NoSQL, directory, DevOps and custom dynamic-secret requests as they are written: the four
// forms of a kind carry one key set (the gateway forms lack the description, the updates add a
// new name), "ProviderType" leads the LDAP bodies, required keys beyond the name are written
// when never set, and values that read as numbers or flags go out in the kind the service takes.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/records/dynamic-secrets-devops/all.hpp"
#include "quorvane/records/dynamic-secrets-directory/all.hpp"
#include "quorvane/records/dynamic-secrets-nosql/all.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

using Desc = codec::RecordDesc;

// The forms of one kind; a kind served by one family only has null for the other two.
struct Forms {
  const char* kind;
  const Desc* create;
  const Desc* update;
  const Desc* gateway_create;
  const Desc* gateway_update;
};

template <class R>
const Desc* D() {
  return &R::Descriptor();
}

// Built on first use, inside the tests: a descriptor must not be made during static
// initialisation, before the codec's own tables are ready.
const std::vector<Forms>& AllForms() {
  static const std::vector<Forms> forms = {
      {"redis", D<DynamicSecretCreateRedis>(), D<DynamicSecretUpdateRedis>(), D<GatewayCreateProducerRedis>(),
       D<GatewayUpdateProducerRedis>()},
      {"mongodb", D<DynamicSecretCreateMongoDb>(), D<DynamicSecretUpdateMongoDb>(), D<GatewayCreateProducerMongo>(),
       D<GatewayUpdateProducerMongo>()},
      {"rabbitmq", D<DynamicSecretCreateRabbitMq>(), D<DynamicSecretUpdateRabbitMq>(),
       D<GatewayCreateProducerRabbitMQ>(), D<GatewayUpdateProducerRabbitMQ>()},
      {"cassandra", D<DynamicSecretCreateCassandra>(), D<DynamicSecretUpdateCassandra>(),
       D<GatewayCreateProducerCassandra>(), D<GatewayUpdateProducerCassandra>()},
      {"ldap", D<DynamicSecretCreateLdap>(), D<DynamicSecretUpdateLdap>(), D<GatewayCreateProducerLdap>(),
       D<GatewayUpdateProducerLdap>()},
      {"ping", D<DynamicSecretCreatePing>(), D<DynamicSecretUpdatePing>(), D<GatewayCreateProducerPing>(),
       D<GatewayUpdateProducerPing>()},
      {"rdp", D<DynamicSecretCreateRdp>(), D<DynamicSecretUpdateRdp>(), D<GatewayCreateProducerRdp>(),
       D<GatewayUpdateProducerRdp>()},
      {"artifactory", D<DynamicSecretCreateArtifactory>(), D<DynamicSecretUpdateArtifactory>(),
       D<GatewayCreateProducerArtifactory>(), D<GatewayUpdateProducerArtifactory>()},
      {"custom", D<DynamicSecretCreateCustom>(), D<DynamicSecretUpdateCustom>(), D<GatewayCreateProducerCustom>(),
       D<GatewayUpdateProducerCustom>()},
      {"dockerhub", D<DynamicSecretCreateDockerhub>(), D<DynamicSecretUpdateDockerhub>(),
       D<GatewayCreateProducerDockerhub>(), D<GatewayUpdateProducerDockerhub>()},
      {"github", D<DynamicSecretCreateGithub>(), D<DynamicSecretUpdateGithub>(), D<GatewayCreateProducerGithub>(),
       D<GatewayUpdateProducerGithub>()},
      {"venafi", D<DynamicSecretCreateVenafi>(), D<DynamicSecretUpdateVenafi>(), D<GatewayCreateProducerVenafi>(),
       D<GatewayUpdateProducerVenafi>()},
      {"gitlab", D<DynamicSecretCreateGitlab>(), D<DynamicSecretUpdateGitlab>(), nullptr, nullptr},
      {"chef", nullptr, nullptr, D<GatewayCreateProducerChef>(), D<GatewayUpdateProducerChef>()},
  };
  return forms;
}

// `to` must hold the properties of `from` less `less` plus `plus` (either may be empty), each
// with the same kind and the same required mark.
void ExpectDerived(const Desc& from, const Desc& to, std::string_view less, std::string_view plus) {
  SCOPED_TRACE(std::string(from.name) + " -> " + std::string(to.name));
  std::set<std::string_view> want, have;
  for (const auto& f : from.fields)
    if (f.key != less) want.insert(f.key);
  if (!plus.empty()) want.insert(plus);
  for (const auto& f : to.fields) have.insert(f.key);
  EXPECT_EQ(have, want);
  for (const auto& t : to.fields)
    for (const auto& f : from.fields)
      if (t.key == f.key) {
        EXPECT_EQ(t.type, f.type) << "the kind of " << t.key;
        EXPECT_EQ(t.required, f.required) << "the required mark of " << t.key;
      }
  EXPECT_TRUE(to.has_required);
}

TEST(Forms, EachFormOfAKindCarriesTheSameSettings) {
  for (const Forms& k : AllForms()) {
    SCOPED_TRACE(k.kind);
    if (k.create) ExpectDerived(*k.create, *k.update, "", "new-name");
    if (k.create && k.gateway_create) ExpectDerived(*k.create, *k.gateway_create, "description", "");
    if (k.update && k.gateway_update) ExpectDerived(*k.update, *k.gateway_update, "description", "");
    if (k.gateway_create) ExpectDerived(*k.gateway_create, *k.gateway_update, "", "new-name");
  }
}

TEST(Forms, TheGatewayFormsNeverCarryADescription) {
  for (const Forms& k : AllForms()) {
    for (const Desc* d : {k.gateway_create, k.gateway_update}) {
      if (!d) continue;
      for (const auto& f : d->fields) EXPECT_NE(f.key, "description") << d->name;
    }
  }
}

// Sets every property of an LDAP form, the last in key order first, and expects the body.
template <class R>
std::string LdapBody() {
  R r;
  r.SetUserTtl("1h");
  r.SetTarget({"t1"});
  r.SetDeleteProtection("true");
  r.SetBindDn("cn=admin,dc=example,dc=com");
  r.SetName("/ldap/ops");
  r.SetProviderType("active-directory");
  return Json(r);
}

struct Written {
  const char* label;
  std::function<std::string()> write;
  const char* json;
};

const Written kWritten[] = {
    // "ProviderType" sorts before every lower-case key, and so leads each LDAP body.
    {"LdapCreate", LdapBody<DynamicSecretCreateLdap>,
     R"({"ProviderType":"active-directory","bind-dn":"cn=admin,dc=example,dc=com","delete_protection":"true",)"
     R"("name":"/ldap/ops","target":["t1"],"user-ttl":"1h"})"},
    {"LdapUpdate", LdapBody<DynamicSecretUpdateLdap>,
     R"({"ProviderType":"active-directory","bind-dn":"cn=admin,dc=example,dc=com","delete_protection":"true",)"
     R"("name":"/ldap/ops","target":["t1"],"user-ttl":"1h"})"},
    {"LdapGatewayCreate", LdapBody<GatewayCreateProducerLdap>,
     R"({"ProviderType":"active-directory","bind-dn":"cn=admin,dc=example,dc=com","delete_protection":"true",)"
     R"("name":"/ldap/ops","target":["t1"],"user-ttl":"1h"})"},
    {"LdapGatewayUpdate", LdapBody<GatewayUpdateProducerLdap>,
     R"({"ProviderType":"active-directory","bind-dn":"cn=admin,dc=example,dc=com","delete_protection":"true",)"
     R"("name":"/ldap/ops","target":["t1"],"user-ttl":"1h"})"},

    // Required keys beyond the name go out as empty texts when never set.
    {"ArtifactoryNeverSet", [] { return Json(DynamicSecretUpdateArtifactory{}); },
     R"({"artifactory-token-audience":"","artifactory-token-scope":"","name":""})"},
    {"ArtifactoryGatewayUpdateNeverSet", [] { return Json(GatewayUpdateProducerArtifactory{}); },
     R"({"artifactory-token-audience":"","artifactory-token-scope":"","name":""})"},
    {"CustomNeverSet", [] { return Json(GatewayUpdateProducerCustom{}); },
     R"({"create-sync-url":"","name":"","revoke-sync-url":""})"},
    {"GitlabNeverSet", [] { return Json(DynamicSecretCreateGitlab{}); },
     R"({"gitlab-access-type":"","gitlab-token-scopes":"","name":""})"},
    {"ChefNeverSet", [] { return Json(GatewayCreateProducerChef{}); }, R"({"name":""})"},

    // Set counts, not the value: false, 0 and an empty list are written.
    {"RdpZeroAndFalse",
     [] {
       GatewayCreateProducerRdp r;
       r.SetJson(false);
       r.SetSecureAccessDelay(0);
       return Json(r);
     },
     R"({"json":false,"name":"","secure-access-delay":0})"},
    {"RdpEmptyHosts",
     [] {
       GatewayCreateProducerRdp r;
       r.SetName("a");
       r.SetSecureAccessHost({});
       return Json(r);
     },
     R"({"name":"a","secure-access-host":[]})"},

    // Ports, lengths, times to live and flags that the service takes as text.
    {"RedisTextNumbers",
     [] {
       GatewayCreateProducerRedis r;
       r.SetName("r");
       r.SetPort("6379");
       r.SetPasswordLength("");
       r.SetUserTtl("30m");
       r.SetDeleteProtection("true");
       r.SetSsl(false);
       r.SetTags({});
       return Json(r);
     },
     R"({"delete_protection":"true","name":"r","password-length":"","port":"6379","ssl":false,"tags":[],)"
     R"("user-ttl":"30m"})"},
    {"RdpFixedUserOnlyIsText",
     [] {
       DynamicSecretCreateRdp r;
       r.SetName("rdp");
       r.SetFixedUserOnly("false");
       r.SetAllowUserExtendSession(-1);
       r.SetWarnUserBeforeExpiration(0);
       r.SetRdpHostPort("3389");
       return Json(r);
     },
     R"({"allow-user-extend-session":-1,"fixed-user-only":"false","name":"rdp","rdp-host-port":"3389",)"
     R"("warn-user-before-expiration":0})"},
    {"VenafiDomainsAreAList",
     [] {
       GatewayCreateProducerVenafi r;
       r.SetName("v");
       r.SetAllowedDomains({"example.com", "example.org"});
       r.SetAllowSubdomains(false);
       r.SetSignUsingQuorvanePki(true);
       r.SetSignerKeyName("k");
       r.SetAdminRotationIntervalDays(-7);
       return Json(r);
     },
     R"({"admin-rotation-interval-days":-7,"allow-subdomains":false,"allowed-domains":["example.com",)"
     R"("example.org"],"name":"v","sign-using-quorvane-pki":true,"signer-key-name":"k"})"},
    {"GithubIdsAreNumbers",
     [] {
       DynamicSecretUpdateGithub r;
       r.SetName("g");
       r.SetGithubAppId(0);
       r.SetInstallationId(-42);
       r.SetTokenPermissions({});
       r.SetTokenTtl("1h");
       r.SetToken("t");
       return Json(r);
     },
     R"({"github-app-id":0,"installation-id":-42,"name":"g","token":"t","token-permissions":[],"token-ttl":"1h"})"},
    // A payload of JSON text is one string, never a nested object; the largest time-out stays whole.
    {"CustomPayloadAndTimeout",
     [] {
       DynamicSecretCreateCustom r;
       r.SetName("c");
       r.SetCreateSyncUrl("https://hooks.example.com/create");
       r.SetRevokeSyncUrl("https://hooks.example.com/revoke");
       r.SetPayload(R"({"team":"ops"})");
       r.SetTimeoutSec(9223372036854775807LL);
       r.SetEnableAdminRotation(false);
       return Json(r);
     },
     R"({"create-sync-url":"https://hooks.example.com/create","enable-admin-rotation":false,"name":"c",)"
     R"("payload":"{\"team\":\"ops\"}","revoke-sync-url":"https://hooks.example.com/revoke",)"
     R"("timeout-sec":9223372036854775807})"},
    // Passwords may hold what HTML escaping touches.
    {"PasswordEscaped",
     [] {
       DynamicSecretUpdateRabbitMq r;
       r.SetName("mq");
       r.SetRabbitmqAdminPwd("<p&w>");
       r.SetRabbitmqUserTags("administrator");
       return Json(r);
     },
     R"({"name":"mq","rabbitmq-admin-pwd":"\u003cp\u0026w\u003e","rabbitmq-user-tags":"administrator"})"},
};

class Writing : public ::testing::TestWithParam<Written> {};

TEST_P(Writing, GivesTheBodyTheServiceTakes) { EXPECT_EQ(GetParam().write(), GetParam().json); }

INSTANTIATE_TEST_SUITE_P(Requests, Writing, ::testing::ValuesIn(kWritten),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Requests, ANewNameIsWrittenOnlyWhenSet) {
  GatewayUpdateProducerMongo u;
  u.SetName("m");
  EXPECT_EQ(Json(u), R"({"name":"m"})");
  u.SetNewName("m2");
  u.SetSecureAccessDelay(0);
  u.SetMongodbRoles("[{\"role\":\"read\"}]");
  EXPECT_EQ(Json(u), R"({"mongodb-roles":"[{\"role\":\"read\"}]","name":"m","new-name":"m2","secure-access-delay":0})");
  u.SetNewName(std::nullopt);
  u.SetSecureAccessDelay(std::nullopt);
  EXPECT_EQ(Json(u), R"({"mongodb-roles":"[{\"role\":\"read\"}]","name":"m"})");
}

TEST(Answers, AProducerOutputWithoutDetailsIsAnEmptyObject) {
  GatewayCreateProducerChefOutput out;
  EXPECT_EQ(Json(out), "{}");
  EXPECT_FALSE(out.HasProducerDetails());
  EXPECT_EQ(Json(out.GetProducerDetails()), "{}");
  out.SetProducerDetails(DSProducerDetails{});
  EXPECT_TRUE(out.HasProducerDetails());
  EXPECT_EQ(Json(out), R"({"producer_details":{}})");
}

}  // namespace
}  // namespace quorvane
