// Strict reading of the auth-method creation and update requests, current and older endpoints:
// the first missing required key in the record's order (by presence only: null passes, a
// required list read as null stays absent and is written as null again), keys of other kinds
// and "new-name" outside the updates refused, values of the wrong JSON type refused. A refused
// reading leaves the record as it was.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/auth-method-creation-older/all.hpp"
#include "quorvane/records/auth-method-creation/all.hpp"
#include "quorvane/records/auth-method-update-older/all.hpp"
#include "quorvane/records/auth-method-update/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Starting records, with every required key and an optional one set, so that an unchanged
// record is told apart from a fresh one.
const char* kAwsIamSeed = R"({"bound-aws-account-id":["111"],"name":"old","sts-url":"s"})";
const char* kGcpSeed = R"({"audience":"a","name":"old","type":"t"})";
const char* kCertSeed = R"({"name":"old","revoked-cert-ids":["r"],"unique-identifier":"u"})";
const char* kUniversalSeed = R"({"name":"old","ttl":5})";
const char* kEmailSeed = R"({"email":"a@b","name":"old"})";
const char* kOciUpdateSeed = R"({"group-ocid":["g"],"name":"old","new-name":"x","tenant-ocid":"t"})";
const char* kAzureSeed = R"({"bound-tenant-id":"t","name":"old"})";
const char* kNameSeed = R"({"description":"d","name":"old"})";
const char* kUniqueSeed = R"({"description":"d","name":"old","unique-identifier":"u"})";
const char* kOciSeed = R"({"group-ocid":["g"],"name":"old","tenant-ocid":"t"})";

const char* kKerberosUpdate =
    R"({"bind-dn":"cn=a","bind-dn-password":"p","group-attr":"g","group-dn":"dn","group-filter":"f",)"
    R"("keytab-file-data":"k","keytab-file-path":"/k","krb5-conf-data":"c","krb5-conf-path":"/c",)"
    R"("ldap-anonymous-search":false,"ldap-ca-cert":"ca","ldap-url":"ldap://h","name":"n","new-name":"m",)"
    R"("subclaims-delimiters":[],"unique-identifier":"u","user-attribute":"uid","user-dn":"ou=u"})";

const Case kCases[] = {
    // ---- current creation
    {"AwsIamLacksBoth", Into<AuthMethodCreateAwsIam>(kAwsIamSeed), R"({"bound-ips":[]})", Expect::kMissing,
     "bound-aws-account-id"},
    {"AwsIamLacksName", Into<AuthMethodCreateAwsIam>(kAwsIamSeed), R"({"bound-aws-account-id":["1"]})",
     Expect::kMissing, "name"},
    {"AwsIamAccountNull", Into<AuthMethodCreateAwsIam>(kAwsIamSeed), R"({"bound-aws-account-id":null,"name":"n"})",
     Expect::kOk, R"({"bound-aws-account-id":null,"name":"n"})"},
    {"AwsIamAccountEmpty", Into<AuthMethodCreateAwsIam>(kAwsIamSeed), R"({"bound-aws-account-id":[],"name":"n"})",
     Expect::kOk, R"({"bound-aws-account-id":[],"name":"n"})"},
    {"AwsIamAccountAsText", Into<AuthMethodCreateAwsIam>(kAwsIamSeed), R"({"bound-aws-account-id":"1","name":"n"})",
     Expect::kRefused},
    {"AwsIamRefusesNewName", Into<AuthMethodCreateAwsIam>(kAwsIamSeed),
     R"({"bound-aws-account-id":[],"name":"n","new-name":"m"})", Expect::kRefused},
    {"AwsIamRefusesGcpKey", Into<AuthMethodCreateAwsIam>(kAwsIamSeed),
     R"({"bound-aws-account-id":[],"bound-projects":[],"name":"n"})", Expect::kRefused},
    {"GcpOnlyName", Into<AuthMethodCreateGcp>(kGcpSeed), R"({"name":"n"})", Expect::kMissing, "audience"},
    {"GcpLacksType", Into<AuthMethodCreateGcp>(kGcpSeed), R"({"audience":"a","name":"n"})", Expect::kMissing,
     "type"},
    {"GcpAudienceInCapitals", Into<AuthMethodCreateGcp>(kGcpSeed), R"({"Audience":"a","name":"n","type":"t"})",
     Expect::kMissing, "audience"},
    {"GcpAudienceNull", Into<AuthMethodCreateGcp>(kGcpSeed), R"({"audience":null,"name":"n","type":"t"})",
     Expect::kOk, R"({"audience":"","name":"n","type":"t"})"},
    {"GcpAudienceAsList", Into<AuthMethodCreateGcp>(kGcpSeed), R"({"audience":[],"name":"n","type":"t"})",
     Expect::kRefused},
    {"CertLacksBoth", Into<AuthMethodCreateCert>(kCertSeed), R"({})", Expect::kMissing, "name"},
    {"CertLacksUniqueIdentifier", Into<AuthMethodCreateCert>(kCertSeed), R"({"name":"n"})", Expect::kMissing,
     "unique-identifier"},
    {"CertUniqueIdentifierNull", Into<AuthMethodCreateCert>(kCertSeed), R"({"name":"n","unique-identifier":null})",
     Expect::kOk, R"({"name":"n","unique-identifier":""})"},
    {"CertRefusesKubernetesKey", Into<AuthMethodCreateCert>(kCertSeed),
     R"({"gen-key":"true","name":"n","unique-identifier":"u"})", Expect::kRefused},
    {"EmailLacksBoth", Into<AuthMethodCreateEmail>(kEmailSeed), R"({"mfa-type":"m"})", Expect::kMissing, "email"},
    {"EmailEnableMfaAsBool", Into<AuthMethodCreateEmail>(kEmailSeed),
     R"({"email":"e","enable-mfa":true,"name":"n"})", Expect::kRefused},
    {"UniversalTtlAt32BitLimit", Into<AuthMethodCreateUniversalIdentity>(kUniversalSeed),
     R"({"name":"n","ttl":2147483647})", Expect::kOk, R"({"name":"n","ttl":2147483647})"},
    {"UniversalTtlBeyond32Bits", Into<AuthMethodCreateUniversalIdentity>(kUniversalSeed),
     R"({"name":"n","ttl":2147483648})", Expect::kRefused},
    {"UniversalJwtTtlBeyond32Bits", Into<AuthMethodCreateUniversalIdentity>(kUniversalSeed),
     R"({"jwt-ttl":2147483648,"name":"n"})", Expect::kOk, R"({"jwt-ttl":2147483648,"name":"n"})"},
    {"ApiKeyRefusesUniversalKey", Into<AuthMethodCreateApiKey>(kNameSeed), R"({"deny-rotate":true,"name":"n"})",
     Expect::kRefused},
    {"LdapLeavesUniqueIdentifierOptional", Into<AuthMethodCreateLdap>(kNameSeed), R"({"name":"n"})", Expect::kOk,
     R"({"name":"n"})"},

    // ---- current update: the creation twin's required keys stay, "new-name" stands in for none
    {"UpdateApiKeyOnlyNewName", Into<AuthMethodUpdateApiKey>(kNameSeed), R"({"new-name":"m"})", Expect::kMissing,
     "name"},
    {"UpdateOciNameAndNewName", Into<AuthMethodUpdateOCI>(kOciUpdateSeed), R"({"name":"n","new-name":"m"})",
     Expect::kMissing, "group-ocid"},
    {"UpdateOciLacksTenant", Into<AuthMethodUpdateOCI>(kOciUpdateSeed), R"({"group-ocid":[],"name":"n"})",
     Expect::kMissing, "tenant-ocid"},
    {"UpdateOciGroupNull", Into<AuthMethodUpdateOCI>(kOciUpdateSeed),
     R"({"group-ocid":null,"name":"n","new-name":"m","tenant-ocid":"t"})", Expect::kOk,
     R"({"group-ocid":null,"name":"n","new-name":"m","tenant-ocid":"t"})"},
    {"UpdateOciGroupAsText", Into<AuthMethodUpdateOCI>(kOciUpdateSeed),
     R"({"group-ocid":"g","name":"n","tenant-ocid":"t"})", Expect::kRefused},
    {"UpdateOciRefusesAzureKey", Into<AuthMethodUpdateOCI>(kOciUpdateSeed),
     R"({"bound-tenant-id":"t","group-ocid":[],"name":"n","tenant-ocid":"t"})", Expect::kRefused},
    {"UpdateAzureOnlyNewName", Into<AuthMethodUpdateAzureAD>(kAzureSeed), R"({"new-name":"m"})", Expect::kMissing,
     "bound-tenant-id"},
    {"UpdateAzureTenantAsList", Into<AuthMethodUpdateAzureAD>(kAzureSeed), R"({"bound-tenant-id":[],"name":"n"})",
     Expect::kRefused},
    {"UpdateAwsIamOnlyNames", Into<AuthMethodUpdateAwsIam>(kAwsIamSeed), R"({"name":"n","new-name":"m"})",
     Expect::kMissing, "bound-aws-account-id"},
    {"UpdateCertNameAndNewName", Into<AuthMethodUpdateCert>(kCertSeed), R"({"name":"n","new-name":"m"})",
     Expect::kMissing, "unique-identifier"},
    {"UpdateOidcNameAndNewName", Into<AuthMethodUpdateOIDC>(kUniqueSeed), R"({"name":"n","new-name":"m"})",
     Expect::kMissing, "unique-identifier"},
    {"UpdateEmailRefusesEmail", Into<AuthMethodUpdateEmail>(kNameSeed), R"({"email":"e","name":"n"})",
     Expect::kRefused},
    {"UpdateEmailCarriesMfa", Into<AuthMethodUpdateEmail>(kNameSeed),
     R"({"enable-mfa":"true","mfa-type":"totp","name":"n","new-name":"m"})", Expect::kOk,
     R"({"enable-mfa":"true","mfa-type":"totp","name":"n","new-name":"m"})"},
    {"UpdateKerberosCarriesKindKeys", Into<AuthMethodUpdateKerberos>(kNameSeed), kKerberosUpdate, Expect::kOk,
     kKerberosUpdate},
    {"UpdateKerberosRefusesLdapKey", Into<AuthMethodUpdateKerberos>(kNameSeed),
     R"({"name":"n","public-key-data":"p"})", Expect::kRefused},
    {"UpdateNameNullReplacesRecord", Into<AuthMethodUpdateUniversalIdentity>(R"({"name":"old","new-name":"x"})"),
     R"({"name":null})", Expect::kOk, R"({"name":""})"},

    // ---- older creation
    {"OlderAwsIamLacksBoth", Into<CreateAuthMethodAWSIAM>(kAwsIamSeed), R"({})", Expect::kMissing,
     "bound-aws-account-id"},
    {"OlderAwsIamAccountNull", Into<CreateAuthMethodAWSIAM>(kAwsIamSeed), R"({"bound-aws-account-id":null,"name":"n"})",
     Expect::kOk, R"({"bound-aws-account-id":null,"name":"n"})"},
    {"OlderAwsIamRefusesAzureKey", Into<CreateAuthMethodAWSIAM>(kAwsIamSeed),
     R"({"bound-aws-account-id":[],"bound-group-id":[],"name":"n"})", Expect::kRefused},
    {"OlderAzurePresenceBeforeUnknownKey", Into<CreateAuthMethodAzureAD>(kAzureSeed),
     R"({"name":"n","sts-url":"s"})", Expect::kMissing, "bound-tenant-id"},
    {"OlderAzureJsonNull", Into<CreateAuthMethodAzureAD>(kAzureSeed), "null", Expect::kMissing, "bound-tenant-id"},
    {"OlderAzureTenantNull", Into<CreateAuthMethodAzureAD>(kAzureSeed), R"({"bound-tenant-id":null,"name":"n"})",
     Expect::kOk, R"({"bound-tenant-id":"","name":"n"})"},
    {"OlderHuaweiTenantIsAList", Into<CreateAuthMethodHuawei>(kNameSeed), R"({"bound-tenant-id":[],"name":"n"})",
     Expect::kOk, R"({"bound-tenant-id":[],"name":"n"})"},
    {"OlderHuaweiTenantAsText", Into<CreateAuthMethodHuawei>(kNameSeed), R"({"bound-tenant-id":"t","name":"n"})",
     Expect::kRefused},
    {"OlderHuaweiRefusesAwsKey", Into<CreateAuthMethodHuawei>(kNameSeed), R"({"bound-arn":[],"name":"n"})",
     Expect::kRefused},
    {"OlderOciLacksAll", Into<CreateAuthMethodOCI>(kOciSeed), R"({"json":true})", Expect::kMissing, "group-ocid"},
    {"OlderOciRefusesGcpKey", Into<CreateAuthMethodOCI>(kOciSeed),
     R"({"audience":"a","group-ocid":[],"name":"n","tenant-ocid":"t"})", Expect::kRefused},
    {"OlderCertPresenceBeforeUnknownKey", Into<CreateAuthMethodCert>(kCertSeed), R"({"name":"n","public-key":"p"})",
     Expect::kMissing, "unique-identifier"},
    {"OlderK8sRefusesUniqueIdentifier", Into<CreateAuthMethodK8S>(kNameSeed),
     R"({"name":"n","unique-identifier":"u"})", Expect::kRefused},
    {"OlderSamlBothNull", Into<CreateAuthMethodSAML>(kUniqueSeed), R"({"name":null,"unique-identifier":null})",
     Expect::kOk, R"({"name":"","unique-identifier":""})"},
    {"OlderOidcRefusesOauth2Key", Into<CreateAuthMethodOIDC>(kUniqueSeed),
     R"({"jwks-uri":"j","name":"n","unique-identifier":"u"})", Expect::kRefused},

    // ---- older update
    {"OlderUpdateGcpLacksAudience", Into<UpdateAuthMethodGCP>(kGcpSeed), R"({"name":"n","type":"t"})",
     Expect::kMissing, "audience"},
    {"OlderUpdateGcpTypeAsNumber", Into<UpdateAuthMethodGCP>(kGcpSeed), R"({"audience":"a","name":"n","type":1})",
     Expect::kRefused},
    {"OlderUpdateGcpCarriesNewName", Into<UpdateAuthMethodGCP>(kGcpSeed),
     R"({"audience":"a","bound-zones":[],"name":"n","new-name":"m","type":"t"})", Expect::kOk,
     R"({"audience":"a","bound-zones":[],"name":"n","new-name":"m","type":"t"})"},
    {"OlderUpdateOciLacksTenant", Into<UpdateAuthMethodOCI>(kOciSeed), R"({"group-ocid":null,"name":"n"})",
     Expect::kMissing, "tenant-ocid"},
    {"OlderUpdateAwsIamAccountNull", Into<UpdateAuthMethodAWSIAM>(kAwsIamSeed),
     R"({"bound-aws-account-id":null,"name":"n","new-name":"m"})", Expect::kOk,
     R"({"bound-aws-account-id":null,"name":"n","new-name":"m"})"},
    {"OlderUpdateOidcJsonNull", Into<UpdateAuthMethodOIDC>(kUniqueSeed), "null", Expect::kMissing, "name"},
    {"OlderUpdateSamlLacksUniqueIdentifier", Into<UpdateAuthMethodSAML>(kUniqueSeed), R"({"name":"n"})",
     Expect::kMissing, "unique-identifier"},
    {"OlderUpdateOidcRefusesOauth2Key", Into<UpdateAuthMethodOIDC>(kUniqueSeed),
     R"({"bound-client-ids":[],"name":"n","unique-identifier":"u"})", Expect::kRefused},
    {"OlderUpdateSamlRefusesAudience", Into<UpdateAuthMethodSAML>(kUniqueSeed),
     R"({"audience":"a","name":"n","unique-identifier":"u"})", Expect::kRefused},
    {"OlderUpdateUniversalTtlBelow32Bits", Into<UpdateAuthMethodUniversalIdentity>(kUniversalSeed),
     R"({"name":"n","ttl":-2147483649})", Expect::kRefused},
    {"OlderUpdateUniversalTtlWithPoint", Into<UpdateAuthMethodUniversalIdentity>(kUniversalSeed),
     R"({"name":"n","ttl":1.0})", Expect::kRefused},
    {"OlderUpdateUniversalRefusesAwsKey", Into<UpdateAuthMethodUniversalIdentity>(kUniversalSeed),
     R"({"bound-aws-account-id":[],"name":"n"})", Expect::kRefused},
    {"OlderUpdateNewNameWithUnderscore", Into<UpdateAuthMethod>(kNameSeed), R"({"name":"n","new_name":"m"})",
     Expect::kRefused},
    {"OlderUpdateLdapRefusesKubernetesKey", Into<UpdateAuthMethodLDAP>(kNameSeed), R"({"name":"n","public-key":"p"})",
     Expect::kRefused},
};

INSTANTIATE_TEST_SUITE_P(AuthMethodRecords, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

}  // namespace
}  // namespace quorvane
