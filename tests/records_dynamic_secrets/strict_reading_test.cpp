// Strict reading of the dynamic-secret request records: the required keys are tested first, in
// the record's order and by presence only (null passes); then keys the record does not have
// (a gateway-producer request has no "description", a creation no "new-name") and values of
// the wrong JSON type are refused, leaving the record as it was.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/dynamic-secrets-cloud/all.hpp"
#include "quorvane/records/dynamic-secrets/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

const char* kNamed = R"({"json":true,"name":"old","token":"t"})";
const char* kTmpUpdate = R"({"host":"h0","name":"old","new-ttl-min":30,"tmp-creds-id":"c0"})";
const char* kTmpRevoke = R"({"name":"old","revoke-all":true})";
const char* kGetValue = R"({"args":["a"],"name":"old","timeout":15})";
const char* kCreate = R"({"name":"old","tags":["t"]})";
const char* kGcp = R"({"name":"old","service-account-type":"fixed"})";
const char* kWorkspace = R"({"access-mode":"role","admin-email":"a@example.com","name":"old"})";

const Case kStrictCases[] = {
    // Updating temporary credentials: four required keys, tested in their order.
    {"TmpUpdateEmpty", Into<DynamicSecretTmpCredsUpdate>(kTmpUpdate), "{}", Expect::kMissing, "host"},
    {"TmpUpdateLacksHostAndName", Into<DynamicSecretTmpCredsUpdate>(kTmpUpdate),
     R"({"new-ttl-min":5,"tmp-creds-id":"c"})", Expect::kMissing, "host"},
    {"TmpUpdateLacksNameAndId", Into<GatewayUpdateTmpUsers>(kTmpUpdate), R"({"host":"h"})", Expect::kMissing, "name"},
    {"TmpUpdateLacksTtl", Into<GatewayUpdateTmpUsers>(kTmpUpdate), R"({"host":"h","name":"n","tmp-creds-id":"c"})",
     Expect::kMissing, "new-ttl-min"},
    {"TmpUpdateLacksId", Into<DynamicSecretTmpCredsUpdate>(kTmpUpdate), R"({"host":"h","name":"n","new-ttl-min":1})",
     Expect::kMissing, "tmp-creds-id"},
    {"TmpUpdateTtlAsText", Into<DynamicSecretTmpCredsUpdate>(kTmpUpdate),
     R"({"host":"h","name":"n","new-ttl-min":"5","tmp-creds-id":"c"})", Expect::kRefused},
    {"TmpUpdateRevokeAll", Into<GatewayUpdateTmpUsers>(kTmpUpdate),
     R"({"host":"h","name":"n","new-ttl-min":5,"revoke-all":true,"tmp-creds-id":"c"})", Expect::kRefused},
    {"TmpUpdateNulls", Into<DynamicSecretTmpCredsUpdate>(kTmpUpdate),
     R"({"host":null,"name":null,"new-ttl-min":null,"tmp-creds-id":null})", Expect::kOk,
     R"({"host":"","name":"","new-ttl-min":0,"tmp-creds-id":""})"},

    // Revoking them: only the name is required; the credentials' id and host are optional.
    {"TmpRevokeNameAndId", Into<DynamicSecretTmpCredsDelete>(kTmpRevoke), R"({"name":"n","tmp-creds-id":"c"})",
     Expect::kOk, R"({"name":"n","tmp-creds-id":"c"})"},
    {"TmpRevokeLacksName", Into<GatewayRevokeTmpUsers>(kTmpRevoke), R"({"host":"h","soft-delete":false})",
     Expect::kMissing, "name"},
    {"TmpRevokeNewTtl", Into<GatewayRevokeTmpUsers>(kTmpRevoke), R"({"name":"n","new-ttl-min":5})",
     Expect::kRefused},

    // One named dynamic secret.
    {"GetLacksName", Into<DynamicSecretGet>(kNamed), R"({"json":false})", Expect::kMissing, "name"},
    {"NameInCapitalsIsNoName", Into<GatewayGetProducer>(kNamed), R"({"Name":"n"})", Expect::kMissing, "name"},
    {"StartHasNoHost", Into<GatewayStartProducer>(kNamed), R"({"host":"h","name":"n"})", Expect::kRefused},
    {"TmpGetReplacesWholeRecord", Into<DynamicSecretTmpCredsGet>(kNamed), R"({"name":"n","uid-token":"u"})",
     Expect::kOk, R"({"name":"n","uid-token":"u"})"},

    // Getting a value: both names of the operation read alike.
    {"GetValueLacksName", Into<DynamicSecretGetValue>(kGetValue), R"({"target":"t"})", Expect::kMissing, "name"},
    {"GetValueTimeoutFraction", Into<GetDynamicSecretValue>(kGetValue), R"({"name":"n","timeout":1.5})",
     Expect::kRefused},
    {"GetValueArgsAsText", Into<GetDynamicSecretValue>(kGetValue), R"({"args":"a","name":"n"})", Expect::kRefused},

    // The generic creation: "delete_protection" is text here, and written with an underscore.
    {"CreateLacksName", Into<CreateDynamicSecret>(kCreate), R"({"description":"d"})", Expect::kMissing, "name"},
    {"CreateEmptyName", Into<CreateDynamicSecret>(kCreate), R"({"name":""})", Expect::kOk, R"({"name":""})"},
    {"CreateDeleteProtectionAsBool", Into<CreateDynamicSecret>(kCreate), R"({"delete_protection":true,"name":"n"})",
     Expect::kRefused},
    {"CreateHyphenatedDeleteProtection", Into<CreateDynamicSecret>(kCreate),
     R"({"delete-protection":"true","name":"n"})", Expect::kRefused},

    // Cloud requests. A gateway-producer request has no description; a creation has no new name.
    {"AwsCreateDescription", Into<DynamicSecretCreateAws>(kCreate), R"({"description":"d","name":"n"})", Expect::kOk,
     R"({"description":"d","name":"n"})"},
    {"AwsGatewayCreateDescription", Into<GatewayCreateProducerAws>(kCreate), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"AwsGatewayUpdateDescription", Into<GatewayUpdateProducerAws>(kCreate), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"AwsCreateNewName", Into<DynamicSecretCreateAws>(kCreate), R"({"name":"n","new-name":"m"})", Expect::kRefused},
    {"AwsGatewayUpdateNewName", Into<GatewayUpdateProducerAws>(kCreate), R"({"name":"n","new-name":"m"})",
     Expect::kOk, R"({"name":"n","new-name":"m"})"},
    {"AwsPasswordLengthAsNumber", Into<DynamicSecretUpdateAws>(kCreate), R"({"name":"n","password-length":16})",
     Expect::kRefused},
    {"AwsSecureAccessDelayAsText", Into<GatewayCreateProducerAws>(kCreate), R"({"name":"n","secure-access-delay":"5"})",
     Expect::kRefused},
    {"AzureGatewayCreateDescription", Into<GatewayCreateProducerAzure>(kCreate), R"({"description":"d","name":"n"})",
     Expect::kRefused},
    {"AzureGatewayCreateNewName", Into<GatewayCreateProducerAzure>(kCreate), R"({"name":"n","new-name":"m"})",
     Expect::kRefused},
    {"AzureUpdateLacksName", Into<DynamicSecretUpdateAzure>(kCreate), R"({"new-name":"m"})", Expect::kMissing, "name"},
    {"AzureFixedUserOnlyAsText", Into<DynamicSecretCreateAzure>(kCreate), R"({"fixed-user-only":"true","name":"n"})",
     Expect::kRefused},
    {"AzureNullName", Into<GatewayUpdateProducerAzure>(kCreate), R"({"name":null,"new-name":"m"})", Expect::kOk,
     R"({"name":"","new-name":"m"})"},
    {"GcpEmpty", Into<DynamicSecretCreateGcp>(kGcp), "{}", Expect::kMissing, "name"},
    {"GcpLacksName", Into<GatewayCreateProducerGcp>(kGcp), R"({"service-account-type":"s"})", Expect::kMissing,
     "name"},
    {"GcpLacksType", Into<DynamicSecretUpdateGcp>(kGcp), R"({"name":"n"})", Expect::kMissing,
     "service-account-type"},
    {"GcpGatewayUpdateLacksType", Into<GatewayUpdateProducerGcp>(kGcp), R"({"name":"n","new-name":"m"})",
     Expect::kMissing, "service-account-type"},
    {"GcpNulls", Into<GatewayUpdateProducerGcp>(kGcp), R"({"name":null,"service-account-type":null})", Expect::kOk,
     R"({"name":"","service-account-type":""})"},
    {"GcpGatewayDescription", Into<GatewayCreateProducerGcp>(kGcp),
     R"({"description":"d","name":"n","service-account-type":"s"})", Expect::kRefused},
    {"GcpScopesAsList", Into<DynamicSecretCreateGcp>(kGcp), R"({"gcp-token-scopes":["a"],"name":"n","service-account-type":"s"})",
     Expect::kRefused},
    {"WorkspaceEmpty", Into<DynamicSecretCreateGoogleWorkspace>(kWorkspace), "{}", Expect::kMissing, "access-mode"},
    {"WorkspaceLacksEmail", Into<DynamicSecretCreateGoogleWorkspace>(kWorkspace), R"({"access-mode":"a","name":"n"})",
     Expect::kMissing, "admin-email"},
    {"WorkspaceLacksName", Into<DynamicSecretUpdateGoogleWorkspace>(kWorkspace),
     R"({"access-mode":"a","admin-email":"e"})", Expect::kMissing, "name"},
    {"WorkspaceCreateNewName", Into<DynamicSecretCreateGoogleWorkspace>(kWorkspace),
     R"({"access-mode":"a","admin-email":"e","name":"n","new-name":"m"})", Expect::kRefused},
    {"WorkspaceUpdateNewName", Into<DynamicSecretUpdateGoogleWorkspace>(kWorkspace),
     R"({"access-mode":"a","admin-email":"e","name":"n","new-name":"m"})", Expect::kOk,
     R"({"access-mode":"a","admin-email":"e","name":"n","new-name":"m"})"},
    {"WorkspaceUserTtlAsNumber", Into<DynamicSecretUpdateGoogleWorkspace>(kWorkspace),
     R"({"access-mode":"a","admin-email":"e","name":"n","user-ttl":60})", Expect::kRefused},
};

INSTANTIATE_TEST_SUITE_P(DynamicSecretRequests, StrictReading, ::testing::ValuesIn(kStrictCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// The list requests have no required property: they read leniently.
TEST(ListRequests, ReadLeniently) {
  DynamicSecretList list;
  ASSERT_EQ(FromJSON(std::string_view(R"({"json":true,"unknown":1})"), list), nullptr);
  EXPECT_TRUE(list.GetJson());
  GatewayListProducers producers;
  ASSERT_EQ(FromJSON(std::string_view(R"({"name":"n"})"), producers), nullptr);
  EXPECT_EQ(producers.MarshalJSON().value, "{}");
}

}  // namespace
}  // namespace quorvane
