// Lenient reading of item answers across nesting levels: JSON null makes a property absent
// wherever it stands, and a value of the wrong kind deep inside is the error of the whole
// reading while everything else around it is still read.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/records/items/all.hpp"

namespace quorvane {
namespace {

// Reads JSON texts into an Item with FromJSON and checks both the error returned and which
// properties are present afterwards. Table rows pair a JSON text with a callback that inspects the
// item, and each row gets an Item of its own, so no row sees another's values. For the null rows
// this helper closes the round trip: it marshals the item again, so the result can be compared
// with an exact text in which absent properties do not appear. A marshal error is a non-fatal
// failure here, and the value is returned regardless.
std::string Written(const Item& item) {
  auto r = item.MarshalJSON();
  EXPECT_EQ(r.err, nullptr) << qv::ErrorText(r.err);
  return r.value;
}

// The check runs before the written text is compared with want. An ASSERT that fails inside check
// leaves only the callback, so the comparison with want still takes place.
struct NullCase {
  const char* name;
  std::string json;
  std::string want;  // the item written again
  std::function<void(const Item&)> check;
};

TEST(ItemLenientReading, NullMakesPropertiesAbsentAtEveryLevel) {
  const std::vector<NullCase> cases = {
      {"null text and null record inside the general info",
       R"({"item_general_info":{"static_secret_info":{"username":null,"format":"json"},"tokenizer_info":null},"item_name":"a"})",
       R"({"item_general_info":{"static_secret_info":{"format":"json"}},"item_name":"a"})",
       [](const Item& i) {
         const auto& s = i.GetItemGeneralInfo().GetStaticSecretInfo();
         // A null username is dropped while format beside it survives, so the record holding both
         // stays present.
         EXPECT_FALSE(s.HasUsername());
         EXPECT_TRUE(s.HasFormat());
         EXPECT_FALSE(i.GetItemGeneralInfo().HasTokenizerInfo());
         // The flag returned with the pointer must agree with HasTokenizerInfo: a null record is
         // absent, not present and empty, which would be written as {}.
         EXPECT_FALSE(i.GetItemGeneralInfo().GetTokenizerInfoOk().second);
       }},
      {"null record inside a list element, null element in the list",
       R"({"item_versions":[{"certificate_version_info":null,"version":1},null]})",
       R"({"item_versions":[{"version":1},{}]})",
       [](const Item& i) {
         // A null element differs from a null property: it keeps its place as a record with
         // nothing present, so the size stays 2 and it is written as {}. The size is asserted
         // because the indexing below needs both elements.
         ASSERT_EQ(i.GetItemVersions().size(), 2u);
         EXPECT_FALSE(i.GetItemVersions()[0].HasCertificateVersionInfo());
         EXPECT_FALSE(i.GetItemVersions()[1].HasVersion());
       }},
      {"null list and null map four levels down",
       R"({"item_general_info":{"secure_remote_access_details":{"status_info":{"hosts_in_use":null,"count_info":null,"is_in_use":false},"host":null}}})",
       R"({"item_general_info":{"secure_remote_access_details":{"status_info":{"is_in_use":false}}}})",
       [](const Item& i) {
         // Nulls stand at two depths here: host beside status_info, and hosts_in_use and
         // count_info inside it. status_info itself stays present, and is_in_use counts as present
         // although its value is false.
         const auto& sra = i.GetItemGeneralInfo().GetSecureRemoteAccessDetails();
         EXPECT_FALSE(sra.HasHost());
         EXPECT_TRUE(sra.HasStatusInfo());
         EXPECT_FALSE(sra.GetStatusInfo().HasHostsInUse());
         EXPECT_FALSE(sra.GetStatusInfo().HasCountInfo());
         EXPECT_TRUE(sra.GetStatusInfo().HasIsInUse());
       }},
      {"null inside a name of a certificate, null text element, null map value",
       R"({"item_general_info":{"certificate_chain_info":{"certificate_chain":[{"issuer":{"Country":null,"Names":[{"Type":null,"Value":"x"}]},"dns_names":["a",null]}],"external_ca_id":{"String":null,"Valid":false}}},"linked_details":{"hosts":{"h":null}}})",
       R"({"item_general_info":{"certificate_chain_info":{"certificate_chain":[{"dns_names":["a",""],"issuer":{"Names":[{"Value":"x"}]}}],"external_ca_id":{"Valid":false}}},"linked_details":{"hosts":{"h":""}}})",
       [](const Item& i) {
         const auto& chain = i.GetItemGeneralInfo().GetCertificateChainInfo();
         const auto& cert = chain.GetCertificateChain().at(0);
         EXPECT_FALSE(cert.GetIssuer().HasCountry());
         EXPECT_FALSE(cert.GetIssuer().GetNames().at(0).HasType());
         // A text in a list has no absent state, so null becomes the empty text and the list keeps
         // its two elements.
         EXPECT_EQ(cert.GetDnsNames(), (List<Text>{"a", ""}));
         EXPECT_FALSE(chain.GetExternalCaId().HasString());
         EXPECT_TRUE(chain.GetExternalCaId().HasValid());
         // The same holds for a map: the key h stays and its null value becomes the empty text.
         EXPECT_EQ(i.GetLinkedDetails().GetHosts(), (Map<Text>{{"h", ""}}));
       }},
      {"the whole answer null", "null", "{}", [](const Item& i) { EXPECT_FALSE(i.HasItemName()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The item must be new for each row, because a reading leaves unmentioned properties as they
    // were and would carry values over from the row before.
    Item item;
    qv::Err err = FromJSON(c.json, item);
    // Null is never an error in these rows, not even as the whole text. A failure here ends the
    // whole test, so later rows are not run.
    ASSERT_EQ(err, nullptr) << qv::ErrorText(err);
    c.check(item);
    // Keys are written in sorted order, not in the order read: the certificate row gives issuer
    // before dns_names and expects dns_names first. A new row's want therefore has to be sorted by
    // hand.
    EXPECT_EQ(Written(item), c.want);
  }
}

// Reading null into a property that holds a value makes it absent again; what the data does
// not mention stays as it was.
TEST(ItemLenientReading, NullClearsAnEarlierValue) {
  Item item;
  ASSERT_EQ(FromJSON(R"({"item_name":"a","item_tags":["x"],"item_general_info":{"cluster_gw_url":"u"}})", item),
            nullptr);
  // The second reading goes into the same item on purpose, to show that it merges into what is
  // there instead of starting from an empty record.
  ASSERT_EQ(FromJSON(R"({"item_name":null,"item_tags":null})", item), nullptr);
  EXPECT_FALSE(item.HasItemName());
  // The list becomes absent, not present and empty.
  EXPECT_FALSE(item.HasItemTags());
  // The second text does not name item_general_info, so the value from the first reading stays.
  EXPECT_EQ(item.GetItemGeneralInfo().GetClusterGwUrl(), "u");
}

// No error text is kept in a row: the loop only asks that some error comes back, and rest then
// inspects the partly filled item.
struct MismatchCase {
  const char* name;
  std::string json;
  std::function<void(const Item&)> rest;  // what must still have been read
};

// What a list or map holds after a mismatch inside one of its elements is not fixed; every
// property around it, at every level, is read.
TEST(ItemLenientReading, DeepMismatchIsTheErrorAndTheRestIsRead) {
  const std::vector<MismatchCase> cases = {
      {"text under a 64-bit integer four records down",
       R"({"item_name":"a","item_general_info":{"static_secret_info":{"format":"json","password_security_info":{"breach_info":{"breach_count":"two","status":"breached"},"score_info":{"score":3}},"username":"u"},"cluster_gw_url":"g"},"item_type":"t"})",
       [](const Item& i) {
         // The bad value is breach_count, inside breach_info. item_name stands before it in the
         // data and item_type after it, so the pair shows that reading neither undoes earlier
         // values nor stops at the mismatch.
         EXPECT_EQ(i.GetItemName(), "a");
         EXPECT_EQ(i.GetItemType(), "t");
         const auto& g = i.GetItemGeneralInfo();
         EXPECT_EQ(g.GetClusterGwUrl(), "g");
         EXPECT_EQ(g.GetStaticSecretInfo().GetFormat(), "json");
         EXPECT_EQ(g.GetStaticSecretInfo().GetUsername(), "u");
         const auto& sec = g.GetStaticSecretInfo().GetPasswordSecurityInfo();
         // status is in the same record as the bad breach_count and follows it, so even the
         // innermost record is read to its end.
         EXPECT_EQ(sec.GetBreachInfo().GetStatus(), "breached");
         EXPECT_EQ(sec.GetScoreInfo().GetScore(), 3);
       }},
      {"text under a 64-bit integer of a certificate in the chain",
       R"({"item_name":"a","item_general_info":{"certificate_chain_info":{"certificate_chain":[{"version":"three","serial_number":"01"}],"common_name":"cn"},"cluster_gw_url":"u"},"item_type":"t"})",
       [](const Item& i) {
         EXPECT_EQ(i.GetItemName(), "a");
         EXPECT_EQ(i.GetItemType(), "t");
         EXPECT_EQ(i.GetItemGeneralInfo().GetClusterGwUrl(), "u");
         // common_name lies beside the chain, not in it. The certificate's serial_number is left
         // unchecked, because it belongs to the list element that holds the mismatch.
         EXPECT_EQ(i.GetItemGeneralInfo().GetCertificateChainInfo().GetCommonName(), "cn");
       }},
      {"32-bit integer out of range in the SSH issuer",
       R"({"certificate_issue_details":{"ssh_cert_issuer_details":{"cert_type":2147483648,"static_key_id":"k"},"max_ttl":5},"item_id":7})",
       [](const Item& i) {
         // cert_type is 2147483648, one more than the largest signed 32-bit value 2147483647.
         // static_key_id follows it in the same record and is still read.
         EXPECT_EQ(i.GetCertificateIssueDetails().GetSshCertIssuerDetails().GetStaticKeyId(), "k");
         EXPECT_EQ(i.GetCertificateIssueDetails().GetMaxTtl(), 5);
         EXPECT_EQ(i.GetItemId(), 7);
       }},
      {"fraction in a list of rotation events",
       R"({"item_general_info":{"next_rotation_events":[{"seconds_before":1.5},{"seconds_before":60}],"display_metadata":"m"}})",
       [](const Item& i) { EXPECT_EQ(i.GetItemGeneralInfo().GetDisplayMetadata(), "m"); }},
      {"malformed date-time of a bastion",
       R"({"bastion_details":{"clusters":[{"last_report":"yesterday","cluster_name":"c"}]},"item_name":"n"})",
       [](const Item& i) {
         // The bad date-time is inside an element of clusters. The record around that list stays
         // present, but nothing is claimed about the list.
         EXPECT_TRUE(i.HasBastionDetails());
         EXPECT_EQ(i.GetItemName(), "n");
       }},
      {"object where the hosts list belongs",
       R"({"item_general_info":{"secure_remote_access_details":{"host":{},"url":"x"}},"item_size":1})",
       [](const Item& i) {
         // Here the property itself has the wrong kind, an object in place of a list, and url next
         // to it is still read.
         EXPECT_EQ(i.GetItemGeneralInfo().GetSecureRemoteAccessDetails().GetUrl(), "x");
         EXPECT_EQ(i.GetItemSize(), 1);
       }},
      {"list where the status record belongs",
       R"({"item_general_info":{"secure_remote_access_details":{"status_info":[],"enable":true}}})",
       [](const Item& i) { EXPECT_TRUE(i.GetItemGeneralInfo().GetSecureRemoteAccessDetails().GetEnable()); }},
      {"number under the text port of a Windows service",
       R"({"item_general_info":{"rotated_secret_details":{"services_details":[{"attributes":{"port":5986,"use_tls":true},"host":"h"}],"rotator_type":"w"}}})",
       [](const Item& i) { EXPECT_EQ(i.GetItemGeneralInfo().GetRotatedSecretDetails().GetRotatorType(), "w"); }},
      {"text where a list of texts belongs inside a map",
       R"({"item_general_info":{"classic_key_details":{"classic_key_attributes":{"k":"a"},"key_type":"AES"}}})",
       [](const Item& i) { EXPECT_EQ(i.GetItemGeneralInfo().GetClassicKeyDetails().GetKeyType(), "AES"); }},
      {"single number under ExtKeyUsage",
       R"({"item_general_info":{"certificate_chain_info":{"certificate_chain":[{"ExtKeyUsage":1,"KeyUsage":5}],"issuance_status":"done"}}})",
       [](const Item& i) {
         EXPECT_EQ(i.GetItemGeneralInfo().GetCertificateChainInfo().GetIssuanceStatus(), "done");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Item item;
    qv::Err err = FromJSON(c.json, item);
    // This is not an ASSERT, so rest runs even when the expected error is missing.
    EXPECT_NE(err, nullptr);
    c.rest(item);
  }
}

// With two mismatches, the first in the order of the data is reported, however deep it is.
TEST(ItemLenientReading, FirstMismatchInDataOrderIsReported) {
  // The texts with a single mismatch supply the reference errors, so the test does not depend on
  // the wording of any message.
  const std::string deep = R"({"item_general_info":{"importer_info":{"version":"v1"}}})";
  const std::string shallow = R"({"item_name":42})";
  const std::string both = R"({"item_general_info":{"importer_info":{"version":"v1"}},"item_name":42})";
  const std::string both_reversed = R"({"item_name":42,"item_general_info":{"importer_info":{"version":"v1"}}})";
  // Four separate items keep the readings independent, since reading into a used item merges.
  Item a, b, c, d;
  qv::Err e_deep = FromJSON(deep, a), e_shallow = FromJSON(shallow, b);
  qv::Err e_both = FromJSON(both, c), e_rev = FromJSON(both_reversed, d);
  // All four errors are dereferenced below, so a null one has to stop the test here.
  ASSERT_NE(e_deep, nullptr);
  ASSERT_NE(e_shallow, nullptr);
  ASSERT_NE(e_both, nullptr);
  ASSERT_NE(e_rev, nullptr);
  // In this text the deep mismatch comes first, so its error wins over item_name. In the reversed
  // text item_name comes first and the result turns round.
  EXPECT_EQ(e_both->Error(), e_deep->Error());
  EXPECT_EQ(e_rev->Error(), e_shallow->Error());
}

// A syntax error anywhere is an error too; an answer that is not an object is a mismatch.
TEST(ItemLenientReading, NotAnObject) {
  // The first two texts are valid JSON of the wrong kind, a list and a text. The other two are
  // syntax errors: an object that is never closed, and a comma before a closing brace one level
  // down. A bare null, by contrast, is accepted as an empty answer.
  for (const char* json : {R"(["item"])", R"("item")", R"({"item_name":"a")", R"({"item_general_info":{"cluster_gw_url":"u",}})"}) {
    SCOPED_TRACE(json);
    Item item;
    EXPECT_NE(FromJSON(json, item), nullptr);
  }
}

}  // namespace
}  // namespace quorvane
