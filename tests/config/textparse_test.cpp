// Durations, UUIDs and quoted text.
#include <gtest/gtest.h>

#include <set>

#include "qv/textparse/duration.hpp"
#include "qv/textparse/quote.hpp"
#include "qv/textparse/uuid.hpp"

namespace qv {
namespace {

using std::chrono::nanoseconds;
// Every unit is a count of nanoseconds in 64 bits. The products stay 64-bit because kS already is:
// kH comes to 3,600,000,000,000, far beyond a 32-bit int.
constexpr std::int64_t kNs = 1, kUs = 1000, kMs = 1000000, kS = 1000000000, kM = 60 * kS, kH = 60 * kM;

// ns is the exact count expected. The comparison is on whole nanoseconds with no tolerance, so a
// rounding slip of one fails the case.
struct DurationCase {
  std::string text;
  std::int64_t ns;
};

TEST(ParseDuration, Accepted) {
  // A sign covers the whole sum: "-2m3.4s" is -(120 s + 3.4 s), or -123,400,000,000 ns. Units may
  // come in any order, and either side of the point may be empty, as in "5.s" and ".5s". The
  // thirds of an hour come to just under 1,200,000,000,000 ns, yet the case wants that whole
  // number, so cutting off the exact product would fail. 9007199254740993 is 2^53 + 1, which a
  // double cannot hold, so whole numbers must not pass through floating point. INT64_MIN must be
  // read although its magnitude does not fit a positive std::int64_t.
  const DurationCase cases[] = {
      {"0", 0},
      {"+0", 0},
      {"-0", 0},
      {"0s", 0},
      {"5s", 5 * kS},
      {"+5s", 5 * kS},
      {"-5s", -5 * kS},
      {"300ms", 300 * kMs},
      {"48h", 48 * kH},
      {"1h30m", 90 * kM},
      {"5.6s", 5 * kS + 600 * kMs},
      {"5.s", 5 * kS},
      {".5s", 500 * kMs},
      {"1.004s", 1 * kS + 4 * kMs},
      {"100.00100s", 100 * kS + 1 * kMs},
      {"10ns", 10 * kNs},
      {"11us", 11 * kUs},
      {"12\xC2\xB5s", 12 * kUs},
      {"12\xCE\xBCs", 12 * kUs},
      {"10.5s4m", 4 * kM + 10 * kS + 500 * kMs},
      {"-2m3.4s", -(2 * kM + 3 * kS + 400 * kMs)},
      {"1h2m3s4ms5us6ns", kH + 2 * kM + 3 * kS + 4 * kMs + 5 * kUs + 6 * kNs},
      {"39h9m14.425s", 39 * kH + 9 * kM + 14 * kS + 425 * kMs},
      {"0.3333333333333333333h", 20 * kM},
      {"0.100000000000000000000h", 6 * kM},
      {"9007199254740993ns", 9007199254740993},
      {"9223372036854775807ns", INT64_MAX},
      {"9223372036854775.807us", INT64_MAX},
      {"9223372036s854ms775us807ns", INT64_MAX},
      {"-9223372036854775808ns", INT64_MIN},
      {"-9223372036854775.808us", INT64_MIN},
  };
  for (const DurationCase& c : cases) {
    // The message after an assertion is evaluated only when it fails, so r.err is dereferenced
    // only when there is an error. ASSERT also ends the test before a value without meaning is
    // compared.
    auto r = ParseDuration(c.text);
    ASSERT_FALSE(r.err) << c.text << ": " << r.err->Error();
    EXPECT_EQ(r.value.count(), c.ns) << c.text;
  }
}

// error is the whole message, compared for equality, so any change of wording in the parser has to
// be repeated here.
struct DurationError {
  std::string text;
  std::string error;
};

TEST(ParseDuration, Refused) {
  // Only a lone "0" may go without a unit, so "00" is refused. A unit runs up to the next digit or
  // point, which is why "1h 30m" complains of "h " with the blank, and its text is shown quoted
  // and escaped. The range cases sit just past the limit: INT64_MAX is 2562047h47m16.854775807s,
  // so 17 seconds is too much. 3000000h is 1.08e19 ns, which fits an unsigned 64-bit number but
  // not a signed one. The 5000 nines overflow while the digits are still being read.
  const DurationError cases[] = {
      {"", "invalid duration"},
      {"-", "invalid duration"},
      {"s", "invalid duration"},
      {".", "invalid duration"},
      {"-.", "invalid duration"},
      {".s", "invalid duration"},
      {"+.s", "invalid duration"},
      {"3", "missing unit in duration"},
      {"1h3", "missing unit in duration"},
      {"00", "missing unit in duration"},
      {"1d", "unknown unit \"d\" in duration"},
      {"1h 30m", "unknown unit \"h \" in duration"},
      {"1\n", "unknown unit \"\\n\" in duration"},
      {"2\xff", "unknown unit \"\\xff\" in duration"},
      {"\x85\x85", "invalid duration"},
      {"9223372036854775808ns", "duration out of range"},
      {"9223372036854775.808us", "duration out of range"},
      {"9223372036854ms775us808ns", "duration out of range"},
      {"-9223372036854775809ns", "duration out of range"},
      {"3000000h", "duration out of range"},
      {"2562047h47m17s", "duration out of range"},
      {std::string(5000, '9') + "h", "duration out of range"},
  };
  for (const DurationError& c : cases) {
    auto r = ParseDuration(c.text);
    // When a text is accepted by mistake, the count it gave shows how it was misread.
    ASSERT_TRUE(r.err) << c.text << " gave " << r.value.count();
    EXPECT_EQ(r.err->Error(), c.error) << c.text;
  }
}

TEST(ParseDuration, LongFractionsStayBounded) {
  // A fraction of 100,000 digits must neither overflow nor be refused. Its value is so close to 1
  // that the sum is expected as two whole seconds, the same rounding as for the thirds of an hour.
  auto r = ParseDuration("1." + std::string(100000, '9') + "s");
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.value.count(), 2 * kS);
}

TEST(FormatDuration, UsualTextForm) {
  // Below a second the largest fitting unit is used with a decimal fraction: 1100 ns is 1.1 of a
  // microsecond. From a second up the form is hours, minutes and seconds, where units after the
  // first stay even when zero, as in "48h0m0s", and trailing zeros of the fraction go. INT64_MIN
  // has no positive counterpart in 64 bits, so its magnitude, ending in 808, cannot come from
  // plain negation.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {1100, "1.1\xC2\xB5s"},
      {2200 * kUs, "2.2ms"},
      {3300 * kMs, "3.3s"},
      {4 * kM + 5 * kS, "4m5s"},
      {4 * kM + 5001 * kMs, "4m5.001s"},
      {5 * kH + 6 * kM + 7001 * kMs, "5h6m7.001s"},
      {8 * kM + 1, "8m0.000000001s"},
      {48 * kH, "48h0m0s"},
      {-kH, "-1h0m0s"},
      {-5 * kM, "-5m0s"},
      {-500 * kMs, "-500ms"},
      {-1, "-1ns"},
      {INT64_MAX, "2562047h47m16.854775807s"},
      {INT64_MIN, "-2562047h47m16.854775808s"},
  };
  for (const auto& [ns, text] : cases) {
    EXPECT_EQ(FormatDuration(nanoseconds(ns)), text) << ns;
    // The form reads back as the same value.
    auto back = ParseDuration(text);
    ASSERT_FALSE(back.err) << text;
    EXPECT_EQ(back.value.count(), ns) << text;
  }
}

// ---- UUID ----

TEST(ParseUUID, EveryAcceptedForm) {
  // Output has one form, lower case with hyphens, whatever the case, braces, prefix or missing
  // hyphens of the input.
  const std::string canonical = "f47ac10b-58cc-4372-a567-0e02b2c3d479";
  const std::string cases[] = {
      "f47ac10b-58cc-4372-a567-0e02b2c3d479",
      "F47AC10B-58CC-4372-A567-0E02B2C3D479",
      "f47ac10b58cc4372a5670e02b2c3d479",
      "F47ac10B58CC4372a5670E02b2c3d479",
      "{f47ac10b-58cc-4372-a567-0e02b2c3d479}",
      "{F47AC10B-58CC-4372-A567-0E02B2C3D479}",
      "{f47ac10b58cc4372a5670e02b2c3d479}",
      "urn:uuid:f47ac10b-58cc-4372-a567-0e02b2c3d479",
      "urn:uuid:f47ac10b58cc4372a5670e02b2c3d479",
      "URN:UUID:F47AC10B-58CC-4372-A567-0E02B2C3D479",
  };
  for (const std::string& text : cases) {
    auto r = ParseUUID(text);
    ASSERT_FALSE(r.err) << text << ": " << r.err->Error();
    EXPECT_EQ(r.value.String(), canonical) << text;
  }
}

TEST(ParseUUID, RefusedForms) {
  // A length that fits no form is reported before any character is looked at, so a trailing line
  // break gives length 37. Hyphens belong at offsets 8, 13, 18 and 23. Offsets count from the
  // start of the whole text, wrapper included: the 'x' is digit 30 of its identifier but stands at
  // 31 behind the brace. Prefix and braces do not combine: the last text has the 45 characters of
  // a prefixed identifier, so its brace is read as a digit at offset 9.
  const std::pair<std::string, std::string> cases[] = {
      {"", "invalid UUID length: 0"},
      {"f47ac10b-58cc-4372-a567-0e02b2c3d479\n", "invalid UUID length: 37"},
      {" f47ac10b-58cc-4372-a567-0e02b2c3d479", "invalid UUID length: 37"},
      {"f47ac10b-58cc-4372-a567-0e02b2c3d47", "invalid UUID length: 35"},
      {"f47ac10b58cc4372a5670e02b2c3d479\n", "invalid UUID length: 33"},
      {"f47ac10b-58cc-4372-a567-0e02b2c3d479f47ac10", "invalid UUID length: 43"},
      {"f47ac10b-58cc-4372-a5670-e02b2c3d479", "invalid UUID format: expected '-' at offset 23"},
      {"f47ac10b_58cc-4372-a567-0e02b2c3d479", "invalid UUID format: expected '-' at offset 8"},
      {"f47ac10b-58cc-4372-a567-0e02b2c3d47g", "invalid UUID format: not a hexadecimal digit at offset 35"},
      {"f47ac10b-58cc-4372-a567-0e02b2c3d4-9", "invalid UUID format: not a hexadecimal digit at offset 34"},
      {"f47ac10b58cc4372a5670e02b2c3d4-9", "invalid UUID format: not a hexadecimal digit at offset 30"},
      {"------------------------------------", "invalid UUID format: not a hexadecimal digit at offset 0"},
      {"(f47ac10b-58cc-4372-a567-0e02b2c3d479)", "invalid UUID format: not enclosed in braces"},
      {"{f47ac10b-58cc-4372-a567-0e02b2c3d4799", "invalid UUID format: not enclosed in braces"},
      {"xf47ac10b-58cc-4372-a567-0e02b2c3d479}", "invalid UUID format: not enclosed in braces"},
      {"[f47ac10b58cc4372a5670e02b2c3d479]", "invalid UUID format: not enclosed in braces"},
      {"{f47ac10b58cc4372a5670e02b2c3d4x9}", "invalid UUID format: not a hexadecimal digit at offset 31"},
      {"urn:uuix:f47ac10b-58cc-4372-a567-0e02b2c3d479", "invalid UUID format: expected prefix urn:uuid:"},
      {"uuid:urn:f47ac10b58cc4372a5670e02b2c3d479", "invalid UUID format: expected prefix urn:uuid:"},
      {"urn:uuid:{f47ac10b-58cc-4372-a567-0e02b2c3d4}", "invalid UUID format: not a hexadecimal digit at offset 9"},
  };
  for (const auto& [text, error] : cases) {
    auto r = ParseUUID(text);
    ASSERT_TRUE(r.err) << text;
    EXPECT_EQ(r.err->Error(), error) << text;
  }
}

TEST(NewRandomUUID, SetsVersionAndVariantBits) {
  // Makes a byte source that fills the whole span with one value. The inner lambda copies b
  // because it outlives the call that made it.
  auto fill = [](std::uint8_t b) {
    return [b](std::span<std::uint8_t> out) -> Err {
      for (auto& x : out) x = b;
      return nullptr;
    };
  };
  // With all bits set, byte 6 turns from ff into 4f and byte 8 from ff into bf. The run of zeros
  // below gives 40 and 80. Together they show that the six fixed bits are forced both ways and the
  // other 122 come from the source unchanged.
  auto ones = NewRandomUUID(fill(0xFF));
  ASSERT_FALSE(ones.err);
  EXPECT_EQ(ones.value.String(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  auto zeros = NewRandomUUID(fill(0x00));
  ASSERT_FALSE(zeros.err);
  EXPECT_EQ(zeros.value.String(), "00000000-0000-4000-8000-000000000000");

  // An error from the source must come back as it is, not as an identifier made from unfilled
  // bytes.
  auto failed = NewRandomUUID([](std::span<std::uint8_t>) { return MakeError("entropy gone"); });
  ASSERT_TRUE(failed.err);
  EXPECT_EQ(failed.err->Error(), "entropy gone");
}

TEST(NewRandomUUID, SystemSourceGivesDistinctVersion4Identifiers) {
  // With 122 random bits, a repeat among 2000 identifiers is practically impossible, so a smaller
  // set at the end means the source repeats itself.
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    auto r = NewRandomUUID();
    ASSERT_FALSE(r.err) << r.err->Error();
    std::string s = r.value.String();
    ASSERT_EQ(s.size(), 36u);
    // Offset 14 is the first digit of the third group, the version. Offset 19 opens the fourth
    // group, where the top bits 10 leave only 8, 9, a or b.
    EXPECT_EQ(s[14], '4');
    EXPECT_NE(std::string("89ab").find(s[19]), std::string::npos) << s;
    EXPECT_EQ(r.value.Version(), 4);
    auto back = ParseUUID(s);
    ASSERT_FALSE(back.err);
    EXPECT_EQ(back.value, r.value);
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 2000u);
}

// ---- Quote ----

TEST(Quote, EscapesWhatIsNotPrintable) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"48h", "\"48h\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\r", "\"\\n\\t\\r\""},
      {std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
      {std::string("\0", 1), "\"\\x00\""},
      {"\xC3\xA9\xC2\xB5s", "\"\xC3\xA9\xC2\xB5s\""},
      {"\xC2\x85", "\"\\u0085\""},
      {"\xff", "\"\\xff\""},
      {"\xC3", "\"\\xc3\""},
      {"\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},  // a surrogate is not UTF-8
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Quote(in), out);
}

}  // namespace
}  // namespace qv
