#pragma once
// Everything the codec knows of simdjson beyond its public parsing interface, in one place.
// Written against simdjson 3.0.1 (Debian's libsimdjson-dev); it relies on:
//  - the tape of a parsed document (dom::document::tape and string_buf): one 64-bit word per
//    value, the type in the top byte, a string's length and bytes in the string buffer, an
//    array's or object's end and member count in its word, a number's value in the next word
//    (simdjson's doc/tape.md); the reader walks it directly (element, Members below);
//  - the parser's implementation (dom::parser::implementation, a dom_parser_implementation):
//    stage1() alone over a whole text, its structural_indexes and n_structural_indexes, and
//    stage2_next() from next_structural_index into a document sized with
//    dom::document::allocate() and capacity(); the piecewise reader of large answers uses them
//    (Splitter below).
// None of this is promised across versions: another simdjson must be checked against these
// uses (the codec's tests, the fuzz targets' property that pieces and whole readings agree)
// before the version below is moved.
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

static_assert(simdjson::SIMDJSON_VERSION_MAJOR == 3 && simdjson::SIMDJSON_VERSION_MINOR == 0,
              "the codec is written for simdjson 3.0: it reads its tape and calls its parser's internal stages "
              "(client/codec/simdjson_internals.hpp); check those uses against the simdjson found "
              "before building with it");

namespace quorvane::codec {

// The parsed document is read straight from simdjson's tape, its documented flat form: one
// 64-bit word per value (the type in the top byte; for a string the offset of its length and
// bytes in the string buffer, for an array or object the index past its end and the number of
// its members; a number's value in the word that follows). Reading the words directly keeps the
// walk over a large answer far cheaper than going through the element objects.
enum class element_type : char {
  ARRAY = '[',
  OBJECT = '{',
  INT64 = 'l',
  UINT64 = 'u',
  DOUBLE = 'd',
  STRING = '"',
  BOOL = 't',
  NULL_VALUE = 'n',
};

struct Tape {
  const std::uint64_t* words;
  const std::uint8_t* strings;
};

constexpr std::uint64_t kPayloadMask = 0x00FFFFFFFFFFFFFFull;
constexpr std::uint32_t kCountSaturated = 0xFFFFFF;

// One value of the document: a position on the tape, with its word.
class element {
 public:
  element() = default;
  element(const Tape* tape, std::size_t at) : tape_(tape), at_(at), word_(tape->words[at]) {}
  char tag() const { return static_cast<char>(word_ >> 56); }
  element_type type() const {
    const char c = tag();
    return c == 'f' ? element_type::BOOL : static_cast<element_type>(c);
  }
  const std::uint8_t* string_at() const { return tape_->strings + (word_ & kPayloadMask); }
  std::string_view str() const {
    const std::uint8_t* p = string_at();
    std::uint32_t n;
    std::memcpy(&n, p, sizeof n);
    return {reinterpret_cast<const char*>(p + sizeof n), n};
  }
  bool boolean() const { return tag() == 't'; }
  std::int64_t i64() const { return static_cast<std::int64_t>(tape_->words[at_ + 1]); }
  std::uint64_t u64() const { return tape_->words[at_ + 1]; }
  double dbl() const {
    double d;
    std::memcpy(&d, &tape_->words[at_ + 1], sizeof d);
    return d;
  }
  // The position of the next value after this one.
  std::size_t after() const {
    switch (tag()) {
      case '[':
      case '{': return static_cast<std::uint32_t>(word_);
      case 'l':
      case 'u':
      case 'd': return at_ + 2;
      default: return at_ + 1;
    }
  }
  // Members of an array or object.
  std::size_t count() const {
    const auto c = static_cast<std::uint32_t>((word_ >> 32) & kCountSaturated);
    if (c < kCountSaturated) return c;
    std::size_t n = 0;
    for (std::size_t i = at_ + 1, stop = end(); i < stop; i = element(tape_, i).after()) ++n;
    return tag() == '{' ? n / 2 : n;
  }
  // The position of the closing bracket of an array or object.
  std::size_t end() const { return static_cast<std::uint32_t>(word_) - 1; }
  const Tape* tape() const { return tape_; }
  std::size_t at() const { return at_; }

 private:
  const Tape* tape_ = nullptr;
  std::size_t at_ = 0;
  std::uint64_t word_ = 0;
};

// Iterates the members of an array, for (element x : Elements(arr)), or of an object,
// for (auto field : Fields(obj)) with field.key and field.value.
template <bool kObject>
class Members {
 public:
  explicit Members(element c) : c_(c) {}
  struct field {
    std::string_view key;
    element value;
  };
  struct iterator {
    const Tape* tape;
    std::size_t at;  // the element, or the field's key
    auto operator*() const {
      if constexpr (kObject) return field{element(tape, at).str(), element(tape, at + 1)};
      else return element(tape, at);
    }
    iterator& operator++() {
      at = element(tape, kObject ? at + 1 : at).after();
      return *this;
    }
    bool operator!=(const iterator& o) const { return at != o.at; }
  };
  iterator begin() const { return {c_.tape(), c_.at() + 1}; }
  iterator end() const { return {c_.tape(), c_.end()}; }

 private:
  element c_;
};
using Elements = Members<false>;
using Fields = Members<true>;

// The tape of a parsed document.
inline Tape TapeOf(const simdjson::dom::document& doc) { return Tape{doc.tape.get(), doc.string_buf.get()}; }

// simdjson's two stages run apart: the first over a whole text (the structural index), the
// second over a part of that index, into a document of its own.
class Splitter {
 public:
  explicit Splitter(simdjson::dom::parser& parser) : parser_(parser) {}
  // Room for the structural index of a text of `size` bytes.
  bool Allocate(std::size_t size) { return parser_.allocate(size) == simdjson::SUCCESS; }
  std::uint32_t* Index() const { return parser_.implementation->structural_indexes.get(); }
  // The first stage over the whole text: its structural characters, Count() of them at Index().
  bool Stage1(std::string_view json) {
    return parser_.implementation->stage1(reinterpret_cast<const std::uint8_t*>(json.data()), json.size(),
                                          simdjson::stage1_mode::regular) == simdjson::SUCCESS;
  }
  std::size_t Count() const { return parser_.implementation->n_structural_indexes; }
  // The second stage over the value of `size` bytes from structural k, into doc: true when it
  // ends at structural `next`.
  bool Stage2(simdjson::dom::document& doc, std::size_t size, std::size_t k, std::size_t next) {
    if (doc.capacity() < size && doc.allocate(size) != simdjson::SUCCESS) return false;
    auto* impl = parser_.implementation.get();
    impl->next_structural_index = static_cast<std::uint32_t>(k);
    return impl->stage2_next(doc) == simdjson::SUCCESS && impl->next_structural_index == next;
  }

 private:
  simdjson::dom::parser& parser_;
};

}  // namespace quorvane::codec
