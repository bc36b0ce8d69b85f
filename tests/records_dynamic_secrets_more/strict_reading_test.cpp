// Strict reading of the NoSQL, directory, DevOps and custom dynamic-secret requests: the
// required keys are tested first, in their order and by presence only (null passes, a key in
// other letters does not); then keys the form lacks (a gateway form has no "description", a
// creation no "new-name") and values of the wrong JSON kind are refused, the record left as it
// was; a reading that succeeds replaces the whole record.
#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/dynamic-secrets-devops/all.hpp"
#include "quorvane/records/dynamic-secrets-directory/all.hpp"
#include "quorvane/records/dynamic-secrets-nosql/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

const char* kNamed = R"({"json":true,"name":"old","tags":["t"]})";
const char* kArtifactory = R"({"artifactory-token-audience":"a0","artifactory-token-scope":"s0","name":"old"})";
const char* kCustom = R"({"create-sync-url":"c0","name":"old","revoke-sync-url":"r0","timeout-sec":30})";
const char* kGitlab = R"({"gitlab-access-type":"group","gitlab-token-scopes":"api","gitlab-url":"u0","name":"old"})";

const Case kCases[] = {
    // LDAP: "ProviderType" exactly as the service spells it; the key names decide, not the words.
    {"LdapProviderType", Into<DynamicSecretCreateLdap>(kNamed), R"({"ProviderType":"openldap","name":"n"})",
     Expect::kOk, R"({"ProviderType":"openldap","name":"n"})"},
    {"LdapProviderTypeInKebabCase", Into<DynamicSecretCreateLdap>(kNamed),
     R"({"name":"n","provider-type":"openldap"})", Expect::kRefused},
    {"LdapHyphenatedDeleteProtection", Into<GatewayUpdateProducerLdap>(kNamed),
     R"({"delete-protection":"true","name":"n"})", Expect::kRefused},
    {"LdapTargetAsText", Into<DynamicSecretUpdateLdap>(kNamed), R"({"name":"n","target":"t"})", Expect::kRefused},
    {"LdapGatewayCreateNewName", Into<GatewayCreateProducerLdap>(kNamed), R"({"name":"n","new-name":"m"})",
     Expect::kRefused},
    {"LdapGatewayUpdateDescription", Into<GatewayUpdateProducerLdap>(kNamed), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"LdapUpdateDescriptionAndNewName", Into<DynamicSecretUpdateLdap>(kNamed),
     R"({"description":"d","name":"n","new-name":"m"})", Expect::kOk, R"({"description":"d","name":"n","new-name":"m"})"},
    // The presence of the name is tested before anything else.
    {"LdapLacksNameBesideAForeignKey", Into<GatewayCreateProducerLdap>(kNamed),
     R"({"bind-dn":"b","no-such-key":1,"secure-access-delay":"x"})", Expect::kMissing, "name"},

    // Ping and RDP: ports and switches that the service takes as text.
    {"PingPortAsNumber", Into<GatewayCreateProducerPing>(kNamed), R"({"name":"n","ping-administrative-port":9999})",
     Expect::kRefused},
    {"PingReplayPreventionAsBool", Into<DynamicSecretUpdatePing>(kNamed),
     R"({"name":"n","ping-enforce-replay-prevention":true})", Expect::kRefused},
    {"PingNullListLeavesItUnset", Into<GatewayUpdateProducerPing>(kNamed), R"({"name":"a","tags":null})", Expect::kOk,
     R"({"name":"a"})"},
    {"RdpFixedUserOnlyAsBool", Into<DynamicSecretCreateRdp>(kNamed), R"({"fixed-user-only":true,"name":"n"})",
     Expect::kRefused},
    {"RdpWarnWithFraction", Into<GatewayUpdateProducerRdp>(kNamed), R"({"name":"n","warn-user-before-expiration":1.5})",
     Expect::kRefused},
    {"RdpExtendSessionBeyond64Bits", Into<DynamicSecretUpdateRdp>(kNamed),
     R"({"allow-user-extend-session":9223372036854775808,"name":"n"})", Expect::kRefused},
    {"RdpNameNull", Into<GatewayCreateProducerRdp>(kNamed), R"({"name":null,"rdp-host-name":"h"})", Expect::kOk,
     R"({"name":"","rdp-host-name":"h"})"},

    // NoSQL stores and brokers.
    {"RedisPortAsNumber", Into<DynamicSecretCreateRedis>(kNamed), R"({"name":"n","port":6379})", Expect::kRefused},
    {"RedisSslAsText", Into<GatewayUpdateProducerRedis>(kNamed), R"({"name":"n","ssl":"true"})", Expect::kRefused},
    {"MongoDelayAsText", Into<DynamicSecretUpdateMongoDb>(kNamed), R"({"name":"n","secure-access-delay":"5"})",
     Expect::kRefused},
    {"MongoGatewayDescription", Into<GatewayCreateProducerMongo>(kNamed), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"RabbitUserTagsAsList", Into<GatewayCreateProducerRabbitMQ>(kNamed), R"({"name":"n","rabbitmq-user-tags":["a"]})",
     Expect::kRefused},
    {"RabbitCreateNewName", Into<DynamicSecretCreateRabbitMq>(kNamed), R"({"name":"n","new-name":"m"})",
     Expect::kRefused},
    {"CassandraKeyInCapitals", Into<DynamicSecretCreateCassandra>(kNamed), R"({"CASSANDRA-HOSTS":"h","name":"n"})",
     Expect::kOk, R"({"cassandra-hosts":"h","name":"n"})"},
    {"CassandraNameInCapitalsIsNoName", Into<GatewayCreateProducerCassandra>(kNamed), R"({"NAME":"n"})",
     Expect::kMissing, "name"},

    // Artifactory: the token audience and scope are required beside the name, tested first.
    {"ArtifactoryOnlyName", Into<DynamicSecretCreateArtifactory>(kArtifactory), R"({"name":"n"})", Expect::kMissing,
     "artifactory-token-audience"},
    {"ArtifactoryNull", Into<GatewayUpdateProducerArtifactory>(kArtifactory), "null", Expect::kMissing,
     "artifactory-token-audience"},
    {"ArtifactoryLacksScope", Into<GatewayUpdateProducerArtifactory>(kArtifactory),
     R"({"artifactory-token-audience":"a","description":"d","name":"n"})", Expect::kMissing, "artifactory-token-scope"},
    {"ArtifactoryLacksName", Into<GatewayCreateProducerArtifactory>(kArtifactory),
     R"({"artifactory-token-audience":"a","artifactory-token-scope":"s"})", Expect::kMissing, "name"},
    {"ArtifactoryGatewayDescription", Into<GatewayCreateProducerArtifactory>(kArtifactory),
     R"({"artifactory-token-audience":"a","artifactory-token-scope":"s","description":"d","name":"n"})",
     Expect::kRefused},
    {"ArtifactoryReplacesWholeRecord", Into<DynamicSecretUpdateArtifactory>(kArtifactory),
     R"({"artifactory-token-audience":null,"artifactory-token-scope":"s","base-url":"u","name":"n"})", Expect::kOk,
     R"({"artifactory-token-audience":"","artifactory-token-scope":"s","base-url":"u","name":"n"})"},

    // Custom producers: both sync URLs are required, in the order create, name, revoke.
    {"CustomOnlyName", Into<DynamicSecretCreateCustom>(kCustom), R"({"name":"n"})", Expect::kMissing,
     "create-sync-url"},
    {"CustomLacksRevoke", Into<GatewayUpdateProducerCustom>(kCustom), R"({"create-sync-url":"c","name":"n"})",
     Expect::kMissing, "revoke-sync-url"},
    {"CustomLacksRevokeBesideAForeignKey", Into<GatewayCreateProducerCustom>(kCustom),
     R"({"create-sync-url":"c","name":"n","target-name":"t"})", Expect::kMissing, "revoke-sync-url"},
    {"CustomLacksName", Into<DynamicSecretUpdateCustom>(kCustom), R"({"create-sync-url":"c","revoke-sync-url":"r"})",
     Expect::kMissing, "name"},
    {"CustomHasNoTargetName", Into<DynamicSecretCreateCustom>(kCustom),
     R"({"create-sync-url":"c","name":"n","revoke-sync-url":"r","target-name":"t"})", Expect::kRefused},
    {"CustomTimeoutAsText", Into<DynamicSecretUpdateCustom>(kCustom),
     R"({"create-sync-url":"c","name":"n","revoke-sync-url":"r","timeout-sec":"30"})", Expect::kRefused},
    {"CustomTimeoutWithExponent", Into<GatewayCreateProducerCustom>(kCustom),
     R"({"create-sync-url":"c","name":"n","revoke-sync-url":"r","timeout-sec":3e1})", Expect::kRefused},
    {"CustomLargestTimeout", Into<GatewayUpdateProducerCustom>(kCustom),
     R"({"create-sync-url":"c","name":"n","new-name":"m","revoke-sync-url":"r","timeout-sec":9223372036854775807})",
     Expect::kOk,
     R"({"create-sync-url":"c","name":"n","new-name":"m","revoke-sync-url":"r","timeout-sec":9223372036854775807})"},

    // GitLab: the access type and the token scopes are required; "Name" is not "name".
    {"GitlabOnlyName", Into<DynamicSecretCreateGitlab>(kGitlab), R"({"name":"n"})", Expect::kMissing,
     "gitlab-access-type"},
    {"GitlabLacksScopes", Into<DynamicSecretUpdateGitlab>(kGitlab), R"({"gitlab-access-type":"g","name":"n"})",
     Expect::kMissing, "gitlab-token-scopes"},
    {"GitlabNameInCapitals", Into<DynamicSecretUpdateGitlab>(kGitlab),
     R"({"Name":"n","gitlab-access-type":"g","gitlab-token-scopes":"api"})", Expect::kMissing, "name"},
    {"GitlabRequiredOnly", Into<DynamicSecretCreateGitlab>(kGitlab),
     R"({"gitlab-access-type":"g","gitlab-token-scopes":"api","name":"n"})", Expect::kOk,
     R"({"gitlab-access-type":"g","gitlab-token-scopes":"api","name":"n"})"},
    {"GitlabScopesAsList", Into<DynamicSecretCreateGitlab>(kGitlab),
     R"({"gitlab-access-type":"g","gitlab-token-scopes":["api"],"name":"n"})", Expect::kRefused},

    // Docker Hub, GitHub, Chef and Venafi.
    {"DockerhubScopesAsList", Into<GatewayCreateProducerDockerhub>(kNamed),
     R"({"dockerhub-token-scopes":["repo:read"],"name":"n"})", Expect::kRefused},
    {"DockerhubNameAsNumber", Into<DynamicSecretCreateDockerhub>(kNamed), R"({"name":7})", Expect::kRefused},
    {"GithubAppIdAsText", Into<GatewayUpdateProducerGithub>(kNamed), R"({"github-app-id":"1","name":"n"})",
     Expect::kRefused},
    {"GithubHasNoUserTtl", Into<DynamicSecretCreateGithub>(kNamed), R"({"name":"n","user-ttl":"1h"})",
     Expect::kRefused},
    {"GithubLacksNameBesideAnId", Into<GatewayCreateProducerGithub>(kNamed), R"({"github-app-id":1})",
     Expect::kMissing, "name"},
    {"ChefSkipSslAsText", Into<GatewayCreateProducerChef>(kNamed), R"({"name":"n","skip-ssl":"true"})",
     Expect::kRefused},
    {"ChefCreateNewName", Into<GatewayCreateProducerChef>(kNamed), R"({"name":"n","new-name":"m"})", Expect::kRefused},
    {"ChefUpdateNewName", Into<GatewayUpdateProducerChef>(kNamed), R"({"name":"n","new-name":"m"})", Expect::kOk,
     R"({"name":"n","new-name":"m"})"},
    {"VenafiDomainsAsText", Into<DynamicSecretCreateVenafi>(kNamed), R"({"allowed-domains":"example.com","name":"n"})",
     Expect::kRefused},
    {"VenafiTppAsText", Into<GatewayUpdateProducerVenafi>(kNamed), R"({"name":"n","venafi-use-tpp":"false"})",
     Expect::kRefused},
    {"VenafiGatewayDescription", Into<GatewayCreateProducerVenafi>(kNamed), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"VenafiLacksNameBesideAZone", Into<GatewayUpdateProducerVenafi>(kNamed), R"({"venafi-zone":"z"})",
     Expect::kMissing, "name"},
};

INSTANTIATE_TEST_SUITE_P(DynamicSecretsMore, StrictReading, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quorvane
