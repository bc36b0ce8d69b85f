#include "qv/core/base64.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Base64, StandardPaddedAndStrict) {
  EXPECT_EQ(EncodeBase64(""), "");
  EXPECT_EQ(EncodeBase64("f"), "Zg==");
  EXPECT_EQ(EncodeBase64("fo"), "Zm8=");
  EXPECT_EQ(EncodeBase64("foo"), "Zm9v");
  EXPECT_EQ(EncodeBase64("\xfb\xff"), "+/8=");
  for (const char* ok : {"", "Zg==", "Zm8=", "Zm9v", "Zm9v\r\nYmFy", "+/8="}) {
    EXPECT_EQ(DecodeBase64(ok).err, nullptr) << ok;
  }
  EXPECT_EQ(DecodeBase64("Zm9v\nYmFy").value, "foobar");
  for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "=", "Zm9v=", "Zg==Zg==", "Zm 9v", "-_8=", "Zm9v!"}) {
    auto r = DecodeBase64(bad);
    EXPECT_NE(r.err, nullptr) << bad;
    EXPECT_TRUE(r.value.empty()) << bad;
  }
  // The offset names the first byte that cannot stand where it is.
  EXPECT_EQ(DecodeBase64("Zm9v!").err->Error(), "illegal base64 data at input byte 4");
  EXPECT_EQ(DecodeBase64("Zg").err->Error(), "illegal base64 data at input byte 2");
}

TEST(Base64, UnpaddedStandardAndUrlAlphabets) {
  EXPECT_EQ(EncodeBase64Raw("f"), "Zg");
  EXPECT_EQ(EncodeBase64Raw("fo"), "Zm8");
  EXPECT_EQ(EncodeBase64Raw("\xfb\xff"), "+/8");
  EXPECT_EQ(EncodeBase64URL("\xfb\xff"), "-_8");
  EXPECT_EQ(EncodeBase64URL("foo"), "Zm9v");
  // Every byte value, through both alphabets and back.
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(DecodeBase64(EncodeBase64(all)).value, all);
  EXPECT_EQ(DecodeBase64URL(EncodeBase64URL(all)), all);

  // The URL alphabet is read with or without padding, and only in its own alphabet.
  EXPECT_EQ(DecodeBase64URL("-_8"), "\xfb\xff");
  EXPECT_EQ(DecodeBase64URL("-_8="), "\xfb\xff");
  EXPECT_EQ(DecodeBase64URL(""), "");
  // Zero bytes at the end are data like any other.
  EXPECT_EQ(DecodeBase64URL("YQA"), std::string("a\0", 2));
  EXPECT_EQ(DecodeBase64URL("YQAA"), std::string("a\0\0", 3));
  for (const char* bad : {"+/8", "Z", "Zm9vY", "Zm 9"}) EXPECT_EQ(DecodeBase64URL(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace qv
