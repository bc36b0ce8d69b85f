// The request forms of the certificate-authority and identity-provider targets: four forms per
// kind (GoDaddy's older creation without "comment"), Sectigo in the two current forms only with
// two required 64-bit integers; the time-out a text in the requests and a number in the
// details; details that skip the request keys.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "quorvane/records/ca-and-idp-targets/all.hpp"
#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"
#include "tests/support/strict_reading.hpp"
#include "tests/support/target_forms.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// The extra keys of the older forms, passed to FourForms as the creation's list and then the
// update's. They stand above kKinds because its initialiser uses them, and objects in one file are
// initialised from top to bottom.
const Keys kComment = {"comment"};
const Keys kOlderUpdate = {"comment", "update-version"};

// The template arguments go older creation, current creation, current update, older update.
// Several of these types differ by word order alone, so a swap is easy to miss when a kind is
// added.
const TargetKind kKinds[] = {
    FourForms<CreateGlobalSignTarget, TargetCreateGlobalSign, TargetUpdateGlobalSign, UpdateGlobalSignTarget>(
        "GlobalSign", kComment, kOlderUpdate),
    FourForms<CreateGlobalSignAtlasTarget, TargetCreateGlobalSignAtlas, TargetUpdateGlobalSignAtlas,
              UpdateGlobalSignAtlasTarget>("GlobalSignAtlas", kComment, kOlderUpdate),
    // The one older creation without "comment"; its older update has it.
    FourForms<CreateGodaddyTarget, TargetCreateGodaddy, TargetUpdateGodaddy, UpdateGodaddyTarget>("Godaddy", {},
                                                                                                  kOlderUpdate),
    FourForms<CreateZeroSSLTarget, TargetCreateZeroSSL, TargetUpdateZeroSSL, UpdateZeroSSLTarget>("ZeroSSL", kComment,
                                                                                                  kOlderUpdate),
    CurrentForms<TargetCreateSectigo, TargetUpdateSectigo>("Sectigo"),
    FourForms<CreatePingTarget, TargetCreatePing, TargetUpdatePing, UpdatePingTarget>("Ping", kComment, kOlderUpdate),
    FourForms<CreateSalesforceTarget, TargetCreateSalesforce, TargetUpdateSalesforce, UpdateSalesforceTarget>(
        "Salesforce", kComment, kOlderUpdate),
};

// The label names the test, so it must be unique among the kinds and contain no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(CaAndIdp, TargetForms, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<TargetKind>& i) { return std::string(i.param.label); });

// ---- strict readings the kinds single out ----

const char* kSectigoSeed =
    R"({"certificate-profile-id":1,"customer-uri":"u","external-requester":"r","name":"old","organization-id":2,)"
    R"("password":"p","username":"n","timeout":"30s"})";
// The five required texts without braces, ready to be joined with the integers under test. The
// name is "t" where the seed has "old", so an accepted reading can be told from an unchanged
// record.
const char* kSectigoBody =
    R"("customer-uri":"u","external-requester":"r","name":"t","password":"p","username":"n")";
// Adds a comma, the given members and the braces, so the argument must hold at least one member
// and no comma at either end. With "a":1 the result ends in ,"a":1}.
std::string Sectigo(const char* ints) { return std::string("{") + kSectigoBody + "," + ints + "}"; }
// These texts are named objects and not temporaries because kCases keeps their c_str() pointers
// until the tests run. They must also stay above kCases so that they are built before it takes the
// pointers. The two numbers are the largest and the smallest 64-bit integers.
const std::string kSectigoMax = Sectigo(R"("certificate-profile-id":9223372036854775807,"organization-id":-9223372036854775808)");
// Null passes the presence test and leaves the integer at zero, which is then written as 0 and not
// as null.
const std::string kSectigoNull = Sectigo(R"("certificate-profile-id":null,"organization-id":7)");
const std::string kSectigoQuoted = Sectigo(R"("certificate-profile-id":"5","organization-id":7)");
const std::string kSectigoFraction = Sectigo(R"("certificate-profile-id":5.5,"organization-id":7)");
// One more than the largest 64-bit integer. The reading has to refuse it instead of wrapping or
// clamping it.
const std::string kSectigoBeyond = Sectigo(R"("certificate-profile-id":5,"organization-id":9223372036854775808)");
// "org_id" is the spelling used by the details. Here it is also an unknown key, but the missing
// "organization-id" is found first and decides the outcome.
const std::string kSectigoOrgId = Sectigo(R"("certificate-profile-id":5,"org_id":7)");
// With the required key present as well, the presence test passes, and the same "org_id" is now
// refused as unknown.
const std::string kSectigoBoth = Sectigo(R"("certificate-profile-id":5,"org_id":7,"organization-id":7)");
// Both integers are valid, so the number given for the time-out is the sole reason for the
// refusal.
const std::string kSectigoTimeout = Sectigo(R"("certificate-profile-id":1,"organization-id":2,"timeout":30)");

// Holds the eight required keys and no optional one. The case with a numeric time-out supplies all
// eight as well, so it gets past the presence test to the type check.
const char* kGlobalSignSeed =
    R"({"contact-email":"e","contact-first-name":"f","contact-last-name":"l","contact-phone":"p","name":"old",)"
    R"("password":"pw","profile-id":"i","username":"u"})";
// "ping-url" is optional here: the accepted port text leaves it out, and it must be absent from
// the record afterwards.
const char* kPingSeed = R"({"name":"old","ping-url":"https://ping.example"})";
// The seed's own time-out is the text "1m", the type that the request forms accept; the table then
// offers the number 60 and expects a refusal.
const char* kAtlasSeed = R"({"api-key":"k","api-secret":"s","name":"old","timeout":"1m"})";

// Sectigo's cases are spread over its creation and update forms, which share the same required
// keys, so one seed serves both. Given a name and a password alone, the key reported is
// "certificate-profile-id", the first required one.
const Case kCases[] = {
    {"SectigoIntegersAtTheEnds", Into<TargetCreateSectigo>(kSectigoSeed), kSectigoMax.c_str(), Expect::kOk,
     R"({"certificate-profile-id":9223372036854775807,"customer-uri":"u","external-requester":"r","name":"t",)"
     R"("organization-id":-9223372036854775808,"password":"p","username":"n"})"},
    {"SectigoNullIntegerIsZero", Into<TargetUpdateSectigo>(kSectigoSeed), kSectigoNull.c_str(), Expect::kOk,
     R"({"certificate-profile-id":0,"customer-uri":"u","external-requester":"r","name":"t","organization-id":7,)"
     R"("password":"p","username":"n"})"},
    {"SectigoQuotedInteger", Into<TargetCreateSectigo>(kSectigoSeed), kSectigoQuoted.c_str(), Expect::kRefused},
    {"SectigoFraction", Into<TargetUpdateSectigo>(kSectigoSeed), kSectigoFraction.c_str(), Expect::kRefused},
    {"SectigoBeyond64Bits", Into<TargetCreateSectigo>(kSectigoSeed), kSectigoBeyond.c_str(), Expect::kRefused},
    // The presence test runs first: the details spelling leaves the request key missing.
    {"SectigoDetailsKeyInstead", Into<TargetCreateSectigo>(kSectigoSeed), kSectigoOrgId.c_str(), Expect::kMissing,
     "organization-id"},
    {"SectigoDetailsKeyBeside", Into<TargetUpdateSectigo>(kSectigoSeed), kSectigoBoth.c_str(), Expect::kRefused},
    {"SectigoNameAndPasswordOnly", Into<TargetUpdateSectigo>(kSectigoSeed), R"({"name":"n","password":"p"})",
     Expect::kMissing, "certificate-profile-id"},
    // The time-out is a text in every request form.
    {"GlobalSignTimeoutNumber", Into<CreateGlobalSignTarget>(kGlobalSignSeed),
     R"({"contact-email":"e","contact-first-name":"f","contact-last-name":"l","contact-phone":"p","name":"t",)"
     R"("password":"pw","profile-id":"i","username":"u","timeout":30})",
     Expect::kRefused},
    {"AtlasTimeoutNumber", Into<TargetUpdateGlobalSignAtlas>(kAtlasSeed),
     R"({"api-key":"k","api-secret":"s","name":"t","timeout":60})", Expect::kRefused},
    {"SectigoTimeoutNumber", Into<TargetCreateSectigo>(kSectigoSeed),
     kSectigoTimeout.c_str(), Expect::kRefused},
    {"GlobalSignContactKeysOfTheDetails", Into<TargetUpdateGlobalSign>(kGlobalSignSeed),
     R"({"email":"e","contact-first-name":"f","contact-last-name":"l","contact-phone":"p","name":"t","password":"pw",)"
     R"("profile-id":"i","username":"u"})",
     Expect::kMissing, "contact-email"},
    {"AtlasDetailsKeys", Into<CreateGlobalSignAtlasTarget>(kAtlasSeed),
     R"({"api_key":"k","api_secret":"s","mtls_cert":"c","name":"t"})", Expect::kMissing, "api-key"},
    // Ping: "name" alone is required and tested first; ports are texts; no time-out.
    {"PingNameFirst", Into<UpdatePingTarget>(kPingSeed), R"({"administrative-port":443,"new-name":"x"})",
     Expect::kMissing, "name"},
    {"PingPortNumber", Into<TargetCreatePing>(kPingSeed), R"({"name":"t","administrative-port":443})",
     Expect::kRefused},
    {"PingPortText", Into<TargetUpdatePing>(kPingSeed), R"({"name":"t","authorization-port":"9031"})", Expect::kOk,
     R"({"authorization-port":"9031","name":"t"})"},
    {"PingNoTimeout", Into<CreatePingTarget>(kPingSeed), R"({"name":"t","timeout":"30"})", Expect::kRefused},
    {"PingDetailsPassword", Into<CreatePingTarget>(kPingSeed), R"({"name":"t","user_password":"p"})",
     Expect::kRefused},
    {"SalesforceUserName", Into<UpdateSalesforceTarget>(
                               R"({"auth-flow":"a","client-id":"c","email":"e","name":"old","tenant-url":"t"})"),
     R"({"auth-flow":"a","client-id":"c","email":"e","name":"n","tenant-url":"t","user_name":"u"})", Expect::kRefused},
    {"SalesforceLacksEmailAndTenant", Into<TargetCreateSalesforce>(
                                          R"({"auth-flow":"a","client-id":"c","email":"e","name":"old","tenant-url":"t"})"),
     R"({"auth-flow":"a","client-id":"c","name":"n"})", Expect::kMissing, "email"},
};

// Runs the cases through the shared StrictReading suite; each label becomes a test name and must
// be unique in this table.
INSTANTIATE_TEST_SUITE_P(CaAndIdp, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

TEST(CaAndIdpRequests, RequiredKeysAlwaysIntegersAsNumbers) {
  // Required integers that were not set go out as the number 0, where required texts go out as "".
  // A reader of the JSON cannot tell such a zero from one that was set.
  EXPECT_EQ(Json(TargetCreateSectigo{}),
            R"({"certificate-profile-id":0,"customer-uri":"","external-requester":"","name":"","organization-id":0,)"
            R"("password":"","username":""})");
  // Setting just what a rename seems to need still sends all the required keys: the profile ID
  // goes out as 0 and the password as "". A caller who wants other values there has to set them.
  TargetUpdateSectigo rename;
  rename.SetName("old");
  rename.SetNewName("new");
  // The smallest 64-bit integer has no positive counterpart in that type, so a writer that negated
  // it before printing the digits would overflow.
  rename.SetOrganizationId(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Json(rename),
            R"({"certificate-profile-id":0,"customer-uri":"","external-requester":"","name":"old","new-name":"new",)"
            R"("organization-id":-9223372036854775808,"password":"","username":""})");

  TargetCreateGlobalSign gs;
  gs.SetName("gcc");
  // An optional key takes its place by byte order among the required ones, here between
  // "contact-phone" and "name".
  gs.SetJson(true);
  EXPECT_EQ(Json(gs),
            R"({"contact-email":"","contact-first-name":"","contact-last-name":"","contact-phone":"","json":true,)"
            R"("name":"gcc","password":"","profile-id":"","username":""})");
  // A present empty text is written; so is false.
  UpdatePingTarget ping;
  ping.SetDescription("");
  ping.SetUpdateVersion(false);
  // Presence is checked directly too, since the getter's result for an empty text would look the
  // same as for one not set.
  EXPECT_TRUE(ping.HasDescription());
  EXPECT_EQ(Json(ping), R"({"description":"","name":"","update-version":false})");
  // No "comment" appears, and the key for the secret is plain "secret", not "api-secret" as in the
  // GlobalSign Atlas forms.
  EXPECT_EQ(Json(CreateGodaddyTarget{}),
            R"({"api-key":"","imap-fqdn":"","imap-password":"","imap-username":"","name":"","secret":""})");
}

TEST(CaAndIdpDetails, OwnKeysNumbersForTimeOutsRequestKeysSkipped) {
  // The details' time-outs are numbers, text refused; zero is a value.
  ExpectEachRefused<GlobalSignGCCTargetDetails>({R"({"timeout":"30"})"});
  ExpectEachRefused<GlobalSignAtlasTargetDetails>({R"({"timeout":"30"})"});
  // Two texts with one bad value apiece, so neither can hide behind the other. The IMAP port is a
  // text even here, where the time-out is a number.
  ExpectEachRefused<GodaddyTargetDetails>({R"({"timeout":"30"})", R"({"imap_port":993})"});
  // A number of the right JSON type but with a fraction, which an integer property cannot hold.
  ExpectEachRefused<ZeroSSLTargetDetails>({R"({"timeout":1.5})"});
  // The profile ID is a number in the details as it is in the requests, so the quoted form is
  // refused on both sides.
  ExpectEachRefused<SectigoTargetDetails>({R"({"timeout":"30"})", R"({"certificate_profile_id":"1"})"});
  // This switch is a real boolean, unlike those in other records that are carried as text.
  ExpectEachRefused<VenafiTargetDetails>({R"({"venafi_use_tpp":"false"})"});
  GodaddyTargetDetails zero;
  zero.SetTimeout(0);
  EXPECT_EQ(Json(zero), R"({"timeout":0})");
  // The plain getter gives 0 for an absent time-out, the same as for the one set to zero above.
  // The second member of GetTimeoutOk tells the two apart.
  EXPECT_EQ(GodaddyTargetDetails{}.GetTimeout(), 0);
  EXPECT_FALSE(GodaddyTargetDetails{}.GetTimeoutOk().second);

  // Request spellings are not details keys: read without error, held nowhere.
  ExpectEachWrittenAs<GlobalSignGCCTargetDetails>(R"({"contact-email":"a","email":"b","profile-id":"x"})",
                                                  R"({"email":"b"})");
  // All four are hyphenated request keys, so nothing is taken over and the record writes an empty
  // object.
  ExpectEachWrittenAs<GlobalSignAtlasTargetDetails>(
      R"({"api-key":"a","api-secret":"b","mtls-cert-data-base64":"c","mtls-key-data-base64":"d"})", "{}");
  // Of two similar keys, "imap_username" is skipped and "imap_user" kept, so the match is on the
  // exact key and not on its beginning.
  ExpectEachWrittenAs<GodaddyTargetDetails>(R"({"api_key":"a","imap_username":"u","imap_user":"v","key":"k"})",
                                            R"({"imap_user":"v","key":"k"})");
  ExpectEachWrittenAs<ZeroSSLTargetDetails>(R"({"api-key":"a","imap-username":"u","imap-target-email":"t"})", "{}");
  // Both spellings carry different numbers, so the 6 in the result shows which one was read.
  ExpectEachWrittenAs<SectigoTargetDetails>(R"({"organization-id":5,"org_id":6})", R"({"org_id":6})");
  // The same check for the password: "q" comes from "user_password", and "p" under the request key
  // is dropped.
  ExpectEachWrittenAs<PingTargetDetails>(R"({"password":"p","user_password":"q"})", R"({"user_password":"q"})");
  // "email" is spelt the same in the requests, where it is required, yet the details do not hold
  // it.
  ExpectEachWrittenAs<SalesforceTargetDetails>(R"({"email":"e","app-private-key-data":"k"})", "{}");
  // Venafi: null makes a present switch absent again; an unknown key is skipped.
  VenafiTargetDetails v;
  v.SetVenafiUseTpp(false);
  v.SetVenafiZone("");
  EXPECT_EQ(Json(v), R"({"venafi_use_tpp":false,"venafi_zone":""})");
  // Unlike the strict reading, this one does not clear the record first: the key given as null
  // becomes absent, while the zone, which the text does not mention, keeps its empty value.
  ASSERT_EQ(FromJSON(R"({"venafi_use_tpp":null,"venafi_tpp":true})", v), nullptr);
  EXPECT_FALSE(v.HasVenafiUseTpp());
  EXPECT_EQ(Json(v), R"({"venafi_zone":""})");

  // The older outputs: the target ID alone.
  ExpectEachWrittenAs<CreateSalesforceTargetOutput, UpdateSalesforceTargetOutput, CreatePingTargetOutput,
                      UpdateZeroSSLTargetOutput>(R"({"target_id":7,"name":"x"})", R"({"target_id":7})");
  // The target ID must be a whole number, so both the quoted 7 and 7.5 are refused.
  ExpectEachRefused<CreateGodaddyTargetOutput>({R"({"target_id":"7"})", R"({"target_id":7.5})"});
}

}  // namespace
}  // namespace quorvane
