// A listing of the secrets held behind an external secrets manager, as the service answers it:
// a null tag map and a null location make them absent, an empty tag map stays present, the
// location keeps any JSON value, date-times keep their offsets; written again in canonical form.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/answers.hpp"
#include "tests/support/json.hpp"

#include "quorvane/records/external-secrets/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

class SecretsList : public AnswerTest<PirvListSecretsOutput> {
 protected:
  SecretsList() : AnswerTest(QV_EXTERNAL_SECRETS_TESTDATA, "pirv_list.json", "pirv_list_canonical.json") {}
  void SetUp() override {
    AnswerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(record_.GetSecretsList().size(), 3u);
  }
  const SecretInfo& At(size_t i) const { return record_.GetSecretsList()[i]; }
};

TEST_F(SecretsList, TagMaps) {
  // Null: absent, and reads as an empty map.
  EXPECT_FALSE(At(0).HasTags());
  EXPECT_TRUE(At(0).GetTags().empty());
  EXPECT_FALSE(At(0).GetTagsOk().second);
  // An empty object: present.
  EXPECT_TRUE(At(1).HasTags());
  EXPECT_TRUE(At(1).GetTags().empty());
  EXPECT_TRUE(At(2).HasTags());
  EXPECT_EQ(At(2).GetTags(), (Map<Text>{{"env", "prod"}, {"Team", "sec <ops>"}}));
}

TEST_F(SecretsList, UntypedLocation) {
  EXPECT_TRUE(At(0).HasLocation());
  EXPECT_EQ(At(0).GetLocation()["region"], "eu-west-1");
  EXPECT_TRUE(At(0).GetLocation()["kms"].is_null());  // a null inside the value is kept
  EXPECT_FALSE(At(1).HasLocation());
  EXPECT_FALSE(At(1).GetLocationOk().second);
  EXPECT_TRUE(At(2).HasLocation());
  EXPECT_EQ(At(2).GetLocation(), Any::parse(R"(["vault-a",1,true])"));
}

TEST_F(SecretsList, NumbersAndDateTimes) {
  EXPECT_EQ(At(0).GetVersion(), std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(At(1).HasVersion());
  EXPECT_EQ(At(1).GetVersion(), 0);
  EXPECT_TRUE(At(0).GetStatus());
  EXPECT_TRUE(At(1).HasStatus());
  EXPECT_FALSE(At(1).GetStatus());
  EXPECT_EQ(At(0).GetCreated(), DateTime::FromCivil(2024, 5, 1, 12, 0, 0, 0, 3 * 3600));
  EXPECT_FALSE(At(0).HasExpiration());
  EXPECT_EQ(At(1).GetExpiration(), DateTime::FromCivil(2025, 1, 1, 0, 0, 0, 500, -8 * 3600));
  EXPECT_EQ(At(2).GetCreated(), DateTime::FromCivil(2023, 12, 31, 23, 0, 0, 0, -3600));  // "Created"
}

// The connector's listing holds the same entries.
TEST_F(SecretsList, WrittenInCanonicalForm) {
  ExpectEachWrittenAs<PirvListSecretsOutput, WexlListSecretsOutput>(answer_, canonical_);
}

TEST(SecretsListShapes, ListPresence) {
  PirvListSecretsOutput none;
  ASSERT_FALSE(FromJSON(R"({})", none));
  EXPECT_FALSE(none.HasSecretsList());
  EXPECT_TRUE(none.GetSecretsList().empty());
  PirvListSecretsOutput empty;
  ASSERT_FALSE(FromJSON(R"({"secrets_list":[]})", empty));
  EXPECT_TRUE(empty.HasSecretsList());
  EXPECT_EQ(Json(empty), R"({"secrets_list":[]})");
}

TEST(SecretsListShapes, WrongKindsFail) {
  ExpectEachRefused<PirvListSecretsOutput>({
      R"({"secrets_list":[{"created":"yesterday"}]})",
      R"({"secrets_list":[{"version":1.5}]})",
      R"({"secrets_list":[{"version":9223372036854775808}]})",
      R"({"secrets_list":[{"tags":{"env":1}}]})",
      R"({"secrets_list":[{"tags":["env"]}]})",
      R"({"secrets_list":[{"status":"true"}]})",
  });
}

// A secret's metadata: any JSON value, written back as held; null counts as absent.
TEST(SecretMetadata, AnyValueOrAbsent) {
  const char* kept[] = {R"({})", R"([])", R"("m")", R"(0)", R"(false)", R"({"k":[1,null]})"};
  for (const char* v : kept) {
    WexlGetSecretOutput out;
    std::string text = std::string(R"({"id":"i","metadata":)") + v + "}";
    ASSERT_FALSE(FromJSON(text, out)) << text;
    EXPECT_TRUE(out.HasMetadata()) << v;
    EXPECT_EQ(Json(out), text);
  }
  PirvGetSecretOutput null_meta;
  ASSERT_FALSE(FromJSON(R"({"binary_value":true,"metadata":null,"value":"c2VjcmV0"})", null_meta));
  EXPECT_FALSE(null_meta.HasMetadata());
  EXPECT_TRUE(null_meta.GetBinaryValue());
  EXPECT_EQ(Json(null_meta), R"({"binary_value":true,"value":"c2VjcmV0"})");

  // Set to nothing: written as null, and still absent to Has and GetOk.
  PirvGetSecretOutput set_null;
  set_null.SetMetadata(std::nullopt);
  EXPECT_FALSE(set_null.HasMetadata());
  EXPECT_FALSE(set_null.GetMetadataOk().second);
  EXPECT_EQ(Json(set_null), R"({"metadata":null})");
}

}  // namespace
}  // namespace quorvane
