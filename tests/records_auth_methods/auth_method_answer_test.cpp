// Auth methods as the service answers them, alone (the get operations) and in a listing:
// read leniently down to the access rules of each kind and the role associations' path
// rules, read back through the getters, and written again in the canonical form.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"

#include "quorvane/records/auth-methods/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// The ids below use both ends of the signed 64-bit range. 9223372036854775807 has no exact double,
// so a reader that passed ids through floating point would return another number and fail the
// tests.
constexpr Int64 kMin64 = INT64_MIN;
constexpr Int64 kMax64 = INT64_MAX;

// The base class gets the fixture directory, the answer's file name and the canonical text's file
// name, in that order. The tests then work with the inherited record_ and canonical_.
class AuthMethodAnswer : public AnswerTest<AuthMethod> {
 protected:
  AuthMethodAnswer() : AnswerTest(QV_AUTH_METHODS_TESTDATA, "auth_method_answer.json", "auth_method_canonical.json") {}
  // Bases are constructed before members, so record_ exists when this reference is bound. Being
  // const, it holds the tests to the const getters.
  const AuthMethod& method_ = record_;
};

TEST_F(AuthMethodAnswer, TopLevelValues) {
  EXPECT_EQ(method_.GetAuthMethodName(), "/sso/okta-oidc");
  EXPECT_EQ(method_.GetAuthMethodId(), kMax64);
  EXPECT_EQ(method_.GetAssociatedGwIds(), (List<Int64>{kMin64, 0, kMax64}));
  EXPECT_TRUE(method_.HasDeleteProtection());
  // The two checks belong together: Has proves that the key was in the answer, and the getter
  // shows that its value was false.
  EXPECT_FALSE(method_.GetDeleteProtection());
  EXPECT_TRUE(method_.GetIsApproved());
  EXPECT_FALSE(method_.HasAccessDate());  // null
  // A null date counts as absent, and the getter then returns a zero time instead of failing.
  EXPECT_TRUE(method_.GetAccessDate().IsZero());
  EXPECT_TRUE(method_.HasAccessDateDisplay());
  // The last two arguments are nanoseconds and the offset from UTC in seconds. Here they are half
  // a second and -5 * 3600 = -18000, the offset written -05:00.
  EXPECT_EQ(method_.GetCreationDate(), DateTime::FromCivil(2023, 1, 2, 3, 4, 5, 500000000, -5 * 3600));
  EXPECT_EQ(method_.GetModificationDate(), DateTime::FromCivil(2024, 5, 6, 7, 8, 9, 123456789, 0));
  EXPECT_TRUE(method_.HasClientPermissions());
  EXPECT_TRUE(method_.GetClientPermissions().empty());
  // ASSERT ends the test on a wrong count, because the indexing below would otherwise run past the
  // end of the list.
  ASSERT_EQ(method_.GetExpirationEvents().size(), 2u);
  EXPECT_TRUE(method_.GetExpirationEvents()[0].HasSecondsBefore());
  EXPECT_EQ(method_.GetExpirationEvents()[0].GetSecondsBefore(), 0);
  // 604800 is 7 * 86400 seconds, one week.
  EXPECT_EQ(method_.GetExpirationEvents()[1].GetSecondsBefore(), 604800);
  // The wrapper is there, its only member null.
  EXPECT_TRUE(method_.HasAuthMethodAdditionalData());
  EXPECT_FALSE(method_.GetAuthMethodAdditionalData().HasKerberosData());
}

TEST_F(AuthMethodAnswer, AccessInformationAndOidcRules) {
  const AuthMethodAccessInfo& info = method_.GetAccessInfo();
  EXPECT_EQ(info.GetAccessExpires(), 0);
  EXPECT_EQ(info.GetJwtTtl(), -1);
  EXPECT_EQ(info.GetCidrWhitelist(), "10.0.0.0/8,192.168.0.0/16");
  EXPECT_TRUE(info.HasGwCidrWhitelist());
  EXPECT_EQ(info.GetSubClaimsDelimiters(), (List<Text>{",", ";"}));
  EXPECT_TRUE(info.HasProductTypes());
  EXPECT_TRUE(info.GetForceSubClaims());
  EXPECT_TRUE(info.HasApiKeyAccessRules());  // an empty object is a present record
  // Presence is tracked at each level: the rules record counts as set although nothing inside it
  // is.
  EXPECT_FALSE(info.GetApiKeyAccessRules().HasKey());
  EXPECT_FALSE(info.HasOauth2AccessRules());  // null
  EXPECT_FALSE(info.HasK8sAccessRules());

  const OIDCAccessRules& oidc = info.GetOidcAccessRules();
  // "allowed_redirect_uris": the record's mixed-case key in another letter case.
  EXPECT_EQ(oidc.GetAllowedRedirectURIs(),
            (List<Text>{"https://console.example.com/callback", "http://127.0.0.1:8400/callback"}));
  EXPECT_EQ(oidc.GetClientSecret(), "oidc-client-secret-Xk29");
  EXPECT_TRUE(oidc.HasIsInternal());
  EXPECT_FALSE(oidc.GetIsInternal());
  EXPECT_TRUE(oidc.HasRequiredScopesPrefix());
  // The claims cover partly filled records: the first has values, the second lacks them, and the
  // third has values but no name. The fourth is checked here only through the count.
  ASSERT_EQ(oidc.GetBoundClaims().size(), 4u);
  EXPECT_EQ(oidc.GetBoundClaims()[0].GetValues(), (List<Text>{"admins", "ops"}));
  EXPECT_FALSE(oidc.GetBoundClaims()[1].HasValues());
  EXPECT_FALSE(oidc.GetBoundClaims()[2].HasName());
  EXPECT_TRUE(oidc.GetBoundClaims()[2].HasValues());
}

TEST_F(AuthMethodAnswer, RoleAssociationsDownToTheAssigners) {
  ASSERT_EQ(method_.GetAuthMethodRolesAssoc().size(), 1u);
  const AuthMethodRoleAssociation& a = method_.GetAuthMethodRolesAssoc()[0];
  EXPECT_EQ(a.GetRoleId(), kMin64);
  EXPECT_EQ(a.GetAllowedOps(), (List<Text>{"read", "list"}));
  // A sub claim without values keeps its entry, with an empty list, and is not dropped from the
  // map.
  EXPECT_EQ(a.GetAuthMethodSubClaims(), (Map<List<Text>>{{"email", {}}, {"groups", {"admins"}}}));
  // The auth method's view spells the case flag "is_sub_claims_case_sensitive".
  EXPECT_TRUE(a.GetIsSubClaimsCaseSensitive());
  ASSERT_EQ(a.GetRules().GetPathRules().size(), 1u);
  const PathRule& rule = a.GetRules().GetPathRules()[0];
  // This ttl holds 64 bits, unlike the one in the universal identity rules, where 2147483648
  // already fails the reading.
  EXPECT_EQ(rule.GetTtl(), kMax64);
  EXPECT_TRUE(rule.GetIsLimitAccess());  // "Is_Limit_Access"
  EXPECT_EQ(rule.GetNumberOfAllowedAccess(), 5);
  ASSERT_EQ(rule.GetAssigners().size(), 1u);
  EXPECT_EQ(rule.GetAssigners()[0].GetUniqueId(), "admin@example.com");
}

TEST_F(AuthMethodAnswer, WritesTheCanonicalText) {
  ExpectCanonical(method_, canonical_);
  // This is a plain substring search, so a match inside a value would fail it too. The quotes
  // narrow two of the entries: "role" with both quotes does not match role_id, and the opening
  // quote before sub_claims_case_sensitive keeps it from matching is_sub_claims_case_sensitive,
  // which is the spelling the record uses.
  for (const char* gone : {"gw_cluster_url", "access_key_hash", "saml_data", "pkce", "notified", "\"role\"",
                           "Is_Limit_Access", "allowed_redirect_uris", "\"sub_claims_case_sensitive\"", "null"})
    EXPECT_EQ(Json(method_).find(gone), std::string::npos) << gone;
}

TEST(AuthMethodListing, EveryKindDecodesAndWritesCanonically) {
  const std::string answer = ReadFixture(QV_AUTH_METHODS_TESTDATA, "auth_methods_list_answer.json");
  const std::string canonical = ReadFixture(QV_AUTH_METHODS_TESTDATA, "auth_methods_list_canonical.json");
  ListAuthMethodsOutput page;
  // FromJSON returns a null pointer on success and an error otherwise. The checks below mean
  // nothing on a failed reading, so the test stops here.
  ASSERT_EQ(FromJSON(answer, page), nullptr);
  EXPECT_EQ(page.GetNextPage(), "eyJvZmZzZXQiOjUwfQ==");
  ASSERT_EQ(page.GetAuthMethods().size(), 3u);

  // "ACCESS_INFO" and "K8S_Access_Rules": other letter cases of the records' keys.
  const AuthMethod& k8s = page.GetAuthMethods()[0];
  const KubernetesAccessRules& kube = k8s.GetAccessInfo().GetK8sAccessRules();
  EXPECT_EQ(kube.GetBoundNamespaces(), (List<Text>{"spire", "prod"}));
  EXPECT_TRUE(kube.HasBoundPodNames());
  // The flag is text, not a boolean; a JSON true in this place is refused.
  EXPECT_EQ(kube.GetGenKeyPair(), "true");
  EXPECT_EQ(k8s.GetAccessInfo().GetUniversalIdentityAccessRules().GetTtl(), 60);
  EXPECT_EQ(k8s.GetCreationDate(), DateTime::FromCivil(2024, 2, 29, 23, 59, 58, 0, 0));

  const AuthMethod& kerberos = page.GetAuthMethods()[1];
  const KerberosAuthMethodInfo& krb = kerberos.GetAuthMethodAdditionalData().GetKerberosData();
  EXPECT_EQ(krb.GetLdapBindPassword(), "ldap-bind-Qw12");
  // The \n here are real line breaks, so this also checks that JSON escapes are decoded.
  EXPECT_EQ(krb.GetKerberosKrb5Conf(), "[libdefaults]\n  default_realm = EXAMPLE.COM\n");
  EXPECT_TRUE(krb.HasLdapAnonymousSearch());
  EXPECT_TRUE(krb.HasLdapCertificate());
  EXPECT_EQ(kerberos.GetAccessInfo().GetLdapAccessRules().GetGenKeyPair(), "false");
  EXPECT_EQ(kerberos.GetAccessInfo().GetKerberosAccessRules().GetSignPublicKey(), "c2lnbg==");

  const AuthMethodAccessInfo& ci = page.GetAuthMethods()[2].GetAccessInfo();
  const AWSIAMAccessRules& aws = ci.GetAwsIamAccessRules();
  EXPECT_EQ(aws.GetRoleName(), (List<Text>{"ci-runner", "ci-deployer"}));
  EXPECT_TRUE(aws.HasArn());
  EXPECT_FALSE(aws.HasResourceId());
  EXPECT_EQ(ci.GetGcpAccessRules().GetBoundLabels(), (Map<Text>{{"env", "prod"}, {"team", "infra"}}));
  EXPECT_EQ(ci.GetSamlAccessRules().GetBoundAttributes()[0].GetValues(), (List<Text>{"ci"}));
  EXPECT_FALSE(page.GetAuthMethods()[2].HasAuthMethodId());
  // An absent id reads as 0, the same as an id of 0 would, so only the Has check tells them apart.
  EXPECT_EQ(page.GetAuthMethods()[2].GetAuthMethodId(), 0);

  ExpectCanonical(page, canonical);

  // One page has an empty list and the other has no list key at all. Both read as empty, and the
  // difference survives only in HasAuthMethods.
  ListAuthMethodsOutput empty, none;
  ASSERT_EQ(FromJSON(R"({"auth_methods":[]})", empty), nullptr);
  ASSERT_EQ(FromJSON(R"({"next_page":""})", none), nullptr);
  EXPECT_TRUE(empty.HasAuthMethods());
  EXPECT_FALSE(none.HasAuthMethods());
  EXPECT_TRUE(none.GetAuthMethods().empty());
}

}  // namespace
}  // namespace quorvane
