// Reading and writing of the PKI records: the required-key test and the strict reading of
// the request records, and the certificate answer as the upstream authority reads it.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvane/records/pki/all.hpp"

namespace quorvane {
namespace {

using Decode = std::function<qv::Err(std::string_view)>;

// Wraps the strict reading of one record type in a plain function, so that a single table can hold
// rows for many types. The record is created for the call and dropped afterwards; only the error
// comes out.
template <class R>
Decode Into() {
  return [](std::string_view json) {
    R r;
    return r.UnmarshalJSON(json);
  };
}

// Builds the exact text a row expects for a missing key. The loop below repeats the fixed part of
// this sentence as a literal, so the two have to change together.
std::string Missing(const std::string& key) { return "no value given for required property " + key; }

// A "*" row also demands that the refusal is not about a missing key, so its JSON has to supply
// the record's required keys.
struct RequiredCase {
  const char* name;
  Decode decode;
  std::string json;
  std::string want;  // the error text; "" for success, "*" for any refusal
};

// The first missing required key is named, in the order of the record's keys; presence is
// all that counts; a key of no property, or a value of the wrong type, is refused.
TEST(PkiRecordsRequired, MissingKeysUnknownKeysAndTypes) {
  // Neighbouring rows differ by little, to isolate one rule. Without allowed-users and ttl,
  // CreateSSHCertIssuer names allowed-users; once that is given, it names ttl. Create and update
  // records take different keys: new-name is refused by CreatePKICertIssuer and accepted by
  // UpdatePKICertIssuer, and ca-target the other way round. The GenerateCA row with a null ttl
  // passes, because a null still counts as a given key.
  const std::vector<RequiredCase> cases = {
      {"GetPKICertificate empty", Into<GetPKICertificate>(), R"({})", Missing("cert-issuer-name")},
      {"GetPKICertificate only optional", Into<GetPKICertificate>(), R"({"csr-data-base64":"x","token":"t"})",
       Missing("cert-issuer-name")},
      {"GetPKICertificate plugin keys", Into<GetPKICertificate>(),
       R"({"cert-issuer-name":"i","csr-data-base64":"x","token":"t"})", ""},
      {"GetPKICertificate unknown key", Into<GetPKICertificate>(), R"({"cert-issuer-name":"i","parent_cert":"x"})",
       "*"},

      {"CreatePKICertIssuer none", Into<CreatePKICertIssuer>(), R"({"tag":[]})", Missing("name")},
      {"CreatePKICertIssuer no ttl", Into<CreatePKICertIssuer>(), R"({"name":"n"})", Missing("ttl")},
      {"CreatePKICertIssuer ttl as number", Into<CreatePKICertIssuer>(), R"({"name":"n","ttl":60})", "*"},
      {"CreatePKICertIssuer new-name", Into<CreatePKICertIssuer>(), R"({"name":"n","ttl":"1h","new-name":"m"})",
       "*"},
      {"CreatePKICertIssuer full", Into<CreatePKICertIssuer>(),
       R"({"name":"n","ttl":"1h","ca-target":"c","tag":["a"],"delete_protection":"true","max-path-len":1})", ""},
      {"UpdatePKICertIssuer ca-target", Into<UpdatePKICertIssuer>(), R"({"name":"n","ttl":"1h","ca-target":"c"})",
       "*"},
      {"UpdatePKICertIssuer tags", Into<UpdatePKICertIssuer>(),
       R"({"name":"n","ttl":"1h","new-name":"m","add-tag":["a"],"rm-tag":[]})", ""},

      {"CreateSSHCertIssuer no signer", Into<CreateSSHCertIssuer>(), R"({"allowed-users":"u","name":"n","ttl":1})",
       Missing("signer-key-name")},
      {"CreateSSHCertIssuer no users no ttl", Into<CreateSSHCertIssuer>(), R"({"name":"n","signer-key-name":"k"})",
       Missing("allowed-users")},
      {"CreateSSHCertIssuer no ttl", Into<CreateSSHCertIssuer>(),
       R"({"allowed-users":"u","name":"n","signer-key-name":"k"})", Missing("ttl")},
      {"CreateSSHCertIssuer full", Into<CreateSSHCertIssuer>(),
       R"({"ProviderType":"p","allowed-users":"u","name":"n","signer-key-name":"k","ttl":1,"tag":[],"target":["t"],"extensions":{"a":"b"}})",
       ""},
      {"CreateSSHCertIssuer add-tag", Into<CreateSSHCertIssuer>(),
       R"({"allowed-users":"u","name":"n","signer-key-name":"k","ttl":1,"add-tag":[]})", "*"},
      {"UpdateSSHCertIssuer target", Into<UpdateSSHCertIssuer>(),
       R"({"allowed-users":"u","name":"n","signer-key-name":"k","ttl":1,"target":[]})", "*"},
      {"UpdateSSHCertIssuer new-name", Into<UpdateSSHCertIssuer>(),
       R"({"ProviderType":"p","allowed-users":"u","name":"n","new-name":"m","signer-key-name":"k","ttl":1})", ""},

      {"GetSSHCertificate neither", Into<GetSSHCertificate>(), R"({"ttl":5})", Missing("cert-issuer-name")},
      {"GetSSHCertificate no user", Into<GetSSHCertificate>(), R"({"cert-issuer-name":"i"})",
       Missing("cert-username")},

      {"UpdateCertificateValue no name", Into<UpdateCertificateValue>(),
       R"({"add-tag":[],"certificate-data":"c","delete_protection":"x","description":"d","expiration-event-in":[],"format":"pem","json":true,"keep-prev-version":"true","key":"k","key-data":"k","metadata":"m","rm-tag":[],"token":"t","uid-token":"u"})",
       Missing("name")},
      {"UpdateCertificateValue tags", Into<UpdateCertificateValue>(), R"({"name":"n","tags":[]})", "*"},
      {"UpdateClassicKeyCertificate unknown", Into<UpdateClassicKeyCertificate>(),
       R"({"name":"n","certificate-data":"c"})", "*"},

      {"GenerateCA only domains", Into<GenerateCA>(), R"({"allowed-domains":"d"})", Missing("pki-chain-name")},
      {"GenerateCA null ttl passes", Into<GenerateCA>(), R"({"allowed-domains":"d","pki-chain-name":"p","ttl":null})",
       ""},
      {"GenerateCA max-path-len as text", Into<GenerateCA>(),
       R"({"allowed-domains":"d","pki-chain-name":"p","ttl":"1h","max-path-len":"3"})", "*"},

      {"ProvisionCertificate serial-number", Into<ProvisionCertificate>(), R"({"name":"n","serial-number":"s"})",
       "*"},

      {"DeactivateAcmeAccount neither", Into<DeactivateAcmeAccount>(), R"({})", Missing("acme-account-id")},
      {"DeactivateAcmeAccount only id", Into<DeactivateAcmeAccount>(), R"({"acme-account-id":"a"})",
       Missing("cert-issuer-name")},
      {"ListAcmeAccounts acme-account-id", Into<ListAcmeAccounts>(),
       R"({"cert-issuer-name":"i","acme-account-id":"a"})", "*"},
      {"GenerateAcmeEab empty", Into<GenerateAcmeEab>(), R"({"json":true})", Missing("cert-issuer-name")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qv::Err err = c.decode(c.json);
    if (c.want.empty()) {
      EXPECT_EQ(err, nullptr) << qv::ErrorText(err);
    } else if (c.want == "*") {
      ASSERT_NE(err, nullptr);
      // rfind with position 0 can match only at the start, so this is a prefix test. A missing-key
      // text gives 0 and fails the row; any other text gives npos and passes.
      EXPECT_NE(qv::ErrorText(err).rfind("no value given for required property", 0), 0u) << qv::ErrorText(err);
    } else {
      ASSERT_NE(err, nullptr);
      // The whole text is compared, so naming a different missing key fails the row.
      EXPECT_EQ(qv::ErrorText(err), c.want);
    }
  }
}

// A refused text leaves the record as it was; an accepted one replaces all of it.
TEST(PkiRecordsRequired, RefusalKeepsContentSuccessReplacesIt) {
  // Fills three properties and leaves the item id unset, so that a value leaking in from a refused
  // text would show.
  auto filled = [] {
    ProvisionCertificate r;
    r.SetName("old");
    r.SetDisplayId("d-1");
    r.SetJson(true);
    return r;
  };
  // The four refusals are a missing name, an unknown key, a value of the wrong type and a text
  // that breaks off.
  for (const char* json : {R"({"item-id":1})", R"({"name":"n","serial-number":"s"})", R"({"name":"n","item-id":"x"})",
                           R"({"name":)"}) {
    SCOPED_TRACE(json);
    ProvisionCertificate r = filled();
    ASSERT_NE(r.UnmarshalJSON(json), nullptr);
    // The second and third texts give a readable name "n" ahead of the bad key. Seeing "old" shows
    // that nothing is taken over until the whole text has been accepted.
    EXPECT_EQ(r.GetName(), "old");
    EXPECT_EQ(r.GetDisplayId(), "d-1");
    EXPECT_TRUE(r.HasJson());
    EXPECT_FALSE(r.HasItemId());
  }
  ProvisionCertificate r = filled();
  // The accepted text mentions neither the display id nor json, and both become absent. This
  // strict reading replaces the record; it does not merge into it.
  ASSERT_EQ(r.UnmarshalJSON(R"({"name":"n","item-id":42})"), nullptr);
  EXPECT_EQ(r.GetName(), "n");
  EXPECT_EQ(r.GetItemId(), 42);
  EXPECT_FALSE(r.HasDisplayId());
  EXPECT_FALSE(r.HasJson());

  // A null under a required key passes the presence test and leaves the zero value.
  ASSERT_EQ(r.UnmarshalJSON(R"({"name":null})"), nullptr);
  EXPECT_EQ(r.GetName(), "");
  // The 42 from the reading before is gone too, because even this text with nothing but a null
  // replaces the whole content.
  EXPECT_FALSE(r.HasItemId());

  DeactivateAcmeAccount d;
  ASSERT_EQ(d.UnmarshalJSON(R"({"acme-account-id":"a","cert-issuer-name":"i","delete-account":false})"), nullptr);
  // An explicit false is present. The getter alone could not show that, so both are checked.
  EXPECT_TRUE(d.HasDeleteAccount());
  EXPECT_FALSE(d.GetDeleteAccount());
}

// Required keys are always written, optional ones only when present, keys in byte order
// (capitalised keys first).
TEST(PkiRecordsWrite, RequiredAlwaysOptionalWhenPresentInByteOrder) {
  // Each write callback builds its own record and returns only the result, which lets rows of
  // different record types share one table.
  struct Case {
    const char* name;
    std::function<qv::Result<std::string>()> write;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"GetPKICertificate never set", [] { return GetPKICertificate{}.MarshalJSON(); }, R"({"cert-issuer-name":""})"},
      {"GenerateCA never set", [] { return GenerateCA{}.MarshalJSON(); },
       R"({"allowed-domains":"","pki-chain-name":"","ttl":""})"},
      {"CreateSSHCertIssuer provider first",
       [] {
         // The extensions and target are set to empty containers and so are written as {} and [].
         // The four required keys are never set and still appear, as empty texts and, for ttl, as
         // 0. ProviderType leads because capital letters have lower byte values than small ones.
         CreateSSHCertIssuer r;
         r.SetProviderType("p");
         r.SetExtensions({});
         r.SetTarget({});
         return r.MarshalJSON();
       },
       R"({"ProviderType":"p","allowed-users":"","extensions":{},"name":"","signer-key-name":"","target":[],"ttl":0})"},
      {"ProvisionCertificateOutput capitals first",
       [] {
         // FailMessage is set to the empty text and is still written: presence decides, not the
         // value.
         ProvisionCertificateOutput r;
         r.SetHostNames({});
         r.SetSuccessMessage("ok");
         r.SetFailMessage("");
         return r.MarshalJSON();
       },
       R"({"FailMessage":"","SuccessMessage":"ok","host_names":[]})"},
      {"RevokeCertificate zero version",
       [] {
         RevokeCertificate r;
         // A version of 0 that was set is written, so zero is not taken for absent.
         r.SetVersion(0);
         return r.MarshalJSON();
       },
       R"({"version":0})"},
      {"UpdatePKICertIssuer delete_protection",
       [] {
         // The setters run in a different order from the one written: rm-tag is set first but
         // comes fifth of the six keys. name and ttl are never set and appear as empty texts.
         UpdatePKICertIssuer r;
         r.SetRmTag({"b"});
         r.SetAddTag({});
         r.SetDeleteProtection("true");
         r.SetNewName("m");
         return r.MarshalJSON();
       },
       R"({"add-tag":[],"delete_protection":"true","name":"","new-name":"m","rm-tag":["b"],"ttl":""})"},
      {"ListAcmeAccountsOutput element keys",
       [] {
         AcmeAccount a;
         a.SetStatus("valid");
         ListAcmeAccountsOutput r;
         // The second account has nothing present, yet it keeps its place in the list and is
         // written as {}.
         r.SetAccounts({a, AcmeAccount{}});
         return r.MarshalJSON();
       },
       R"({"accounts":[{"status":"valid"},{}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = c.write();
    ASSERT_EQ(got.err, nullptr) << qv::ErrorText(got.err);
    EXPECT_EQ(got.value, c.want);
  }
}

// The request the upstream authority sends: exactly its three keys, in ascending order.
TEST(PkiCertificateRequest, PluginRequestWritesExactlyItsThreeKeys) {
  // The setters are called in the reverse of the written order, so the ascending order in the
  // result comes from the writing and not from the calls.
  GetPKICertificate r;
  r.SetToken("tok");
  r.SetCsrDataBase64("LS0tLS1CRUdJTiBDRVJUSUZJQ0FURSBSRVFVRVNULS0tLS0K");
  r.SetCertIssuerName("spire-issuer");
  auto got = r.MarshalJSON();
  ASSERT_EQ(got.err, nullptr);
  EXPECT_EQ(got.value,
            R"({"cert-issuer-name":"spire-issuer","csr-data-base64":"LS0tLS1CRUdJTiBDRVJUSUZJQ0FURSBSRVFVRVNULS0tLS0K","token":"tok"})");

  // An empty access token is still sent.
  GetPKICertificate e;
  e.SetCertIssuerName("i");
  e.SetCsrDataBase64("");
  e.SetToken("");
  got = e.MarshalJSON();
  ASSERT_EQ(got.err, nullptr);
  EXPECT_EQ(got.value, R"({"cert-issuer-name":"i","csr-data-base64":"","token":""})");

  // The map is taken from r, not from e. Its keys are collected as they are iterated and compared
  // as a sequence, so their order is checked along with the set.
  auto m = r.ToMap();
  ASSERT_EQ(m.err, nullptr);
  std::vector<std::string> keys;
  for (const auto& [k, v] : m.value) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"cert-issuer-name", "csr-data-base64", "token"}));
}

// The answer as the upstream authority reads it: "data" and "parent_cert", where an empty
// "parent_cert" counts as present and a null or missing one as absent.
TEST(PkiCertificateAnswer, DataAndParentCertPresence) {
  // This is the decoded text with real line breaks. pemJson below is the same chain as a JSON
  // string, with its own quotes and with \n as escapes, so a change to one needs the same change
  // to the other.
  const std::string pem =
      "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUW\n-----END CERTIFICATE-----\n"
      "-----BEGIN CERTIFICATE-----\nMIIBrTCCAVOgAwIBAgIUX\n-----END CERTIFICATE-----\n";
  const std::string pemJson =
      R"("-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUW\n-----END CERTIFICATE-----\n)"
      R"(-----BEGIN CERTIFICATE-----\nMIIBrTCCAVOgAwIBAgIUX\n-----END CERTIFICATE-----\n")";
  struct Case {
    const char* name;
    std::string json;
    // Kept apart from parent, because an empty parent occurs both with a present key and with an
    // absent one.
    bool hasParent;
    std::string parent;
  };
  const std::vector<Case> cases = {
      {"with chain", R"({"data":)" + pemJson + R"(,"parent_cert":"MIIBrTCCAVOgAwIBAgIUX+/="})", true,
       "MIIBrTCCAVOgAwIBAgIUX+/="},
      {"without chain", R"({"data":)" + pemJson + "}", false, ""},
      {"empty chain", R"({"data":)" + pemJson + R"(,"parent_cert":""})", true, ""},
      {"null chain", R"({"data":)" + pemJson + R"(,"parent_cert":null})", false, ""},
      {"other keys", R"({"cert_display_id":"d","cert_item_id":7,"data":)" + pemJson +
                         R"(,"expires":"x","parent_cert":"QQ==","path":"/p","reading_token":"r"})",
       true, "QQ=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetPKICertificateOutput out;
    ASSERT_EQ(FromJSON(c.json, out), nullptr);
    EXPECT_TRUE(out.HasData());
    EXPECT_EQ(out.GetData(), pem);
    EXPECT_EQ(out.HasParentCert(), c.hasParent);
    EXPECT_EQ(out.GetParentCert(), c.parent);
    // The pointer is null exactly when the flag is false. For the empty chain it has to point at
    // an empty text.
    auto [p, ok] = out.GetParentCertOk();
    EXPECT_EQ(ok, c.hasParent);
    EXPECT_EQ(p != nullptr, c.hasParent);
  }

  GetPKICertificateOutput out;
  // An answer without data is read without error. A caller that needs the certificate has to ask
  // HasData or GetDataOk, as GetData alone gives the empty text.
  ASSERT_EQ(FromJSON(R"({"cert_display_id":"d","cert_item_id":7,"path":"/p","reading_token":"r"})", out), nullptr);
  EXPECT_EQ(out.GetCertItemId(), 7);
  EXPECT_EQ(out.GetCertDisplayId(), "d");
  EXPECT_EQ(out.GetPath(), "/p");
  EXPECT_EQ(out.GetReadingToken(), "r");
  EXPECT_FALSE(out.HasData());
  EXPECT_EQ(out.GetData(), "");
  EXPECT_FALSE(out.GetDataOk().second);

  // A value of the wrong type fails the reading.
  GetPKICertificateOutput bad;
  // The same record serves both failing readings, since only the errors are looked at.
  EXPECT_NE(FromJSON(R"({"cert_item_id":"7"})", bad), nullptr);
  EXPECT_NE(FromJSON(R"({"parent_cert":1})", bad), nullptr);
}

// Response records of other operations: lenient, with typed values checked.
TEST(PkiResponses, LenientReadingWithTypedValues) {
  RenewCertificateOutput renew;
  // Here item_id is a text, so the number 12 is refused and "12" is accepted, the opposite of
  // cert_item_id in the certificate answer above.
  EXPECT_NE(FromJSON(R"({"item_id":12})", renew), nullptr);
  // The unknown key extra is ignored here, whereas the strict reading of request records refuses
  // such a key.
  ASSERT_EQ(FromJSON(R"({"item_id":"12","parent_cert":"p","extra":1})", renew), nullptr);
  EXPECT_EQ(renew.GetItemId(), "12");
  EXPECT_EQ(renew.GetParentCert(), "p");

  // An empty list and a missing one stay distinct through the round trip: the first is written
  // back as [], the second leaves the object empty.
  ListAcmeAccountsOutput list;
  ASSERT_EQ(FromJSON(R"({"accounts":[]})", list), nullptr);
  EXPECT_TRUE(list.HasAccounts());
  EXPECT_TRUE(list.GetAccounts().empty());
  EXPECT_EQ(list.MarshalJSON().value, R"({"accounts":[]})");
  ListAcmeAccountsOutput none;
  ASSERT_EQ(FromJSON(R"({})", none), nullptr);
  EXPECT_FALSE(none.HasAccounts());
  EXPECT_EQ(none.MarshalJSON().value, "{}");
  ListAcmeAccountsOutput two;
  ASSERT_EQ(FromJSON(R"({"accounts":[{"account_id":"a","key_digest":"k","status":"s","x":1},{"status":"valid"}]})", two),
            nullptr);
  // The indexing below needs both elements, so a wrong size stops the test.
  ASSERT_EQ(two.GetAccounts().size(), 2u);
  EXPECT_EQ(two.GetAccounts()[0].GetKeyDigest(), "k");
  // The second element is written with its status alone, so nothing from the first element has
  // carried over into it.
  EXPECT_EQ(ToJSON(two.GetAccounts()[1]).value, R"({"status":"valid"})");
  // The wrong kind is refused at both levels: an object in place of the list, and a number as the
  // status of an element.
  EXPECT_NE(FromJSON(R"({"accounts":{}})", two), nullptr);
  EXPECT_NE(FromJSON(R"({"accounts":[{"status":1}]})", two), nullptr);

  GenerateAcmeEabOutput eab;
  ASSERT_EQ(FromJSON(R"({"expires_at":"2030-01-02T03:04:05Z","kid":"k","mac_key":"m"})", eab), nullptr);
  EXPECT_TRUE(eab.HasExpiresAt());
  // "tomorrow" is a valid JSON text but not a date-time, so the value is checked as well as the
  // JSON type.
  EXPECT_NE(FromJSON(R"({"expires_at":"tomorrow"})", eab), nullptr);

  ProvisionCertificateOutput prov;
  // The keys FailMessage and SuccessMessage are capitalised in the JSON, unlike host_names beside
  // them.
  ASSERT_EQ(FromJSON(R"({"FailMessage":"f","SuccessMessage":"s","host_names":["h"],"provisioned_at":"2030-01-02T03:04:05Z"})", prov),
            nullptr);
  EXPECT_EQ(prov.GetFailMessage(), "f");
  EXPECT_EQ(prov.GetSuccessMessage(), "s");
  EXPECT_EQ(prov.GetHostNames(), (List<Text>{"h"}));

  GenerateCAOutput ca;
  ASSERT_EQ(FromJSON(R"({"root_key_name":"rk"})", ca), nullptr);
  EXPECT_TRUE(ca.HasRootKeyName());
  // The keys missing from the answer stay absent although the reading succeeded.
  EXPECT_FALSE(ca.HasRootIssuerName());
  EXPECT_FALSE(ca.HasIntermediateKeyName());

  GetCertificateValue gcv;
  // This reading through FromJSON lets an unknown key pass. ignore-cache is a text, so "true"
  // stays a text and does not become a boolean.
  ASSERT_EQ(FromJSON(R"({"name":"n","version":3,"ignore-cache":"true","unknown":1})", gcv), nullptr);
  EXPECT_EQ(gcv.GetVersion(), 3);
  EXPECT_EQ(gcv.GetIgnoreCache(), "true");
  // 4294967296 is 2 to the power of 32 and does not fit in 32 bits. It has to be refused and not
  // wrapped round to 0.
  EXPECT_NE(FromJSON(R"({"version":4294967296})", gcv), nullptr);
}

}  // namespace
}  // namespace quorvane
