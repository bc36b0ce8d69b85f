// The parts of the gateway's configuration and the requests that read and change them: what
// is written for set, empty and unset members, the keys and kinds that differ between a request
// and the record that reads the same setting back, and the change-tracking records with their
// free-form members written whenever held.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"
#include "tests/support/writing.hpp"

#include "quorvane/records/gateway-config/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Builds records through their setters and compares the JSON they write with an exact text. A row
// is a label, a function that returns the written text, and the text expected. Where a function
// joins several Json calls, the outputs follow each other with no separator: {}{"k8s_auths":[]} is
// an unset record and then one with an empty list. What decides whether a member is written is
// whether it was set, not its value, except for required request keys. The tests after the table
// turn to reading, refusal and free-form values.
const WriteCase kWriteCases[] = {
    {"ConfigNothingSet", [] { return Json(QuorvaneGatewayConfig{}); }, "{}"},
    {"ConfigEmptyLdapPart",
     [] {
       // The part has nothing in it but was itself set, so its key is written with {}. Compare the
       // case above, where no part was set and no key appears.
       QuorvaneGatewayConfig c;
       c.SetLdap(LdapConfigPart{});
       return Json(c);
     },
     R"({"ldap":{}})"},
    {"ConfigVersionZero",
     [] {
       QuorvaneGatewayConfig c;
       // Zero is a value like any other once set; a writer that dropped zeros would give {} here.
       c.SetVersion(0);
       return Json(c);
     },
     R"({"version":0})"},
    {"LeadershipNumbers",
     [] {
       LeadershipConfigPart l;
       l.SetOpenLeadership({1, 2});
       return Json(l);
     },
     R"({"open_leadership":[1,2]})"},
    {"LeadershipEmptyList",
     [] {
       LeadershipConfigPart l;
       l.SetOpenLeadership({});
       return Json(l);
     },
     R"({"open_leadership":[]})"},
    {"FragmentsEmptyMap",
     [] {
       CFConfigPart cf;
       // The bare braces must arrive as an empty map, not as an absent one, so the key is written
       // with {}. Absence has to be said with std::nullopt, as the next case does.
       cf.SetCustomerFragements({});
       QuorvaneGatewayConfig c;
       c.SetCf(cf);
       return Json(c);
     },
     R"({"cf":{"customer_fragements":{}}})"},
    {"FragmentsNoMap",
     [] {
       CFConfigPart cf;
       cf.SetCustomerFragements({{"a", "b"}});
       // The second call undoes the first: neither the entry set before nor an empty map remains,
       // and the key is left out.
       cf.SetCustomerFragements(std::nullopt);
       return Json(cf);
     },
     "{}"},
    {"RotatorEmptyEntry",
     [] {
       RotatorsConfigPart r;
       // The list holds one rotator with nothing set, which is written as [{}] and not skipped as
       // if it were empty.
       r.SetRotators({Rotator{}});
       return Json(r);
     },
     R"({"rotators":[{}]})"},
    {"GeneralSwitchFalse",
     [] {
       GeneralConfigPart g;
       // The setters run in another order than the output: enable_tls is set first but is written
       // after dowk_route_version, since keys go out in byte order.
       g.SetEnableTls(false);
       g.SetTcpPort("8000");
       g.SetDowkRouteVersion(0);
       return Json(g);
     },
     R"({"dowk_route_version":0,"enable_tls":false,"tcp_port":"8000"})"},
    {"KerberosEmptyText",
     [] {
       KerberosConfigPart k;
       k.SetKerberosKrb5Conf("");
       return Json(k);
     },
     R"({"kerberos_krb_5_conf":""})"},
    {"LdapUpdateEnableIsText",
     [] {
       GatewayUpdateLdapAuthConfig u;
       // The update request carries this switch as text and spells its key with a hyphen; the
       // stored part and the read answer in the next case use a boolean and an underscore.
       u.SetLdapEnable("true");
       return Json(u);
     },
     R"({"ldap-enable":"true"})"},
    {"LdapStoredEnableIsBoolean",
     [] {
       LdapConfigPart l;
       l.SetLdapEnable(false);
       GatewayGetLdapAuthConfigOutput o;
       o.SetLdapEnable(false);
       return Json(l) + Json(o);
     },
     R"({"ldap_enable":false}{"ldap_enable":false})"},
    {"K8sAuthFalseAndZero",
     [] {
       K8SAuth a;
       a.SetDisableIssValidation(false);
       a.SetUseLocalCaJwt(false);
       a.SetAmTokenExpiration(0);
       a.SetK8sPubKeysPem({});
       return Json(a);
     },
     R"({"am_token_expiration":0,"disable_iss_validation":false,"k8s_pub_keys_pem":[],"use_local_ca_jwt":false})"},
    {"K8sAuthsPartEmptyList",
     [] {
       K8SAuthsConfigPart p;
       p.SetK8sAuths({});
       return Json(K8SAuthsConfigPart{}) + Json(p);
     },
     R"({}{"k8s_auths":[]})"},
    // Every required key goes, empty when never set; the update always sends new-name.
    {"K8sCreateNothingSet", [] { return Json(GatewayCreateK8SAuthConfig{}); },
     R"({"access-id":"","k8s-host":"","name":"","signing-key":""})"},
    {"K8sUpdateNothingSet", [] { return Json(GatewayUpdateK8SAuthConfig{}); },
     R"({"access-id":"","k8s-host":"","name":"","new-name":"","signing-key":""})"},
    {"K8sCreateKinds",
     [] {
       GatewayCreateK8SAuthConfig c;
       // Two switches of one request differ in kind: issuer validation is text, the service
       // account is a boolean. The four required keys were not set here, yet they are still
       // written as empty text.
       c.SetDisableIssuerValidation("false");
       c.SetUseGwServiceAccount(false);
       c.SetTokenExp(0);
       c.SetJson(true);
       return Json(c);
     },
     R"({"access-id":"","disable-issuer-validation":"false","json":true,"k8s-host":"","name":"","signing-key":"",)"
     R"("token-exp":0,"use-gw-service-account":false})"},
    {"K8sReadAndDeleteName", [] { return Json(GatewayGetK8SAuthConfig{}) + Json(GatewayDeleteK8SAuthConfig{}); },
     R"({"name":""}{"name":""})"},
    {"CacheUpdateTexts",
     [] {
       GatewayUpdateCache u;
       // The text is passed on as it stands; "yes" is neither checked nor turned into true.
       u.SetEnableCache("yes");
       u.SetEnableProactive("false");
       return Json(u) + Json(GatewayUpdateCache{});
     },
     R"({"enable-cache":"yes","enable-proactive":"false"}{})"},
    {"DefaultsUpdateTexts",
     [] {
       GatewayUpdateDefaults u;
       u.SetEventOnStatusChange("true");
       u.SetDowkRouteVersion(4);
       u.SetCertAccessId("p-1");
       return Json(u);
     },
     R"({"cert-access-id":"p-1","dowk-route-version":4,"event-on-status-change":"true"})"},
    {"CacheAndDefaultZeroValues",
     [] {
       // Four records are written in a row: two holding false, empty text or zero, then two unset
       // ones. The first pair keeps its keys and the second gives {} twice.
       CacheConfigPart c;
       c.SetCacheEnable(false);
       c.SetCacheTtl("");
       DefaultConfigPart d;
       d.SetDefaultProtectionKeyId(0);
       return Json(c) + Json(d) + Json(CacheConfigPart{}) + Json(DefaultConfigPart{});
     },
     R"({"cache_enable":false,"cache_ttl":""}{"default_protection_key_id":0}{}{})"},
    {"ChangeEmptyHash",
     [] {
       ConfigChange c;
       c.SetConfigHash(ConfigHash{});
       return Json(ConfigChange{}) + Json(c);
     },
     R"({}{"config_hash":{}})"},
    {"ChangeEmptyListsAndMaps",
     [] {
       K8SAuthsConfigLastChange k;
       k.SetCreatedK8sAuthsIds({});
       MigrationStatus m;
       m.SetLastMessages({});
       return Json(k) + Json(K8SAuthsConfigLastChange{}) + Json(m);
     },
     R"({"created_k8s_auths_ids":[]}{}{"last_messages":{}})"},
};

// All rows run inside one gtest test, so a filter on the test name cannot pick out a single row.
TEST(ConfigWriting, EachCase) { ExpectEachWrites(kWriteCases); }

// A fully set LDAP update goes out with its fifteen keys in byte order.
TEST(LdapUpdate, FullySetKeysInOrder) {
  // The setters are called in exactly the reverse of the expected key order, so output that
  // followed the calls could not pass.
  GatewayUpdateLdapAuthConfig u;
  u.SetUserDn("ou=people");
  u.SetUserAttribute("uid");
  u.SetUidToken("u");
  u.SetToken("t");
  u.SetSigningKeyData("k");
  u.SetLdapUrl("ldaps://dc1");
  u.SetLdapEnable("true");
  u.SetLdapCaCert("c");
  u.SetJson(false);
  u.SetGroupFilter("f");
  u.SetGroupDn("ou=groups");
  u.SetGroupAttr("cn");
  u.SetBindDnPassword("p");
  u.SetBindDn("cn=svc");
  u.SetAccessId("p-1");
  // The key bind-dn comes before bind-dn-password because in byte order a shorter key precedes a
  // longer one that begins with it.
  EXPECT_EQ(Json(u), R"({"access-id":"p-1","bind-dn":"cn=svc","bind-dn-password":"p","group-attr":"cn",)"
                     R"("group-dn":"ou=groups","group-filter":"f","json":false,"ldap-ca-cert":"c","ldap-enable":"true",)"
                     R"("ldap-url":"ldaps://dc1","signing-key-data":"k","token":"t","uid-token":"u",)"
                     R"("user-attribute":"uid","user-dn":"ou=people"})");
}

TEST(ConfigParts, ReadLenientlyKeepingTheirOwnKeys) {
  // The service's own spellings: a near key matches nothing and is dropped.
  ExpectEachWrittenAs<CFConfigPart>(R"({"customer_fragments":{"a":"b"}})", "{}");
  // Both spellings are given, and only the value under the record's own key, h2, survives; the
  // near one is not merged in or used as a fallback.
  ExpectEachWrittenAs<ConfigHash>(R"({"customer_fragments":"h1","customer_fragements":"h2"})",
                                  R"({"customer_fragements":"h2"})");
  // The record's key has an underscore on both sides of the 5, as the KerberosEmptyText case
  // shows, so this spelling matches nothing.
  ExpectEachWrittenAs<KerberosConfigPart>(R"({"kerberos_krb5_conf":"x"})", "{}");
  // A key spelt as in the requests is dropped as well: k8s-host with hyphens does not fill the
  // stored record's k8s_host.
  ExpectEachWrittenAs<K8SAuth>(R"({"name":"prod","k8s-host":"h","disable_issuer_validation":true})",
                               R"({"name":"prod"})");
  ExpectEachWrittenAs<LdapConfigPart, GatewayGetLdapAuthConfigOutput>(R"({"ldap-url":"x","ldap_url":"y"})",
                                                                      R"({"ldap_url":"y"})");
  ExpectEachWrittenAs<CacheConfigPart>(R"({"cache_enable":true,"cache_size":10})", R"({"cache_enable":true})");
  ExpectEachWrittenAs<GeneralConfigPart>(R"({"display_name":"gw","uptime":5})", R"({"display_name":"gw"})");
  ExpectEachWrittenAs<GatewayGetK8SAuthConfigOutput>(R"({"name":"prod","protection_key":"/k","total_hash":"x"})",
                                                     R"({"name":"prod","protection_key":"/k"})");
  ExpectEachWrittenAs<GatewayCreateK8SAuthConfigOutput, GatewayUpdateK8SAuthConfigOutput,
                      GatewayDeleteK8SAuthConfigOutput>(R"({"cluster_id":"c","total_hash":"t","extra":[1]})",
                                                        R"({"cluster_id":"c","total_hash":"t"})");
  ExpectEachWrittenAs<Rotator>(R"({"id":5000000000})", R"({"id":5000000000})");
  // The value is 2^53 + 1, which a double cannot hold and would round to 9007199254740992. The
  // exact text coming back shows that this member is read as an integer.
  ExpectEachWrittenAs<ConfigChange>(R"({"update_stamp":9007199254740993})", R"({"update_stamp":9007199254740993})");
  // The defaults are read under "saml", the KMIP part under "kmip_clients".
  QuorvaneGatewayConfig c;
  ASSERT_EQ(FromJSON(R"({"kmip_clients":{"key_enc":[1],"server":{"hostname":"k"}},"saml":{"saml_access_id":"p"}})", c),
            nullptr);
  EXPECT_EQ(c.GetKmipClients().GetServer().GetHostname(), "k");
  EXPECT_EQ(c.GetSaml().GetSamlAccessId(), "p");
}

// The same setting has another kind in a request, in what reads it back and in the stored part.
TEST(ConfigParts, WrongKindsAreRefused) {
  // Lenient reading forgives unknown keys but not wrong kinds. A known key with the wrong kind
  // fails the reading and is not converted: tcp_port takes "8000" and refuses 8000.
  ExpectEachRefused<GeneralConfigPart>({R"({"tcp_port":8000})", R"({"dowk_route_version":"3"})",
                                        R"({"api_token_ttl":60})", R"({"enable_tls":"true"})"});
  ExpectEachRefused<KerberosConfigPart>({R"({"ldap_anonymous_search":"false"})"});
  ExpectEachRefused<LdapConfigPart>({R"({"ldap_enable":"true"})", R"({"ldap_token_expiration":3600})"});
  ExpectEachRefused<GatewayGetLdapAuthConfigOutput>({R"({"ldap_enable":"true"})"});
  ExpectEachRefused<K8SAuth>({R"({"disable_iss_validation":"false"})", R"({"use_local_ca_jwt":1})",
                              R"({"am_token_expiration":"300"})", R"({"k8s_pub_keys_pem":"pem"})"});
  ExpectEachRefused<DefaultConfigPart>({R"({"default_protection_key_id":"12"})"});
  // The read answer holds this ID as text while the stored part above holds it as a number, so
  // each refuses the form the other accepts.
  ExpectEachRefused<GatewayGetDefaultsOutput>({R"({"default_protection_key_id":12})"});
  ExpectEachRefused<CacheConfigPart>({R"({"cache_ttl":60})"});
  // The list must be given as JSON numbers; a string in its place is refused, not decoded.
  ExpectEachRefused<LeadershipConfigPart>({R"({"open_leadership":"AQI="})"});
  // The interval is a 32-bit number with a maximum of 2147483647. One more is refused and does not
  // wrap to a negative value.
  ExpectEachRefused<Rotator>({R"({"rotation_interval":2147483648})"});
  ExpectEachRefused<CertificateStore>({R"({"expiration_date":"30/06/2031"})"});
  // In the second text the wrong value sits three objects down, where a message is given as a
  // number. The error still reaches the outermost record and refuses it.
  ExpectEachRefused<ConfigChange>({R"({"update_stamp":"1"})", R"({"last_status":{"migrations_status":{"last_messages":{"a":1}}}})"});
  ExpectEachRefused<QuorvaneGatewayConfig>({R"({"kmip_clients":[]})", R"({"version":"27"})"});
  // The defaults as read and as stored take the protection key's ID in their own kinds.
  ExpectEachWrittenAs<GatewayGetDefaultsOutput>(R"({"default_protection_key_id":"12"})",
                                                R"({"default_protection_key_id":"12"})");
  ExpectEachWrittenAs<DefaultConfigPart>(R"({"default_protection_key_id":12})", R"({"default_protection_key_id":12})");
}

// Free-form members accept any JSON kind, at the price of exact large integers: 9007199254740993
// comes back ending in 992, though the typed update_stamp keeps it. Lists keep their order and a
// null inside one stays.
TEST(ConfigChange, FreeFormMembersComeBackAsGiven) {
  // Objects come back with their keys in order; numbers are read as doubles.
  ExpectEachWrittenAs<ConfigHash>(
      R"({"producers":{"mysql-prod":"h1","aws":{"n":9007199254740993}},"rotators":["r1",3,true,null]})",
      R"({"producers":{"aws":{"n":9007199254740992},"mysql-prod":"h1"},"rotators":["r1",3,true,null]})");
  // A null for the whole member counts as not given and leaves the key out, unlike the null kept
  // inside the list above.
  ExpectEachWrittenAs<ConfigHash>(R"({"producers":null,"rotators":null})", "{}");
  ExpectEachWrittenAs<LastStatusInfo>(R"({"producers_errors":"x","was_migrations_copied_to_new_table":false})",
                                      R"({"producers_errors":"x","was_migrations_copied_to_new_table":false})");
  ConfigHash h;
  ASSERT_EQ(FromJSON(R"({"producers":null})", h), nullptr);
  EXPECT_FALSE(h.HasProducers());
}

TEST(ConfigChange, ProducersErrorsSetToNothingIsWrittenAsNull) {
  LastStatusInfo s;
  // Setting nothing is not the same as never setting: the key is written with null, while Has and
  // the Ok getter still report no value. Reading that null back would leave the member out, so
  // this state does not survive a round trip.
  s.SetProducersErrors(std::nullopt);
  EXPECT_EQ(Json(s), R"({"producers_errors":null})");
  EXPECT_FALSE(s.HasProducersErrors());
  EXPECT_FALSE(s.GetProducersErrorsOk().second);
  ConfigHash h;
  // A default Any is a JSON null and behaves like the std::nullopt above: written, but not
  // reported as held.
  h.SetRotators(Any());
  EXPECT_EQ(Json(h), R"({"rotators":null})");
  EXPECT_FALSE(h.HasRotators());
  // An empty list is a value, so Has turns true; only null counts as nothing held.
  h.SetRotators(Any::array());
  EXPECT_EQ(Json(h), R"({"rotators":[]})");
  EXPECT_TRUE(h.HasRotators());
}

TEST(ConfigChange, AFreeFormNumberWithNoJsonFormFailsTheWriting) {
  ConfigHash h;
  // JSON has no form for NaN, so the failure can only show when the record is written, not when
  // the value is set.
  h.SetProducers(Any(std::numeric_limits<double>::quiet_NaN()));
  ConfigChange c;
  c.SetConfigHash(h);
  // The test calls MarshalJSON itself to look at the error. The bad number lies in the hash inside
  // the change, and its error must come up through the outer record instead of leaving a gap in
  // the text.
  EXPECT_NE(c.MarshalJSON().err, nullptr);
  GatewayCreateK8SAuthConfigOutput out;
  // One level further out, the answer that holds the change has to report the failure too.
  out.SetPartsChange(c);
  EXPECT_NE(out.MarshalJSON().err, nullptr);
}

}  // namespace
}  // namespace quorvane
