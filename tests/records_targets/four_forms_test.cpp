// The four request forms of every target kind (older create, current create, current update,
// older update): the current update is the current creation plus "keep-prev-version" and
// "new-name"; the older forms add "comment" where the kind has one and the older update also
// "update-version"; a key the forms share has one kind and one required mark in all of them.
// Each form reads its own keys, refuses those of the other forms and names its first missing
// required key in byte order. The details updates share their seven core keys, "protection_key"
// with an underscore.
#include <limits>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/cloud-targets/all.hpp"
#include "quorvane/records/db-host-targets/all.hpp"
#include "quorvane/records/devops-targets/all.hpp"
#include "tests/support/json.hpp"
#include "tests/support/strict_reading.hpp"
#include "tests/support/target_forms.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

const Keys kComment = {"comment"};
const Keys kOlderUpdate = {"comment", "update-version"};
const Keys kUpdateVersion = {"update-version"};

const TargetKind kKinds[] = {
    FourForms<CreateAWSTarget, TargetCreateAws, TargetUpdateAws, UpdateAWSTarget>("Aws", kComment, kOlderUpdate),
    FourForms<CreateAzureTarget, TargetCreateAzure, TargetUpdateAzure, UpdateAzureTarget>("Azure", kComment,
                                                                                          kOlderUpdate),
    FourForms<CreateEKSTarget, TargetCreateEks, TargetUpdateEks, UpdateEKSTarget>("Eks", kComment, kOlderUpdate),
    FourForms<CreateGcpTarget, TargetCreateGcp, TargetUpdateGcp, UpdateGcpTarget>("Gcp", kComment, kOlderUpdate),
    FourForms<CreateGKETarget, TargetCreateGke, TargetUpdateGke, UpdateGKETarget>("Gke", kComment, kOlderUpdate),
    FourForms<CreateNativeK8STarget, TargetCreateK8s, TargetUpdateK8s, UpdateNativeK8STarget>("K8s", kComment,
                                                                                               kOlderUpdate),
    // "comment" in all four database forms, in no Windows form, and not in the older SSH update.
    FourForms<CreateDBTarget, TargetCreateDB, TargetUpdateDB, UpdateDBTarget>("DB", {}, kUpdateVersion),
    FourForms<CreateSSHTarget, TargetCreateSsh, TargetUpdateSsh, UpdateSSHTarget>("Ssh", kComment, kUpdateVersion),
    FourForms<CreateWindowsTarget, TargetCreateWindows, TargetUpdateWindows, UpdateWindowsTarget>("Windows", {},
                                                                                                   kUpdateVersion),
    FourForms<CreateLdapTarget, TargetCreateLdap, TargetUpdateLdap, UpdateLdapTarget>("Ldap", kComment,
                                                                                      kOlderUpdate),
    FourForms<CreateArtifactoryTarget, TargetCreateArtifactory, TargetUpdateArtifactory, UpdateArtifactoryTarget>(
        "Artifactory", kComment, kOlderUpdate),
    FourForms<CreateDockerhubTarget, TargetCreateDockerhub, TargetUpdateDockerhub, UpdateDockerhubTarget>(
        "Dockerhub", kComment, kOlderUpdate),
    FourForms<CreateGithubTarget, TargetCreateGithub, TargetUpdateGithub, UpdateGithubTarget>("Github", kComment,
                                                                                              kOlderUpdate),
    FourForms<CreateGitlabTarget, TargetCreateGitlab, TargetUpdateGitlab, UpdateGitlabTarget>("Gitlab", kComment,
                                                                                              kOlderUpdate),
    // The Vault kind has no "comment" in any form.
    FourForms<CreateHashiVaultTarget, TargetCreateHashiVault, TargetUpdateHashiVault, UpdateHashiVaultTarget>(
        "HashiVault", {}, kUpdateVersion),
    FourForms<CreateRabbitMQTarget, TargetCreateRabbitMq, TargetUpdateRabbitMq, UpdateRabbitMQTarget>(
        "RabbitMq", kComment, kOlderUpdate),
    FourForms<CreateWebTarget, TargetCreateWeb, TargetUpdateWeb, UpdateWebTarget>("Web", kComment, kOlderUpdate),
};

INSTANTIATE_TEST_SUITE_P(Targets, TargetForms, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<TargetKind>& i) { return std::string(i.param.label); });

// ---- the details updates ----

struct DetailsUpdate {
  const char* label;
  Form form;
  Keys own;  // the kind's keys beside the core
};
void PrintTo(const DetailsUpdate& d, std::ostream* os) { *os << d.label; }

const DetailsUpdate kDetailsUpdates[] = {
    {"Aws", FormOf<UpdateAWSTargetDetails>("aws"), {"access-key", "access-key-id", "region", "session-token"}},
    {"DB", FormOf<UpdateDBTargetDetails>("db"), {"db-type", "host", "mongo-db-name", "mongo-uri", "port", "pwd", "user-name"}},
    {"Ssh",
     FormOf<UpdateSSHTargetDetails>("ssh"),
     {"host", "port", "private-key", "private-key-password", "ssh-password", "ssh-username"}},
    {"Rdp", FormOf<UpdateRDPTargetDetails>("rdp"), {"admin-name", "admin-pwd", "host-name", "host-port"}},
    {"Ldap",
     FormOf<UpdateLdapTargetDetails>("ldap"),
     {"bind-dn", "bind-dn-password", "key", "ldap-ca-cert", "ldap-url", "token-expiration"}},
    {"RabbitMQ", FormOf<UpdateRabbitMQTargetDetails>("rabbitmq"), {"pwd", "uri", "user"}},
    {"Web", FormOf<UpdateWebTargetDetails>("web"), {"url"}},
};

class DetailsUpdates : public ::testing::TestWithParam<DetailsUpdate> {};

TEST_P(DetailsUpdates, CoreKeysThenTheKindsOwnTexts) {
  const DetailsUpdate& d = GetParam();
  const std::map<std::string, codec::Kind> core = {
      {"json", codec::Kind::kBool},   {"keep-prev-version", codec::Kind::kText}, {"name", codec::Kind::kText},
      {"new-version", codec::Kind::kBool}, {"protection_key", codec::Kind::kText}, {"token", codec::Kind::kText},
      {"uid-token", codec::Kind::kText}};
  Keys want(d.own);
  for (const auto& [k, _] : core) want.insert(k);
  EXPECT_EQ(d.form.KeySet(), want);
  for (const auto& f : d.form.desc().fields) {
    auto it = core.find(std::string(f.key));
    EXPECT_EQ(f.kind, it != core.end() ? it->second : codec::Kind::kText) << f.key;
    EXPECT_EQ(f.required, f.key == "name") << f.key;
  }
  // Only the underscore spelling is the key.
  auto [ok, written] = d.form.read(R"({"name":"a"})", R"({"name":"t","protection_key":"pk","new-version":false})");
  ASSERT_FALSE(ok) << qv::ErrorText(ok);
  EXPECT_EQ(written, R"({"name":"t","new-version":false,"protection_key":"pk"})");
  auto [refused, kept] = d.form.read(R"({"name":"a"})", R"({"name":"t","protection-key":"pk"})");
  EXPECT_TRUE(refused);
  EXPECT_EQ(kept, R"({"name":"a"})");
  auto [missing, _] = d.form.read(R"({"name":"a"})", R"({"protection_key":"pk"})");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->Error(), "no value given for required property name");
}

INSTANTIATE_TEST_SUITE_P(Targets, DetailsUpdates, ::testing::ValuesIn(kDetailsUpdates),
                         [](const ::testing::TestParamInfo<DetailsUpdate>& i) { return std::string(i.param.label); });

// ---- strict readings the forms single out ----

const char* kArtifactorySeed =
    R"({"artifactory-admin-name":"a","artifactory-admin-pwd":"p","base-url":"u","name":"old","description":"d"})";
const char* kAwsSeed = R"({"access-key":"k","access-key-id":"i","name":"old","region":"r"})";
const char* kWindowsSeed = R"({"hostname":"h","name":"old","password":"p","username":"u","use-tls":"true"})";

const Case kCases[] = {
    {"ArtifactoryNameAlone", Into<TargetCreateArtifactory>(kArtifactorySeed), R"({"name":"x"})", Expect::kMissing,
     "artifactory-admin-name"},
    {"ArtifactoryUpdateNameAlone", Into<UpdateArtifactoryTarget>(kArtifactorySeed), R"({"name":"x","comment":"c"})",
     Expect::kMissing, "artifactory-admin-name"},
    {"ArtifactoryLacksPwdAndName", Into<CreateArtifactoryTarget>(kArtifactorySeed),
     R"({"artifactory-admin-name":"a","base-url":"u"})", Expect::kMissing, "artifactory-admin-pwd"},
    // An update that changes only the description still carries the three kind keys.
    {"ArtifactoryUpdateCarriesTheKindKeys", Into<TargetUpdateArtifactory>(kArtifactorySeed),
     R"({"artifactory-admin-name":null,"artifactory-admin-pwd":null,"base-url":null,"name":"n","description":"new"})",
     Expect::kOk, R"({"artifactory-admin-name":"","artifactory-admin-pwd":"","base-url":"","description":"new","name":"n"})"},
    {"AwsLacksAccessKey", Into<TargetUpdateAws>(kAwsSeed), R"({"access-key-id":"x","name":"t"})", Expect::kMissing,
     "access-key"},
    {"AwsJsonNull", Into<CreateAWSTarget>(kAwsSeed), "null", Expect::kMissing, "access-key"},
    {"AwsOptionalKeyInOtherCase", Into<TargetCreateAws>(kAwsSeed),
     R"({"access-key":"k","access-key-id":"i","name":"t","Region":"eu"})", Expect::kOk,
     R"({"access-key":"k","access-key-id":"i","name":"t","region":"eu"})"},
    {"AwsDetailsTakeNoRoleArn", Into<UpdateAWSTargetDetails>(R"({"name":"old"})"), R"({"name":"t","role-arn":"r"})",
     Expect::kRefused},
    {"AwsOlderUpdateTakesNoProtectionKey", Into<UpdateAWSTarget>(kAwsSeed),
     R"({"access-key":"k","access-key-id":"i","name":"t","protection_key":"p"})", Expect::kRefused},
    {"EksPresenceBeforeUnknownKeys", Into<TargetCreateEks>(
                                         R"({"eks-access-key-id":"a","eks-cluster-ca-cert":"c","eks-cluster-endpoint":"e","eks-cluster-name":"n","eks-secret-access-key":"s","name":"old"})"),
     R"({"name":"t","color":"red"})", Expect::kMissing, "eks-access-key-id"},
    {"GcpNameInCapitals", Into<UpdateGcpTarget>(R"({"name":"old"})"), R"({"NAME":"t","gcp-key":"k"})", Expect::kMissing,
     "name"},
    {"GitlabUrlInCapitals", Into<TargetCreateGitlab>(R"({"name":"old"})"), R"({"name":"t","GITLAB-URL":"https://g"})",
     Expect::kOk, R"({"gitlab-url":"https://g","name":"t"})"},
    {"K8sRefusesTheDetailsKey", Into<TargetUpdateK8s>(R"({"name":"old"})"), R"({"name":"t","k8s_bearer_token":"b"})",
     Expect::kRefused},
    {"K8sOlderUpdateHasNoCloudIdentity", Into<UpdateNativeK8STarget>(R"({"name":"old"})"),
     R"({"name":"t","use-gw-cloud-identity":true})", Expect::kRefused},
    {"MaxVersionsIsText", Into<TargetCreateGke>(R"({"name":"old"})"), R"({"name":"t","max-versions":5})",
     Expect::kRefused},
    {"KeepPrevVersionIsText", Into<TargetUpdateDB>(R"({"connection-type":"c","db-type":"d","name":"old"})"),
     R"({"connection-type":"c","db-type":"d","name":"t","keep-prev-version":true})", Expect::kRefused},
    {"DbPortIsText", Into<CreateDBTarget>(R"({"connection-type":"c","db-type":"d","name":"old"})"),
     R"({"connection-type":"c","db-type":"d","name":"t","port":5432})", Expect::kRefused},
    {"DbLacksConnectionTypeAndName", Into<UpdateDBTarget>(R"({"connection-type":"c","db-type":"d","name":"old"})"),
     R"({"db-type":"d"})", Expect::kMissing, "connection-type"},
    {"WindowsUpdateNeedsThePassword", Into<TargetUpdateWindows>(kWindowsSeed),
     R"({"hostname":"h","name":"n","username":"u"})", Expect::kMissing, "password"},
    {"WindowsLacksNameAndUsername", Into<UpdateWindowsTarget>(kWindowsSeed), R"({"hostname":"h","password":"p"})",
     Expect::kMissing, "name"},
    {"WindowsUseTlsIsText", Into<CreateWindowsTarget>(kWindowsSeed),
     R"({"hostname":"h","name":"n","password":"p","username":"u","use-tls":true})", Expect::kRefused},
    {"LdapLacksUrlAndName", Into<TargetUpdateLdap>(R"({"bind-dn":"b","bind-dn-password":"p","ldap-url":"l","name":"old"})"),
     R"({"bind-dn":"b","bind-dn-password":"p"})", Expect::kMissing, "ldap-url"},
    {"GithubAppIdInQuotes", Into<TargetCreateGithub>(R"({"name":"old"})"), R"({"name":"t","github-app-id":"42"})",
     Expect::kRefused},
    {"GithubAppIdWithAnExponent", Into<UpdateGithubTarget>(R"({"name":"old"})"), R"({"name":"t","github-app-id":4.2e1})",
     Expect::kRefused},
    {"GithubAppIdNullIsUnset", Into<CreateGithubTarget>(R"({"name":"old","github-app-id":1})"),
     R"({"name":"t","github-app-id":null})", Expect::kOk, R"({"name":"t"})"},
    {"VaultNamespaceIsAList", Into<TargetCreateHashiVault>(R"({"name":"old"})"), R"({"name":"t","namespace":"ns"})",
     Expect::kRefused},
    {"VaultNamespaceEmptyStaysPresent", Into<UpdateHashiVaultTarget>(R"({"name":"old","namespace":["a"]})"),
     R"({"name":"t","namespace":[]})", Expect::kOk, R"({"name":"t","namespace":[]})"},
    {"VaultNamespaceNullIsAbsent", Into<TargetUpdateHashiVault>(R"({"name":"old","namespace":["a"]})"),
     R"({"name":"t","namespace":null})", Expect::kOk, R"({"name":"t"})"},
    {"RabbitDetailsRefuseTheFormsKey", Into<UpdateRabbitMQTargetDetails>(R"({"name":"old"})"),
     R"({"name":"t","rabbitmq-server-uri":"amqp://h"})", Expect::kRefused},
    {"WebDetailsRefuseUri", Into<UpdateWebTargetDetails>(R"({"name":"old"})"), R"({"name":"t","uri":"u"})",
     Expect::kRefused},
};

INSTANTIATE_TEST_SUITE_P(Targets, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// ---- writing ----

TEST(TargetRequests, RequiredKeysAlwaysOptionalOnlyWhenSet) {
  TargetCreateAws aws;
  aws.SetName("t1");
  EXPECT_EQ(Json(aws), R"({"access-key":"","access-key-id":"","name":"t1"})");
  aws.SetGenerateExternalId(false);
  aws.SetDescription("a<b>&c\nd");
  EXPECT_EQ(Json(aws),
            R"({"access-key":"","access-key-id":"","description":"a\u003cb\u003e\u0026c\nd","generate-external-id":false,"name":"t1"})");

  EXPECT_EQ(Json(TargetCreateEks{}),
            R"({"eks-access-key-id":"","eks-cluster-ca-cert":"","eks-cluster-endpoint":"","eks-cluster-name":"","eks-secret-access-key":"","name":""})");
  EXPECT_EQ(Json(CreateWindowsTarget{}), R"({"hostname":"","name":"","password":"","username":""})");
  EXPECT_EQ(Json(UpdateLdapTarget{}), R"({"bind-dn":"","bind-dn-password":"","ldap-url":"","name":""})");

  TargetCreateGithub gh;
  gh.SetGithubAppId(0);
  EXPECT_EQ(Json(gh), R"({"github-app-id":0,"name":""})");
  gh.SetGithubAppId(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Json(gh), R"({"github-app-id":-9223372036854775808,"name":""})");

  TargetUpdateHashiVault vault;
  vault.SetNamespace(List<Text>{});
  EXPECT_TRUE(vault.HasNamespace());
  EXPECT_EQ(Json(vault), R"({"name":"","namespace":[]})");
  vault.SetNamespace(List<Text>{"team-b", "team-a"});
  EXPECT_EQ(Json(vault), R"({"name":"","namespace":["team-b","team-a"]})");
  vault.SetNamespace(std::nullopt);
  EXPECT_FALSE(vault.HasNamespace());
  EXPECT_TRUE(vault.GetNamespace().empty());
  EXPECT_FALSE(vault.GetNamespaceOk().second);
  EXPECT_EQ(Json(vault), R"({"name":""})");
}

TEST(TargetAnswers, TargetIdAndUpdatedAreReadLeniently) {
  // Zero and false are values; null and missing are not.
  TargetUpdateOutput u;
  ASSERT_EQ(FromJSON(R"({"target_id":0,"name":"x"})", u), nullptr);
  EXPECT_TRUE(u.HasTargetId());
  EXPECT_EQ(Json(u), R"({"target_id":0})");
  ASSERT_EQ(FromJSON(R"({"target_id":null})", u), nullptr);
  EXPECT_FALSE(u.HasTargetId());
  UpdateTargetOutput updated;
  ASSERT_EQ(FromJSON(R"({"updated":false})", updated), nullptr);
  EXPECT_TRUE(updated.HasUpdated());
  EXPECT_EQ(Json(updated), R"({"updated":false})");
  EXPECT_EQ(Json(UpdateTargetOutput{}), "{}");
  CreateLdapTargetOutput created;
  ASSERT_EQ(FromJSON(R"({"target_id":9223372036854775807,"other":[1]})", created), nullptr);
  EXPECT_EQ(created.GetTargetId(), std::numeric_limits<std::int64_t>::max());
  for (const char* text : {R"({"target_id":"7"})", R"({"target_id":7.5})", R"({"target_id":7.0})", R"({"target_id":7e0})"}) {
    TargetCreateOutput out;
    EXPECT_NE(FromJSON(text, out), nullptr) << text;
  }
}

}  // namespace
}  // namespace quorvane
