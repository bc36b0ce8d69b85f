// The KMIP records: the configuration part with its server and clients by name, byte arrays as
// arrays of numbers, and the keys whose kind differs from one record to the other.
#include <string>

#include <gtest/gtest.h>

#include "tests/records_gateway_admin/fixture.hpp"
#include "tests/support/json.hpp"

#include "quorvane/records/kmip/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

class KmipConfigAnswer : public ::testing::Test {
 protected:
  KMIPConfigPart part_ = Read<KMIPConfigPart>(ReadFixture("kmip_config_part.json"));
};

TEST_F(KmipConfigAnswer, ServerAndByteArrays) {
  const KMIPServer& s = part_.GetServer();
  EXPECT_EQ(s.GetHostname(), "kmip.example.com");
  EXPECT_EQ(s.GetCertificateTtlInSeconds(), 31536000000LL);
  EXPECT_EQ(s.GetCertificateIssueDate(), DateTime::FromCivil(2024, 3, 1, 10, 15, 30, 250000000, 2 * 3600));
  EXPECT_EQ(s.GetCa(), (List<Int32>{48, 130, 1, 10, 2, 130, 1, 1, 0, 255}));
  EXPECT_EQ(s.GetCertificate().size(), 10u);
  EXPECT_EQ(part_.GetKeyEnc(), (List<Int32>{1, 2, 3, 250}));
  EXPECT_TRUE(part_.HasServerEnc());
  EXPECT_TRUE(part_.GetServerEnc().empty());
}

TEST_F(KmipConfigAnswer, ClientsByNameWithTheirRules) {
  const Map<KMIPClient>& clients = part_.GetClients();
  ASSERT_EQ(clients.size(), 3u);
  const KMIPClient& a = clients.at("vault-a");
  EXPECT_EQ(a.GetId(), "c-7f3a");
  EXPECT_TRUE(a.GetActivateKeysOnCreation());
  EXPECT_EQ(a.GetCertificateIssueDate().offset_seconds, 0);
  ASSERT_EQ(a.GetRules().size(), 2u);
  const PathRule& db = a.GetRules()[1];
  EXPECT_EQ(db.GetPath(), "/kmip/root/db/*");
  EXPECT_EQ(db.GetCapabilities(), (List<Text>{"create", "update", "delete"}));
  EXPECT_EQ(db.GetNumberOfAllowedAccess(), 5);
  ASSERT_EQ(db.GetAssigners().size(), 1u);
  EXPECT_EQ(db.GetAssigners()[0].GetAccessId(), "p-abc123");
  const KMIPClient& b = clients.at("backup");
  EXPECT_TRUE(b.HasActivateKeysOnCreation());
  EXPECT_FALSE(b.GetActivateKeysOnCreation());
  EXPECT_TRUE(b.HasRules());
  EXPECT_FALSE(clients.at("empty").HasName());
}

TEST_F(KmipConfigAnswer, WrittenAgainCanonically) {
  EXPECT_EQ(Json(part_), ReadFixture("kmip_config_part.canonical.json"));
}

TEST(KmipConfigPart, SetEmptyMembersAreWritten) {
  EXPECT_EQ(Json(KMIPConfigPart{}), "{}");
  EXPECT_EQ(Json(KMIPServer{}), "{}");
  KMIPConfigPart p;
  p.SetClients({});
  EXPECT_TRUE(p.HasClients());
  EXPECT_EQ(Json(p), R"({"clients":{}})");
  p.SetServer(KMIPServer{});
  p.SetKeyEnc({});
  EXPECT_EQ(Json(p), R"({"clients":{},"key_enc":[],"server":{}})");
  KMIPConfigPart none = Read<KMIPConfigPart>(R"({"clients":null})");
  EXPECT_FALSE(none.HasClients());
  EXPECT_EQ(none.GetServer().GetHostname(), "");
}

TEST(KmipConfigPart, ClientsAreHeldAsCopies) {
  KMIPClient c;
  c.SetName("a");
  Map<KMIPClient> m;
  m["a"] = c;
  KMIPConfigPart p;
  p.SetClients(m);
  m["b"] = c;
  c.SetName("changed");
  EXPECT_EQ(Json(p), R"({"clients":{"a":{"name":"a"}}})");
}

TEST(KmipRecords, ByteArraysAndTextsAreNotInterchangeable) {
  EXPECT_TRUE(Refused<KMIPConfigPart>(R"({"key_enc":"AQID"})"));
  EXPECT_TRUE(Refused<KMIPConfigPart>(R"({"server":{"ca":"MIIB"}})"));
  EXPECT_TRUE(Refused<KMIPConfigPart>(R"({"server":{"certificate":[1,2,3000000000]}})"));
  EXPECT_TRUE(Refused<KmipDescribeServerOutput>(R"({"ca_cert":"MIIB"})"));
  EXPECT_TRUE(Refused<KMIPEnvironmentCreateResponse>(R"({"ca_cert":"MIIB"})"));
  EXPECT_TRUE(Refused<KmipRenewServerCertificateOutput>(R"({"ca_cert":[48,130]})"));
  EXPECT_TRUE(Refused<KMIPClientGetResponse>(R"({"client":{"activate_keys_on_creation":"true"}})"));
  EXPECT_TRUE(Refused<KMIPClient>(R"({"certificate_issue_date":"yesterday"})"));
  EXPECT_FALSE(Refused<KMIPConfigPart>(R"({"server":{"port":5696,"hostname":"h"},"extra":[1]})"));

  KmipDescribeServerOutput d = Read<KmipDescribeServerOutput>(
      R"({"active":true,"ca_cert":[1,2],"certificate_issue_date":"2024-01-01T00:00:00.123456789-07:30",)"
      R"("certificate_ttl_in_seconds":5000000000,"hostname":"h","root":"r","extra":1})");
  EXPECT_EQ(Json(d), R"({"active":true,"ca_cert":[1,2],"certificate_issue_date":"2024-01-01T00:00:00.123456789-07:30",)"
                     R"("certificate_ttl_in_seconds":5000000000,"hostname":"h","root":"r"})");
  EXPECT_EQ(Read<KmipRenewServerCertificateOutput>(R"({"ca_cert":"-----BEGIN CERTIFICATE-----"})").GetCaCert(),
            "-----BEGIN CERTIFICATE-----");
}

TEST(KmipRecords, ClientListStaysSetWhenEmpty) {
  EXPECT_EQ(Json(Read<KMIPClientListResponse>("{}")), "{}");
  EXPECT_EQ(Json(Read<KMIPClientListResponse>(R"({"clients":[]})")), R"({"clients":[]})");
}

TEST(KmipRequests, RequiredMembersAreWrittenWhenNeverSet) {
  KmipServerSetup setup;
  EXPECT_EQ(Json(setup), R"({"hostname":"","root":""})");
  setup.SetCertificateTtl(0);
  EXPECT_EQ(Json(setup), R"({"certificate-ttl":0,"hostname":"","root":""})");
  KmipCreateClient create;
  EXPECT_EQ(Json(create), R"({"name":""})");
  create.SetActivateKeysOnCreation("true");
  create.SetCertificateTtl(0);
  EXPECT_EQ(Json(create), R"({"activate-keys-on-creation":"true","certificate-ttl":0,"name":""})");
  KmipClientSetRule rule;
  rule.SetPath("/p");
  EXPECT_EQ(Json(rule), R"({"capability":null,"path":"/p"})");
  rule.SetCapability({});
  EXPECT_EQ(Json(rule), R"({"capability":[],"path":"/p"})");
  EXPECT_EQ(Json(KmipDescribeClient{}), "{}");
  EXPECT_EQ(Json(KmipDeleteServer{}), "{}");
  EXPECT_EQ(Json(KmipMoveServer{}), R"({"new-root":""})");
}

}  // namespace
}  // namespace quorvane
