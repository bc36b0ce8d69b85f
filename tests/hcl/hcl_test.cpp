// The configuration decoder: HCL and JSON text into a value tree, the field table, and
// errors with positions that never quote the text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "qv/hcl/hcl.hpp"

namespace qv::hcl {
namespace {

// A compact rendering of a tree: {k=v,...}, [a,b], "text", 12 / 1.5 (numbers as written), true.
std::string Render(const Value& v) {
  // Strings go in without escaping, so the expected trees hold the decoded bytes themselves,
  // control characters and NULs included.
  switch (v.kind) {
    case Kind::kNull: return "null";
    case Kind::kBool: return v.boolean ? "true" : "false";
    // The f marks a number whose integer flag is off: 12 stays "12" while 1.5 shows as "1.5f" and
    // 2e10 as "2e10f". Without it a wrong flag would go unnoticed, since the text is the same
    // either way.
    case Kind::kNumber: return v.text + (v.integer ? "" : "f");
    case Kind::kString: return "\"" + v.text + "\"";
    case Kind::kList: {
      std::string s = "[";
      for (size_t i = 0; i < v.items.size(); ++i) s += (i ? "," : "") + Render(v.items[i]);
      return s + "]";
    }
    case Kind::kObject: {
      std::string s = "{";
      // Members appear in source order with repeats kept, so "a = 1" followed by "A = 2" renders
      // as {a=1,A=2}. Choosing between them is left to Find.
      for (size_t i = 0; i < v.members.size(); ++i)
        s += (i ? "," : "") + v.members[i].key + "=" + Render(v.members[i].value);
      return s + "}";
    }
  }
  // Keeps a kind outside the cases above from running off the end of the function, which would be
  // undefined.
  return "?";
}

// name becomes part of the test's name in GoogleTest, so it must be unique in its table and use
// only letters, digits and underscores.
struct GoodCase {
  const char* name;
  std::string text;
  std::string tree;
};

class DecodeGood : public ::testing::TestWithParam<GoodCase> {};

// Decode is given no hint about the grammar. HCL and JSON cases share this table because the text
// itself decides how it is read.
TEST_P(DecodeGood, GivesTree) {
  auto r = Decode(GetParam().text);
  ASSERT_FALSE(r.err) << r.err->Error();
  EXPECT_EQ(Render(r.value), GetParam().tree);
}

// Labels of a block nest one object each, so p "x" "y" { a = 1 } gives {p={x={y={a=1}}}}. Numbers
// keep their spelling, 0x1F and 017 included; conversion comes later. In the escapes, octal 101 is
// 65, "A", and hex 42 is 66, "B". The JSON pair d83d, de00 joins to 0x10000 + (0x3D << 10) + 0x200
// = 0x1F600, the same character that HCL writes as \U0001F600. A lone half becomes U+FFFD in JSON
// instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeGood,
    ::testing::Values(
        GoodCase{"empty", "", "{}"},
        GoodCase{"blank", " \n\t\r\n", "{}"},
        GoodCase{"only_comments", "# one\n// two\n/* three\n four */", "{}"},
        GoodCase{"attributes", "a = \"x\"\nb = 12\nc = true\nd = false\n", "{a=\"x\",b=12,c=true,d=false}"},
        GoodCase{"one_line_no_separators", "a = 1 b = \"2\"", "{a=1,b=\"2\"}"},
        GoodCase{"commas_between_items", "a = 1, b = 2,", "{a=1,b=2}"},
        GoodCase{"name_chars", "k8s_auth-config.name = \"v\"", "{k8s_auth-config.name=\"v\"}"},
        GoodCase{"quoted_key", "\"access id\" = \"v\"", "{access id=\"v\"}"},
        GoodCase{"comments_everywhere",
                 "a = 1 # trailing\n// line\nb /* inline */ = /* here */ 2 // end\n/* multi\n line */ c = 3",
                 "{a=1,b=2,c=3}"},
        GoodCase{"escapes", R"(s = "q\" b\\ n\n t\t r\r a\a b\b f\f v\v")", "{s=\"q\" b\\ n\n t\t r\r a\a b\b f\f v\v\"}"},
        GoodCase{"numeric_escapes", R"(s = "\101\x42\u00e9\U0001F600")", "{s=\"AB\xC3\xA9\xF0\x9F\x98\x80\"}"},
        GoodCase{"hash_and_slashes_inside_string", "s = \"a # b // c /* d */\"", "{s=\"a # b // c /* d */\"}"},
        GoodCase{"utf8_string", "s = \"gr\xC3\xBC\xC3\x9F\"", "{s=\"gr\xC3\xBC\xC3\x9F\"}"},
        GoodCase{"numbers", "a = -4\nb = 0x1F\nc = 017\nd = 1.5\ne = 2e10\nf = -3.25E-2", "{a=-4,b=0x1F,c=017,d=1.5f,e=2e10f,f=-3.25E-2f}"},
        GoodCase{"lists", "l = [1, \"two\", true, [3], {x = 4}]", "{l=[1,\"two\",true,[3],{x=4}]}"},
        GoodCase{"list_multiline_trailing_comma", "l = [\n  \"a\", # first\n  \"b\",\n]", "{l=[\"a\",\"b\"]}"},
        GoodCase{"empty_list", "l = []", "{l=[]}"},
        GoodCase{"object_value", "o = { a = 1\n b = \"x\" }", "{o={a=1,b=\"x\"}}"},
        GoodCase{"block", "o { a = 1 }", "{o={a=1}}"},
        GoodCase{"block_labels", "p \"x\" \"y\" { a = 1 }", "{p={x={y={a=1}}}}"},
        GoodCase{"repeated_key_kept_in_order", "a = 1\nA = 2", "{a=1,A=2}"},
        GoodCase{"json", "{\"a\": \"x\", \"b\": 12, \"c\": true, \"d\": null}", "{a=\"x\",b=12,c=true,d=null}"},
        GoodCase{"json_leading_blanks", "\n\t  {\"a\":1}\n", "{a=1}"},
        GoodCase{"json_nested", "{\"o\": {\"l\": [1, -2.5, 3e2, [], {}]}}", "{o={l=[1,-2.5f,3e2f,[],{}]}}"},
        GoodCase{"json_escapes", R"({"s": "\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00"})", "{s=\"\"\\/\b\f\n\r\tA\xC3\xA9\xF0\x9F\x98\x80\"}"},
        GoodCase{"json_lone_surrogate", R"({"s": "\ud800x"})", "{s=\"\xEF\xBF\xBDx\"}"},
        GoodCase{"json_empty_object", "{}", "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

// line and column both start at 1 and name the spot the message must point to. Only part of the
// message is compared here, so the rest of the wording may change without touching the table.
struct BadCase {
  const char* name;
  std::string text;
  int line;
  int column;
  std::string what;  // part of the message
};

class DecodeBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(DecodeBad, ReportsPositionWithoutQuotingText) {
  const BadCase& c = GetParam();
  auto r = Decode(c.text);
  // If a bad text decodes after all, its tree shows what it was taken for.
  ASSERT_TRUE(r.err) << "decoded: " << Render(r.value);
  // The position is read from the concrete error type, so Decode must return a DecodeError for
  // syntax errors, not merely some error with fitting text.
  auto de = ErrorAs<DecodeError>(r.err);
  ASSERT_TRUE(de) << r.err->Error();
  EXPECT_EQ(de->pos().line, c.line) << r.err->Error();
  EXPECT_EQ(de->pos().column, c.column) << r.err->Error();
  EXPECT_NE(de->what().find(c.what), std::string::npos) << r.err->Error();
  // Searching backwards from offset 0 can match only at the very start, so this checks that the
  // full message begins with the position.
  EXPECT_EQ(r.err->Error().rfind("line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ", 0), 0u);
  // Every case holds the word "s3cr3t"; no message may repeat any of the text.
  EXPECT_EQ(r.err->Error().find("s3cr3t"), std::string::npos) << r.err->Error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBad,
    ::testing::Values(
        BadCase{"unterminated_string", "a = 1\nk = \"s3cr3t", 2, 5, "string is not terminated"},
        BadCase{"newline_in_string", "k = \"s3cr3t\n\"", 1, 5, "string is not terminated"},
        BadCase{"backslash_at_end", "k = \"s3cr3t\\", 1, 5, "string is not terminated"},
        BadCase{"bad_escape", "k = \"s3cr3t\\q\"", 1, 12, "invalid escape"},
        BadCase{"bad_hex_escape", "k = \"\\xZZs3cr3t\"", 1, 6, "hexadecimal escape"},
        BadCase{"surrogate_escape", "k = \"\\ud800s3cr3t\"", 1, 6, "not a valid character"},
        BadCase{"octal_out_of_range", "k = \"\\777s3cr3t\"", 1, 6, "octal escape out of range"},
        BadCase{"columns_count_characters", "# s3cr3t\n\"\xC3\xA9\xC3\xA9\" = \"\xC3\xA9\" }", 2, 12, "unexpected '}'"},
        BadCase{"missing_equals", "access_key \"s3cr3t\"", 1, 20, "unexpected end of input"},
        BadCase{"labels_with_equals", "a \"s3cr3t\" = 1", 1, 12, "expected '{'"},
        BadCase{"unquoted_value", "access_key = s3cr3t", 1, 14, "unquoted text"},
        BadCase{"missing_value", "k = # s3cr3t\n", 2, 1, "expected a value"},
        BadCase{"stray_close", "k = 1 } # s3cr3t", 1, 7, "unexpected '}'"},
        BadCase{"unclosed_object", "o {\n a = \"s3cr3t\"\n", 1, 3, "object is not closed"},
        BadCase{"unclosed_list", "l = [\"s3cr3t\",\n 2", 1, 5, "list is not closed"},
        BadCase{"list_missing_comma", "l = [1 \"s3cr3t\"]", 1, 8, "expected ',' or ']'"},
        BadCase{"unclosed_comment", "a = 1\n  /* s3cr3t", 2, 3, "comment is not closed"},
        BadCase{"malformed_number", "n = 12s3cr3t", 1, 5, "malformed number"},
        BadCase{"lone_minus", "n = - # s3cr3t", 1, 5, "malformed number"},
        BadCase{"bad_exponent", "n = 1e # s3cr3t", 1, 5, "malformed number"},
        BadCase{"heredoc", "k = <<EOF\ns3cr3t\nEOF\n", 1, 5, "heredoc"},
        BadCase{"bad_key_start", "= \"s3cr3t\"", 1, 1, "expected a key"},
        BadCase{"json_trailing_comma", "{\"a\": \"s3cr3t\",}", 1, 16, "expected a string key"},
        BadCase{"json_missing_colon", "{\"a\" \"s3cr3t\"}", 1, 6, "expected ':'"},
        BadCase{"json_single_quotes", "{'a': 's3cr3t'}", 1, 2, "expected a string key"},
        BadCase{"json_leading_zero", "{\"a\": 01, \"b\": \"s3cr3t\"}", 1, 7, "leading zero"},
        BadCase{"json_control_char", "{\"a\": \"s3\tcr3t\"}", 1, 10, "control character"},
        BadCase{"json_trailing_text", "{\"a\": 1}\n s3cr3t", 2, 2, "after the JSON object"},
        BadCase{"json_unclosed", "{\n\"a\": \"s3cr3t\"", 1, 1, "object is not closed"},
        BadCase{"json_unterminated_string", "{\"a\": \"s3cr3t", 1, 7, "string is not terminated"},
        BadCase{"json_bad_literal", "{\"a\": nul, \"s3cr3t\": 1}", 1, 7, "expected a value"},
        BadCase{"json_bad_escape", "{\"a\": \"\\x41s3cr3t\"}", 1, 8, "invalid escape"},
        BadCase{"json_array_missing_comma", "{\"a\": [1 2], \"s3cr3t\": 1}", 1, 10, "expected ',' or ']'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The string readers of both grammars, values and keys: what each escape gives, which bytes
// stand as they are, and each failure with its whole message and the position it names (the
// opening quote, the backslash, or the offending character).
TEST(Decode, StringsOfBothGrammars) {
  // want serves both outcomes. An error text starts with "line " and a tree with a brace, so
  // neither can pass for the other.
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // the tree, or the whole error text
  };
  const Case cases[] = {
      // HCL
      {"hcl raw bytes kept", "s = \"a\tb\x7f\xC3\xA9\xFF\"", "{s=\"a\tb\x7f\xC3\xA9\xFF\"}"},
      {"hcl raw NUL kept", std::string("s = \"a\0b\"", 9), std::string("{s=\"a\0b\"}", 9)},
      {"hcl octal", R"(s = "\000\101\377")", std::string("{s=\"\0A\xFF\"}", 9)},
      {"hcl hex byte not encoded", R"(s = "\xff\x41")", "{s=\"\xFF" "A\"}"},
      {"hcl unicode edges", R"(s = "\u0000\uD7FF\uE000\U0010FFFF")", std::string("{s=\"\0\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF\"}", 17)},
      {"hcl quoted key with escapes", R"("a\tb\u00e9" = 1)", "{a\tb\xC3\xA9=1}"},
      {"hcl empty string", R"(s = "")", "{s=\"\"}"},
      {"hcl octal with too few digits", R"(s = "\7")", "line 1, column 6: invalid octal escape"},
      {"hcl octal with a non-octal digit", R"(s = "\18")", "line 1, column 6: invalid octal escape"},
      {"hcl octal above a byte", R"(s = "\400")", "line 1, column 6: octal escape out of range"},
      {"hcl short \\x", R"(s = "\x4")", "line 1, column 6: invalid hexadecimal escape"},
      {"hcl short \\u", R"(s = "\u00e")", "line 1, column 6: invalid hexadecimal escape"},
      {"hcl short \\U", R"(s = "\U0001F60")", "line 1, column 6: invalid hexadecimal escape"},
      {"hcl \\U above unicode", R"(s = "\U00110000")", "line 1, column 6: escape is not a valid character"},
      {"hcl low surrogate", R"(s = "\uDFFF")", "line 1, column 6: escape is not a valid character"},
      {"hcl surrogate pair refused", R"(s = "\uD83D\uDE00")", "line 1, column 6: escape is not a valid character"},
      {"hcl json-only escape", R"(s = "a\/")", "line 1, column 7: invalid escape sequence"},
      {"hcl backslash before a line break", "s = \"a\\\n\"", "line 1, column 7: invalid escape sequence"},
      {"hcl escape after multibyte characters", "s = \"\xC3\xA9\xC3\xA9\\q\"", "line 1, column 8: invalid escape sequence"},
      {"hcl bad escape on a later line", "a = 1\n  s = \"x\\q\"", "line 2, column 9: invalid escape sequence"},
      {"hcl bad escape in a key", R"("a\q" = 1)", "line 1, column 3: invalid escape sequence"},
      {"hcl key not terminated", "x = 1\n\"abc", "line 2, column 1: string is not terminated"},
      {"hcl line break after an escape", "s = \"\\n\n\"", "line 1, column 5: string is not terminated"},
      {"hcl backslash at the end", "s = \"ab\\", "line 1, column 5: string is not terminated"},
      // JSON
      {"json raw bytes kept", "{\"s\": \"b\x7f\xC3\xA9\xFF\"}", "{s=\"b\x7f\xC3\xA9\xFF\"}"},
      {"json pair", R"({"s": "\uD83D\uDE00"})", "{s=\"\xF0\x9F\x98\x80\"}"},
      {"json lone low surrogate", R"({"s": "\uDC00"})", "{s=\"\xEF\xBF\xBD\"}"},
      {"json high surrogate at the end", R"({"s": "\uD800"})", "{s=\"\xEF\xBF\xBD\"}"},
      {"json high surrogate before another escape", R"({"s": "\uD800\n"})", "{s=\"\xEF\xBF\xBD\n\"}"},
      {"json high surrogate before a character", R"({"s": "\uD800\u0041"})", "{s=\"\xEF\xBF\xBD" "A\"}"},
      {"json two high surrogates", R"({"s": "\uD800\uD800"})", "{s=\"\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
      {"json high surrogate, high, low", R"({"s": "\uD800\uDBFF\uDC00"})", "{s=\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
      {"json NUL escape", R"({"s": "\u0000"})", std::string("{s=\"\0\"}", 7)},
      {"json key with escapes", R"({"a\u0062\"": 1})", "{ab\"=1}"},
      {"json short \\u", R"({"s": "\u12G4"})", "line 1, column 8: invalid \\u escape"},
      {"json short second half of a pair", R"({"s": "\uD800\uDC0"})", "line 1, column 14: invalid \\u escape"},
      {"json hcl-only escape", R"({"s": "\a"})", "line 1, column 8: invalid escape sequence"},
      {"json octal escape", R"({"s": "\101"})", "line 1, column 8: invalid escape sequence"},
      {"json bad escape in a key", R"({"a\q": 1})", "line 1, column 4: invalid escape sequence"},
      {"json line break", "{\"s\": \"a\nb\"}", "line 1, column 9: control character in string"},
      {"json NUL", std::string("{\"s\": \"a\0\"}", 11), "line 1, column 9: control character in string"},
      {"json control character after multibyte", "{\"s\":\n \"\xC3\xA9\x1f\"}", "line 2, column 4: control character in string"},
      {"json backslash before a line break", "{\"s\": \"a\\\n\"}", "line 1, column 9: invalid escape sequence"},
      {"json backslash at the end", "{\"s\": \"ab\\", "line 1, column 7: string is not terminated"},
      {"json key not terminated", "{\n \"abc", "line 2, column 2: string is not terminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Decode(c.text);
    // The value is rendered only when there is no error. EXPECT lets the loop go on, so one run
    // lists every failing case under its own name.
    EXPECT_EQ(r.err ? r.err->Error() : Render(r.value), c.want);
  }
}

TEST(Decode, JsonDetectionLooksOnlyAtFirstNonBlankCharacter) {
  // HCL with a brace later is still HCL; JSON after comments is not detected as JSON.
  EXPECT_FALSE(Decode("o { a = 1 }").err);
  // The first character is '#', so this is read as HCL, where a brace cannot start a key. The JSON
  // object after the comment therefore fails.
  auto r = Decode("# comment\n{\"a\": 1}");
  ASSERT_TRUE(r.err);
  // DecodeJSON refuses anything but an object at the top.
  auto j = DecodeJSON("[1]");
  // DecodeJSON skips the detection, so a list at the top reaches the JSON reader and is refused
  // there, not taken for HCL.
  ASSERT_TRUE(j.err);
  EXPECT_NE(j.err->Error().find("expected a JSON object"), std::string::npos);
}

TEST(Decode, FindMatchesKeysRegardlessOfCaseAndTakesTheLast) {
  // The three keys differ in case or name, and the two spellings of access_id stand on both sides
  // of another key, so the match cannot rely on their being neighbours.
  auto r = Decode("Access_ID = \"one\"\nother = 1\nACCESS_id = \"two\"");
  ASSERT_FALSE(r.err);
  const Value* v = r.value.Find("access_id");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->text, "two");
  EXPECT_EQ(v->pos, (Pos{3, 13}));
  // An absent key gives a null pointer, so callers must check before they dereference. The key in
  // the next line, one letter short, must not match as a prefix.
  EXPECT_EQ(r.value.Find("missing"), nullptr);
  EXPECT_EQ(r.value.Find("access_i"), nullptr);
}

// ---- hostile input: bounded depth, long input, random bytes ----

TEST(Hostile, NestingIsBoundedAtMaxDepth) {
  // Writes the prefix, then the opening characters, then as many closing ones, so the text is well
  // formed and depth is the only reason left to refuse it.
  auto nested = [](int levels, char open, char close, std::string_view prefix) {
    return std::string(prefix) + std::string(static_cast<size_t>(levels), open) + std::string(static_cast<size_t>(levels), close);
  };
  // The top-level object counts as one level.
  EXPECT_FALSE(Decode(nested(kMaxDepth - 1, '[', ']', "a = ")).err);
  // The object at the top takes one level, so kMaxDepth - 1 lists reach the limit exactly and one
  // more exceeds it. Each pair of checks pins both sides of the limit, so an off-by-one in either
  // reader fails.
  EXPECT_TRUE(Decode(nested(kMaxDepth, '[', ']', "a = ")).err);
  EXPECT_FALSE(DecodeJSON("{\"a\":" + nested(kMaxDepth - 1, '[', ']', "") + "}").err);
  EXPECT_TRUE(DecodeJSON("{\"a\":" + nested(kMaxDepth, '[', ']', "") + "}").err);
  // Every block opens an object, so blocks count towards the same limit as lists. For n = 2 the
  // text is "b { b { }}".
  auto blocks = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "b { ";
    return s + std::string(static_cast<size_t>(n), '}');
  };
  EXPECT_FALSE(Decode(blocks(kMaxDepth - 1)).err);
  EXPECT_TRUE(Decode(blocks(kMaxDepth)).err);

  auto repeat = [](std::string_view unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
  };
  // Far beyond the limit on purpose: a reader that recursed for each level without a bound could
  // run out of stack here.
  const int kHuge = 200000;
  // Several of these texts never close what they open and must still fail for depth. That holds
  // only if the bound is checked on the way down, before the end of the text is reached. The
  // shapes cover lists, object values and blocks in HCL and both containers in JSON.
  for (const std::string& text :
       {nested(kHuge, '[', ']', "a = "), std::string("a = ") + std::string(kHuge, '['), repeat("a = {", kHuge),
        repeat("a {", kHuge) + std::string(kHuge, '}'), "{" + repeat("\"a\":{", kHuge), "{\"a\":" + std::string(kHuge, '[')}) {
    auto r = Decode(text);
    ASSERT_TRUE(r.err);
    // The message is cut to 200 characters so that an error which wrongly repeated the input would
    // not flood the log.
    EXPECT_NE(r.err->Error().find("nesting too deep"), std::string::npos) << r.err->Error().substr(0, 200);
  }
}

TEST(Hostile, ManyBlockLabelsAreBounded) {
  // Each label adds an object to the tree although the text has a single pair of braces. A bound
  // that counted only brackets would let 100,000 levels through.
  std::string text = "a";
  for (int i = 0; i < 100000; ++i) text += " \"l\"";
  text += " {}";
  auto r = Decode(text);
  ASSERT_TRUE(r.err);
  EXPECT_TRUE(ErrorAs<DecodeError>(r.err));
}

TEST(Hostile, HugeNumbersAreKeptAsWrittenAndRangeCheckedOnConversion) {
  // Decoding succeeds because numbers stay text until someone asks for an integer. The range error
  // therefore comes from DecodeInt, not from Decode.
  std::string digits(100000, '9');
  auto r = Decode("n = " + digits + "\nf = 1e999999\n");
  ASSERT_FALSE(r.err);
  // Any value that no conversion here would give; it shows below that a failed DecodeInt leaves
  // its output alone.
  std::int64_t n = 7;
  Err e = DecodeInt(*r.value.Find("n"), "n", n);
  ASSERT_TRUE(e);
  // The message joins the value's position, the name passed in and the reason. "n = " takes four
  // columns, so the number starts at column 5.
  EXPECT_EQ(e->Error(), "line 1, column 5: n: integer out of range");
  EXPECT_EQ(n, 7);
  // An exponent makes this a non-integer, so it is refused however large or small it is.
  EXPECT_TRUE(DecodeInt(*r.value.Find("f"), "f", n));
}

TEST(Hostile, LongUnterminatedInputs) {
  // About a million characters each, with the closing part missing: an HCL string, a comment, a
  // JSON string and a list of blanks. A reader that went back to the start for each character
  // would take quadratic time here.
  for (const std::string& text : {"k = \"" + std::string(1 << 20, 'x'), "/*" + std::string(1 << 20, '*'),
                                  "{\"k\": \"" + std::string(1 << 20, 'x'), "l = [" + std::string(1 << 20, ' ')}) {
    auto r = Decode(text);
    ASSERT_TRUE(r.err);
    EXPECT_EQ(ErrorAs<DecodeError>(r.err)->pos().line, 1);
  }
}

// Random texts over the syntax's own characters, and every prefix of a rich valid text: each
// either decodes or fails with a positioned error; nothing crashes or hangs.
TEST(Hostile, RandomAndTruncatedTextsNeverCrash) {
  const std::string alphabet = "{}[]=,:\"\\#/*\n \t-+.0123456789xeEabtrufnl_\xC3\xA9\x00'<";
  // The fixed seed repeats the same sequence on every run, so a text that fails can be reproduced.
  std::mt19937 rng(12345);
  // Both ends of the range are included, hence size() - 1 for the index. A length of 0 is possible
  // and tests the empty text.
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), len(0, 60);
  // A failed ASSERT returns from this lambda only, so the loops carry on with the next text.
  // Success needs no check of the tree, since any outcome but a crash or an error without a
  // position is fine.
  auto check = [](const std::string& text) {
    auto r = Decode(text);
    if (r.err) {
      auto de = ErrorAs<DecodeError>(r.err);
      ASSERT_TRUE(de) << r.err->Error();
      ASSERT_GE(de->pos().line, 1);
      ASSERT_GE(de->pos().column, 1);
    }
  };
  for (int i = 0; i < 50000; ++i) {
    std::string text;
    size_t n = len(rng);
    // Every second text starts with a brace and so goes to the JSON reader. Left to chance, few
    // texts would begin that way and that grammar would hardly be exercised.
    if (i % 2) text = "{";
    for (size_t k = 0; k < n; ++k) text.push_back(alphabet[pick(rng)]);
    check(text);
  }
  const std::string rich =
      "a = \"x\\u00e9\\n\" # c\nb = [1, -2.5e3, 0x1f, true, {c = \"d\"}]\np \"l\" { q = [] }\n/* e */ f = 017\n";
  const std::string json = R"({"a": "x\u00e9\ud83d\ude00", "b": [1, -2.5e3, true, null, {"c": {}}]})";
  for (const std::string* t : {&rich, &json}) {
    // The bound is inclusive: n = 0 gives the empty text and n = size() the whole one. The cuts in
    // between fall inside escapes, numbers, comments and surrogate pairs.
    for (size_t n = 0; n <= t->size(); ++n) check(t->substr(0, n));
  }
}

// ---- integers and the field table ----

struct IntCase {
  std::string literal;
  bool ok;
  std::int64_t value;
};

TEST(ParseInteger, Table) {
  // A leading 0 means octal, so 017 is 15 and 08 is refused. INT64_MIN is accepted although its
  // magnitude is one above INT64_MAX, so the sign has to be known when the range is checked.
  // 0x8000000000000000 is 2^63 and must fail, not wrap round to a negative number. Blanks and
  // trailing letters are errors: the whole text has to be the number.
  const IntCase cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-42", true, -42},
      {"+7", true, 7},
      {"0x1F", true, 31},
      {"0XfF", true, 255},
      {"017", true, 15},
      {"-0x10", true, -16},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"0x7fffffffffffffff", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"0x8000000000000000", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"0x", false, 0},
      {"08", false, 0},
      {"1.5", false, 0},
      {"12a", false, 0},
      {" 1", false, 0},
  };
  for (const IntCase& c : cases) {
    auto r = ParseInteger(c.literal);
    EXPECT_EQ(!r.err, c.ok) << c.literal;
    if (c.ok) {
      EXPECT_EQ(r.value, c.value) << c.literal;
    }
  }
}

// The defaults are values that no successful case writes, so "unset" and -1 tell a field left
// alone from one that was set.
struct Rec {
  std::string name = "unset";
  std::string path;
  std::int64_t count = -1;
};

// Ties each key to a member of Rec through a member pointer. The table is built on first use and
// shared by all cases, which works because decoding goes through a const reference and writes only
// to the record passed in.
const Fields<Rec>& RecFields() {
  static const Fields<Rec> f = Fields<Rec>().Text("name", &Rec::name).Text("path", &Rec::path).Int("count", &Rec::count);
  return f;
}

// error is the whole message. The two want fields are read only when it is empty, so refused cases
// fill them with placeholders.
struct FieldCase {
  const char* name;
  std::string text;
  std::string error;  // empty: succeeds
  std::string want_name;
  std::int64_t want_count;
};

class FieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTable, Decodes) {
  const FieldCase& c = GetParam();
  // The text must always parse. Errors expected by this table come from turning values into
  // fields, so a syntax error would mean the case itself is wrong.
  auto tree = Decode(c.text);
  ASSERT_FALSE(tree.err) << tree.err->Error();
  Rec rec;
  Err e = RecFields().Decode(tree.value, rec);
  if (c.error.empty()) {
    ASSERT_FALSE(e) << e->Error();
    EXPECT_EQ(rec.name, c.want_name);
    EXPECT_EQ(rec.count, c.want_count);
  } else {
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Error(), c.error);
    // A failed decode leaves the record as it was, also the fields before the bad one.
    EXPECT_EQ(rec.name, "unset");
    // Several refused texts hold a good path = "p" ahead of the bad field. Had it been copied into
    // the record before the failure, it would show here.
    EXPECT_EQ(rec.path, "");
    EXPECT_EQ(rec.count, -1);
  }
}

// Conversion works both ways between integers and text: 123 gives the name "123", "12" gives the
// count 12, and 0x10 gives 16. Fractional numbers and booleans fit neither field. A JSON null
// counts as absent and keeps the default. Errors point to the value, so for "name = true" the
// column is 8, and for the block "name { }" it is 6, where the brace stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldTable,
    ::testing::Values(
        FieldCase{"plain", "name = \"n\"\ncount = 3", "", "n", 3},
        FieldCase{"keys_any_case", "NAME = \"n\"\nCount = 3", "", "n", 3},
        FieldCase{"unknown_keys_of_any_kind_ignored", "x = [1, {y = true}]\nname = \"n\"\nblock \"l\" { z = 1 }", "", "n", -1},
        FieldCase{"last_occurrence_wins", "name = \"a\"\nName = \"b\"", "", "b", -1},
        FieldCase{"integer_as_text", "name = 123", "", "123", -1},
        FieldCase{"text_as_integer", "count = \"12\"", "", "unset", 12},
        FieldCase{"hex_integer", "count = 0x10", "", "unset", 16},
        FieldCase{"json_null_leaves_field", "{\"name\": null, \"count\": null}", "", "unset", -1},
        FieldCase{"json", "{\"Name\": \"j\", \"COUNT\": 4, \"other\": {}}", "", "j", 4},
        FieldCase{"bool_for_text", "path = \"p\"\nname = true", "line 2, column 8: name: expected a string, got a boolean", "", 0},
        FieldCase{"list_for_text", "path = \"p\"\nname = [\"a\"]", "line 2, column 8: name: expected a string, got a list", "", 0},
        FieldCase{"object_for_text", "path = \"p\"\nname { }", "line 2, column 6: name: expected a string, got an object", "", 0},
        FieldCase{"float_for_text", "name = 1.5", "line 1, column 8: name: expected a string, got a number", "", 0},
        FieldCase{"text_for_integer", "path = \"p\"\ncount = \"ten\"", "line 2, column 9: count: expected an integer, got a string", "", 0},
        FieldCase{"float_for_integer", "count = 2.5", "line 1, column 9: count: expected an integer, got a fractional number", "", 0},
        FieldCase{"bool_for_integer", "count = false", "line 1, column 9: count: expected an integer, got a boolean", "", 0},
        FieldCase{"integer_out_of_range", "count = 9223372036854775808", "line 1, column 9: count: integer out of range", "", 0},
        FieldCase{"text_integer_out_of_range", "count = \"-99999999999999999999\"", "line 1, column 9: count: integer out of range", "", 0},
        FieldCase{"json_wrong_type", "{\"path\": \"p\",\n \"count\": [1]}", "line 2, column 11: count: expected an integer, got a list", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::hcl
