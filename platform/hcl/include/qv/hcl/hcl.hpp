#pragma once
// Decoder for configuration text: HCL, or JSON when the first non-blank character is '{'.
//
// HCL accepted here:
//   key = value          attributes; a key is a name (letters, digits, '_', '-', '.') or a
//                        quoted string; items may be separated by commas or by nothing
//   key "label" { ... }  blocks; each label nests one object level
//   "text" with the escapes \n \t \r \\ \" \a \b \f \v \NNN (octal) \xHH \uHHHH \UHHHHHHHH,
//   numbers (123, -4, 0x1F, 017, 1.5, 2e10), true / false, lists [a, b,] and objects { ... }
//   comments: # and // to the end of the line, /* ... */
// JSON is read strictly (RFC 8259); the top level must be an object.
//
// Errors carry the line and column (both from 1; columns count characters) and describe the
// problem without quoting the text, which may hold secrets. Nesting is limited to kMaxDepth
// levels, numbers are kept as written and only converted, range-checked, on demand.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qv/core/ascii.hpp"
#include "quorvane/qv/errors.hpp"

namespace qv::hcl {

inline constexpr int kMaxDepth = 64;

struct Pos {
  int line = 1;
  int column = 1;
  bool operator==(const Pos&) const = default;
};

enum class Kind { kNull, kBool, kNumber, kString, kList, kObject };

// "null", "a boolean", "a number", "a string", "a list", "an object".
std::string_view KindName(Kind kind);

struct Member;

struct Value {
  Kind kind = Kind::kNull;
  Pos pos;                      // where the value starts
  bool boolean = false;         // kBool
  bool integer = false;         // kNumber: written without fraction or exponent
  std::string text;             // kString: the decoded text; kNumber: the literal as written
  std::vector<Value> items;     // kList
  std::vector<Member> members;  // kObject, in the order written; a key may occur more than once

  // The value of the last member whose key equals `key` without regard to ASCII letter case,
  // or null.
  const Value* Find(std::string_view key) const;
};

struct Member {
  std::string key;
  Pos key_pos;
  Value value;
};

// A decoding error: "line L, column C: what".
class DecodeError : public ErrorValue {
 public:
  DecodeError(Pos pos, std::string what) : pos_(pos), what_(std::move(what)) {}
  std::string Error() const override;
  Pos pos() const { return pos_; }
  const std::string& what() const { return what_; }

 private:
  Pos pos_;
  std::string what_;
};

// JSON when the first character other than white space is '{', HCL otherwise. The result is
// an object; an empty text gives an empty object.
Result<Value> Decode(std::string_view text);
Result<Value> DecodeHCL(std::string_view text);
Result<Value> DecodeJSON(std::string_view text);

inline bool EqualFold(std::string_view a, std::string_view b) { return EqualFoldASCII(a, b); }

// An integer literal: optional '-' or '+', then decimal digits, 0x/0X and hex digits, or a
// leading 0 and octal digits. Fails when it is malformed or does not fit in 64 bits.
Result<std::int64_t> ParseInteger(std::string_view literal);

// Field conversions; `key` names the field in the error. A null value leaves `out` as it is.
// Text: a string, or an integer number taken as written.
Err DecodeText(const Value& v, std::string_view key, std::string& out);
// Integer: an integer number, or a string holding one; within 64 bits.
Err DecodeInt(const Value& v, std::string_view key, std::int64_t& out);

// A declarative table of a record's fields and their keys. Decode sets each field whose key
// the object holds (keys matched without regard to letter case, the last occurrence wins);
// keys that match no field are ignored. On error `out` is left unchanged.
template <class T>
class Fields {
 public:
  Fields& Text(std::string key, std::string T::*member) {
    entries_.push_back({std::move(key), member, nullptr});
    return *this;
  }
  Fields& Int(std::string key, std::int64_t T::*member) {
    entries_.push_back({std::move(key), nullptr, member});
    return *this;
  }

  Err Decode(const Value& object, T& out) const {
    if (object.kind != Kind::kObject) return std::make_shared<DecodeError>(object.pos, "expected an object");
    T next = out;
    for (const Member& m : object.members) {
      for (const Entry& f : entries_) {
        if (!EqualFold(m.key, f.key)) continue;
        Err e = f.text ? DecodeText(m.value, f.key, next.*(f.text)) : DecodeInt(m.value, f.key, next.*(f.integer));
        if (e) return e;
        break;
      }
    }
    out = std::move(next);
    return nullptr;
  }

 private:
  struct Entry {
    std::string key;
    std::string T::*text;
    std::int64_t T::*integer;
  };
  std::vector<Entry> entries_;
};

}  // namespace qv::hcl
