// The auth-method requests and the access-rules records: strict reading of the requests with
// a required key, the bodies the two naming forms send (the same for the same values), the
// JSON of the access rules, and the values an answer may not hold.
#include <string>

#include <gtest/gtest.h>

#include "tests/records_roles/writing.hpp"
#include "tests/support/json.hpp"
#include "tests/support/strict_reading.hpp"

#include "quorvane/records/auth-methods/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

using writing::WriteCase;
using writing::Writing;

// A seed is what the record holds before a case's text is read into it. Its "/old" and its
// optional property make leftovers visible: if the token of kPathSeed were still there after a
// successful reading, the expected JSON would not match.
const char* kNameSeed = R"({"json":true,"name":"/old"})";
const char* kPathSeed = R"({"path":"/old","token":"t"})";

// The last field depends on the outcome: for kMissing it is the key reported, for kOk the JSON of
// the record afterwards, and kRefused has none. The presence test runs before unknown keys are
// refused, so {"name":"/a"} read into DeleteAuthMethods reports the missing path, while
// {"name":"/a","path":"/p"} passes that test and is refused for name. The presence test is also
// exact about case, so "Name" does not count as name.
const Case kCases[] = {
    {"AuthMethodGetLacksName", Into<AuthMethodGet>(kNameSeed), R"({"token":"t"})", Expect::kMissing, "name"},
    {"GetAuthMethodLacksName", Into<GetAuthMethod>(kNameSeed), R"({})", Expect::kMissing, "name"},
    {"AuthMethodDeleteLacksName", Into<AuthMethodDelete>(kNameSeed), R"({"Name":"/a"})", Expect::kMissing, "name"},
    {"DeleteAuthMethodPathIsNoName", Into<DeleteAuthMethod>(kNameSeed), R"({"path":"/a"})", Expect::kMissing,
     "name"},
    {"DeleteAuthMethodsNameIsNoPath", Into<DeleteAuthMethods>(kPathSeed), R"({"name":"/a"})", Expect::kMissing,
     "path"},
    {"AuthMethodGetUnknownKey", Into<AuthMethodGet>(kNameSeed), R"({"name":"/a","type":["k8s"]})", Expect::kRefused},
    {"DeleteAuthMethodsName", Into<DeleteAuthMethods>(kPathSeed), R"({"name":"/a","path":"/p"})", Expect::kRefused},
    {"GetAuthMethodJsonAsText", Into<GetAuthMethod>(kNameSeed), R"({"json":"true","name":"/a"})", Expect::kRefused},
    {"DeleteAuthMethodNotAnObject", Into<DeleteAuthMethod>(kNameSeed), R"("/a")", Expect::kRefused},
    {"AuthMethodGetNullName", Into<AuthMethodGet>(kNameSeed), R"({"name":null})", Expect::kOk, R"({"name":""})"},
    {"DeleteAuthMethodsReplacesWholeRecord", Into<DeleteAuthMethods>(kPathSeed), R"({"path":"/p","uid-token":"u"})",
     Expect::kOk, R"({"path":"/p","uid-token":"u"})"},
};

// The label becomes part of the test's name, so googletest needs it to be unique in the table and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(AuthMethodRequests, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// The same values in a request of each naming form.
template <class R>
std::string ByName(const char* name) {
  // R can be any request with these two setters. Its other properties, such as json, stay unset
  // and are left out of the text.
  R r;
  r.SetName(name);
  r.SetToken("t");
  return Json(r);
}
template <class R>
std::string Listing() {
  // SetType with an empty list still marks the property as set, so the body carries "type":[].
  // Leaving the call out would drop the key, as in ListAuthMethodsNothingSet.
  R r;
  r.SetType({});
  r.SetPaginationToken("pg-2");
  r.SetFilter("/k8s/*");
  return Json(r);
}

// Each entry has a label, a function that builds a record and returns its JSON, and the exact text
// expected. With nothing set, the required name or path is still written as empty text, while a
// listing request, which has no required key, gives {}.
const WriteCase kWriteCases[] = {
    {"AuthMethodGetNothingSet", [] { return Json(AuthMethodGet{}); }, R"({"name":""})"},
    {"DeleteAuthMethodsNothingSet", [] { return Json(DeleteAuthMethods{}); }, R"({"path":""})"},
    {"AuthMethodGet", [] { return ByName<AuthMethodGet>("/a"); }, R"({"name":"/a","token":"t"})"},
    {"GetAuthMethod", [] { return ByName<GetAuthMethod>("/a"); }, R"({"name":"/a","token":"t"})"},
    {"AuthMethodDelete", [] { return ByName<AuthMethodDelete>("/a"); }, R"({"name":"/a","token":"t"})"},
    {"DeleteAuthMethod", [] { return ByName<DeleteAuthMethod>("/a"); }, R"({"name":"/a","token":"t"})"},
    {"AuthMethodList", [] { return Listing<AuthMethodList>(); },
     R"({"filter":"/k8s/*","pagination-token":"pg-2","type":[]})"},
    {"ListAuthMethods", [] { return Listing<ListAuthMethods>(); },
     R"({"filter":"/k8s/*","pagination-token":"pg-2","type":[]})"},
    {"ListAuthMethodsNothingSet", [] { return Json(ListAuthMethods{}); }, "{}"},

    // Set members holding nothing are written as empty objects; zero and false are written.
    {"AccessInfoEmptyMembers",
     [] {
       // The setters run in another order than the keys in the expected text. The output is sorted
       // by key, so k8s_access_rules comes fourth although it was set first.
       AuthMethodAccessInfo i;
       i.SetK8sAccessRules(KubernetesAccessRules{});
       i.SetApiKeyAccessRules(APIKeyAccessRules{});
       i.SetKerberosAccessRules(KerberosAccessRules{});
       i.SetJwtTtl(0);
       i.SetAuditLogsClaims({});
       return Json(i);
     },
     R"({"api_key_access_rules":{},"audit_logs_claims":[],"jwt_ttl":0,"k8s_access_rules":{},"kerberos_access_rules":{}})"},
    {"AuthMethodZeroValues",
     [] {
       AuthMethod m;
       m.SetIsApproved(false);
       // This list holds one event with nothing set, so it is written as [{}], unlike the empty
       // list of gateway ids below, which gives [].
       m.SetExpirationEvents({AuthExpirationEvent{}});
       m.SetAuthMethodAdditionalData(AuthMethodAdditionalData{});
       m.SetAssociatedGwIds({});
       return Json(m);
     },
     R"({"associated_gw_ids":[],"auth_method_additional_data":{},"expiration_events":[{}],"is_approved":false})"},
    {"OIDCRulesRedirectsFirstInternalFalse",
     [] {
       OIDCAccessRules r;
       r.SetIsInternal(false);
       r.SetAudience("q");
       r.SetAllowedRedirectURIs({"https://a/cb"});
       // The three claims show that a list keeps its incomplete elements: a name alone, an empty
       // values list alone, and a claim with nothing set, which still takes its place as {}.
       OIDCCustomClaim named;
       named.SetName("groups");
       OIDCCustomClaim empty_values;
       empty_values.SetValues({});
       r.SetBoundClaims({named, empty_values, OIDCCustomClaim{}});
       return Json(r);
     },
     R"({"allowed_redirect_URIs":["https://a/cb"],"audience":"q","bound_claims":[{"name":"groups"},{"values":[]},{}],)"
     R"("is_internal":false})"},
    {"SAMLRulesEmptyAttributes",
     [] {
       SAMLAccessRules r;
       r.SetBoundAttributes({});
       r.SetAllowedRedirectURIs({});
       return Json(r);
     },
     R"({"allowed_redirect_URIs":[],"bound_attributes":[]})"},
    {"GCPRulesEmptyLabels",
     [] {
       GCPAccessRules r;
       // An empty map is written as {} where an empty list gives []. The empty type is written
       // too, because it was set.
       r.SetBoundLabels({});
       r.SetType("");
       return Json(r);
     },
     R"({"bound_labels":{},"type":""})"},
    {"UniversalIdentityZeroTtlFalseFlags",
     [] {
       UniversalIdentityAccessRules r;
       r.SetTtl(0);
       r.SetDenyRotate(false);
       return Json(r);
     },
     R"({"deny_rotate":false,"ttl":0})"},
    {"AWSIAMEmptyAccountIds",
     [] {
       AWSIAMAccessRules r;
       // account_id holds a list despite its singular name, so setting it to nothing gives [] and
       // not an empty text.
       r.SetAccountId({});
       return Json(r);
     },
     R"({"account_id":[]})"},
};

// The shared CaseName makes the test names here, where the strict reading suite above uses its own
// lambda.
INSTANTIATE_TEST_SUITE_P(AuthMethodRecords, Writing, ::testing::ValuesIn(kWriteCases), writing::CaseName);

// An absent list reads as empty and says so; an empty one is present.
TEST(Accessors, AbsentAndEmptyAreToldApart) {
  KubernetesAccessRules k;
  EXPECT_FALSE(k.HasBoundNamespaces());
  EXPECT_TRUE(k.GetBoundNamespaces().empty());
  // The Ok getters return a pair whose second member tells whether the property is set, so one
  // call gives both the value and its presence.
  EXPECT_FALSE(k.GetBoundNamespacesOk().second);
  k.SetBoundNamespaces({});
  EXPECT_TRUE(k.HasBoundNamespaces());

  AuthMethod m;
  EXPECT_FALSE(m.HasAccessInfo());
  // Reading an absent nested record gives an empty one, which is why getters can be chained, as on
  // the next line, without a Has check at each step.
  EXPECT_EQ(Json(m.GetAccessInfo()), "{}");
  EXPECT_FALSE(m.GetAuthMethodAdditionalData().HasKerberosData());
  EXPECT_TRUE(m.GetCreationDate().IsZero());
  // The record is a temporary that lives until the end of the full expression, so the result has
  // to be used within this line.
  EXPECT_FALSE(GCPAccessRules{}.GetBoundLabelsOk().second);
}

// A value of another kind anywhere in an answer fails its reading.
TEST(LenientReading, ValuesThatDoNotFit) {
  struct Bad {
    const char* what;
    const char* json;
  };
  // Each text has one value that does not fit, so a failure points at one rule. The numbers sit
  // just past their limits: 2147483648 is one more than the largest 32-bit integer, and
  // 9223372036854775808 is one more than the id the answer test reads successfully. The date has a
  // space in place of the T and no UTC offset.
  const Bad cases[] = {
      {"one text for a list of account ids", R"({"access_info":{"aws_iam_access_rules":{"account_id":"1234"}}})"},
      {"one text for a list of tenant ids", R"({"access_info":{"huawei_access_rules":{"tenant_id":"t"}}})"},
      {"a ttl beyond 32 bits", R"({"access_info":{"universal_identity_access_rules":{"ttl":2147483648}}})"},
      {"a label that is no text", R"({"access_info":{"gcp_access_rules":{"bound_labels":{"a":1}}}})"},
      {"gen_key_pair as a boolean", R"({"access_info":{"k8s_access_rules":{"gen_key_pair":true}}})"},
      {"a claim that is no object", R"({"access_info":{"oidc_access_rules":{"bound_claims":["groups"]}}})"},
      {"is_internal as text", R"({"access_info":{"oidc_access_rules":{"is_internal":"false"}}})"},
      {"a gateway id with a fraction", R"({"associated_gw_ids":[1.5]})"},
      {"delete_protection as text", R"({"delete_protection":"true"})"},
      {"an id beyond 64 bits", R"({"auth_method_id":9223372036854775808})"},
      {"a date that is no RFC 3339 text", R"({"modification_date":"2024-05-06 07:08:09"})"},
      {"seconds_before as text", R"({"expiration_events":[{"seconds_before":"60"}]})"},
      {"a role id as text", R"({"auth_method_roles_assoc":[{"role_id":"7"}]})"},
  };
  for (const Bad& c : cases) {
    // A new record for each case keeps a failed reading from affecting the next.
    AuthMethod m;
    // EXPECT lets the loop go on after a failure, and the text streamed after it names the case.
    EXPECT_NE(FromJSON(c.json, m), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace quorvane
