// The JSON the role-area requests and records write: required keys always (a required list
// never given as null, a text never given as ""), optional keys only when set whatever their
// value, keys in byte order at every level.
#include <string>

#include <gtest/gtest.h>

#include "tests/records_roles/writing.hpp"
#include "tests/support/json.hpp"

#include "quorvane/records/roles/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

using writing::WriteCase;
using writing::Writing;

const WriteCase kWriteCases[] = {
    // Rules of a role.
    {"SetRoleRuleNothingSet", [] { return Json(SetRoleRule{}); }, R"({"capability":null,"path":"","role-name":""})"},
    {"SetRoleRuleEmptyCapabilities",
     [] {
       SetRoleRule r;
       r.SetCapability({});
       return Json(r);
     },
     R"({"capability":[],"path":"","role-name":""})"},
    {"SetRoleRuleEveryKey",
     [] {
       SetRoleRule r;
       r.SetUidToken("u");
       r.SetTtl(0);
       r.SetToken("t");
       r.SetRuleType("item-rule");
       r.SetRoleName("ops");
       r.SetPath("/prod/*");
       r.SetJson(false);
       r.SetCapability({"read", "list"});
       return Json(r);
     },
     R"({"capability":["read","list"],"json":false,"path":"/prod/*","role-name":"ops","rule-type":"item-rule",)"
     R"("token":"t","ttl":0,"uid-token":"u"})"},
    {"DeleteRoleRuleWithoutRuleType", [] { return Json(DeleteRoleRule{}); }, R"({"path":"","role-name":""})"},
    {"RulesAdminFalseEmptyList",
     [] {
       Rules r;
       r.SetAdmin(false);
       r.SetPathRules({});
       return Json(r);
     },
     R"({"admin":false,"path_rules":[]})"},
    {"RulesNothingSet", [] { return Json(Rules{}); }, "{}"},
    {"PathRuleNothingSet", [] { return Json(PathRule{}); }, "{}"},
    {"PathRuleWithAnEmptyAssigner",
     [] {
       PathRule p;
       p.SetAssigners({RuleAssigner{}});
       p.SetCb(0);
       return Json(p);
     },
     R"({"assigners":[{}],"cb":0})"},

    // Roles.
    {"GetRoleNothingSet", [] { return Json(GetRole{}); }, R"({"name":""})"},
    {"ListRolesNothingSet", [] { return Json(ListRoles{}); }, "{}"},
    {"CreateRoleNameOnly",
     [] {
       CreateRole r;
       r.SetName("ops");
       return Json(r);
     },
     R"({"name":"ops"})"},
    {"CreateRoleDeleteProtectionAsText",
     [] {
       CreateRole r;
       r.SetDeleteProtection("true");
       r.SetEventForwardersAccess("all");
       return Json(r);
     },
     R"({"delete_protection":"true","event-forwarders-access":"all","name":""})"},
    {"UpdateRoleRenames",
     [] {
       UpdateRole r;
       r.SetName("ops");
       r.SetNewName("");
       r.SetNewComment("c");
       r.SetEventForwarderAccess("none");
       return Json(r);
     },
     R"({"event-forwarder-access":"none","name":"ops","new-comment":"c","new-name":""})"},
    {"DeleteRoleNeverAPath", [] { return Json(DeleteRole{}); }, R"({"name":""})"},
    {"DeleteRolesNeverAName", [] { return Json(DeleteRoles{}); }, R"({"path":""})"},

    // Associations.
    {"AssocNothingSet", [] { return Json(AssocRoleAuthMethod{}); }, R"({"am-name":"","role-name":""})"},
    {"AssocEveryKey",
     [] {
       AssocRoleAuthMethod a;
       a.SetUidToken("u");
       a.SetToken("t");
       a.SetSubClaims({{"namespace", "prod"}, {"groups", "ops"}});
       a.SetRoleName("ops");
       a.SetJson(true);
       a.SetCaseSensitive("false");
       a.SetAmName("/k8s");
       return Json(a);
     },
     R"({"am-name":"/k8s","case-sensitive":"false","json":true,"role-name":"ops",)"
     R"("sub-claims":{"groups":"ops","namespace":"prod"},"token":"t","uid-token":"u"})"},
    {"UpdateAssocEmptySubClaims",
     [] {
       UpdateAssoc u;
       u.SetSubClaims({});
       return Json(u);
     },
     R"({"assoc-id":"","sub-claims":{}})"},
    {"AuthMethodRoleAssociationEmptyListAndMap",
     [] {
       AuthMethodRoleAssociation a;
       a.SetAllowedOps({});
       a.SetAuthMethodSubClaims({});
       a.SetRules(Rules{});
       return Json(a);
     },
     R"({"allowed_ops":[],"auth_method_sub_claims":{},"rules":{}})"},
    // Capital C sorts before lower-case c.
    {"AuthMethodRoleAssociationFlags",
     [] {
       AuthMethodRoleAssociation a;
       a.SetIsSubclaimsWithOperator(true);
       a.SetIsSubClaimsCaseSensitive(false);
       return Json(a);
     },
     R"({"is_sub_claims_case_sensitive":false,"is_subclaims_with_operator":true})"},

    // Groups.
    {"CreateGroupNothingSet", [] { return Json(CreateGroup{}); }, R"({"group-alias":"","name":""})"},
    {"UpdateGroupEmptyNewName",
     [] {
       UpdateGroup g;
       g.SetNewName("");
       return Json(g);
     },
     R"({"group-alias":"","name":"","new-name":""})"},
    {"ListGroupsNothingSet", [] { return Json(ListGroups{}); }, "{}"},
    {"GroupEmptyAssignments",
     [] {
       Group g;
       g.SetUserAssignments({});
       g.SetIsSubclaimsWithOperator(false);
       return Json(g);
     },
     R"({"is_subclaims_with_operator":false,"user_assignments":[]})"},

    // Permission queries.
    {"DescribeSubClaimsNothingSet", [] { return Json(DescribeSubClaims{}); }, "{}"},
    {"DescribePermissionsNothingSet", [] { return Json(DescribePermissions{}); }, R"({"path":"","type":""})"},
    {"ReverseRBACEveryKey",
     [] {
       ReverseRBAC r;
       r.SetUidToken("u");
       r.SetType("item");
       r.SetToken("t");
       r.SetPath("/p");
       r.SetJson(true);
       return Json(r);
     },
     R"({"json":true,"path":"/p","token":"t","type":"item","uid-token":"u"})"},
    {"ReverseRBACOutputEmptyClients",
     [] {
       ReverseRBACOutput o;
       o.SetClients({{"p-1", ReverseRBACClient{}}});
       return Json(o);
     },
     R"({"clients":{"p-1":{}}})"},

    // Access requests and OIDC applications.
    {"RequestAccessNothingSet", [] { return Json(RequestAccess{}); }, R"({"capability":null,"name":"","type":""})"},
    {"RequestAccessEmptyCapabilities",
     [] {
       RequestAccess r;
       r.SetCapability({});
       return Json(r);
     },
     R"({"capability":[],"name":"","type":""})"},
    {"CreateOidcAppPublicFalseEmptyTags",
     [] {
       CreateOidcApp a;
       a.SetName("app");
       a.SetPublic(false);
       a.SetTags({});
       a.SetRedirectUris("https://a/cb,https://b/cb");
       return Json(a);
     },
     R"({"name":"app","public":false,"redirect-uris":"https://a/cb,https://b/cb","tags":[]})"},
    {"RotateOidcClientSecretNothingSet", [] { return Json(RotateOidcClientSecret{}); }, R"({"name":""})"},
    {"RotateOidcClientOutputNothingSet", [] { return Json(RotateOidcClientOutput{}); }, "{}"},
};

INSTANTIATE_TEST_SUITE_P(RoleRecords, Writing, ::testing::ValuesIn(kWriteCases), writing::CaseName);

// ToMap holds the required list never given as null, and only the keys MarshalJSON writes.
TEST(ToMap, RequiredListNeverGivenIsNull) {
  auto m = RequestAccess{}.ToMap().value;
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m.at("capability").is_null());
  EXPECT_EQ(m.at("name"), "");
  EXPECT_EQ(m.at("type"), "");

  SetRoleRule r;
  r.SetCapability({});
  auto set = r.ToMap().value;
  ASSERT_EQ(set.size(), 3u);
  EXPECT_TRUE(set.at("capability").is_array());
  EXPECT_TRUE(set.at("capability").empty());
}

// The records are values: a setter keeps its own copy, and a getter's copy of a nested
// record is independent of the record it came from.
TEST(Values, SettersAndNestedCopiesAreIndependent) {
  Map<List<Text>> claims{{"ns", {"prod"}}};
  RoleAuthMethodAssociation a;
  a.SetAuthMethodSubClaims(claims);
  claims = Map<List<Text>>{{"ns", {"dev"}}, {"team", {}}};
  EXPECT_EQ(a.GetAuthMethodSubClaims(), (Map<List<Text>>{{"ns", {"prod"}}}));

  Role role;
  PathRule rule;
  rule.SetPath("/a");
  Rules rules;
  rules.SetPathRules({rule});
  role.SetRules(rules);
  Rules copy = role.GetRules();
  copy.SetPathRules({});
  copy.SetAdmin(true);
  EXPECT_EQ(Json(role), R"({"rules":{"path_rules":[{"path":"/a"}]}})");
}

}  // namespace
}  // namespace quorvane
