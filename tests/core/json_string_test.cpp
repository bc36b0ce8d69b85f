// JSON strings in the client's style (HTML-safe) and the log's.
#include "qv/core/json_string.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// The style is a template argument. AppendJSONString adds to the string it is given, quotes
// included, so each helper starts from an empty one.
std::string Html(std::string_view s) {
  std::string out;
  AppendJSONString<kHtmlSafeJson>(out, s);
  return out;
}
std::string Log(std::string_view s) {
  std::string out;
  AppendJSONString<kLogJson>(out, s);
  return out;
}

TEST(JsonString, TheTwoStyles) {
  struct Case {
    std::string in, html, log;
  };
  // The HTML-safe style escapes <, >, & and the separators U+2028 and U+2029, which the log style
  // leaves alone; only the log style escapes 0x7f. In both, each byte of a broken sequence becomes
  // its own U+FFFD, so the cut "\xe2\x80" gives two.
  const Case cases[] = {
      {"plain", R"("plain")", R"("plain")"},
      {"", R"("")", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
      {"\n\r\t\x01\x1f", R"("\n\r\t\u0001\u001f")", R"("\n\r\t\u0001\u001f")"},
      {"<a>&", R"("\u003ca\u003e\u0026")", R"("<a>&")"},
      {"\x7f", "\"\x7f\"", R"("\u007f")"},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")", "\"\xe2\x80\xa8\xe2\x80\xa9\""},
      {"\xc3\xa9\xf0\x9f\x98\x80", "\"\xc3\xa9\xf0\x9f\x98\x80\"", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      // Broken sequences: a stray continuation byte, a cut sequence, an overlong form.
      {"a\x80" "b\xe2\x80" "c\xc0\xaf", "\"a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c\xef\xbf\xbd\xef\xbf\xbd\"",
       "\"a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Html(c.in), c.html) << c.in;
    EXPECT_EQ(Log(c.in), c.log) << c.in;
  }
  // The explicit length keeps the NUL inside the view; without it the text would end after "a".
  EXPECT_EQ(Html(std::string_view("a\0b", 3)), R"("a\u0000b")");
}

}  // namespace
}  // namespace qv
