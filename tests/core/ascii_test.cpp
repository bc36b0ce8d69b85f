// ASCII letter case and percent-encoding, whatever the locale.
#include "qv/core/ascii.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qv {
namespace {

TEST(Ascii, EqualFoldFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualFoldASCII("Content-Type", "content-TYPE"));
  EXPECT_TRUE(EqualFoldASCII("", ""));
  EXPECT_FALSE(EqualFoldASCII("abc", "abcd"));
  EXPECT_FALSE(EqualFoldASCII("a[", "A{"));  // '[' and '{' are 32 apart, as letters are
  EXPECT_FALSE(EqualFoldASCII("\xc3\xa9", "\xc3\x89"));  // é and É: not ASCII, not folded
  EXPECT_TRUE(EqualFoldASCII("\xc3\xa9", "\xc3\xa9"));
}

TEST(Ascii, PercentEncodeKeepsUnreservedBytesOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b+c=d&e", "a%20b%2Bc%3Dd%26e"},
      {"/path/x", "%2Fpath%2Fx"},
      {"\xc3\xa9", "%C3%A9"},
      {std::string("\0\x7f", 2), "%00%7F"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PercentEncode(in), out) << in;
  EXPECT_EQ(PercentEncode("/path/a b", true), "/path/a%20b");
}

TEST(Ascii, FormEncodingOfQueries) {
  const std::pair<std::string, std::string> cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b+c=d&e", "a+b%2Bc%3Dd%26e"},
      {"x[1]", "x%5B1%5D"},
      {"\xc3\xa9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(QueryEscape(in), out) << in;
    EXPECT_EQ(QueryUnescape(out), in) << out;
  }
  EXPECT_EQ(QueryEscape("x[1] y", /*keep_brackets=*/true), "x[1]+y");
  // Escapes in either case of hex digits; a "%" without two hex digits after it stays.
  EXPECT_EQ(QueryUnescape("%c3%A9"), "\xc3\xa9");
  EXPECT_EQ(QueryUnescape("100%"), "100%");
  EXPECT_EQ(QueryUnescape("%4"), "%4");
  EXPECT_EQ(QueryUnescape("%zz+%41"), "%zz A");
}

TEST(Ascii, CaseOfLettersOnly) {
  EXPECT_EQ(LowerASCII('I'), 'i');
  EXPECT_EQ(UpperASCII('i'), 'I');
  EXPECT_EQ(LowerASCII('['), '[');
  EXPECT_EQ(UpperASCII('{'), '{');
  EXPECT_EQ(LowerASCII('\xc9'), '\xc9');
}

}  // namespace
}  // namespace qv
