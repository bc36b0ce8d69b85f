// The migration records: the create and update requests with their required keys written empty
// when never set and their keys out of the ordinary (a leading digit, a capitalised key, the
// one key with underscores), the other requests, the status report, and the stored payloads
// with their ports as texts, byte arrays as arrays of numbers and ignore lists as maps.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"
#include "tests/support/writing.hpp"

#include "quorvane/records/migrations/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Fixes the JSON text of the migration records in both directions. The table pairs a function that
// builds one record and writes it with the complete text expected, and a single test hands the
// whole table to a shared helper. The tests after it start from text: they parse an answer, then
// check getters, the text written again, or that the parse is refused. Each case builds its own
// records, so no state passes from one to the next.
const WriteCase kMigrationWriteCases[] = {
    {"CreateRequiredKeysWrittenEmpty",
     [] {
       // Sets one of the four required keys, the name, plus two optional ones. The other three
       // required keys still appear as "", while optional keys that were never set are left out.
       GatewayCreateMigration c;
       c.SetName("aws-eu");
       c.SetType("aws");
       c.SetAwsKey("AKIA");
       return Json(c);
     },
     R"({"aws-key":"AKIA","name":"aws-eu","si-target-name":"","si-users-path-template":"","target-location":"","type":"aws"})"},
    {"CreateNothingSet", [] { return Json(GatewayCreateMigration{}); },
     R"({"name":"","si-target-name":"","si-users-path-template":"","target-location":""})"},
    // An update that sets nothing still sends the three required settings, empty.
    {"UpdateNothingSet", [] { return Json(GatewayUpdateMigration{}); },
     R"({"si-target-name":"","si-users-path-template":"","target-location":""})"},
    {"UpdateRenames",
     [] {
       GatewayUpdateMigration u;
       u.SetId("mig-1");
       u.SetName("old");
       // A rename carries both names: "name" is the one to find and "new-name" the one to take.
       // The two server-inventory keys were not set, yet they go out empty.
       u.SetNewName("new");
       u.SetTargetLocation("/migrated");
       return Json(u);
     },
     R"({"id":"mig-1","name":"old","new-name":"new","si-target-name":"","si-users-path-template":"","target-location":"/migrated"})"},
    {"CreateKeysOutOfTheOrdinaryComeFirst",
     [] {
       GatewayCreateMigration c;
       // The setters run in another order than the keys are written, which is byte order: "1"
       // before "S" before "a". Between the two "ad" keys the third byte decides, and "-" sorts
       // before "_", so ad-winrm-port precedes ad_discover_local_users.
       c.SetAdDiscoverLocalUsers("true");
       c.SetAdWinrmPort("5986");
       c.SetServiceAccountKeyDecoded("{}");
       c.SetVar1passwordEmail("it@example.com");
       return Json(c);
     },
     R"({"1password-email":"it@example.com","ServiceAccountKeyDecoded":"{}","ad-winrm-port":"5986",)"
     R"("ad_discover_local_users":"true","name":"","si-target-name":"","si-users-path-template":"","target-location":""})"},
    {"CreateByteArraysSwitchesAndTexts",
     [] {
       GatewayCreateMigration c;
       // The ends and middle of the byte range show that each byte is written as a number, 255 and
       // not -1 for the last.
       c.SetK8sClientKey({0, 127, 255});
       // Setting an empty array counts as setting it: the key is written with [], not dropped.
       c.SetK8sCaCertificate({});
       c.SetK8sSkipSystem(false);
       c.SetJson(false);
       c.SetAdSshPort("22");
       // Hour 0, like the false switches and the empty hashi-json text, is written because it was
       // set. Leaving out zero values would lose a deliberate setting.
       c.SetAdRotationHour(0);
       c.SetHashiJson("");
       c.SetName("k");
       c.SetSiTargetName("t");
       c.SetSiUsersPathTemplate("/u");
       c.SetTargetLocation("/l");
       return Json(c);
     },
     R"({"ad-rotation-hour":0,"ad-ssh-port":"22","hashi-json":"","json":false,"k8s-ca-certificate":[],)"
     R"("k8s-client-key":[0,127,255],"k8s-skip-system":false,"name":"k","si-target-name":"t",)"
     R"("si-users-path-template":"/u","target-location":"/l"})"},
    {"PersonalItemsNothingSet", [] { return Json(GatewayMigratePersonalItems{}); }, "{}"},
    {"PersonalItemsOnePasswordKeysFirst",
     [] {
       GatewayMigratePersonalItems p;
       p.SetTargetLocation("/personal");
       p.SetVar1passwordVaults({});
       p.SetVar1passwordUrl("https://example.1password.com");
       p.SetProtectionKey("/keys/p");
       return Json(p);
     },
     R"({"1password-url":"https://example.1password.com","1password-vaults":[],"protection-key":"/keys/p",)"
     R"("target-location":"/personal"})"},
    {"SyncNameOnly",
     [] {
       GatewaySyncMigration s;
       s.SetName("corp-ad");
       return Json(s);
     },
     R"({"name":"corp-ad"})"},
    {"SyncStartFalse",
     [] {
       GatewaySyncMigration s;
       // Only start-sync is set, so the required name is written empty beside it. In the case
       // above, the unset start-sync is absent altogether.
       s.SetStartSync(false);
       return Json(s);
     },
     R"({"name":"","start-sync":false})"},
    {"DeleteEmptyId", [] { return Json(GatewayDeleteMigration{}); }, R"({"id":""})"},
    {"StatusByBoth",
     [] {
       GatewayStatusMigration s;
       s.SetId("mig-1");
       s.SetName("corp-ad");
       return Json(s);
     },
     R"({"id":"mig-1","name":"corp-ad"})"},
    {"ReportWithEmptyCounts",
     [] {
       MigrationStatusReplyObj r;
       // A nested record that was set but holds nothing is written as {}. The rotated secrets were
       // not set, so their key does not appear.
       r.SetTargets(MigrationItems{});
       MigrationItems items;
       items.SetFailed(0);
       r.SetMigrationItems(items);
       return Json(r);
     },
     R"({"migration_items":{"failed":0},"targets":{}})"},
    {"PartListsSetButEmpty",
     [] {
       MigrationsConfigPart p;
       p.SetMockMigrations({});
       // One migration with nothing set gives [{}], which differs from the empty list [] of the
       // mock migrations.
       p.SetHashiMigrations({HashiMigration{}});
       return Json(p);
     },
     R"({"hashi_migrations":[{}],"mock_migrations":[]})"},
    {"PayloadEmptyListAndMap",
     [] {
       ServerInventoryPayload p;
       p.SetUserGroups({});
       // The same empty braces give {} here and [] on the line above, because the ignore list is a
       // map and the groups are a list.
       p.SetUsersIgnoreList({});
       return Json(p);
     },
     R"({"user_groups":[],"users_ignore_list":{}})"},
};

TEST(MigrationWriting, EachCase) { ExpectEachWrites(kMigrationWriteCases); }

TEST(MigrationReport, MissingCountsAndLargeNumbers) {
  MigrationStatusReplyObj r;
  // Both large counts exceed 2147483647, so they need 64-bit fields. "progress" is no key of this
  // report and must be missing from the text written below. The start time is plain text, so
  // "yesterday" is accepted.
  ASSERT_EQ(FromJSON(R"({"migration_name":"corp-ad","migration_state":"running","start_time":"yesterday",)"
                     R"("duration_time":"3m2s","computers":6000000000,"migration_items":{"total":5000000000,)"
                     R"("migrated":12},"progress":0.5})",
                     r),
            nullptr);
  EXPECT_FALSE(r.HasRotatedSecrets());
  EXPECT_FALSE(r.HasTargets());
  // The getter of an absent record gives an empty one, so calls can be chained without testing Has
  // first. Has is what tells absent from empty.
  EXPECT_EQ(Json(r.GetRotatedSecrets()), "{}");
  EXPECT_EQ(r.GetMigrationItems().GetTotal(), 5000000000LL);
  EXPECT_EQ(r.GetComputers(), 6000000000LL);
  EXPECT_EQ(Json(r), R"({"computers":6000000000,"duration_time":"3m2s","migration_items":{"migrated":12,)"
                     R"("total":5000000000},"migration_name":"corp-ad","migration_state":"running",)"
                     R"("start_time":"yesterday"})");
}

TEST(MigrationAnswers, ReadLeniently) {
  // Unknown keys dropped, nulls unset, values out of any sensible range kept.
  ExpectEachWrittenAs<ActiveDirectoryPayload>(
      R"({"ssh_port":"2222","auto_rotate_interval_in_days":-5,"auto_rotate_rotation_hour":47,)"
      R"("winrm_port":null,"newer_setting":{"a":1}})",
      R"({"auto_rotate_interval_in_days":-5,"auto_rotate_rotation_hour":47,"ssh_port":"2222"})");
  // A null list counts as unset and the unknown list is dropped. The order of a list is data, so
  // "b" stays before "a"; only object keys are sorted.
  ExpectEachWrittenAs<MigrationsConfigPart>(
      R"({"hashi_migrations":null,"vault_x_migrations":[{}],"aws_secrets_migrations":[{"general":{"name":"b"}},)"
      R"({"general":{"name":"a"}}]})",
      R"({"aws_secrets_migrations":[{"general":{"name":"b"}},{"general":{"name":"a"}}]})");
  ExpectEachWrittenAs<GatewayMigrationGetOutput>(R"({"other":1})", "{}");
  GatewayMigrationGetOutput none;
  ASSERT_EQ(FromJSON("{}", none), nullptr);
  EXPECT_FALSE(none.HasBody());
  // The delete answer has no migration_name key, so that value is dropped while the ID is kept.
  ExpectEachWrittenAs<GatewayMigrationDeleteOutput>(R"({"migration_id":"mig-1","migration_name":"x"})",
                                                    R"({"migration_id":"mig-1"})");
}

TEST(MigrationAnswers, WrongKindsAreRefused) {
  // Lenient reading forgives unknown keys and nulls, not kinds: a port must be a text, the ignore
  // list a map and the target ID a number. 3000000000 is refused because it passes the 32-bit
  // limit of 2147483647, whereas 47 as an hour above is merely odd and is kept.
  ExpectEachRefused<ActiveDirectoryPayload>({
      R"({"ssh_port":22})",
      R"({"winrm_port":5986})",
      R"({"local_users_ignore_list":["Guest"]})",
      R"({"auto_rotate_interval_in_days":3000000000})",
      R"({"active_directory_target_id":"7"})",
  });
  // Certificates and keys are arrays of numbers here, so a text is refused. In the second answer
  // 4294967296, which is 2^32, spoils the whole array although 1 and 2 are fine.
  ExpectEachRefused<K8SPayload>({R"({"ca":"LS0tLS1CRUdJTg=="})", R"({"client_key":[1,2,4294967296]})"});
  ExpectEachRefused<ServerInventoryPayload>({R"({"users_ignore_list":{"root":"yes"}})"});
  ExpectEachRefused<GCPPayload>({R"({"gcp_credentials_json":{"type":"service_account"}})"});
  // A wrong kind is found at any depth shown: the list itself, an ID inside an element, and a
  // certificate two records down. Each one refuses the whole answer.
  ExpectEachRefused<MigrationsConfigPart>({R"({"k8s_migrations":{}})", R"({"mock_migrations":[{"general":{"id":7}}]})",
                                           R"({"k8s_migrations":[{"payload":{"ca":"AQID"}}]})"});
  ExpectEachRefused<MigrationStatusReplyObj>({R"({"start_time":1714824000})", R"({"targets":{"total":"3"}})"});
}

TEST(MigrationRecords, ByteArraysComeBackElementForElement) {
  // Elements are not limited to 0 to 255: -1 and 2147483647 pass through unchanged, and so does
  // the present but empty client_cert.
  ExpectEachWrittenAs<K8SPayload>(R"({"ca":[45,45,0,255,-1,2147483647],"client_cert":[]})",
                                  R"({"ca":[45,45,0,255,-1,2147483647],"client_cert":[]})");
}

}  // namespace
}  // namespace quorvane
