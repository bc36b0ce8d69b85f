// The gateway administration records: allowed-access entries (time stamps with their offset,
// maps with three states), the administrators part, the gateway clusters, the remote-access tree
// and the requests whose keys and kinds differ from what the service answers.
#include <string>

#include <gtest/gtest.h>

#include "tests/records_gateway_admin/fixture.hpp"
#include "tests/support/json.hpp"

#include "quorvane/records/gateway-admin/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Getters may be called on absent fields: they give a zero time stamp or an empty container, so
// the Has method is what tells an absent field from an empty one.
TEST(AllowedAccess, AnEmptyAnswerHasNothingSet) {
  AllowedAccess a = Read<AllowedAccess>("{}");
  EXPECT_FALSE(a.HasCreatedAt());
  EXPECT_TRUE(a.GetCreatedAt().IsZero());
  EXPECT_FALSE(a.HasSubClaims());
  EXPECT_TRUE(a.GetSubClaims().empty());
  EXPECT_FALSE(a.HasPermissions());
  EXPECT_TRUE(a.GetPermissions().empty());
  EXPECT_FALSE(a.HasId());
  EXPECT_EQ(Json(a), "{}");
}

TEST(AllowedAccess, EmptyListAndMapStaySet) {
  AllowedAccess a = Read<AllowedAccess>(R"({"permissions":[],"sub_claims":{}})");
  EXPECT_TRUE(a.HasPermissions());
  EXPECT_TRUE(a.HasSubClaims());
  EXPECT_EQ(Json(a), R"({"permissions":[],"sub_claims":{}})");
  AllowedAccess b;
  b.SetSubClaims({});
  EXPECT_TRUE(b.HasSubClaims());
  EXPECT_EQ(Json(b), R"({"sub_claims":{}})");
}

TEST(AllowedAccess, AFullEntryKeepsItsTimeStampsAndWideIntegers) {
  // Its keys are already in byte order and it has no spaces between tokens, so the same text
  // serves as input and as expected output. A key added here must go in its sorted place or the
  // last check fails.
  const char* answer =
      R"({"access_id":"p-abc","access_type":"access_key","cluster_id":8589934593,)"
      R"("created_at":"2024-05-01T12:30:00.5+02:00","description":"ops","editable":true,"error":"",)"
      R"("id":4294967297,"is_valid":true,"name":"ops-admins","permissions":["defaults","tls"],)"
      R"("sub_claims":{"groups":["ops","sec"]},"sub_claims_case_insensitive":false,)"
      R"("updated_at":"2024-05-02T08:00:00Z"})";
  AllowedAccess a = Read<AllowedAccess>(answer);
  // 8589934593 is 2^33 + 1 and 4294967297 is 2^32 + 1, so cut down to 32 bits both would read as
  // 1.
  EXPECT_EQ(a.GetClusterId(), 8589934593LL);
  EXPECT_EQ(a.GetId(), 4294967297LL);
  // The fraction .5 is held as 500000000 nanoseconds and +02:00 as 7200 seconds. The civil time is
  // the local one, 12:30, not 10:30 in UTC.
  EXPECT_EQ(a.GetCreatedAt(), DateTime::FromCivil(2024, 5, 1, 12, 30, 0, 500000000, 2 * 3600));
  EXPECT_EQ(a.GetUpdatedAt().offset_seconds, 0);
  EXPECT_EQ(a.GetSubClaims().at("groups"), (List<Text>{"ops", "sec"}));
  EXPECT_TRUE(a.HasError());
  EXPECT_EQ(Json(a), answer);  // already canonical: the fraction .5, +02:00 and Z come back as read
}

TEST(AllowedAccess, TimeStampsThatAreNotRfc3339FailTheReading) {
  // The three refusals have different causes: a number in place of text, a date with no time, and
  // a claim whose value is a text where a list of texts is expected.
  EXPECT_TRUE(Refused<AllowedAccess>(R"({"created_at":1714559400})"));
  EXPECT_TRUE(Refused<AllowedAccess>(R"({"created_at":"2024-05-01"})"));
  EXPECT_TRUE(Refused<AllowedAccess>(R"({"sub_claims":{"groups":"ops"}})"));
  // Null is not a wrong kind: it leaves the field absent.
  EXPECT_FALSE(Refused<AllowedAccess>(R"({"created_at":null,"sub_claims":null})"));
}

TEST(AllowedAccess, SetTimeStampIsACopy) {
  DateTime t = DateTime::FromCivil(2024, 1, 2, 3, 4, 5, 0, -5 * 3600);
  AllowedAccess a;
  a.SetCreatedAt(t);
  // Changing t after the call must not reach the record, whose written text still has the 2024
  // date and the -05:00 made from -5 * 3600 seconds.
  t = DateTime::FromCivil(1999, 1, 1, 0, 0, 0);
  EXPECT_EQ(Json(a), R"({"created_at":"2024-01-02T03:04:05-05:00"})");
}

TEST(AdminsConfigPart, EntriesByNameInByteOrderAndTheOldKeys) {
  // zeta comes before alpha and holds an unknown key, so the expected text below differs from this
  // one: the entries are sorted by name and unknown is left out. alpha has no fields and still
  // counts as an entry.
  const char* answer =
      R"({"admins_migration_status":6442450944,"allowed_access":{)"
      R"("zeta":{"acc_id":"p-1","access_permissions":["all"],"allowed_api":true,"alloweds_login":true,)"
      R"("sub_claims":{"email":["a@b"]},"unknown":1},"alpha":{}}})";
  AdminsConfigPart p = Read<AdminsConfigPart>(answer);
  EXPECT_EQ(p.GetAdminsMigrationStatus(), 6442450944LL);
  ASSERT_EQ(p.GetAllowedAccess().size(), 2u);
  const AllowedAccessOld& z = p.GetAllowedAccess().at("zeta");
  EXPECT_TRUE(z.GetAllowedsLogin());
  EXPECT_EQ(z.GetAccessPermissions(), (List<Text>{"all"}));
  EXPECT_EQ(Json(p), R"({"admins_migration_status":6442450944,"allowed_access":{"alpha":{},)"
                     R"("zeta":{"acc_id":"p-1","access_permissions":["all"],"allowed_api":true,)"
                     R"("alloweds_login":true,"sub_claims":{"email":["a@b"]}}}})");
  // The service's spelling only: "allowed_login" is no field of the entry.
  AllowedAccessOld old = Read<AllowedAccessOld>(R"({"allowed_login":true})");
  EXPECT_FALSE(old.HasAllowedsLogin());
}

TEST(AdminsConfigPart, AnEmptyMapIsSet) {
  AdminsConfigPart p;
  // Without a call to the setter the key is left out; after SetAllowedAccess({}) it is written as
  // {}. In reading, {} sets the map and null does not.
  EXPECT_EQ(Json(p), "{}");
  p.SetAllowedAccess({});
  EXPECT_TRUE(p.HasAllowedAccess());
  EXPECT_EQ(Json(p), R"({"allowed_access":{}})");
  EXPECT_TRUE(Read<AdminsConfigPart>(R"({"allowed_access":{}})").HasAllowedAccess());
  EXPECT_FALSE(Read<AdminsConfigPart>(R"({"allowed_access":null})").HasAllowedAccess());
}

TEST(AllowedAccessRequests, KeysAndKindsOfTheRequests) {
  GatewayUpdateAllowedAccess u;
  u.SetUidToken("u");
  u.SetToken("t");
  // In the request a claim maps to one text and permissions is a single text with commas, while
  // the AllowedAccess answer has lists for both.
  u.SetSubClaims({{"groups", "ops"}});
  u.SetPermissions("defaults,tls");
  u.SetNewName("n2");
  u.SetName("n");
  u.SetJson(true);
  u.SetDescription("d");
  // Text, whereas json and SubClaimsCaseInsensitive are booleans and are written without quotes.
  u.SetCaseSensitive("false");
  u.SetAccessId("p-1");
  u.SetSubClaimsCaseInsensitive(true);
  // SubClaimsCaseInsensitive comes first because capital S (0x53) is below lower-case a (0x61) in
  // byte order.
  EXPECT_EQ(Json(u), R"({"SubClaimsCaseInsensitive":true,"access-id":"p-1","case-sensitive":"false",)"
                     R"("description":"d","json":true,"name":"n","new-name":"n2","permissions":"defaults,tls",)"
                     R"("sub-claims":{"groups":"ops"},"token":"t","uid-token":"u"})");

  GatewayCreateAllowedAccess c;
  EXPECT_EQ(Json(c), R"({"access-id":"","name":""})");
  // For this required field the Ok getter reports true and a non-null pointer even though nothing
  // was set, in step with the key being written as empty text.
  auto [id, ok] = c.GetAccessIdOk();
  ASSERT_NE(id, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(*id, "");
  c.SetSubClaims({});
  EXPECT_EQ(Json(c), R"({"access-id":"","name":"","sub-claims":{}})");

  EXPECT_EQ(Json(GatewayGetAllowedAccess{}), R"({"name":""})");
  EXPECT_EQ(Json(DeleteGatewayAllowedAccessId{}), R"({"access-id":"","cluster-name":""})");
  EXPECT_EQ(Json(DeleteGwCluster{}), R"({"cluster-name":""})");
  DeleteGwCluster d;
  d.SetClusterName("c");
  d.SetForceDeletion(false);
  EXPECT_EQ(Json(d), R"({"cluster-name":"c","force-deletion":false})");

  GatewayDeleteAllowedAccessOutput out = Read<GatewayDeleteAllowedAccessOutput>(R"({"allowed_access_name":"n"})");
  EXPECT_EQ(out.GetAllowedAccessName(), "n");
  EXPECT_FALSE(Read<GatewayDeleteAllowedAccessOutput>("{}").HasAllowedAccessName());
}

TEST(GatewayClusters, IdsOfTwoKindsAndListsThatStaySet) {
  GatewaysListResponse r = Read<GatewaysListResponse>(
      R"({"clusters":[{"id":12884901889,"cluster_name":"gw-1","current_gw":true,"allowed":true,)"
      R"("allowed_access_ids":[],"default_protection_key_id":0,"status":"Running","status_description":"ok",)"
      R"("customer_fragment_ids":["cf-1"],"customer_fragments":[{"id":"cf-1","cf_name":"main","hash":"h"}],)"
      R"("region":"eu"}],"total":1})");
  ASSERT_EQ(r.GetClusters().size(), 1u);
  const GwClusterIdentity& c = r.GetClusters()[0];
  EXPECT_EQ(c.GetId(), 12884901889LL);
  // Zero and an empty list are values the answer gave, so both fields are present.
  EXPECT_TRUE(c.HasDefaultProtectionKeyId());
  EXPECT_TRUE(c.HasAllowedAccessIds());
  ASSERT_EQ(c.GetCustomerFragments().size(), 1u);
  EXPECT_EQ(c.GetCustomerFragments()[0].GetId(), "cf-1");
  // region and total were in the answer and are gone here, as unknown keys. Sorting reaches the
  // nested objects too: the fragment arrived with id first and is written cf_name, hash, id.
  EXPECT_EQ(Json(r), R"({"clusters":[{"allowed":true,"allowed_access_ids":[],"cluster_name":"gw-1",)"
                     R"("current_gw":true,"customer_fragment_ids":["cf-1"],"customer_fragments":[{"cf_name":"main",)"
                     R"("hash":"h","id":"cf-1"}],"default_protection_key_id":0,"id":12884901889,"status":"Running",)"
                     R"("status_description":"ok"}]})");

  EXPECT_EQ(Json(Read<GatewaysListResponse>(R"({"clusters":[]})")), R"({"clusters":[]})");
  EXPECT_FALSE(Read<GatewaysListResponse>(R"({"clusters":null})").HasClusters());
  EXPECT_FALSE(Read<GatewaysListResponse>("{}").HasClusters());
  // A cluster's id is a number, a fragment's a text.
  EXPECT_TRUE(Refused<GatewaysListResponse>(R"({"clusters":[{"id":"12"}]})"));
  // An integer must be written as one: 1.5 has a fraction, and 1e3 is refused for its form
  // although it equals 1000.
  EXPECT_TRUE(Refused<GatewaysListResponse>(R"({"clusters":[{"id":1.5}]})"));
  EXPECT_TRUE(Refused<GatewaysListResponse>(R"({"clusters":[{"id":1e3}]})"));
  // A wrong kind inside a nested fragment fails the whole answer, not just that fragment.
  EXPECT_TRUE(Refused<GatewaysListResponse>(R"({"clusters":[{"customer_fragments":[{"id":7}]}]})"));
}

TEST(GatewayClusters, CustomerFragmentsObject) {
  GatewayDownloadCustomerFragmentsOutput none = Read<GatewayDownloadCustomerFragmentsOutput>("{}");
  EXPECT_FALSE(none.GetCfJsonOk().second);
  EXPECT_TRUE(none.GetCfJson().empty());
  GatewayDownloadCustomerFragmentsOutput empty = Read<GatewayDownloadCustomerFragmentsOutput>(R"({"cf_json":{}})");
  EXPECT_TRUE(empty.GetCfJsonOk().second);
  EXPECT_EQ(Json(empty), R"({"cf_json":{}})");
  GatewayDownloadCustomerFragmentsOutput full =
      Read<GatewayDownloadCustomerFragmentsOutput>(R"({"cf_json":{"customer_fragments":[{"id":"cf-1","value":"x"}],"n":2}})");
  // The number compares equal to 2.0 and is still written back as 2, without a fraction.
  EXPECT_EQ(full.GetCfJson().at("n"), Any(2.0));
  EXPECT_EQ(Json(full), R"({"cf_json":{"customer_fragments":[{"id":"cf-1","value":"x"}],"n":2}})");
}

TEST(GatewayUpdateItem, TextsWhereFlagsAndCountsMightBeExpected) {
  GatewayUpdateItem item;
  EXPECT_EQ(Json(item), R"({"name":"","type":""})");
  item.SetName("/db/pw");
  item.SetType("rotated-secret");
  item.SetRotationHour(0);
  item.SetNewVersion(false);
  // Text, so it is written in quotes, unlike the number given to rotation-hour and the boolean
  // given to new-version.
  item.SetPasswordLength("16");
  item.SetAddTag({});
  item.SetDescription("d");
  item.SetDeleteProtection("true");
  // The payload is text that happens to look like JSON; it is written as the quoted text {} and
  // not as an object.
  item.SetCustomPayload("{}");
  EXPECT_EQ(Json(item), R"({"add-tag":[],"custom-payload":"{}","delete_protection":"true","description":"d",)"
                        R"("name":"/db/pw","new-version":false,"password-length":"16","rotation-hour":0,)"
                        R"("type":"rotated-secret"})");
  GatewayUpdateTlsCertOutput tls = Read<GatewayUpdateTlsCertOutput>(R"({"updated":false})");
  EXPECT_TRUE(tls.HasUpdated());
  EXPECT_FALSE(Read<GatewayUpdateTlsCertOutput>("{}").HasUpdated());
  EXPECT_FALSE(Read<GatewayUpdateItemOutput>("{}").HasName());
}

class RemoteAccessAnswer : public ::testing::Test {
 protected:
  // Read anew for each test, as GoogleTest builds a new fixture object per test. A failed reading
  // is recorded by an EXPECT inside Read and does not stop the test, so the checks that follow
  // then run on whatever was read.
  BastionConfigReplyObj reply_ = Read<BastionConfigReplyObj>(ReadFixture("remote_access.json"));
};

TEST_F(RemoteAccessAnswer, EveryLevelReadsBack) {
  EXPECT_EQ(reply_.GetClusterId(), "gw-cluster-7");
  // 9007199254740993 is 2^53 + 1; passed through a double it would become 9007199254740992.
  EXPECT_EQ(reply_.GetGatorClusterId(), 9007199254740993LL);
  EXPECT_EQ(reply_.GetDesktopApp().GetDefaultCertIssuerId(), 4294967301LL);
  EXPECT_EQ(reply_.GetGlobal().GetAllowedBastionUrls().size(), 2u);
  EXPECT_TRUE(reply_.GetSshBastion().GetHideSessionRecording());
  EXPECT_EQ(reply_.GetSshBastion().GetLogForwarding().GetSyslogConfig().GetSyslogNetwork(), "tcp");
  EXPECT_EQ(reply_.GetSshBastion().GetSessionTermination().GetApiToken(), "tok");
  EXPECT_EQ(reply_.GetWebBastion().GetGuacamole().GetKeyboardLayout(), "en-us-qwerty");
  const WebBastionRdpRecord& rdp = reply_.GetWebBastion().GetRdpRecord();
  EXPECT_EQ(rdp.GetStorageType(), "aws");
  EXPECT_EQ(rdp.GetAws().GetBucket(), "rdp-recordings");
  EXPECT_EQ(rdp.GetAzure().GetStorageContainerName(), "rec");
}

TEST_F(RemoteAccessAnswer, WrittenAgainCanonically) {
  // Compares the whole text, so a field that is read wrongly or left out in writing can show here
  // even if no getter check covers it.
  EXPECT_EQ(Json(reply_), ReadFixture("remote_access.canonical.json"));
}

TEST(RemoteAccess, EmptyAnswersAndValuesOfTheWrongKind) {
  BastionConfigReplyObj empty = Read<BastionConfigReplyObj>("{}");
  EXPECT_FALSE(empty.HasWebBastion());
  // The getters chain through three absent levels: an absent record reads as an empty one, so no
  // Has test is needed between the steps.
  EXPECT_FALSE(empty.GetWebBastion().GetRdpRecord().GetAws().HasBucket());
  BastionConfigReplyObj web;
  web.SetWebBastion(WebBastionConf{});
  EXPECT_EQ(Json(web), R"({"web_bastion":{}})");
  EXPECT_EQ(Json(Read<BastionGlobalConf>(R"({"allowed_bastion_urls":[]})")), R"({"allowed_bastion_urls":[]})");
  EXPECT_FALSE(Read<BastionGlobalConf>(R"({"allowed_bastion_urls":null})").HasAllowedBastionUrls());
  // The reading does not convert: a boolean or a number in quotes is refused, and so is a fraction
  // where an integer is due.
  EXPECT_TRUE(Refused<BastionConfigReplyObj>(R"({"ssh_bastion":{"hide_session_recording":"true"}})"));
  EXPECT_TRUE(Refused<BastionConfigReplyObj>(R"({"gator_cluster_id":"7"})"));
  EXPECT_TRUE(Refused<BastionConfigReplyObj>(R"({"gator_cluster_id":7.5})"));
}

TEST(RemoteAccessUpdates, FlatTextsInByteOrder) {
  GatewayUpdateRemoteAccess ra;
  ra.SetKeyboardLayout("fr");
  ra.SetKexalgs("k");
  // Text in this request, though the answer gives hide_session_recording as a boolean.
  ra.SetHideSessionRecording("true");
  ra.SetLegacySshAlgorithm("false");
  EXPECT_EQ(Json(ra), R"({"hide-session-recording":"true","kexalgs":"k","keyboard-layout":"fr",)"
                      R"("legacy-ssh-algorithm":"false"})");
  GatewayUpdateRemoteAccessRdpRecordings rec;
  rec.SetUidToken("u");
  rec.SetRdpSessionStorage("aws");
  rec.SetRdpSessionRecording("true");
  rec.SetJson(false);
  rec.SetAzureStorageTenantId("t");
  rec.SetAwsStorageSecretAccessKey("s");
  rec.SetAwsStorageBucketName("b");
  // The setters ran in the exact reverse of this order, so the sorting comes from the writer and
  // not from the order of the calls.
  EXPECT_EQ(Json(rec), R"({"aws-storage-bucket-name":"b","aws-storage-secret-access-key":"s",)"
                       R"("azure-storage-tenant-id":"t","json":false,"rdp-session-recording":"true",)"
                       R"("rdp-session-storage":"aws","uid-token":"u"})");
}

}  // namespace
}  // namespace quorvane
