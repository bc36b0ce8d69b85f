// An item description as the service answers it: read leniently through every level of
// nesting, read back through the getters, and written again in the canonical form (compact,
// keys in byte order, unknown keys gone, keys spelled as the records spell them).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/records/items/all.hpp"
#include "tests/support/answers.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Decodes one large item answer from a data file and follows it down through its nested records.
// The base class supplies the answer text, the canonical text and the decoded record, and the
// tests only read from that record. Getters of absent values give an empty or zero value, so Has
// is checked wherever false, 0 or an empty text could be mistaken for absence. The last two tests
// write the item again, alone and within a list, and compare it with the canonical text.
class ItemAnswer : public AnswerTest<Item> {
 protected:
  ItemAnswer() : AnswerTest(QV_ITEMS_TESTDATA, "item_answer.json", "item_canonical.json") {}
  // A read-only view of the base's record. The base is constructed first, so the record exists
  // when the reference is bound, and whatever is decoded into it is seen here too.
  const Item& item_ = record_;
};

TEST_F(ItemAnswer, TopLevelValues) {
  EXPECT_EQ(item_.GetItemName(), "/prod/db/password");
  // Needs 64 bits, while the version on the next line is the largest value a signed 32-bit field
  // can hold.
  EXPECT_EQ(item_.GetItemId(), 123456789012);
  EXPECT_EQ(item_.GetLastVersion(), 2147483647);
  EXPECT_EQ(item_.GetItemAccessibility(), 0);
  // Zero is also what an absent number reads as, so the check above proves nothing without this
  // one.
  EXPECT_TRUE(item_.HasItemAccessibility());
  EXPECT_EQ(item_.GetItemTags(), (List<Text>{"prod", "db", "eu"}));
  EXPECT_EQ(item_.GetClientPermissions(), (List<Text>{"read", "list", "update"}));
  EXPECT_TRUE(item_.GetAutoRotate());
  EXPECT_TRUE(item_.HasWithCustomerFragment());
  // Present and false, as the line above establishes.
  EXPECT_FALSE(item_.GetWithCustomerFragment());
  EXPECT_TRUE(item_.HasAccessRequestStatus());  // present with the empty text
  EXPECT_EQ(item_.GetAccessRequestStatus(), "");
  // Upper-case spelling of item_type, with no exact key in the answer.
  EXPECT_TRUE(item_.HasItemType());
  EXPECT_EQ(item_.GetItemType(), "STATIC_SECRET");
  // JSON null: absent.
  EXPECT_FALSE(item_.HasPublicValue());
  // The Ok getters return a pointer and a flag; for an absent value the pointer is null.
  EXPECT_EQ(item_.GetPublicValueOk().first, nullptr);
  // Date-times with a zone offset and with fractions.
  EXPECT_EQ(item_.GetAccessDate(), At(2024, 5, 6, 7, 8, 9));
  // The last two arguments are nanoseconds and the zone offset in seconds: half a second, and 3600
  // for one hour ahead of UTC. The same moment in UTC is 22:59:59.5.
  EXPECT_EQ(item_.GetCreationDate(), At(2023, 11, 30, 23, 59, 59, 500000000, 3600));
  EXPECT_EQ(item_.GetModificationDate(), At(2024, 5, 6, 7, 8, 9, 123456789));
  // The display form is a plain text that is not parsed as a date.
  EXPECT_EQ(item_.GetAccessDateDisplay(), "6 May 2024, 07:08");
  EXPECT_FALSE(item_.HasDeletionDate());
  // An absent date reads as the zero time, so a caller can test either this or Has.
  EXPECT_TRUE(item_.GetDeletionDate().IsZero());
  EXPECT_EQ(item_.GetSharedBy().GetUniqueId(), "u-1");
  EXPECT_EQ(item_.GetLinkedDetails().GetHosts(), (Map<Text>{{"host-a", "10.0.0.1"}, {"host-b", "10.0.0.2"}}));
}

TEST_F(ItemAnswer, VersionsAndAssociations) {
  const auto& versions = item_.GetItemVersions();
  // Ends the test when the count is wrong, since indexing past the end of the list would be
  // undefined. The other lists in these tests are guarded in the same way before they are indexed.
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0].GetVersion(), 2);
  EXPECT_EQ(versions[0].GetCertificateVersionInfo().GetStatus(), "valid");
  EXPECT_EQ(versions[0].GetCertificateVersionInfo().GetNotAfter(), At(2025, 5, 6, 0, 0, 0));
  EXPECT_FALSE(versions[1].HasCertificateVersionInfo());
  EXPECT_EQ(versions[1].GetItemVersionState(), "Disabled");

  const auto& targets = item_.GetTargetVersions();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_TRUE(targets[0].GetLatestVersion());
  // The first target is the latest version and the second says explicitly that it is not. The key
  // is present in both.
  EXPECT_TRUE(targets[1].HasLatestVersion());
  EXPECT_FALSE(targets[1].GetLatestVersion());
  EXPECT_EQ(targets[1].GetTargetName(), "/targets/db");

  const auto& assoc = item_.GetItemTargetsAssoc();
  ASSERT_EQ(assoc.size(), 2u);
  // Above the signed 32-bit limit of 2147483647.
  EXPECT_EQ(assoc[0].GetTargetId(), 3000000000);
  EXPECT_EQ(assoc[0].GetAttributes().at("role"), "admin");
  EXPECT_FALSE(assoc[1].HasAttributes());

  // The same key "attributes" holds a record here.
  const auto& sync = item_.GetWexlSyncAssociatedItems();
  ASSERT_EQ(sync.size(), 1u);
  EXPECT_EQ(sync[0].GetAttributes().GetSecretName(), "db-password");
  // Only the presence of the error is checked, not its text.
  EXPECT_TRUE(sync[0].GetAttributes().HasLastError());
}

TEST_F(ItemAnswer, GatewaysAndBastions) {
  const auto& gw = item_.GetGatewayDetails();
  ASSERT_EQ(gw.size(), 2u);
  // Read through a double, this would become 9007199254740992, the nearest even value.
  EXPECT_EQ(gw[0].GetDesktopApp().GetDefaultCertIssuerId(), 9007199254740993);  // 2^53 + 1, every digit
  EXPECT_FALSE(gw[1].HasDesktopApp());
  EXPECT_FALSE(gw[1].GetIsClusterAvailable());

  const auto& clusters = item_.GetBastionDetails().GetClusters();
  ASSERT_EQ(clusters.size(), 2u);
  // The doubled word is no slip: the key itself begins with "has", and the presence test puts
  // another in front.
  EXPECT_TRUE(clusters[0].HasHasGatewayIdentity());
  EXPECT_FALSE(clusters[0].GetHasGatewayIdentity());
  EXPECT_EQ(clusters[0].GetAllowedUrlsPerInstance().at("instance-a"),
            (List<Text>{"https://a1.example.com", "https://a2.example.com"}));
  // The instance is listed with no addresses. The entry must survive as an empty list, or the
  // lookup itself would fail.
  EXPECT_TRUE(clusters[0].GetAllowedUrlsPerInstance().at("instance-b").empty());
  EXPECT_EQ(clusters[0].GetBastionUrlsPerType().at("ssh"), "ssh://bastion.example.com:2222");
  // A fraction of .12 seconds is 120000000 nanoseconds.
  EXPECT_EQ(clusters[0].GetLastReport(), At(2024, 5, 6, 7, 0, 0, 120000000));
  // 09:00 at an offset of 7200 seconds, which is 07:00 in UTC. The offset given in the answer is
  // kept.
  EXPECT_EQ(clusters[1].GetLastReport(), At(2024, 5, 6, 9, 0, 0, 0, 7200));
  EXPECT_FALSE(clusters[1].HasAccessId());
}

TEST_F(ItemAnswer, CertificateIssuers) {
  // The item's own issuer details and the general info's stand side by side.
  const auto& top = item_.GetCertificateIssueDetails();
  const auto& general = item_.GetItemGeneralInfo().GetCertIssueDetails();
  EXPECT_EQ(top.GetCertIssuerType(), "pki");
  EXPECT_EQ(general.GetCertIssuerType(), "ssh");
  // The general info describes an SSH issuer only, so PKI details found here would mean that the
  // two records had been mixed up.
  EXPECT_FALSE(general.HasPkiCertIssuerDetails());

  const auto& pki = top.GetPkiCertIssuerDetails();
  EXPECT_TRUE(pki.HasAcmeEnabled());
  EXPECT_FALSE(pki.GetAcmeEnabled());
  // A negative length is kept as it came. The cluster ID on the next line is 2^32 and needs 64
  // bits.
  EXPECT_EQ(pki.GetMaxPathLen(), -1);
  EXPECT_EQ(pki.GetGwClusterId(), 4294967296);
  EXPECT_EQ(pki.GetAllowedExtraExtensions().at("1.2.3.4"), (List<Text>{"value-a", "value-b"}));
  ASSERT_EQ(pki.GetExpirationEvents().size(), 2u);
  // 604800 seconds are seven days.
  EXPECT_EQ(pki.GetExpirationEvents()[1].GetSecondsBefore(), 604800);

  const auto& ssh = top.GetSshCertIssuerDetails();
  EXPECT_EQ(ssh.GetCertType(), 1);
  EXPECT_EQ(ssh.GetAllowedUserKeyLengths(), (Map<Int64>{{"ed25519", 256}, {"rsa", 2048}}));
  EXPECT_EQ(ssh.GetCriticalOptions().at("source-address"), "10.0.0.0/8");
  // The option is present with an empty text as its value, so the entry has to be kept.
  EXPECT_EQ(ssh.GetExtensions().at("permit-pty"), "");
}

TEST_F(ItemAnswer, CertificateChainDownToNameAttributes) {
  auto [chain_info, ok] = item_.GetItemGeneralInfo().GetCertificateChainInfoOk();
  // The pointer is used from here on, so the flag must be checked first.
  ASSERT_TRUE(ok);
  EXPECT_EQ(chain_info->GetCertificateIssuerItemId(), 5000000000);
  EXPECT_EQ(chain_info->GetExternalCaId().GetString(), "ca-42");
  // The external ID is a record of a text and a flag saying whether the text counts, so both are
  // read.
  EXPECT_TRUE(chain_info->GetExternalCaId().GetValid());
  ASSERT_EQ(chain_info->GetCertificateChain().size(), 2u);

  const CertificateInfo& leaf = chain_info->GetCertificateChain()[0];
  EXPECT_EQ(leaf.GetExtKeyUsage(), (List<Int64>{1, 2}));
  EXPECT_EQ(leaf.GetKeyUsage(), 5);
  ASSERT_EQ(leaf.GetExtensions().size(), 2u);
  EXPECT_TRUE(leaf.GetExtensions()[0].GetCritical());
  EXPECT_EQ(leaf.GetExtensions()[1].GetName(), "subjectAltName");
  EXPECT_EQ(leaf.GetSha256Fingerprint(), "01:23:45");
  EXPECT_EQ(leaf.GetIpAddresses(), (List<Text>{"10.0.0.5", "::1"}));

  const Name& issuer = leaf.GetIssuer();
  ASSERT_EQ(issuer.GetNames().size(), 2u);
  // The type is a list of numbers whose order matters, not a dotted text.
  EXPECT_EQ(issuer.GetNames()[1].GetType(), (List<Int64>{2, 5, 4, 3}));
  EXPECT_EQ(issuer.GetNames()[1].GetValue(), "Example Issuing CA");
  EXPECT_TRUE(issuer.HasExtraNames());
  // The extra names were given as an empty list, which is kept apart from not being given at all.
  EXPECT_TRUE(issuer.GetExtraNames().empty());
  EXPECT_TRUE(issuer.HasSerialNumber());

  // The subject came with lower-case "country" and "locality".
  const Name& subject = leaf.GetSubject();
  EXPECT_EQ(subject.GetCountry(), (List<Text>{"CH"}));
  EXPECT_EQ(subject.GetLocality(), (List<Text>{"Zürich"}));
  EXPECT_EQ(subject.GetExtraNames()[0].GetType(), (List<Int64>{1, 2, 840, 113549, 1, 9, 1}));

  const CertificateInfo& ca = chain_info->GetCertificateChain()[1];
  EXPECT_TRUE(ca.GetIsCa());
  EXPECT_FALSE(ca.HasIssuer());
  // Goes through the absent issuer: its getter gives an empty name, on which further calls still
  // work.
  EXPECT_FALSE(ca.GetIssuer().HasNames());

  EXPECT_EQ(item_.GetItemGeneralInfo().GetCertificatesTemplateInfo().GetCountry(), "DE");
}

TEST_F(ItemAnswer, KindSpecificDetails) {
  const ItemGeneralInfo& g = item_.GetItemGeneralInfo();
  // In memory the text holds the plain characters. They are escaped only when the item is written.
  EXPECT_EQ(g.GetDisplayMetadata(), "a <b> & c");
  EXPECT_EQ(g.GetImporterInfo().GetVersion(), 12);
  ASSERT_EQ(g.GetNextRotationEvents().size(), 2u);
  EXPECT_EQ(g.GetNextRotationEvents()[1].GetSecondsBefore(), 60);
  EXPECT_EQ(g.GetExpirationEvents()[0].GetSecondsBefore(), 3600);

  const auto& key = g.GetClassicKeyDetails();
  EXPECT_TRUE(key.HasHasCertificate());
  EXPECT_EQ(key.GetClassicKeyAttributes().at("owner"), (List<Text>{"team-a", "team-b"}));
  ASSERT_EQ(key.GetTargets().size(), 2u);
  // This is 2^32 + 1. Cut down to 32 bits it would read as 1, a believable version, so the exact
  // value is checked.
  EXPECT_EQ(key.GetTargets()[0].GetKeyStatus().GetVersion(), 4294967297);
  EXPECT_EQ(key.GetTargets()[0].GetKeyStatus().GetErrorDate(), At(2024, 1, 2, 3, 4, 5));
  EXPECT_EQ(key.GetTargets()[0].GetExternalKmsId().GetKeyReference(), "ref-1");
  EXPECT_FALSE(key.GetTargets()[1].HasKeyStatus());

  const auto& rotated = g.GetRotatedSecretDetails();
  EXPECT_TRUE(rotated.HasRotationHour());
  // Hour 0 was set explicitly, as the line above shows.
  EXPECT_EQ(rotated.GetRotationHour(), 0);
  EXPECT_TRUE(rotated.GetManagedByQuorvane());
  ASSERT_EQ(rotated.GetServicesDetails().size(), 2u);
  // The port is a text in this record, so it is compared with "5986" and not with a number.
  EXPECT_EQ(rotated.GetServicesDetails()[0].GetAttributes().GetPort(), "5986");
  EXPECT_FALSE(rotated.GetServicesDetails()[1].HasAttributes());

  EXPECT_EQ(g.GetDynamicSecretProducerDetails().GetUserTtl(), "60m");
  EXPECT_EQ(g.GetPasswordPolicy().GetPasswordLength(), 16);
  EXPECT_TRUE(g.GetPasswordPolicy().HasUseNumbers());

  const auto& secret = g.GetStaticSecretInfo();
  EXPECT_TRUE(secret.HasWebsites());
  // The list of websites is present but empty, while the separate single website below has a
  // value.
  EXPECT_TRUE(secret.GetWebsites().empty());
  EXPECT_EQ(secret.GetWebsite(), "https://app.example.com");
  const auto& security = secret.GetPasswordSecurityInfo();
  EXPECT_EQ(security.GetBreachInfo().GetBreachCount(), 2);
  EXPECT_EQ(security.GetBreachInfo().GetBreachSuggestions(), (List<Text>{"change it", "use a manager"}));
  EXPECT_EQ(security.GetScoreInfo().GetStatus(), "strong");

  const auto& vaultless = g.GetTokenizerInfo().GetVaultlessTokenizerInfo();
  EXPECT_EQ(vaultless.GetEmailTokenizerInfo().GetKeepPrefixLength(), 2);
  EXPECT_EQ(vaultless.GetRegexpTokenizerInfo().GetPattern(), "([0-9]{4})");

  const auto& oidc = g.GetOidcClientInfo();
  EXPECT_TRUE(oidc.HasPublic());
  EXPECT_EQ(oidc.GetScopes(), (List<Text>{"openid", "profile", "email"}));
  ASSERT_EQ(oidc.GetAccessPermissionAssignment().size(), 2u);
  EXPECT_EQ(oidc.GetAccessPermissionAssignment()[0].GetSubClaims().at("groups"), (List<Text>{"admins", "ops"}));
  // The claim is listed without values. It is found in the map with an empty list, next to
  // "groups", which has two.
  EXPECT_TRUE(oidc.GetAccessPermissionAssignment()[0].GetSubClaims().at("email").empty());
  EXPECT_EQ(oidc.GetAccessPermissionAssignment()[1].GetGroupId(), "g-1");
  EXPECT_FALSE(oidc.GetAccessPermissionAssignment()[1].HasAccessId());
}

TEST_F(ItemAnswer, SecureRemoteAccess) {
  const auto& sra = item_.GetItemGeneralInfo().GetSecureRemoteAccessDetails();
  EXPECT_EQ(sra.GetHost(), (List<Text>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_TRUE(sra.HasIsWeb());
  EXPECT_FALSE(sra.HasIsDesktopApp());
  const auto& status = sra.GetStatusInfo();
  // A map of maps: the outer key is the kind of access, the inner one the host, and the number its
  // count. "web" has 1 for one host and 2 for another.
  EXPECT_EQ(status.GetCountInfo(), (Map<Map<Int64>>{{"ssh", {{"10.0.0.1", 3}}}, {"web", {{"10.0.0.2", 1}, {"10.0.0.3", 2}}}}));
  // A host with a count of zero keeps its entry.
  EXPECT_EQ(status.GetCountByHostInfo().at("10.0.0.2"), 0);
  EXPECT_EQ(status.GetLastUsedItem(), At(2024, 5, 6, 6, 0, 0));
  ASSERT_EQ(sra.GetTargetHosts().size(), 2u);
  EXPECT_EQ(sra.GetTargetHosts()[0].GetHosts(), (List<Text>{"db1", "db2"}));
  // "Target_Name": another letter case of target_name.
  EXPECT_EQ(sra.GetTargetHosts()[1].GetTargetName(), "/targets/web");
  // Has on this second host group shows that its hosts key was given; the list itself is not
  // compared.
  EXPECT_TRUE(sra.GetTargetHosts()[1].HasHosts());
}

// Written again, the answer becomes the canonical text: compact, keys in byte order (capitals
// first), keys as the records spell them, "<", ">" and "&" escaped, date-time fractions as
// short as they can be, null and unknown keys gone at every depth.
TEST_F(ItemAnswer, WritesTheCanonicalText) {
  // Writing returns an error and a value together, so the error is checked before the text is
  // used.
  auto written = item_.MarshalJSON();
  ASSERT_EQ(written.err, nullptr) << qv::ErrorText(written.err);
  EXPECT_EQ(written.value, canonical_);
  // The comparison above covers these already, but the loop names the text that slipped through,
  // and it would also notice a canonical file that contained one of them itself. The entries
  // include other letter cases of known keys, which must be written in the record's spelling.
  for (const char* gone : {"item_flavour", "build_number", "CommonName", "\"score\":1", "public_value", "ITEM_TYPE",
                           "Target_Name", "{\"country\":[\"CH\"]", "\"locality\":[\"Z"})
    EXPECT_EQ(written.value.find(gone), std::string::npos) << gone;

  // The free function must give the same text as the member function used above.
  auto again = ToJSON(item_);
  ASSERT_EQ(again.err, nullptr);
  EXPECT_EQ(again.value, canonical_);

  // The canonical text reads back into the same item.
  Item reread;
  // Reading the canonical text and writing it once more must change nothing. This shows that the
  // canonical form is stable and that no value is lost between the two steps.
  ASSERT_EQ(FromJSON(canonical_, reread), nullptr);
  auto rewritten = reread.MarshalJSON();
  ASSERT_EQ(rewritten.err, nullptr);
  EXPECT_EQ(rewritten.value, canonical_);
}

// The item in a list, as the item listings carry it.
TEST_F(ItemAnswer, ListOfItems) {
  List<Item> items;
  // Three elements: the full answer, an empty object and a null.
  ASSERT_EQ(FromJSON("[" + answer_ + ",{},null]", items), nullptr);
  // The null still takes a place in the list, so the positions of the other elements do not shift.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].GetItemName(), "/prod/db/password");
  auto written = ToJSON(items);
  ASSERT_EQ(written.err, nullptr);
  // The null element comes out as {}, like the empty item. That differs from a null property,
  // which is left out when written.
  EXPECT_EQ(written.value, "[" + canonical_ + ",{},{}]");
}

}  // namespace
}  // namespace quorvane
