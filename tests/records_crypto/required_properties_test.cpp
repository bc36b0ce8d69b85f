// Strict reading of request records with required properties: the required keys are tested
// for presence first, exactly and in the record's order, then keys the record does not have
// and values of the wrong JSON type are refused, and a failed reading leaves the record as
// it was.
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/strict_reading.hpp"

#include "quorvane/records/crypto/all.hpp"
#include "quorvane/records/keys/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

// Each entry gives a label, a seeded record, the text to read, the outcome, and then the missing
// key or the resulting JSON. Only the first absent key in the record's order is reported:
// {"alg":"a"} read into DeriveKey also lacks key-len and name, yet the answer is iter. A
// successful reading replaces the whole record: in DeriveKey_null_key_len the seeded iter 1
// becomes 7, the salt disappears, and the null key-len is written as 0. When a required property
// is added to a record or moved, the keys expected here may change with it.
const Case kCases[] = {
    // Key management.
    {"CreateKey_empty", Into<CreateKey>(R"({"alg":"a","name":"n","tag":["t"]})"), "{}", Expect::kMissing, "alg"},
    {"CreateKey_no_alg", Into<CreateKey>(R"({"alg":"a","name":"n"})"), R"({"name":"n"})", Expect::kMissing, "alg"},
    {"CreateKey_no_name", Into<CreateKey>(R"({"alg":"a","name":"n"})"), R"({"alg":"a"})", Expect::kMissing, "name"},
    // The presence test compares keys exactly, although the reading itself folds case.
    {"CreateKey_alg_other_case", Into<CreateKey>(R"({"alg":"a","name":"n"})"), R"({"Alg":"a","name":"n"})",
     Expect::kMissing, "alg"},
    {"CreateKey_tags_plural", Into<CreateKey>(R"({"alg":"a","name":"n"})"), R"({"alg":"a","name":"n","tags":[]})",
     Expect::kRefused},
    {"CreateKey_delete_protection_hyphen", Into<CreateKey>(R"({"alg":"a","name":"n"})"),
     R"({"alg":"a","delete-protection":"true","name":"n"})", Expect::kRefused},
    {"CreateKey_zrf_only_key", Into<CreateKey>(R"({"alg":"a","name":"n"})"),
     R"({"alg":"a","auto-rotate":"true","name":"n"})", Expect::kRefused},
    // A null value passes the presence test; a property missing from the text becomes absent.
    {"CreateKey_null_alg", Into<CreateKey>(R"({"alg":"a","name":"n","tag":["t"]})"), R"({"alg":null,"name":"n"})",
     Expect::kOk, R"({"alg":"","name":"n"})"},
    {"CreateZRFKey_empty", Into<CreateZRFKey>(R"({"alg":"a","name":"n"})"), "{}", Expect::kMissing, "alg"},
    {"CreateClassicKey_tag_singular", Into<CreateClassicKey>(R"({"alg":"a","name":"n"})"),
     R"({"alg":"a","name":"n","tag":["t"]})", Expect::kRefused},
    {"UploadRSA_split_level_text", Into<UploadRSA>(R"({"alg":"a","name":"n"})"),
     R"({"alg":"a","name":"n","split-level":"2"})", Expect::kRefused},
    {"UpdateRotationSettings_empty", Into<UpdateRotationSettings>(R"({"auto-rotate":true,"name":"k"})"), "{}",
     Expect::kMissing, "auto-rotate"},
    {"UpdateRotationSettings_no_name", Into<UpdateRotationSettings>(R"({"auto-rotate":true,"name":"k"})"),
     R"({"auto-rotate":false})", Expect::kMissing, "name"},
    {"UpdateRotationSettings_auto_rotate_text", Into<UpdateRotationSettings>(R"({"auto-rotate":true,"name":"k"})"),
     R"({"auto-rotate":"true","name":"k"})", Expect::kRefused},
    {"UpdateRotationSettings_interval_text", Into<UpdateRotationSettings>(R"({"auto-rotate":true,"name":"k"})"),
     R"({"auto-rotate":true,"name":"k","rotation-interval":"30"})", Expect::kRefused},
    {"ExportClassicKey_version_text", Into<ExportClassicKey>(R"({"name":"n"})"), R"({"name":"n","version":"1"})",
     Expect::kRefused},
    {"GenerateCsr_only_name", Into<GenerateCsr>(R"({"common-name":"c","key-type":"t","name":"n"})"),
     R"({"name":"n"})", Expect::kMissing, "common-name"},
    {"GenerateCsr_no_name", Into<GenerateCsr>(R"({"common-name":"c","key-type":"t","name":"n"})"),
     R"({"common-name":"c","key-type":"t"})", Expect::kMissing, "name"},
    {"GenerateCsr_alt_names_array", Into<GenerateCsr>(R"({"common-name":"c","key-type":"t","name":"n"})"),
     R"({"alt-names":["a"],"common-name":"c","key-type":"t","name":"n"})", Expect::kRefused},
    {"DeriveKey_only_alg", Into<DeriveKey>(R"({"alg":"a","iter":1,"key-len":32,"name":"n","salt":"s"})"),
     R"({"alg":"a"})", Expect::kMissing, "iter"},
    {"DeriveKey_no_key_len", Into<DeriveKey>(R"({"alg":"a","iter":1,"key-len":32,"name":"n"})"),
     R"({"alg":"a","iter":1,"name":"n"})", Expect::kMissing, "key-len"},
    {"DeriveKey_null_key_len", Into<DeriveKey>(R"({"alg":"a","iter":1,"key-len":32,"name":"n","salt":"s"})"),
     R"({"alg":"a","iter":7,"key-len":null,"name":"n"})", Expect::kOk,
     R"({"alg":"a","iter":7,"key-len":0,"name":"n"})"},
    {"DeriveKey_iter_text", Into<DeriveKey>(R"({"alg":"a","iter":1,"key-len":32,"name":"n"})"),
     R"({"alg":"a","iter":"1","key-len":1,"name":"n"})", Expect::kRefused},

    // Encryption and decryption.
    {"Encrypt_no_key_name", Into<Encrypt>(R"({"key-name":"k","plaintext":"p"})"), R"({"plaintext":"p"})",
     Expect::kMissing, "key-name"},
    {"Encrypt_snake_item_id", Into<Encrypt>(R"({"key-name":"k"})"), R"({"item_id":1,"key-name":"k"})",
     Expect::kRefused},
    {"Encrypt_context_number", Into<Encrypt>(R"({"key-name":"k"})"),
     R"({"encryption-context":{"a":1},"key-name":"k"})", Expect::kRefused},
    {"EncryptGPG_key_name_first", Into<EncryptGPG>(R"({"key-name":"k","plaintext":"p"})"), "{}", Expect::kMissing,
     "key-name"},
    {"EncryptGPG_no_key_name", Into<EncryptGPG>(R"({"key-name":"k","plaintext":"p"})"), R"({"plaintext":"p"})",
     Expect::kMissing, "key-name"},
    {"DecryptPKCS1_no_ciphertext", Into<DecryptPKCS1>(R"({"ciphertext":"c","key-name":"k"})"),
     R"({"key-name":"k"})", Expect::kMissing, "ciphertext"},
    {"DecryptPKCS1_passphrase", Into<DecryptPKCS1>(R"({"ciphertext":"c","key-name":"k"})"),
     R"({"ciphertext":"c","key-name":"k","passphrase":"p"})", Expect::kRefused},
    {"EncryptWithClassicKey_empty", Into<EncryptWithClassicKey>(R"({"display-id":"d","plaintext":"p","version":1})"),
     "{}", Expect::kMissing, "display-id"},
    {"DecryptWithClassicKey_no_version",
     Into<DecryptWithClassicKey>(R"({"ciphertext":"c","display-id":"d","version":1})"),
     R"({"ciphertext":"c","display-id":"d"})", Expect::kMissing, "version"},
    {"DecryptWithClassicKey_key_name",
     Into<DecryptWithClassicKey>(R"({"ciphertext":"c","display-id":"d","version":1})"),
     R"({"ciphertext":"c","display-id":"d","key-name":"k","version":1})", Expect::kRefused},
    {"DecryptWithClassicKey_version_out_of_range",
     Into<DecryptWithClassicKey>(R"({"ciphertext":"c","display-id":"d","version":1})"),
     R"({"ciphertext":"c","display-id":"d","version":4294967296})", Expect::kRefused},

    // Signing and verification.
    {"SignGPG_empty", Into<SignGPG>(R"({"key-name":"k","message":"m"})"), "{}", Expect::kMissing, "key-name"},
    {"SignGPG_no_message", Into<SignGPG>(R"({"key-name":"k","message":"m"})"), R"({"key-name":"k"})",
     Expect::kMissing, "message"},
    {"SignEcDsa_null_message", Into<SignEcDsa>(R"({"message":"m","version":2})"), R"({"message":null})",
     Expect::kOk, R"({"message":""})"},
    {"SignPKCS1_signature", Into<SignPKCS1>(R"({"message":"m"})"), R"({"message":"m","signature":"s"})",
     Expect::kRefused},
    {"SignDataWithClassicKey_no_display_id",
     Into<SignDataWithClassicKey>(R"({"data":"d","display-id":"i","name":"n","version":1})"),
     R"({"data":"d","name":"n","version":1})", Expect::kMissing, "display-id"},
    {"SignPKICertWithClassicKey_no_ttl",
     Into<SignPKICertWithClassicKey>(R"({"display-id":"d","signing-method":"m","ttl":1,"version":1})"),
     R"({"display-id":"d","signing-method":"m"})", Expect::kMissing, "ttl"},
    {"SignJWTWithClassicKey_claims_object",
     Into<SignJWTWithClassicKey>(R"({"display-id":"d","jwt-claims":"{}","signing-method":"m","version":1})"),
     R"({"display-id":"d","jwt-claims":{"sub":"x"},"signing-method":"m","version":1})", Expect::kRefused},
    {"VerifyPKCS1_empty", Into<VerifyPKCS1>(R"({"key-name":"k","message":"m","signature":"s"})"), "{}",
     Expect::kMissing, "key-name"},
    {"VerifyPKCS1_no_signature", Into<VerifyPKCS1>(R"({"key-name":"k","message":"m","signature":"s"})"),
     R"({"key-name":"k","message":"m"})", Expect::kMissing, "signature"},
    {"VerifyEcDsa_null_signature", Into<VerifyEcDsa>(R"({"message":"m","signature":"s"})"),
     R"({"message":"m","signature":null})", Expect::kOk, R"({"message":"m","signature":""})"},
    {"VerifyGPG_message", Into<VerifyGPG>(R"({"key-name":"k","signature":"s"})"),
     R"({"key-name":"k","message":"m","signature":"s"})", Expect::kRefused},
    {"VerifyDataWithClassicKey_no_name",
     Into<VerifyDataWithClassicKey>(R"({"data":"d","name":"n","signature":"s","version":1})"),
     R"({"data":"d","signature":"s","version":1})", Expect::kMissing, "name"},
    {"VerifyJWTWithClassicKey_no_claims",
     Into<VerifyJWTWithClassicKey>(R"({"display-id":"d","jwt":"j","required-claims":"c","version":1})"),
     R"({"display-id":"d","jwt":"j","version":1})", Expect::kMissing, "required-claims"},
    {"VerifyJWTWithClassicKey_version_text",
     Into<VerifyJWTWithClassicKey>(R"({"display-id":"d","jwt":"j","required-claims":"c","version":1})"),
     R"({"display-id":"d","jwt":"j","required-claims":"c","version":"1"})", Expect::kRefused},
    {"VerifyPKICertWithClassicKey_name",
     Into<VerifyPKICertWithClassicKey>(R"({"display-id":"d","pki-cert":"p","version":1})"),
     R"({"display-id":"d","name":"n","pki-cert":"p","version":1})", Expect::kRefused},

    // Tokenization and HMAC.
    {"CreateTokenizer_no_template_type",
     Into<CreateTokenizer>(R"({"name":"n","template-type":"t","tokenizer-type":"z"})"),
     R"({"name":"n","tokenizer-type":"z"})", Expect::kMissing, "template-type"},
    {"CreateTokenizer_tags_plural", Into<CreateTokenizer>(R"({"name":"n","template-type":"t","tokenizer-type":"z"})"),
     R"({"name":"n","tags":["a"],"template-type":"t","tokenizer-type":"z"})", Expect::kRefused},
    {"Detokenize_no_tokenizer_name", Into<Detokenize>(R"({"ciphertext":"c","tokenizer-name":"t"})"),
     R"({"ciphertext":"c"})", Expect::kMissing, "tokenizer-name"},
    {"Detokenize_item_id", Into<Detokenize>(R"({"ciphertext":"c","tokenizer-name":"t"})"),
     R"({"ciphertext":"c","item-id":1,"tokenizer-name":"t"})", Expect::kRefused},
    {"Hmac_no_key_name", Into<Hmac>(R"({"key-name":"k"})"), R"({"item-id":1,"plaintext":"p"})", Expect::kMissing,
     "key-name"},
    {"Hmac_snake_item_id", Into<Hmac>(R"({"key-name":"k"})"), R"({"item_id":1,"key-name":"k"})", Expect::kRefused},
};

// ValuesIn copies the table into the suite, which is defined in the shared header and is also used
// for the auth-method requests. The prefix Records sets these tests apart from the other
// instantiation. Each label ends up in a test name, so it has to be unique within the table, and
// the underscores in it are allowed by googletest.
INSTANTIATE_TEST_SUITE_P(Records, StrictReading, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// Required properties are written even when never set, with their empty values.
TEST(RequiredProperties, WrittenWhenNeverSet) {
  // The expected texts list the required keys alone, so they show two things at once: which
  // properties a record must carry, and that an optional one is left out until it is set. Text
  // properties come out as empty strings. A record written this way passes the presence test when
  // it is read again, because that test asks for the key and not for a useful value.
  EXPECT_EQ(GenerateCsr().MarshalJSON().value, R"({"common-name":"","key-type":"","name":""})");
  // The two numbers are written as 0, not as empty text. The salt is optional, as the table's
  // DeriveKey_no_key_len seed shows by leaving it out, so it does not appear here.
  EXPECT_EQ(DeriveKey().MarshalJSON().value, R"({"alg":"","iter":0,"key-len":0,"name":""})");
  // The boolean follows the same rule: auto-rotate is written as false although no caller chose
  // it, so a caller who forgets to set it still sends a value.
  EXPECT_EQ(UpdateRotationSettings().MarshalJSON().value, R"({"auto-rotate":false,"name":""})");
  // Here version is required and is written as 0. Compare SignEcDsa below, where it is optional.
  EXPECT_EQ(EncryptWithClassicKey().MarshalJSON().value, R"({"display-id":"","plaintext":"","version":0})");
  // The record also has a version, which a seed in the table sets to 2. Only message is required,
  // so the version stays out of the text.
  EXPECT_EQ(SignEcDsa().MarshalJSON().value, R"({"message":""})");
}

// A time to live beyond the 32-bit range goes both ways unchanged.
TEST(RequiredProperties, TtlBeyond32Bits) {
  SignPKICertWithClassicKey r;
  // The error returned by UnmarshalJSON converts to false on success, hence ASSERT_FALSE. The ttl
  // is 2 to the power 33, whose low 32 bits are all zero, so a reader that cut it to 32 bits would
  // store 0 and fail the next check.
  ASSERT_FALSE(r.UnmarshalJSON(R"({"display-id":"d","signing-method":"m","ttl":8589934592,"version":3})"));
  // The LL suffix makes the expected number a long long, which has at least 64 bits on every
  // platform.
  EXPECT_EQ(r.GetTtl(), 8589934592LL);
  // The input already has its keys in the order the writer uses and no spaces, so the output can
  // be compared with it character for character.
  EXPECT_EQ(r.MarshalJSON().value, R"({"display-id":"d","signing-method":"m","ttl":8589934592,"version":3})");
}

// The derived key's answer keys are capitalised; reading also takes them in lower case.
TEST(LenientReading, DeriveKeyOutputCapitalisedKeys) {
  DeriveKeyOutput a;
  // The key "extra" belongs to no property and is skipped. This is where reading an answer differs
  // from reading a request: the strict reading in the table above refuses a key it does not know.
  ASSERT_FALSE(FromJSON(R"({"Key":"k1","Salt":"s1","extra":1})", a));
  EXPECT_EQ(a.GetKey(), "k1");
  EXPECT_EQ(a.GetSalt(), "s1");
  // A second record is used so that the salt read into the first cannot be present here. Without
  // that, the HasSalt check below would depend on whether a reading clears old values.
  DeriveKeyOutput b;
  ASSERT_FALSE(FromJSON(R"({"key":"k2"})", b));
  EXPECT_EQ(b.GetKey(), "k2");
  // A key missing from an answer is not an error. The property just stays absent, and a caller has
  // to ask for its presence before relying on the value.
  EXPECT_FALSE(b.HasSalt());
  // The spelling that was read is not remembered: "key" came in and "Key" goes out. Salt was
  // absent and is left out, unlike the required request properties above, which are written even
  // when unset.
  EXPECT_EQ(b.MarshalJSON().value, R"({"Key":"k2"})");
}

}  // namespace
}  // namespace quorvane
