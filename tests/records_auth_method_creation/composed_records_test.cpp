// The composed auth-method requests: each update request is its kind's creation request plus
// "new-name" (the e-mail update less "email"), so that a body for the creation reads into the
// update with the same values and the update writes it back unchanged; "new-name" belongs to the
// updates alone; "delete_protection" is a text in every request; required keys are always
// written, a required list never set as null.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/bodies.hpp"
#include "tests/support/json.hpp"

#include "quorvane/operations/auth_method_creation.hpp"
#include "quorvane/operations/auth_method_creation_older.hpp"
#include "quorvane/operations/auth_method_update.hpp"
#include "quorvane/operations/auth_method_update_older.hpp"
#include "quorvane/operations/catalogue.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// A value of the property's kind, told apart from those of the other properties.
std::string ValueFor(const codec::FieldDesc& f) {
  const std::string key(f.key);
  switch (f.kind) {
    case codec::Kind::kText: return "\"" + key + "\"";
    case codec::Kind::kBool: return "true";
    case codec::Kind::kInt32: return "32";
    case codec::Kind::kInt64: return "4294967296";
    case codec::Kind::kList: return "[\"" + key + "\"]";
    default: ADD_FAILURE() << key << ": a kind these requests do not have"; return "null";
  }
}

// Every key of the record with a value, or only the required ones.
Body KeysOf(const codec::RecordDesc& d, bool required_only = false) {
  return testing::KeysOf(d, required_only, ValueFor);
}

template <class R>
qv::Err Read(const Body& b) {
  R r;
  return r.UnmarshalJSON(ObjectOf(b));
}

struct Twins {
  const char* label;
  std::function<void()> check;
};

// C is the creation request, U its update; `dropped` a key of C that U lacks ("" for none).
template <class C, class U>
Twins Pair(const char* label, std::string dropped = "") {
  return {label, [dropped] {
            const Body create = KeysOf(C::Descriptor());
            Body update = create;
            update.erase(dropped);
            ASSERT_FALSE(Read<C>(create)) << ObjectOf(create);

            // The creation's body, less what the update lacks, reads into the update with the
            // same values, with and without "new-name".
            for (bool renamed : {false, true}) {
              if (renamed) update["new-name"] = "\"renamed\"";
              U u;
              qv::Err err = u.UnmarshalJSON(ObjectOf(update));
              ASSERT_FALSE(err) << qv::ErrorText(err);
              EXPECT_EQ(Json(u), ObjectOf(update));
            }
            // "new-name" is the update's alone.
            Body renamed_create = create;
            renamed_create["new-name"] = "\"renamed\"";
            EXPECT_TRUE(Read<C>(renamed_create)) << "a creation request took \"new-name\"";

            // The update has no key of its own but "new-name": its every key, with what it
            // lacks put back, reads into the creation.
            Body back = KeysOf(U::Descriptor());
            ASSERT_EQ(back.count("new-name"), 1u) << "an update request without \"new-name\"";
            back.erase("new-name");
            if (!dropped.empty()) {
              EXPECT_EQ(back.count(dropped), 0u);
              back[dropped] = create.at(dropped);
              EXPECT_TRUE(Read<U>(back)) << "the update took " << dropped;
            }
            EXPECT_FALSE(Read<C>(back)) << ObjectOf(back);
          }};
}

void PrintTo(const Twins& t, std::ostream* os) { *os << t.label; }

class CreationAndUpdate : public ::testing::TestWithParam<Twins> {};

TEST_P(CreationAndUpdate, UpdateIsTheCreationWithANewName) { GetParam().check(); }

INSTANTIATE_TEST_SUITE_P(
    AuthMethodRequests, CreationAndUpdate,
    ::testing::Values(Pair<AuthMethodCreateApiKey, AuthMethodUpdateApiKey>("ApiKey"),
                      Pair<AuthMethodCreateAwsIam, AuthMethodUpdateAwsIam>("AwsIam"),
                      Pair<AuthMethodCreateAzureAD, AuthMethodUpdateAzureAD>("AzureAD"),
                      Pair<AuthMethodCreateCert, AuthMethodUpdateCert>("Cert"),
                      Pair<AuthMethodCreateEmail, AuthMethodUpdateEmail>("Email", "email"),
                      Pair<AuthMethodCreateGcp, AuthMethodUpdateGcp>("Gcp"),
                      Pair<AuthMethodCreateK8s, AuthMethodUpdateK8s>("K8s"),
                      Pair<AuthMethodCreateKerberos, AuthMethodUpdateKerberos>("Kerberos"),
                      Pair<AuthMethodCreateLdap, AuthMethodUpdateLdap>("Ldap"),
                      Pair<AuthMethodCreateOCI, AuthMethodUpdateOCI>("OCI"),
                      Pair<AuthMethodCreateOIDC, AuthMethodUpdateOIDC>("OIDC"),
                      Pair<AuthMethodCreateOauth2, AuthMethodUpdateOauth2>("Oauth2"),
                      Pair<AuthMethodCreateSAML, AuthMethodUpdateSAML>("SAML"),
                      Pair<AuthMethodCreateUniversalIdentity, AuthMethodUpdateUniversalIdentity>("UniversalIdentity"),
                      // the older endpoints (no update of the e-mail and Huawei kinds)
                      Pair<CreateAuthMethod, UpdateAuthMethod>("OlderApiKey"),
                      Pair<CreateAuthMethodAWSIAM, UpdateAuthMethodAWSIAM>("OlderAWSIAM"),
                      Pair<CreateAuthMethodAzureAD, UpdateAuthMethodAzureAD>("OlderAzureAD"),
                      Pair<CreateAuthMethodCert, UpdateAuthMethodCert>("OlderCert"),
                      Pair<CreateAuthMethodGCP, UpdateAuthMethodGCP>("OlderGCP"),
                      Pair<CreateAuthMethodK8S, UpdateAuthMethodK8S>("OlderK8S"),
                      Pair<CreateAuthMethodLDAP, UpdateAuthMethodLDAP>("OlderLDAP"),
                      Pair<CreateAuthMethodOAuth2, UpdateAuthMethodOAuth2>("OlderOAuth2"),
                      Pair<CreateAuthMethodOCI, UpdateAuthMethodOCI>("OlderOCI"),
                      Pair<CreateAuthMethodOIDC, UpdateAuthMethodOIDC>("OlderOIDC"),
                      Pair<CreateAuthMethodSAML, UpdateAuthMethodSAML>("OlderSAML"),
                      Pair<CreateAuthMethodUniversalIdentity, UpdateAuthMethodUniversalIdentity>(
                          "OlderUniversalIdentity")),
    [](const ::testing::TestParamInfo<Twins>& i) { return std::string(i.param.label); });

// The requests of every auth-method creation and update operation, current and older.
std::vector<const detail::OperationEntry*> AuthMethodOperations() {
  std::vector<const detail::OperationEntry*> out;
  for (const auto& e : detail::AllOperations()) {
    std::string_view p = e.path;
    if (p.starts_with("/auth-method-create-") || p.starts_with("/auth-method-update-") ||
        p.starts_with("/create-auth-method") || p.starts_with("/update-auth-method"))
      out.push_back(&e);
  }
  return out;
}

qv::Err ReadInto(const codec::TypeDesc& t, const Body& b) {
  std::unique_ptr<void, void (*)(void*)> rec(t.record_new(), t.record_delete);
  return codec::ReadJSON(t, rec.get(), ObjectOf(b));
}

TEST(AuthMethodRequests, DeleteProtectionIsTextAndNameRequiredInEvery) {
  const auto ops = AuthMethodOperations();
  ASSERT_EQ(ops.size(), 54u);
  for (const auto* e : ops) {
    SCOPED_TRACE(e->name);
    ASSERT_NE(e->request, nullptr);
    Body b = KeysOf(e->request->record(), /*required_only=*/true);
    ASSERT_EQ(b.count("name"), 1u) << "\"name\" is not required";
    b["delete_protection"] = "\"true\"";
    EXPECT_FALSE(ReadInto(*e->request, b));
    b["delete_protection"] = "true";
    EXPECT_TRUE(ReadInto(*e->request, b)) << "\"delete_protection\" read as a boolean";
    b.erase("delete_protection");
    b["delete-protection"] = "\"true\"";
    EXPECT_TRUE(ReadInto(*e->request, b)) << "\"delete-protection\" taken";
  }
}

// Required keys are always written, a required list never set as null and an empty one as [].
TEST(AuthMethodRequests, RequiredKeysAreAlwaysWritten) {
  AuthMethodUpdateAwsIam aws;
  aws.SetName("a");
  aws.SetNewName("b");
  EXPECT_EQ(Json(aws), R"({"bound-aws-account-id":null,"name":"a","new-name":"b"})");
  aws.SetBoundAwsAccountId({});
  EXPECT_EQ(Json(aws), R"({"bound-aws-account-id":[],"name":"a","new-name":"b"})");

  AuthMethodUpdateGcp gcp;
  gcp.SetNewName("m");
  EXPECT_EQ(Json(gcp), R"({"audience":"","name":"","new-name":"m","type":""})");

  EXPECT_EQ(Json(CreateAuthMethodOCI()), R"({"group-ocid":null,"name":"","tenant-ocid":""})");
  EXPECT_EQ(Json(AuthMethodUpdateCert()), R"({"name":"","unique-identifier":""})");

  // The Huawei kind's "bound-tenant-id" is an optional list, the Azure AD kind's a required text.
  CreateAuthMethodHuawei huawei;
  EXPECT_EQ(Json(huawei), R"({"name":""})");
  huawei.SetBoundTenantId({});
  EXPECT_TRUE(huawei.HasBoundTenantId());
  EXPECT_EQ(Json(huawei), R"({"bound-tenant-id":[],"name":""})");
  EXPECT_EQ(Json(CreateAuthMethodAzureAD()), R"({"bound-tenant-id":"","name":""})");

  // Optional values set to their empty value are sent; texts are escaped for HTML.
  AuthMethodCreateEmail email;
  email.SetEnableMfa("false");
  email.SetDeleteProtection("<on&>");
  email.SetJwtTtl(0);
  EXPECT_EQ(Json(email),
            R"({"delete_protection":"\u003con\u0026\u003e","email":"","enable-mfa":"false","jwt-ttl":0,"name":""})");
}

}  // namespace
}  // namespace quorvane
