// Strict reading of the role, association, group, permission-query, access-request and
// OIDC-application requests: the first missing required key in the record's order (presence
// only: null passes), then keys of no property and values of the wrong kind refused, the
// record unchanged on refusal and wholly replaced on success.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/roles/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Starting records: every required key and an optional one set, so that an unchanged record
// is told apart from a fresh one.
const char* kSetRoleRuleSeed = R"({"capability":["read"],"path":"/old","role-name":"r","ttl":5})";
const char* kDeleteRoleRuleSeed = R"({"path":"/old","role-name":"r","rule-type":"item-rule"})";
const char* kCreateRoleSeed = R"({"comment":"c","name":"old"})";
const char* kUpdateRoleSeed = R"({"name":"old","new-name":"n"})";
const char* kAssocSeed = R"({"am-name":"/am","role-name":"r","sub-claims":{"ns":"prod"}})";
const char* kUpdateAssocSeed = R"({"assoc-id":"a-1","case-sensitive":"true"})";
const char* kGroupSeed = R"({"group-alias":"g","name":"old","user-assignment":"u"})";
const char* kPermissionsSeed = R"({"json":true,"path":"/old","type":"item"})";
const char* kRequestAccessSeed = R"({"capability":["read"],"comment":"c","name":"/i","type":"item"})";
const char* kOidcSeed = R"({"name":"old","public":true})";

const Case kCases[] = {
    // The first missing required key, in the record's order.
    {"SetRoleRuleLacksAll", Into<SetRoleRule>(kSetRoleRuleSeed), R"({"ttl":1})", Expect::kMissing, "capability"},
    {"SetRoleRuleLacksRoleName", Into<SetRoleRule>(kSetRoleRuleSeed), R"({"capability":[],"path":"/p"})",
     Expect::kMissing, "role-name"},
    {"SetRoleRulePluralCapabilities", Into<SetRoleRule>(kSetRoleRuleSeed),
     R"({"capabilities":["read"],"path":"/p","role-name":"r"})", Expect::kMissing, "capability"},
    {"DeleteRoleRuleLacksBoth", Into<DeleteRoleRule>(kDeleteRoleRuleSeed), R"({})", Expect::kMissing, "path"},
    {"AssocLacksBoth", Into<AssocRoleAuthMethod>(kAssocSeed), R"({"sub-claims":{}})", Expect::kMissing, "am-name"},
    {"AssocLacksRoleName", Into<AssocRoleAuthMethod>(kAssocSeed), R"({"am-name":"/am"})", Expect::kMissing,
     "role-name"},
    {"UpdateAssocLacksId", Into<UpdateAssoc>(kUpdateAssocSeed), R"({"assoc_id":"a"})", Expect::kMissing, "assoc-id"},
    {"CreateGroupLacksBoth", Into<CreateGroup>(kGroupSeed), R"({"description":"d"})", Expect::kMissing,
     "group-alias"},
    {"UpdateGroupLacksName", Into<UpdateGroup>(kGroupSeed), R"({"group-alias":"g","new-name":"n"})",
     Expect::kMissing, "name"},
    {"DescribePermissionsLacksBoth", Into<DescribePermissions>(kPermissionsSeed), R"({})", Expect::kMissing, "path"},
    {"ReverseRBACLacksType", Into<ReverseRBAC>(kPermissionsSeed), R"({"path":"/p"})", Expect::kMissing, "type"},
    {"RequestAccessLacksAll", Into<RequestAccess>(kRequestAccessSeed), R"({})", Expect::kMissing, "capability"},
    {"RequestAccessLacksName", Into<RequestAccess>(kRequestAccessSeed), R"({"capability":[],"type":"item"})",
     Expect::kMissing, "name"},
    {"DeleteRolesNameIsNoPath", Into<DeleteRoles>(R"({"path":"/old"})"), R"({"name":"r"})", Expect::kMissing, "path"},
    {"RotateOidcSecretLacksName", Into<RotateOidcClientSecret>(R"({"name":"old"})"), R"({"json":false})",
     Expect::kMissing, "name"},

    // Keys of no property, every required key present: a twin's key is not the record's.
    {"SetRoleRuleRuleKeyOfTheReadBack", Into<SetRoleRule>(kSetRoleRuleSeed),
     R"({"capability":[],"path":"/p","role-name":"r","type":"item-rule"})", Expect::kRefused},
    {"DeleteRoleRuleCapability", Into<DeleteRoleRule>(kDeleteRoleRuleSeed),
     R"({"capability":["read"],"path":"/p","role-name":"r"})", Expect::kRefused},
    {"DeleteRoleRuleTtl", Into<DeleteRoleRule>(kDeleteRoleRuleSeed), R"({"path":"/p","role-name":"r","ttl":1})",
     Expect::kRefused},
    {"CreateRoleNewName", Into<CreateRole>(kCreateRoleSeed), R"({"name":"n","new-name":"m"})", Expect::kRefused},
    {"CreateRoleSingularForwarderAccess", Into<CreateRole>(kCreateRoleSeed),
     R"({"event-forwarder-access":"all","name":"n"})", Expect::kRefused},
    {"UpdateRoleComment", Into<UpdateRole>(kUpdateRoleSeed), R"({"comment":"c","name":"n"})", Expect::kRefused},
    {"UpdateRolePluralForwardersAccess", Into<UpdateRole>(kUpdateRoleSeed),
     R"({"event-forwarders-access":"all","name":"n"})", Expect::kRefused},
    {"UpdateRoleHyphenatedDeleteProtection", Into<UpdateRole>(kUpdateRoleSeed),
     R"({"delete-protection":"true","name":"n"})", Expect::kRefused},
    {"UpdateAssocRoleName", Into<UpdateAssoc>(kUpdateAssocSeed), R"({"assoc-id":"a","role-name":"r"})",
     Expect::kRefused},
    {"DeleteRoleAssociationSubClaims", Into<DeleteRoleAssociation>(R"({"assoc-id":"a-1"})"),
     R"({"assoc-id":"a","sub-claims":{}})", Expect::kRefused},
    {"GetGroupFilter", Into<GetGroup>(R"({"name":"old"})"), R"({"filter":"f","name":"n"})", Expect::kRefused},
    {"CreateGroupNewName", Into<CreateGroup>(kGroupSeed), R"({"group-alias":"g","name":"n","new-name":"m"})",
     Expect::kRefused},
    {"DescribePermissionsExtraKey", Into<DescribePermissions>(kPermissionsSeed),
     R"({"path":"/p","type":"t","recursive":true})", Expect::kRefused},
    {"DeleteRolePath", Into<DeleteRole>(R"({"name":"old"})"), R"({"name":"n","path":"/p"})", Expect::kRefused},
    {"UpdateOidcAppTags", Into<UpdateOidcApp>(kOidcSeed), R"({"name":"n","tags":[]})", Expect::kRefused},
    {"UpdateOidcAppDeleteProtection", Into<UpdateOidcApp>(kOidcSeed), R"({"delete_protection":"true","name":"n"})",
     Expect::kRefused},
    {"CreateOidcAppNewName", Into<CreateOidcApp>(kOidcSeed), R"({"name":"n","new-name":"m"})", Expect::kRefused},

    // Values of the wrong JSON kind.
    {"SetRoleRuleTtlBeyond32Bits", Into<SetRoleRule>(kSetRoleRuleSeed),
     R"({"capability":[],"path":"/p","role-name":"r","ttl":2147483648})", Expect::kRefused},
    {"SetRoleRuleTtlFraction", Into<SetRoleRule>(kSetRoleRuleSeed),
     R"({"capability":[],"path":"/p","role-name":"r","ttl":1.5})", Expect::kRefused},
    {"SetRoleRuleCapabilityAsText", Into<SetRoleRule>(kSetRoleRuleSeed),
     R"({"capability":"read","path":"/p","role-name":"r"})", Expect::kRefused},
    {"CreateRoleDeleteProtectionAsBool", Into<CreateRole>(kCreateRoleSeed), R"({"delete_protection":true,"name":"n"})",
     Expect::kRefused},
    {"AssocCaseSensitiveAsBool", Into<AssocRoleAuthMethod>(kAssocSeed),
     R"({"am-name":"a","case-sensitive":true,"role-name":"r"})", Expect::kRefused},
    {"AssocSubClaimAsList", Into<AssocRoleAuthMethod>(kAssocSeed),
     R"({"am-name":"a","role-name":"r","sub-claims":{"ns":["prod"]}})", Expect::kRefused},
    {"DescribePermissionsJsonAsText", Into<DescribePermissions>(kPermissionsSeed),
     R"({"json":"true","path":"/p","type":"t"})", Expect::kRefused},
    {"CreateOidcAppRedirectUrisAsList", Into<CreateOidcApp>(kOidcSeed), R"({"name":"n","redirect-uris":["https://a"]})",
     Expect::kRefused},
    {"GroupNotAnObject", Into<CreateGroup>(kGroupSeed), R"(["group-alias","name"])", Expect::kRefused},

    // Accepted texts: null passes the presence test, and the whole record is replaced.
    {"SetRoleRuleCapabilityNull", Into<SetRoleRule>(kSetRoleRuleSeed),
     R"({"capability":null,"path":"/p","role-name":"r"})", Expect::kOk,
     R"({"capability":null,"path":"/p","role-name":"r"})"},
    {"RequestAccessNulls", Into<RequestAccess>(kRequestAccessSeed), R"({"capability":null,"name":null,"type":null})",
     Expect::kOk, R"({"capability":null,"name":"","type":""})"},
    {"CreateRoleNameNull", Into<CreateRole>(kCreateRoleSeed), R"({"name":null})", Expect::kOk, R"({"name":""})"},
    {"UpdateRoleReplacesWholeRecord", Into<UpdateRole>(kUpdateRoleSeed),
     R"({"event-forwarder-access":"none","name":"n","new-comment":"c"})", Expect::kOk,
     R"({"event-forwarder-access":"none","name":"n","new-comment":"c"})"},
    {"UpdateAssocWithoutRoleName", Into<UpdateAssoc>(kUpdateAssocSeed), R"({"assoc-id":"a","sub-claims":{"b":"2","a":"1"}})",
     Expect::kOk, R"({"assoc-id":"a","sub-claims":{"a":"1","b":"2"}})"},
    {"DeleteRoleRuleReplacesWholeRecord", Into<DeleteRoleRule>(kDeleteRoleRuleSeed), R"({"path":"/p","role-name":"r"})",
     Expect::kOk, R"({"path":"/p","role-name":"r"})"},
    {"DeleteRolesEmptyPath", Into<DeleteRoles>(R"({"path":"/old","token":"t"})"), R"({"path":""})", Expect::kOk,
     R"({"path":""})"},
};

INSTANTIATE_TEST_SUITE_P(RoleRecords, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// Requests without required keys and every answer read leniently: unknown keys are ignored.
TEST(LenientReading, RequestsWithoutRequiredKeysAndAnswers) {
  ListGroups list;
  ASSERT_EQ(FromJSON(R"({"filter":"f","extra":1})", list), nullptr);
  EXPECT_EQ(list.GetFilter(), "f");
  DescribeSubClaims sub;
  ASSERT_EQ(FromJSON(R"({"path":"/p"})", sub), nullptr);
  EXPECT_FALSE(sub.HasJson());

  UpdateRoleOutput updated;
  ASSERT_EQ(FromJSON(R"({"changed":true})", updated), nullptr);
  EXPECT_FALSE(updated.HasUpdated());
  EXPECT_FALSE(updated.GetUpdated());
  ASSERT_EQ(FromJSON(R"({"updated":false})", updated), nullptr);
  EXPECT_TRUE(updated.HasUpdated());

  CreateOidcAppOutput app;
  ASSERT_EQ(FromJSON(R"({"client_id":"cid","name":"app"})", app), nullptr);
  EXPECT_FALSE(app.HasClientSecret());
  EXPECT_EQ(app.GetClientSecret(), "");
}

// A value that does not fit its property fails the reading of the whole answer.
TEST(LenientReading, ValuesThatDoNotFit) {
  struct Bad {
    const char* what;
    qv::Err err;
  };
  PathRule rule;
  Role role;
  DescribeSubClaimsOutput sub;
  Group group;
  RoleAssociationDetails details;
  const Bad cases[] = {
      {"cb beyond 32 bits", FromJSON(R"({"cb":2147483648})", rule)},
      {"ttl with a fraction", FromJSON(R"({"ttl":1.5})", rule)},
      {"is_limit_access as text", FromJSON(R"({"is_limit_access":"true"})", rule)},
      {"a capability that is no text", FromJSON(R"({"capabilities":[1]})", rule)},
      {"role_id beyond 64 bits", FromJSON(R"({"role_id":9223372036854775808})", role)},
      {"a date that is no RFC 3339 text", FromJSON(R"({"creation_date":"yesterday"})", role)},
      {"a sub-claim value that is text", FromJSON(R"({"sub_claims":{"ns":"prod"}})", sub)},
      {"user assignments as one text", FromJSON(R"({"user_assignments":"u"})", group)},
      {"a case flag as text", FromJSON(R"({"sub_claims_case_sensitive":"true"})", details)},
  };
  for (const Bad& c : cases) EXPECT_NE(c.err, nullptr) << c.what;

  // The 64-bit integers of a path rule take what the 32-bit cb refuses.
  PathRule wide;
  ASSERT_EQ(FromJSON(R"({"number_of_access_used":2147483648,"start_time":-2147483649,"ttl":2147483648})", wide),
            nullptr);
  EXPECT_EQ(wide.GetTtl(), 2147483648);
  EXPECT_EQ(wide.GetStartTime(), -2147483649);
}

}  // namespace
}  // namespace quorvane
