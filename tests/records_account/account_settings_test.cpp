// The account's settings as the service answers them (a tree four records deep, with the
// hyphenated keys of the versioning settings beside the underscored ones), the flat update
// request that sends most settings as text, and the password change's required keys.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/account/all.hpp"
#include "tests/support/json.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// The body holds several edge values on purpose of the checks below: a 64-bit id just past what a
// double holds exactly, the largest 32-bit number, a list entry and a group with nothing in them,
// a key that the records do not know ("future_setting"), and an unknown key whose value is null.
const char* kSettings = R"({
  "account_id": "acc-1e9f",
  "company_name": "Example & Sons",
  "phone": "+1 555 0100",
  "address": {"city": "Springfield", "country": "US", "postal_code": "01101", "street": "1 Main St"},
  "general_settings": {
    "account_default_key_item_id": 9007199254740993,
    "account_default_key_name": "acc-default-key",
    "allowed_clients_ips": {"cidr_whitelist": "10.0.0.0/8,192.168.0.0/16", "lock": true},
    "allowed_gateways_ips": {"lock": false},
    "auth_usage_event": {"enable": true, "enable_time": "2024-06-01T12:00:00.5+02:00", "interval_by_days": 30},
    "certificate_expiration_events": {"enable": true, "expirations_list": [{"seconds_before": 604800}, {}]},
    "data_protection_section": {"enable_classic_key_protection": false},
    "default_home_page": {},
    "dynamic_secret_max_ttl": {"enable": true, "max_ttl_by_minutes": 1440},
    "password_policy": {"password_length": 16, "use_numbers": true},
    "password_score": {"enabled": true},
    "rotation_secret_max_interval": {"enable": true, "max_interval_by_days": 2147483647},
    "sharing_policy": {"default_share_link_ttl": 60, "enable": false},
    "future_setting": {"x": 1}
  },
  "object_version_settings": {"default-versioning": true, "force_new_versions": false,
                              "items": [{"item-type": "STATIC_SECRET", "max-versions": "10"}]},
  "secret_management": {"sla": "gold", "tier": "enterprise"},
  "secure_remote_access": {"sla": "silver", "tier": "pro", "user_type": "admin"},
  "system_access_creds_settings": {"jwt_ttl_default": 60, "jwt_ttl_maximum": 1440, "jwt_ttl_minimum": 5},
  "general_settings_v2": null
})";

const char* kCanonical =
    R"({"account_id":"acc-1e9f","address":{"city":"Springfield","country":"US","postal_code":"01101","street":"1 Main St"},)"
    R"("company_name":"Example \u0026 Sons","general_settings":{"account_default_key_item_id":9007199254740993,)"
    R"("account_default_key_name":"acc-default-key","allowed_clients_ips":{"cidr_whitelist":"10.0.0.0/8,192.168.0.0/16",)"
    R"("lock":true},"allowed_gateways_ips":{"lock":false},"auth_usage_event":{"enable":true,)"
    R"("enable_time":"2024-06-01T12:00:00.5+02:00","interval_by_days":30},"certificate_expiration_events":{"enable":true,)"
    R"("expirations_list":[{"seconds_before":604800},{}]},"data_protection_section":{"enable_classic_key_protection":false},)"
    R"("default_home_page":{},"dynamic_secret_max_ttl":{"enable":true,"max_ttl_by_minutes":1440},)"
    R"("password_policy":{"password_length":16,"use_numbers":true},"password_score":{"enabled":true},)"
    R"("rotation_secret_max_interval":{"enable":true,"max_interval_by_days":2147483647},)"
    R"("sharing_policy":{"default_share_link_ttl":60,"enable":false}},)"
    R"("object_version_settings":{"default-versioning":true,"force_new_versions":false,)"
    R"("items":[{"item-type":"STATIC_SECRET","max-versions":"10"}]},"phone":"+1 555 0100",)"
    R"("secret_management":{"sla":"gold","tier":"enterprise"},"secure_remote_access":{"sla":"silver","tier":"pro",)"
    R"("user_type":"admin"},"system_access_creds_settings":{"jwt_ttl_default":60,"jwt_ttl_maximum":1440,)"
    R"("jwt_ttl_minimum":5}})";

TEST(AccountSettings, TheWholeTreeReadsAndIsWrittenAgain) {
  GetAccountSettingsCommandOutput out;
  ASSERT_EQ(FromJSON(std::string_view(kSettings), out), nullptr);
  const AccountGeneralSettings& g = out.GetGeneralSettings();
  // This is 2^53 + 1. Read by way of a double it would come out as 9007199254740992, so the check
  // proves that the number is read as an integer.
  EXPECT_EQ(g.GetAccountDefaultKeyItemId(), 9007199254740993LL);
  EXPECT_EQ(g.GetAllowedClientsIps().GetCidrWhitelist(), "10.0.0.0/8,192.168.0.0/16");
  // The group is there but the list is not: each field records its own presence, apart from that
  // of its group.
  EXPECT_FALSE(g.GetAllowedGatewaysIps().HasCidrWhitelist());
  // The last two arguments are nanoseconds and the offset in seconds: ".5" is 500000000 and
  // "+02:00" is 7200.
  EXPECT_EQ(g.GetAuthUsageEvent().GetEnableTime(), DateTime::FromCivil(2024, 6, 1, 12, 0, 0, 500000000, 7200));
  EXPECT_FALSE(g.HasItemUsageEvent());
  // The size is asserted before the indexing below, which would otherwise reach past the end of a
  // short list.
  ASSERT_EQ(g.GetCertificateExpirationEvents().GetExpirationsList().size(), 2u);
  EXPECT_EQ(g.GetCertificateExpirationEvents().GetExpirationsList()[0].GetSecondsBefore(), 604800);
  EXPECT_TRUE(g.HasDefaultHomePage());  // present, with nothing set
  EXPECT_FALSE(g.GetDefaultHomePage().HasRoute());
  EXPECT_TRUE(g.GetPasswordScore().GetEnabled());
  EXPECT_EQ(g.GetRotationSecretMaxInterval().GetMaxIntervalByDays(), INT32_MAX);
  EXPECT_EQ(g.GetPasswordPolicy().GetPasswordLength(), 16);
  const AccountObjectVersionSettingsOutput& v = out.GetObjectVersionSettings();
  EXPECT_TRUE(v.GetDefaultVersioning());
  ASSERT_EQ(v.GetItems().size(), 1u);
  EXPECT_EQ(v.GetItems()[0].GetItemType(), "STATIC_SECRET");
  EXPECT_EQ(v.GetItems()[0].GetMaxVersions(), "10");
  EXPECT_EQ(out.GetSecureRemoteAccess().GetUserType(), "admin");
  EXPECT_EQ(out.GetSystemAccessCredsSettings().GetJwtTtlMaximum(), 1440);
  EXPECT_EQ(Json(out), kCanonical);
}

TEST(AccountSettings, EmptyNullAndMissingGroups) {
  GetAccountSettingsCommandOutput empty;
  ASSERT_EQ(FromJSON(std::string_view("{}"), empty), nullptr);
  EXPECT_FALSE(empty.HasGeneralSettings());
  // The getter of an absent group gives an empty record instead of failing. This is why calls can
  // be chained through several groups, and why only the Has method tells absent from empty.
  EXPECT_EQ(Json(empty.GetGeneralSettings()), "{}");
  EXPECT_EQ(Json(empty), "{}");
  GetAccountSettingsCommandOutput present;
  ASSERT_EQ(FromJSON(std::string_view(R"({"general_settings":{}})"), present), nullptr);
  EXPECT_TRUE(present.HasGeneralSettings());
  // An empty group that was read is written again as {}, whereas the absent one above leaves no
  // key at all.
  EXPECT_EQ(Json(present), R"({"general_settings":{}})");
  GetAccountSettingsCommandOutput null;
  // Null counts as absent and is dropped on writing, but an empty list is a value: it is present
  // and is written as [].
  ASSERT_EQ(FromJSON(std::string_view(R"({"general_settings":null,"object_version_settings":{"items":[]}})"), null),
            nullptr);
  EXPECT_FALSE(null.HasGeneralSettings());
  EXPECT_TRUE(null.GetObjectVersionSettings().HasItems());
  EXPECT_EQ(Json(null), R"({"object_version_settings":{"items":[]}})");
}

TEST(AccountSettings, ValuesThatDoNotFitFail) {
  // Each body has one value that does not fit its field, and nothing is converted to make it fit.
  // 2147483648 is one more than a 32-bit number holds. The text "true" is no boolean, and the
  // number 10 is refused for "max-versions", which is a text. A list does not pass for a text or
  // for a group, and a time must be in the standard form.
  const char* bodies[] = {
      R"({"general_settings":{"rotation_secret_max_interval":{"max_interval_by_days":2147483648}}})",
      R"({"general_settings":{"allowed_clients_ips":{"lock":"true"}}})",
      R"({"general_settings":{"allowed_clients_ips":{"cidr_whitelist":["10.0.0.0/8"]}}})",
      R"({"general_settings":{"auth_usage_event":{"enable_time":"1 June 2024"}}})",
      R"({"object_version_settings":{"items":[{"max-versions":10}]}})",
      R"({"object_version_settings":{"default-versioning":"true"}})",
      R"({"general_settings":[]})",
  };
  for (const char* body : bodies) {
    GetAccountSettingsCommandOutput out;
    EXPECT_NE(FromJSON(std::string_view(body), out), nullptr) << body;
  }
  // "password_score" says "enabled" where its neighbours say "enable".
  GetAccountSettingsCommandOutput out;
  // An unknown key is no error in an answer, so reading succeeds and the value is simply not
  // taken. A misspelt field name therefore shows only through its Has method, not through the
  // result of FromJSON.
  ASSERT_EQ(FromJSON(std::string_view(R"({"general_settings":{"password_score":{"enable":true}}})"), out), nullptr);
  EXPECT_FALSE(out.GetGeneralSettings().GetPasswordScore().HasEnabled());
}

TEST(AccountSettingsUpdate, SendsOnlyWhatIsSetAndTextsAsTexts) {
  // A request with nothing set sends no keys, so defaults are never passed off as choices of the
  // caller.
  EXPECT_EQ(Json(UpdateAccountSettings{}), "{}");
  UpdateAccountSettings u;
  u.SetUseNumbers("true");
  u.SetMaxVersions("5");
  u.SetPasswordLength(16);
  // This field holds 32 bits and the JWT one below 64; each gets its largest value, to show that
  // neither is narrowed or written in another notation.
  u.SetMaxRotationInterval(INT32_MAX);
  u.SetJwtTtlMax(INT64_MAX);
  // Setting an empty list still counts as setting it: the key is sent as [], which differs from
  // leaving it out, as "gw-bound-ips" is here.
  u.SetBoundIps({});
  u.SetLockBoundIps("true");
  u.SetItemType("STATIC_SECRET");
  u.SetItemsDeletionProtection("false");
  u.SetDefaultCertificateExpirationNotificationDays({"7", "30"});
  // The keys come out sorted by name, whatever the order of the calls above. Values set as text
  // keep their quotes, such as "5" for "max-versions", while the password length is a bare 16.
  EXPECT_EQ(Json(u),
            R"({"bound-ips":[],"default-certificate-expiration-notification-days":["7","30"],"item-type":"STATIC_SECRET",)"
            R"("items-deletion-protection":"false","jwt-ttl-max":9223372036854775807,"lock-bound-ips":"true",)"
            R"("max-rotation-interval":2147483647,"max-versions":"5","password-length":16,"use-numbers":"true"})");
  EXPECT_TRUE(u.HasBoundIps());
  EXPECT_FALSE(u.HasGwBoundIps());
  EXPECT_FALSE(u.HasLockGwBoundIps());

  UpdateAccountSettingsOutput done;
  ASSERT_EQ(FromJSON(std::string_view(R"({"updated":true,"message":"ok"})"), done), nullptr);
  EXPECT_TRUE(done.HasUpdated());
  EXPECT_TRUE(done.GetUpdated());
}

TEST(ClientConfiguration, RequestAndAnswer) {
  Configure c;
  c.SetDisablePafxfast("true");
  // False is written as well: what decides is whether the field was set, not whether its value is
  // true.
  c.SetLegacySigningAlgName(false);
  c.SetOciGroupOcid({});
  c.SetAccessType("access_key");
  EXPECT_EQ(Json(c),
            R"({"access-type":"access_key","disable-pafxfast":"true","legacy-signing-alg-name":false,"oci-group-ocid":[]})");
  ConfigureOutput out;
  // A null token reads as not set, without an error.
  ASSERT_EQ(FromJSON(std::string_view(R"({"profile":"default","token":null})"), out), nullptr);
  EXPECT_EQ(out.GetProfile(), "default");
  EXPECT_FALSE(out.HasToken());
  // Unlike null, a number in a text field makes the reading fail.
  EXPECT_NE(FromJSON(std::string_view(R"({"token":7})"), out), nullptr);
}

const char* kPasswordSeed = R"({"current-password":"a","new-password":"b","token":"t"})";
// These requests are read strictly, unlike the answers above: an unknown key is refused. The
// required keys are checked first, "current-password" before "new-password", so {} names only the
// former. Null satisfies the check, because the key is there, and its value becomes an empty text.
// The token may be left out: the last case has none and is still read.
const Case kCases[] = {
    {"PasswordEmpty", Into<ChangeAdminAccountPassword>(kPasswordSeed), "{}", Expect::kMissing, "current-password"},
    {"PasswordOnlyNew", Into<ChangeAdminAccountPassword>(kPasswordSeed), R"({"new-password":"n"})", Expect::kMissing,
     "current-password"},
    {"PasswordOnlyCurrent", Into<ChangeAdminAccountPassword>(kPasswordSeed), R"({"current-password":"c"})",
     Expect::kMissing, "new-password"},
    // The missing key is named before the unknown one.
    {"PasswordUnknownAndMissing", Into<ChangeAdminAccountPassword>(kPasswordSeed),
     R"({"new-password":"n","old-password":"o"})", Expect::kMissing, "current-password"},
    {"PasswordUnknownKey", Into<ChangeAdminAccountPassword>(kPasswordSeed),
     R"({"current-password":"c","new-password":"n","old-password":"o"})", Expect::kRefused},
    {"PasswordNulls", Into<ChangeAdminAccountPassword>(kPasswordSeed), R"({"current-password":null,"new-password":null})",
     Expect::kOk, R"({"current-password":"","new-password":""})"},
};
// The label becomes part of the test's name, so each one has to be unique and free of spaces and
// hyphens.
INSTANTIATE_TEST_SUITE_P(AccountRequests, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// Required keys are written even when never set, as empty texts, where the optional fields of the
// update request are left out.
TEST(AccountRequests, PasswordsAreAlwaysWritten) {
  EXPECT_EQ(Json(ChangeAdminAccountPassword{}), R"({"current-password":"","new-password":""})");
}

}  // namespace
}  // namespace quorvane
