// A role as the service answers it: read leniently down to its path rules and their
// assigners, read back through the getters, and written again in the canonical form (keys
// in byte order, unknown keys and nulls gone, keys spelled as the records spell them).
#include <string>

#include <gtest/gtest.h>

#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"

#include "quorvane/records/roles/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

class RoleAnswer : public AnswerTest<Role> {
 protected:
  RoleAnswer() : AnswerTest(QV_ROLES_TESTDATA, "role_answer.json", "role_canonical.json") {}
  const Role& role_ = record_;
};

TEST_F(RoleAnswer, TopLevelValues) {
  EXPECT_EQ(role_.GetRoleName(), "ops-admins");
  EXPECT_EQ(role_.GetRoleId(), 9007199254740993);  // 2^53 + 1: every digit kept
  EXPECT_EQ(role_.GetComment(), "Operators of <prod> & staging");
  EXPECT_TRUE(role_.GetDeleteProtection());
  EXPECT_EQ(role_.GetCreationDate(), At(2023, 3, 14, 9, 26, 53, 589793000, 7200));
  EXPECT_EQ(role_.GetModificationDate(), At(2024, 5, 6, 7, 8, 9));
  EXPECT_EQ(role_.GetAccessDate(), At(2024, 5, 6, 7, 8, 9, 120000000));
  EXPECT_EQ(role_.GetAccessDateDisplay(), "6 May 2024, 07:08");
  // "Client_Permissions": another letter case, with no exact key in the answer.
  EXPECT_TRUE(role_.HasClientPermissions());
  EXPECT_EQ(role_.GetClientPermissions(), (List<Text>{"read", "update", "delete"}));
}

TEST_F(RoleAnswer, RulesDownToTheAssigners) {
  ASSERT_TRUE(role_.HasRules());
  const Rules& rules = role_.GetRules();
  EXPECT_TRUE(rules.HasAdmin());
  EXPECT_FALSE(rules.GetAdmin());
  ASSERT_EQ(rules.GetPathRules().size(), 2u);

  const PathRule& items = rules.GetPathRules()[0];
  EXPECT_EQ(items.GetType(), "item-rule");
  EXPECT_EQ(items.GetPath(), "/prod/*");
  EXPECT_EQ(items.GetCapabilities(), (List<Text>{"read", "list"}));
  EXPECT_EQ(items.GetTtl(), 86400000000);  // beyond 32 bits: the rule's ttl is 64-bit
  EXPECT_EQ(items.GetStartTime(), 1714979289);
  EXPECT_EQ(items.GetCb(), 2147483647);
  EXPECT_TRUE(items.GetIsLimitAccess());
  EXPECT_EQ(items.GetNumberOfAllowedAccess(), 10);
  EXPECT_EQ(items.GetNumberOfAccessUsed(), 3);
  ASSERT_EQ(items.GetAssigners().size(), 2u);
  EXPECT_EQ(items.GetAssigners()[0].GetAccessId(), "p-abc123");
  EXPECT_EQ(items.GetAssigners()[0].GetUniqueId(), "u-1");
  EXPECT_FALSE(items.GetAssigners()[1].HasAccessId());
  EXPECT_EQ(items.GetAssigners()[1].GetUniqueId(), "u-2");

  const PathRule& roles = rules.GetPathRules()[1];
  EXPECT_TRUE(roles.HasCapabilities());  // an empty list is present
  EXPECT_TRUE(roles.GetCapabilities().empty());
  EXPECT_FALSE(roles.HasAssigners());  // null: absent
  EXPECT_TRUE(roles.HasTtl());
  EXPECT_EQ(roles.GetTtl(), 0);
  EXPECT_FALSE(roles.HasCb());
  EXPECT_FALSE(roles.HasStartTime());
}

TEST_F(RoleAnswer, AuthMethodAssociationsWithSubClaims) {
  const auto& assocs = role_.GetRoleAuthMethodsAssoc();
  ASSERT_EQ(assocs.size(), 2u);
  const RoleAuthMethodAssociation& k8s = assocs[0];
  EXPECT_EQ(k8s.GetAssocId(), "ass-7f3a");
  EXPECT_EQ(k8s.GetAuthMethodName(), "/k8s/prod");
  EXPECT_EQ(k8s.GetAuthMethodAccessId(), "p-k8s1a2b3");
  EXPECT_EQ(k8s.GetAuthMethodSubClaims(),
            (Map<List<Text>>{{"groups", {}}, {"namespace", {"prod", "staging"}}}));
  EXPECT_TRUE(k8s.HasIsSubclaimsWithOperator());
  EXPECT_FALSE(k8s.GetIsSubclaimsWithOperator());
  // The role's view spells the case flag "sub_claims_case_sensitive"; the auth method's
  // spelling in the same answer is not its key.
  EXPECT_TRUE(k8s.GetSubClaimsCaseSensitive());

  const RoleAuthMethodAssociation& saml = assocs[1];
  EXPECT_TRUE(saml.HasAuthMethodSubClaims());  // an empty object is a present map
  EXPECT_TRUE(saml.GetAuthMethodSubClaims().empty());
  EXPECT_FALSE(saml.HasAuthMethodAccessId());
  EXPECT_FALSE(saml.HasSubClaimsCaseSensitive());
}

TEST_F(RoleAnswer, WritesTheCanonicalText) {
  ExpectCanonical(role_, canonical_);
  for (const char* gone : {"is_default", "rules_version", "email", "Client_Permissions", "is_sub_claims_case_sensitive",
                           "null"})
    EXPECT_EQ(Json(role_).find(gone), std::string::npos) << gone;
}

// The role as an element of a listing, beside an empty one and a null one.
TEST_F(RoleAnswer, InAListing) {
  ListRolesOutput page;
  ASSERT_EQ(FromJSON(R"({"next_page":"pg-2","roles":[)" + answer_ + ",{},null]}", page), nullptr);
  ASSERT_EQ(page.GetRoles().size(), 3u);
  EXPECT_EQ(page.GetRoles()[0].GetRoleName(), "ops-admins");
  EXPECT_FALSE(page.GetRoles()[1].HasRules());
  EXPECT_TRUE(page.GetRoles()[1].GetRules().GetPathRules().empty());
  EXPECT_EQ(page.GetNextPage(), "pg-2");
  EXPECT_EQ(Json(page), R"({"next_page":"pg-2","roles":[)" + canonical_ + ",{},{}]}");

  ListRolesOutput none, empty;
  ASSERT_EQ(FromJSON(R"({"roles":null})", none), nullptr);
  ASSERT_EQ(FromJSON(R"({"roles":[]})", empty), nullptr);
  EXPECT_FALSE(none.HasRoles());
  EXPECT_TRUE(empty.HasRoles());
  EXPECT_EQ(Json(none), "{}");
  EXPECT_EQ(Json(empty), R"({"roles":[]})");
}

// The same association seen from the auth method and through a path query: each record
// reads its own case-flag key only, and keys nobody declares are dropped at every depth.
TEST(ReverseRBACAnswer, ClientsDownToTheirRules) {
  ReverseRBACOutput out;
  ASSERT_EQ(FromJSON(R"({"clients":{"p-k8s1":{"auth_method_name":"/k8s/prod","kind":"k8s","assocs":[)"
                     R"({"assoc_id":"a-1","role_id":-1,"role_name":"ops","allowed_ops":[],"x":1,)"
                     R"("is_sub_claims_case_sensitive":true,"sub_claims_case_sensitive":false,)"
                     R"("rules":{"admin":true,"path_rules":[{"path":"/p","cb":-2147483648,"y":[]}]}}]},)"
                     R"("p-empty":{}},"total":2})",
                     out),
            nullptr);
  ASSERT_EQ(out.GetClients().size(), 2u);
  const ReverseRBACClient& k8s = out.GetClients().at("p-k8s1");
  EXPECT_EQ(k8s.GetAuthMethodName(), "/k8s/prod");
  ASSERT_EQ(k8s.GetAssocs().size(), 1u);
  const AuthMethodRoleAssociation& a = k8s.GetAssocs()[0];
  EXPECT_EQ(a.GetRoleId(), -1);
  EXPECT_TRUE(a.HasAllowedOps());
  EXPECT_TRUE(a.GetIsSubClaimsCaseSensitive());
  EXPECT_TRUE(a.GetRules().GetAdmin());
  EXPECT_EQ(a.GetRules().GetPathRules()[0].GetCb(), -2147483648);
  EXPECT_EQ(Json(out), R"({"clients":{"p-empty":{},"p-k8s1":{"assocs":[{"allowed_ops":[],"assoc_id":"a-1",)"
                       R"("is_sub_claims_case_sensitive":true,"role_id":-1,"role_name":"ops",)"
                       R"("rules":{"admin":true,"path_rules":[{"cb":-2147483648,"path":"/p"}]}}],)"
                       R"("auth_method_name":"/k8s/prod"}}})");

  RoleAssociationDetails details;
  ASSERT_EQ(FromJSON(R"({"assoc_id":"a-1","is_sub_claims_case_sensitive":true,"sub_claims_case_sensitive":false,)"
                     R"("role_name":"ops","auth_method_name":"/k8s/prod","auth_method_sub_claims":{"ns":["a"]}})",
                     details),
            nullptr);
  EXPECT_TRUE(details.HasSubClaimsCaseSensitive());
  EXPECT_FALSE(details.GetSubClaimsCaseSensitive());
  EXPECT_EQ(Json(details), R"({"assoc_id":"a-1","auth_method_name":"/k8s/prod","auth_method_sub_claims":{"ns":["a"]},)"
                           R"("role_name":"ops","sub_claims_case_sensitive":false})");
}

}  // namespace
}  // namespace quorvane
