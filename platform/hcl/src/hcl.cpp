/*
 * Parses HCL or JSON into a tree of Values by recursive descent and converts single values to text
 * or 64-bit integers. Decode picks the grammar from the first non-blank character, and Run builds
 * that parser and turns a Failure thrown anywhere inside it into a DecodeError. Both parsers read
 * through a Cursor, which tracks line and column, and share ReadString, which takes the grammar's
 * string rules as a template argument. Numbers stay in the tree as literals; ParseInteger judges
 * their range when DecodeInt asks.
 */
#include "qv/hcl/hcl.hpp"

#include <memory>

namespace qv::hcl {
namespace {

// Thrown inside the parser only and turned into a DecodeError by its entry points.
struct Failure {
  Pos pos;
  std::string what;
};

// Wider than JSON's white space, which lacks \v and \f; JSONParser::Skip therefore has its own
// test.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have checked IsHex: any other character falls through to the last line and gives
// a meaningless number.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
// Every byte from 0x80 up counts as a letter, so names in UTF-8 pass byte by byte without
// decoding. The cast matters where char is signed and such bytes are negative.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
// Digits, '-' and '.' may continue a name but not start one.
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '.'; }

// Encodes one character; the callers keep surrogates and values above 0x10FFFF out. U+20AC, for
// example, takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void AppendUTF8(std::string& out, char32_t r) {
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

// A position in the text with its line and column.
class Cursor {
 public:
  // Keeps a view, so the text must outlive the parser. The tree copies what it needs and does not
  // refer to the text afterwards.
  explicit Cursor(std::string_view text) : s_(text) {}

  bool AtEnd() const { return i_ >= s_.size(); }
  // Gives '\0' past the end, which a NUL in the text gives too; where the difference matters, ask
  // AtEnd.
  char Peek(size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }
  Pos Here() const { return pos_; }

  // Must not be called at the end. The column grows only when the next byte is not a UTF-8
  // continuation byte, so a character counts once: over C3 A9 it stays put after C3 and moves
  // after A9.
  void Advance() {
    char c = s_[i_++];
    if (c == '\n') {
      ++pos_.line;
      pos_.column = 1;
    } else if (AtEnd() || (static_cast<unsigned char>(s_[i_]) & 0xC0) != 0x80) {
      ++pos_.column;  // the next byte starts a new character
    }
  }
  char Take() {
    char c = s_[i_];
    Advance();
    return c;
  }

  // Throwing lets the parse methods return plain values without testing for errors at each level;
  // Run catches it.
  [[noreturn]] void Fail(Pos at, std::string what) const { throw Failure{at, std::move(what)}; }
  [[noreturn]] void FailHere(std::string what) const { Fail(pos_, std::move(what)); }

 private:
  std::string_view s_;
  size_t i_ = 0;
  Pos pos_;
};

// Called before descending, which bounds the recursion and so the stack. Level 64 passes, level 65
// is refused.
void CheckDepth(const Cursor& c, Pos at, int depth) {
  if (depth > kMaxDepth) c.Fail(at, "nesting too deep (more than " + std::to_string(kMaxDepth) + " levels)");
}

// A quoted string as both grammars read it, the cursor at its opening quote; an unterminated
// string is reported at that quote. What may stand in a string and what follows a backslash
// are the grammar's Rules: before each character is taken, Rules::Check(c, open) refuses one
// the grammar does not allow; after a backslash, Rules::Escape(c, e, esc, out) reads the
// escape that the character e starts (esc: the backslash's position) and answers false when e
// starts none.
template <class Rules>
std::string ReadString(Cursor& c) {
  Pos open = c.Here();
  c.Advance();  // '"'
  std::string out;
  for (;;) {
    // Must come before Check: at the end Peek gives '\0', which JSON's rules would report as a
    // control character.
    if (c.AtEnd()) c.Fail(open, "string is not terminated");
    Rules::Check(c, open);
    char ch = c.Take();
    if (ch == '"') return out;
    if (ch != '\\') {
      out.push_back(ch);
      continue;
    }
    // The backslash has just been taken; it is one column wide and on this line, so stepping back
    // by one finds it.
    Pos esc = c.Here();
    esc.column -= 1;  // at the backslash
    if (c.AtEnd()) c.Fail(open, "string is not terminated");
    // The escape letter is taken before Escape runs, so Escape starts at the character after it.
    if (!Rules::Escape(c, c.Take(), esc, out)) c.Fail(esc, "invalid escape sequence");
  }
}

// n hexadecimal digits of an escape at esc; `what` is the failure when one is missing.
char32_t ReadHex(Cursor& c, int n, Pos esc, const char* what) {
  // Takes exactly n digits and leaves any further one as text: \x414 is "A" followed by "4". With
  // n at most 8 the value fits in 32 bits.
  char32_t value = 0;
  for (int k = 0; k < n; ++k) {
    if (!IsHex(c.Peek())) c.Fail(esc, what);
    value = value * 16 + static_cast<char32_t>(HexValue(c.Take()));
  }
  return value;
}

// ---- HCL ----

// HCL's strings: a line break ends none, so one that meets it is not terminated.
struct HCLStrings {
  // Only a bare line break is refused; a tab or another control character may stand in an HCL
  // string.
  static void Check(const Cursor& c, Pos open) {
    if (c.Peek() == '\n') c.Fail(open, "string is not terminated");
  }

  // C's escapes, with \u and \U for a character (never a surrogate) and \x for a byte.
  static bool Escape(Cursor& c, char e, Pos esc, std::string& out) {
    switch (e) {
      case 'n': out.push_back('\n'); return true;
      case 't': out.push_back('\t'); return true;
      case 'r': out.push_back('\r'); return true;
      case '\\': out.push_back('\\'); return true;
      case '"': out.push_back('"'); return true;
      case 'a': out.push_back('\a'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'v': out.push_back('\v'); return true;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
        // An octal escape has exactly three digits: \101 is 1*64 + 0*8 + 1 = 65, "A".
        int value = e - '0';
        for (int k = 0; k < 2; ++k) {
          char d = c.Peek();
          if (d < '0' || d > '7') c.Fail(esc, "invalid octal escape");
          value = value * 8 + (c.Take() - '0');
        }
        // Three octal digits reach 511, but a byte ends at \377.
        if (value > 255) c.Fail(esc, "octal escape out of range");
        out.push_back(static_cast<char>(value));
        return true;
      }
      case 'x':
        out.push_back(static_cast<char>(ReadHex(c, 2, esc, "invalid hexadecimal escape")));
        return true;
      case 'u':
      case 'U': {
        char32_t value = ReadHex(c, e == 'u' ? 4 : 8, esc, "invalid hexadecimal escape");
        // Surrogate pairs are not joined here as they are in JSON; a character above U+FFFF is
        // written with \U.
        if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) c.Fail(esc, "escape is not a valid character");
        AppendUTF8(out, value);
        return true;
      }
      default:
        return false;
    }
  }
};

// Each parse method leaves the cursor just after what it read, and callers skip the blanks and
// comments that follow. Nesting levels are passed down as arguments, so the cursor is the only
// state.
class HCLParser {
 public:
  explicit HCLParser(std::string_view text) : c_(text) {}

  Value Run() {
    Value body;
    body.kind = Kind::kObject;
    body.pos = c_.Here();
    // The top level is level 1 although it has no brace; null says that no '}' may close it.
    ParseBody(body, 1, nullptr);
    return body;
  }

 private:
  void Skip() {
    for (;;) {
      if (c_.AtEnd()) return;
      char ch = c_.Peek();
      if (IsBlank(ch)) {
        c_.Advance();
      } else if (ch == '#' || (ch == '/' && c_.Peek(1) == '/')) {
        while (!c_.AtEnd() && c_.Peek() != '\n') c_.Advance();
      } else if (ch == '/' && c_.Peek(1) == '*') {
        // Kept so that an unclosed comment is reported where it begins rather than at the end of
        // the text.
        Pos start = c_.Here();
        c_.Advance();
        c_.Advance();
        for (;;) {
          if (c_.AtEnd()) c_.Fail(start, "comment is not closed");
          if (c_.Peek() == '*' && c_.Peek(1) == '/') {
            c_.Advance();
            c_.Advance();
            break;
          }
          c_.Advance();
        }
      } else {
        return;
      }
    }
  }

  // Items up to the end of the text (open == null) or up to the '}' that closes `open`.
  void ParseBody(Value& obj, int depth, const Pos* open) {
    for (;;) {
      Skip();
      if (c_.AtEnd()) {
        // Reported at the opening brace, since the end of the text would not tell which object is
        // open.
        if (open) c_.Fail(*open, "object is not closed");
        return;
      }
      if (c_.Peek() == '}') {
        if (!open) c_.FailHere("unexpected '}'");
        c_.Advance();
        return;
      }
      ParseItem(obj, depth);
      Skip();
      // The comma is optional, so "a = 1 b = 2" gives two items. Only one is taken: a second in a
      // row fails as a missing key.
      if (c_.Peek() == ',') c_.Advance();
    }
  }

  bool AtKeyStart() const { return c_.Peek() == '"' || IsLetter(c_.Peek()); }

  std::string ParseKey() {
    if (c_.Peek() == '"') return ParseString();
    if (!IsLetter(c_.Peek())) c_.FailHere("expected a key");
    std::string key;
    while (!c_.AtEnd() && IsNameChar(c_.Peek())) key.push_back(c_.Take());
    return key;
  }

  // Reads one attribute or block and adds it to obj. Keys are collected until '=' or '{' shows
  // which of the two it is; the first key is the item's name and the rest are labels.
  void ParseItem(Value& obj, int depth) {
    struct Label {
      std::string key;
      Pos pos;
    };
    std::vector<Label> keys;
    // The position is stored before ParseKey moves the cursor.
    keys.push_back({"", c_.Here()});
    keys.back().key = ParseKey();
    for (;;) {
      Skip();
      char ch = c_.Peek();
      if (ch == '=' || ch == '{') break;
      if (c_.AtEnd()) c_.FailHere("unexpected end of input, expected '=' or '{'");
      // The limit on the number of keys stops a long run of labels early, before the depth check
      // below is reached.
      if (!AtKeyStart() || keys.size() > static_cast<size_t>(kMaxDepth)) c_.FailHere("expected '=' or '{' after the key");
      // Taken first because the braces below evaluate ParseKey() before the position.
      Pos at = c_.Here();
      keys.push_back({ParseKey(), at});
    }
    Value value;
    if (c_.Peek() == '=') {
      // Labels belong to blocks only, so a "b" = 1 is refused.
      if (keys.size() > 1) c_.FailHere("expected '{' after the block labels");
      c_.Advance();
      value = ParseValue(depth);
    } else {
      // key "l1" "l2" { body }  ==  key = { l1 = { l2 = { body } } }
      int inner = depth + static_cast<int>(keys.size());
      // Each label costs a level. For service "web" { } at depth 1 there are two keys, so the body
      // is level 3: the top level, the object of service, then the object of web.
      CheckDepth(c_, c_.Here(), inner);
      value = ParseObject(inner);
      // Wraps from the innermost label outwards and stops at index 1, because keys[0] names the
      // whole item and is added to obj below.
      for (size_t k = keys.size(); k-- > 1;) {
        Value wrap;
        wrap.kind = Kind::kObject;
        wrap.pos = keys[k].pos;
        wrap.members.push_back(Member{std::move(keys[k].key), keys[k].pos, std::move(value)});
        value = std::move(wrap);
      }
    }
    // Repeated keys are appended, not merged or refused: two blocks of the same name become two
    // members.
    obj.members.push_back(Member{std::move(keys[0].key), keys[0].pos, std::move(value)});
  }

  // `depth`: the nesting level of the value being parsed.
  Value ParseValue(int depth) {
    Skip();
    if (c_.AtEnd()) c_.FailHere("unexpected end of input, expected a value");
    char ch = c_.Peek();
    if (ch == '"') {
      Value v;
      v.kind = Kind::kString;
      v.pos = c_.Here();
      v.text = ParseString();
      return v;
    }
    // Only lists and objects add a level; the other values stay at the depth given.
    if (ch == '[') return ParseList(depth + 1);
    if (ch == '{') return ParseObject(depth + 1);
    // A leading '+' is not accepted here, though ParseInteger takes one, for instance from a
    // quoted "+5".
    if (ch == '-' || IsDigit(ch)) return ParseNumber();
    if (ch == '<' && c_.Peek(1) == '<') c_.FailHere("heredoc strings are not supported");
    if (IsLetter(ch)) {
      Value v;
      v.pos = c_.Here();
      std::string word;
      while (!c_.AtEnd() && IsNameChar(c_.Peek())) word.push_back(c_.Take());
      // Only these exact lower-case words count. null is refused like other unquoted text, so a
      // tree from HCL holds no kNull value.
      if (word == "true" || word == "false") {
        v.kind = Kind::kBool;
        v.boolean = word == "true";
        return v;
      }
      c_.Fail(v.pos, "expected a value (unquoted text is not one)");
    }
    c_.FailHere("expected a value");
  }

  Value ParseList(int depth) {
    Value v;
    v.kind = Kind::kList;
    v.pos = c_.Here();
    CheckDepth(c_, v.pos, depth);
    c_.Advance();  // '['
    for (;;) {
      Skip();
      if (c_.AtEnd()) c_.Fail(v.pos, "list is not closed");
      if (c_.Peek() == ']') {
        c_.Advance();
        return v;
      }
      v.items.push_back(ParseValue(depth));
      // Elements need a comma between them, unlike the items of an object. One before ']' is
      // allowed, because the loop looks for ']' before it reads another value.
      Skip();
      if (c_.AtEnd()) c_.Fail(v.pos, "list is not closed");
      if (c_.Peek() == ',') {
        c_.Advance();
      } else if (c_.Peek() != ']') {
        c_.FailHere("expected ',' or ']' in the list");
      }
    }
  }

  Value ParseObject(int depth) {
    Value v;
    v.kind = Kind::kObject;
    v.pos = c_.Here();
    CheckDepth(c_, v.pos, depth);
    c_.Advance();  // '{'
    ParseBody(v, depth, &v.pos);
    return v;
  }

  Value ParseNumber() {
    Value v;
    v.kind = Kind::kNumber;
    v.pos = c_.Here();
    v.integer = true;
    // Copies a run of accepted characters and requires at least one, so "-", "0x", "1." and "2e"
    // all fail, at the number's start.
    auto digits = [&](bool (*accept)(char)) {
      size_t n = 0;
      while (!c_.AtEnd() && accept(c_.Peek())) {
        v.text.push_back(c_.Take());
        ++n;
      }
      if (n == 0) c_.Fail(v.pos, "malformed number");
    };
    if (c_.Peek() == '-') v.text.push_back(c_.Take());
    // The sign is already in the text, so -0x1F is kept whole for ParseInteger.
    if (c_.Peek() == '0' && (c_.Peek(1) == 'x' || c_.Peek(1) == 'X')) {
      v.text.push_back(c_.Take());
      v.text.push_back(c_.Take());
      digits(IsHex);
    } else {
      // Octal is not checked at this point: 09 is stored as an integer, and ParseInteger refuses
      // it on conversion.
      digits(IsDigit);
      if (c_.Peek() == '.') {
        v.integer = false;
        v.text.push_back(c_.Take());
        digits(IsDigit);
      }
      if (c_.Peek() == 'e' || c_.Peek() == 'E') {
        v.integer = false;
        v.text.push_back(c_.Take());
        if (c_.Peek() == '+' || c_.Peek() == '-') v.text.push_back(c_.Take());
        digits(IsDigit);
      }
    }
    // Since items need no separator, 12abc would otherwise read as the number 12 followed by a key
    // abc.
    if (!c_.AtEnd() && IsNameChar(c_.Peek())) c_.Fail(v.pos, "malformed number");
    return v;
  }

  std::string ParseString() { return ReadString<HCLStrings>(c_); }

  Cursor c_;
};

// ---- JSON ----

// JSON's strings: no control character stands in one, a line break included.
struct JSONStrings {
  static void Check(const Cursor& c, Pos) {
    // Without the cast, bytes of UTF-8 text would be negative where char is signed and be refused
    // as control characters.
    if (static_cast<unsigned char>(c.Peek()) < 0x20) c.FailHere("control character in string");
  }

  // JSON's escapes; a surrogate that is not one half of a pair is read as U+FFFD.
  static bool Escape(Cursor& c, char e, Pos esc, std::string& out) {
    switch (e) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': {
        char32_t r = ReadHex(c, 4, esc, "invalid \\u escape");
        if (r >= 0xD800 && r <= 0xDBFF && c.Peek() == '\\' && c.Peek(1) == 'u') {
          Pos esc2 = c.Here();
          c.Advance();
          c.Advance();
          char32_t lo = ReadHex(c, 4, esc2, "invalid \\u escape");
          if (lo >= 0xDC00 && lo <= 0xDFFF) {
            r = 0x10000 + ((r - 0xD800) << 10) + (lo - 0xDC00);
          } else {
            AppendUTF8(out, 0xFFFD);  // a lone high surrogate
            r = (lo >= 0xD800 && lo <= 0xDFFF) ? 0xFFFD : lo;
          }
        } else if (r >= 0xD800 && r <= 0xDFFF) {
          r = 0xFFFD;  // a lone surrogate
        }
        AppendUTF8(out, r);
        return true;
      }
      default:
        return false;
    }
  }
};

// Stricter than the HCL parser: no comments, no trailing commas, and a comma between members is
// required.
class JSONParser {
 public:
  explicit JSONParser(std::string_view text) : c_(text) {}

  Value Run() {
    // Leading blanks as the format detection counts them.
    while (!c_.AtEnd() && IsBlank(c_.Peek())) c_.Advance();
    // Empty text fails here, since Peek gives '\0'; the HCL parser reads it as an empty object.
    if (c_.Peek() != '{') c_.FailHere("expected a JSON object");
    // Starts at 0 so that the outer object is level 1, as the top level is in HCL.
    Value v = ParseValue(0);
    Skip();
    if (!c_.AtEnd()) c_.FailHere("unexpected text after the JSON object");
    return v;
  }

 private:
  // JSON allows just these four blanks; \v and \f pass only before the opening brace.
  void Skip() {
    while (!c_.AtEnd()) {
      char ch = c_.Peek();
      if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') return;
      c_.Advance();
    }
  }

  Value ParseValue(int depth) {
    Skip();
    if (c_.AtEnd()) c_.FailHere("unexpected end of input, expected a value");
    char ch = c_.Peek();
    Value v;
    v.pos = c_.Here();
    switch (ch) {
      case '{': return ParseObject(depth + 1);
      case '[': return ParseArray(depth + 1);
      case '"':
        v.kind = Kind::kString;
        v.text = ParseString();
        return v;
      case 't':
      case 'f':
      case 'n': {
        std::string word;
        while (!c_.AtEnd() && c_.Peek() >= 'a' && c_.Peek() <= 'z') word.push_back(c_.Take());
        if (word == "true" || word == "false") {
          v.kind = Kind::kBool;
          v.boolean = word == "true";
          return v;
        }
        // v still has its default kind, kNull, so nothing needs to be set.
        if (word == "null") return v;
        c_.Fail(v.pos, "expected a value");
      }
      default:
        if (ch == '-' || IsDigit(ch)) return ParseNumber();
        c_.FailHere("expected a value");
    }
  }

  Value ParseObject(int depth) {
    Value v;
    v.kind = Kind::kObject;
    v.pos = c_.Here();
    CheckDepth(c_, v.pos, depth);
    c_.Advance();  // '{'
    // The empty object is handled before the loop. Inside the loop a key must follow each comma,
    // which is how {"a":1,} is refused.
    Skip();
    if (c_.Peek() == '}') {
      c_.Advance();
      return v;
    }
    for (;;) {
      Skip();
      if (c_.AtEnd()) c_.Fail(v.pos, "object is not closed");
      if (c_.Peek() != '"') c_.FailHere("expected a string key");
      Pos key_pos = c_.Here();
      std::string key = ParseString();
      Skip();
      if (c_.Peek() != ':') c_.FailHere("expected ':' after the key");
      c_.Advance();
      Value member = ParseValue(depth);
      v.members.push_back(Member{std::move(key), key_pos, std::move(member)});
      Skip();
      if (c_.AtEnd()) c_.Fail(v.pos, "object is not closed");
      if (c_.Peek() == '}') {
        c_.Advance();
        return v;
      }
      if (c_.Peek() != ',') c_.FailHere("expected ',' or '}' in the object");
      c_.Advance();
    }
  }

  Value ParseArray(int depth) {
    Value v;
    v.kind = Kind::kList;
    v.pos = c_.Here();
    CheckDepth(c_, v.pos, depth);
    c_.Advance();  // '['
    // As with objects, only an empty array may close here; in [1,] ParseValue meets ']' and fails.
    Skip();
    if (c_.Peek() == ']') {
      c_.Advance();
      return v;
    }
    for (;;) {
      v.items.push_back(ParseValue(depth));
      Skip();
      if (c_.AtEnd()) c_.Fail(v.pos, "array is not closed");
      if (c_.Peek() == ']') {
        c_.Advance();
        return v;
      }
      if (c_.Peek() != ',') c_.FailHere("expected ',' or ']' in the array");
      c_.Advance();
    }
  }

  Value ParseNumber() {
    Value v;
    v.kind = Kind::kNumber;
    v.pos = c_.Here();
    v.integer = true;
    auto digits = [&] {
      size_t n = 0;
      while (!c_.AtEnd() && IsDigit(c_.Peek())) {
        v.text.push_back(c_.Take());
        ++n;
      }
      if (n == 0) c_.Fail(v.pos, "malformed number");
      return n;
    };
    if (c_.Peek() == '-') v.text.push_back(c_.Take());
    // Where the digits begin, after any sign. For -012 this is 1 and n is 3, and the '0' found
    // there is refused; a single 0 has n == 1 and passes.
    size_t first = v.text.size();
    size_t n = digits();
    if (n > 1 && v.text[first] == '0') c_.Fail(v.pos, "malformed number (leading zero)");
    if (c_.Peek() == '.') {
      v.integer = false;
      v.text.push_back(c_.Take());
      digits();
    }
    if (c_.Peek() == 'e' || c_.Peek() == 'E') {
      v.integer = false;
      v.text.push_back(c_.Take());
      if (c_.Peek() == '+' || c_.Peek() == '-') v.text.push_back(c_.Take());
      digits();
    }
    // What follows is not checked here: in 12abc the caller meets 'a' where it needs a comma or a
    // closing bracket, and fails.
    return v;
  }

  std::string ParseString() { return ReadString<JSONStrings>(c_); }

  Cursor c_;
};

template <class P>
Result<Value> Run(std::string_view text) {
  // Only Failure is caught; another exception, such as a failed allocation, passes through. On
  // failure the partial tree is dropped and the value is a default one.
  try {
    P parser(text);
    return {parser.Run(), nullptr};
  } catch (const Failure& f) {
    return {{}, std::make_shared<DecodeError>(f.pos, f.what)};
  }
}

}  // namespace

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::kNull: return "null";
    case Kind::kBool: return "a boolean";
    case Kind::kNumber: return "a number";
    case Kind::kString: return "a string";
    case Kind::kList: return "a list";
    case Kind::kObject: return "an object";
  }
  return "a value";
}

const Value* Value::Find(std::string_view key) const {
  // The search goes on after a match, which makes the last one win. The pointer leads into members
  // and holds only as long as that object is neither changed nor destroyed.
  const Value* found = nullptr;
  for (const Member& m : members)
    if (EqualFold(m.key, key)) found = &m.value;
  return found;
}

std::string DecodeError::Error() const {
  return "line " + std::to_string(pos_.line) + ", column " + std::to_string(pos_.column) + ": " + what_;
}

Result<Value> Decode(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // The whole text is passed on, blanks included, so that lines and columns count from its real
  // start. A comment before the '{' makes the text HCL.
  if (i < text.size() && text[i] == '{') return DecodeJSON(text);
  return DecodeHCL(text);
}

Result<Value> DecodeHCL(std::string_view text) { return Run<HCLParser>(text); }
Result<Value> DecodeJSON(std::string_view text) { return Run<JSONParser>(text); }

Result<std::int64_t> ParseInteger(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  unsigned base = 10;
  // A bare "0" stays decimal. "0x" without digits is too short for this branch, takes the octal
  // one and fails at the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  // Reached with nothing left for empty text or a lone sign.
  if (s.empty()) return {{}, MakeError("malformed integer")};
  // v collects the magnitude, and the negative side reaches one further: 2^63 against 2^63 - 1.
  const std::uint64_t limit = neg ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
  std::uint64_t v = 0;
  for (char ch : s) {
    unsigned d;
    if (IsDigit(ch)) {
      d = static_cast<unsigned>(ch - '0');
    } else if (base == 16 && IsHex(ch)) {
      d = static_cast<unsigned>(HexValue(ch));
    } else {
      return {{}, MakeError("malformed integer")};
    }
    // Catches 8 and 9 in an octal literal.
    if (d >= base) return {{}, MakeError("malformed integer")};
    // Tested before multiplying, so v cannot wrap. At v = 922337203685477580 in base 10, a
    // positive number may still take the digit 7, giving 9223372036854775807, but not 8.
    if (v > (limit - d) / base) return {{}, MakeError("integer out of range")};
    v = v * base + d;
  }
  // Negated while unsigned, because -2^63 has no positive counterpart in int64_t.
  return {neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v), nullptr};
}

Err DecodeText(const Value& v, std::string_view key, std::string& out) {
  switch (v.kind) {
    case Kind::kNull:
      return nullptr;
    case Kind::kString:
      out = v.text;
      return nullptr;
    case Kind::kNumber:
      if (v.integer) {
        // The literal as written, not its value: 017 gives "017", not "15".
        out = v.text;
        return nullptr;
      }
      break;
    default:
      break;
  }
  return std::make_shared<DecodeError>(v.pos, std::string(key) + ": expected a string, got " + std::string(KindName(v.kind)));
}

Err DecodeInt(const Value& v, std::string_view key, std::int64_t& out) {
  if (v.kind == Kind::kNull) return nullptr;
  if ((v.kind == Kind::kNumber && v.integer) || v.kind == Kind::kString) {
    auto r = ParseInteger(v.text);
    if (r.err) {
      // Recognizes ParseInteger's error by its exact wording, so the two texts must be changed
      // together. An out-of-range number in a string keeps its own message.
      std::string what = v.kind == Kind::kString && r.err->Error() == "malformed integer"
                             ? "expected an integer, got a string"
                             : r.err->Error();
      return std::make_shared<DecodeError>(v.pos, std::string(key) + ": " + what);
    }
    out = r.value;
    return nullptr;
  }
  // An integer was dealt with above, so a number that gets here has a fraction or an exponent.
  std::string got = v.kind == Kind::kNumber ? "a fractional number" : std::string(KindName(v.kind));
  return std::make_shared<DecodeError>(v.pos, std::string(key) + ": expected an integer, got " + got);
}

}  // namespace qv::hcl
