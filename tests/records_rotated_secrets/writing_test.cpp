// The JSON written for rotated-secret create and update requests: required keys always (as
// empty text when never set), optional keys only when set whatever their value, keys in byte
// order (the LDAP kind's "ProviderType" first), switches that are text written as text.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/json.hpp"

#include "quorvane/records/rotated-secret-creation/all.hpp"
#include "quorvane/records/rotated-secret-update/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

TEST(RotatedSecretCreateWriting, RequiredKeysOfBothShapes) {
  RotatedSecretCreateSsh ssh;
  EXPECT_EQ(Json(ssh), R"({"name":"","rotator-type":"","target-name":""})");
  // Set in the reverse of the written order, so the expected text shows that key order comes from
  // the writer and not from the calls.
  ssh.SetTargetName("host-1");
  ssh.SetRotatorType("target");
  ssh.SetName("/rotated/ssh");
  EXPECT_EQ(Json(ssh), R"({"name":"/rotated/ssh","rotator-type":"target","target-name":"host-1"})");

  // No rotator type in these two kinds, not even an empty one.
  EXPECT_EQ(Json(RotatedSecretCreateCustom{}), R"({"name":"","target-name":""})");
  EXPECT_EQ(Json(RotatedSecretCreateDockerhub{}), R"({"name":"","target-name":""})");
}

TEST(RotatedSecretCreateWriting, SetValuesAreWrittenWhateverTheyHold) {
  RotatedSecretCreateMongodb m;
  // Zero, false and the empty list below are values a writer could mistake for "not set"; all of
  // them must appear in the text. Byte order also puts "rotation-hour" before "rotator-type",
  // since after the shared "rotat" the letter i precedes o.
  m.SetRotationHour(0);
  m.SetJson(false);
  m.SetSecureAccessWeb(false);
  m.SetSecureAccessEnable("true");  // text on the wire, not a boolean
  m.SetSecureAccessHost({});
  m.SetDescription("d");
  m.SetDeleteProtection("false");
  EXPECT_EQ(Json(m),
            R"({"delete_protection":"false","description":"d","json":false,"name":"","rotation-hour":0,)"
            R"("rotator-type":"","secure-access-enable":"true","secure-access-host":[],"secure-access-web":false,)"
            R"("target-name":""})");
}

TEST(RotatedSecretCreateWriting, LdapProviderTypeComesFirst) {
  RotatedSecretCreateLdap l;
  l.SetUserDn("cn=svc,dc=example,dc=com");
  l.SetAuthenticationCredentials("use-user-creds");
  // Set third but written first: capital P is byte 0x50 and sorts ahead of every lower-case
  // letter, which start at 0x61.
  l.SetProviderType("openldap");
  l.SetTarget({});
  EXPECT_EQ(Json(l),
            R"({"ProviderType":"openldap","authentication-credentials":"use-user-creds","name":"",)"
            R"("rotator-type":"","target":[],"target-name":"","user-dn":"cn=svc,dc=example,dc=com"})");
}

TEST(RotatedSecretCreateWriting, CustomPayloadAndTimeout) {
  RotatedSecretCreateCustom c;
  c.SetCustomPayload(R"({"user":"<svc>","hosts":["a&b"]})");
  // A double cannot hold 9223372036854775807 exactly and would round it up by one, so the exact
  // digits here and after reading back rule out a detour through floating point.
  c.SetTimeoutSec(std::numeric_limits<std::int64_t>::max());
  c.SetUseNumbers("true");
  EXPECT_EQ(Json(c),
            R"({"custom-payload":"{\"user\":\"\u003csvc\u003e\",\"hosts\":[\"a\u0026b\"]}","name":"",)"
            R"("target-name":"","timeout-sec":9223372036854775807,"use-numbers":"true"})");

  // A fresh record, so the values compared below can have come from the text alone.
  RotatedSecretCreateCustom back;
  ASSERT_FALSE(back.UnmarshalJSON(Json(c)));
  EXPECT_EQ(back.GetCustomPayload(), c.GetCustomPayload());
  EXPECT_EQ(back.GetTimeoutSec(), std::numeric_limits<std::int64_t>::max());
}

TEST(RotatedSecretUpdateWriting, RequiredKeysAndCoreOrder) {
  EXPECT_EQ(Json(RotatedSecretUpdateDockerhub{}), R"({"name":""})");
  EXPECT_EQ(Json(RotatedSecretUpdateWindows{}), R"({"name":"","rotator-type":""})");
  EXPECT_EQ(Json(RotatedSecretUpdateGcp{}), R"({"name":"","rotator-type":""})");

  // Nothing sets a rotator type here and none is written, so this kind does not require it, unlike
  // Windows and Gcp above.
  RotatedSecretUpdateCassandra u;
  u.SetRotationEventIn({"before-2d"});
  // An optional text set to empty is still present and is written as "", next to the password that
  // holds a value.
  u.SetRotatedUsername("");
  u.SetRotatedPassword("p");
  u.SetRmTag({"old"});
  u.SetKey("k");
  u.SetKeepPrevVersion("true");
  u.SetAddTag({});
  u.SetName("/rotated/c");
  EXPECT_EQ(Json(u),
            R"({"add-tag":[],"keep-prev-version":"true","key":"k","name":"/rotated/c","rm-tag":["old"],)"
            R"("rotated-password":"p","rotated-username":"","rotation-event-in":["before-2d"]})");
}

TEST(RotatedSecretUpdateWriting, LdapProviderTypeComesFirst) {
  RotatedSecretUpdateLdap l;
  l.SetName("n");
  l.SetProviderType("ad");
  l.SetSecureAccessWeb(false);
  // The text "false" keeps its quotes in the output while the boolean set on the line before has
  // none.
  l.SetSecureAccessEnable("false");
  EXPECT_EQ(Json(l), R"({"ProviderType":"ad","name":"n","secure-access-enable":"false","secure-access-web":false})");
}

}  // namespace
}  // namespace quorvane
