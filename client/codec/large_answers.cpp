// The codec's piecewise reader of large answers.
//
// The parsed form of a whole document takes about three times its text (the structural index,
// the tape, the strings), on top of the text and of the typed result. A large answer is read
// in pieces instead: simdjson's first stage alone finds the document's structural characters,
// a walk over them finds the pieces (a record's members, the elements of its lists of records,
// or the elements of a list), and each piece is parsed on its own (the second stage runs on
// its part of the index, so the text is scanned once) and read as usual. The part
// of the structural index the walk has passed is given back as it goes. Whatever the walk does
// not expect (a syntax fault, a key with an escape, broken UTF-8, a number too long) sends the
// answer to the whole reading instead, which reports it as usual; what the pieces had read is
// then read again the same way.
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "quorvane/codec.hpp"
#include "quorvane/codec/reader.hpp"

namespace quorvane::codec {

namespace {

// Answers from this size up are read in pieces (unless the codec's cache may keep the parsed
// form of a whole one warm).
constexpr std::size_t kPiecesFrom = std::size_t{4} << 20;
std::atomic<std::size_t> g_pieces_from{kPiecesFrom};

}  // namespace

// The parser whose first stage finds the structural characters of a whole large document.
simdjson::dom::parser& ThreadSplitter() {
  thread_local simdjson::dom::parser splitter;
  return splitter;
}

namespace {

// How a structural character changes the depth: +1 for an opening bracket, -1 for a closing one.
struct DepthStep {
  signed char step[256] = {};
  constexpr DepthStep() {
    step[static_cast<unsigned char>('{')] = step[static_cast<unsigned char>('[')] = 1;
    step[static_cast<unsigned char>('}')] = step[static_cast<unsigned char>(']')] = -1;
  }
};
constexpr DepthStep kDepthStep;

class Pieces {
 public:
  Pieces(Reader& r, std::string_view json) : r_(r), json_(json), dom_(ThreadParser()), split_(ThreadSplitter()) {}

  // Reads the document into v (a record, or a list of records); false when it must be read
  // whole instead.
  bool Read(const TypeDesc& t, void* v) {
    if (!split_.Allocate(json_.size())) return false;
    // The index is written once and walked once: whole huge pages take one fault per 2 MiB.
    detail::AdviseHugePages(split_.Index(), (json_.size() + 1) * sizeof(uint32_t));
    if (!split_.Stage1(json_)) return false;
    idx_ = split_.Index();
    n_ = split_.Count();
    if (n_ == 0) return false;
    size_t end = 0;
    bool ok = false;
    if (t.kind == Kind::kRecord && At(0) == '{') ok = ReadRecord(0, t.record(), v, end);
    else if (t.kind == Kind::kList && At(0) == '[') ok = ReadListOfRecords(0, t, v, end);
    return ok && end == n_;
  }

 private:
  char At(size_t k) const { return json_[idx_[k]]; }

  // The structural past the value that starts at structural k.
  bool Skip(size_t k, size_t& next) const {
    const char c = At(k);
    if (c != '{' && c != '[') {
      next = k + 1;
      return next <= n_;
    }
    int depth = 0;
    for (size_t j = k; j < n_; ++j) {
      depth += kDepthStep.step[static_cast<unsigned char>(At(j))];
      if (depth == 0) {
        next = j + 1;
        return true;
      }
    }
    return false;
  }
  // The text of the value from structural k up to structural `next`.
  std::string_view Text(size_t k, size_t next) const {
    const size_t from = idx_[k];
    const size_t to = At(next - 1) == '}' || At(next - 1) == ']' ? idx_[next - 1] + 1
                      : next < n_                                 ? idx_[next]
                                                                  : json_.size();
    return json_.substr(from, to - from);
  }
  // The key whose opening quote is structural k, when it holds no escape.
  bool Key(size_t k, std::string_view& key) const {
    if (At(k) != '"') return false;
    const size_t from = idx_[k] + 1;
    const size_t close = json_.find('"', from);
    if (close == std::string_view::npos || (k + 1 < n_ && close >= idx_[k + 1])) return false;
    key = json_.substr(from, close - from);
    return key.find('\\') == std::string_view::npos;
  }

  // Parses the piece from structural k up to structural `next` on its own and reads it with
  // f(root element).
  template <class F>
  bool Piece(size_t k, size_t next, F&& f) {
    simdjson::dom::document& doc = dom_.doc;
    const std::string_view raw = Text(k, next);
    if (At(k) == '{' || At(k) == '[') {
      // An object or a list: the second stage runs on the part of the index the first stage
      // already found, into a tape sized for the piece.
      if (!split_.Stage2(doc, raw.size(), k, next)) return false;
    } else {
      // A single value. It lies inside the document, whose padding follows its end: the parser
      // may read past the piece's end, as it needs to.
      if (dom_.parse(raw.data(), raw.size(), false).error()) return false;
    }
    Tape tape = TapeOf(doc);
    f(element(&tape, 1));
    return true;
  }

  // The record whose '{' is structural k; `end` is set past its '}'.
  bool ReadRecord(size_t k, const RecordDesc& rd, void* rec, size_t& end) {
    size_t at = k + 1;
    if (at < n_ && At(at) == '}') {
      end = at + 1;
      return true;
    }
    Given given(r_.given_more);
    for (;;) {
      std::string_view key;
      if (at + 2 >= n_ || !Key(at, key) || At(at + 1) != ':') return false;
      const size_t value = at + 2;
      int idx = rd.Find(key);
      if (idx < 0) idx = rd.FindFold(key);
      const FieldDesc* f = idx >= 0 ? &rd.fields[static_cast<size_t>(idx)] : nullptr;
      // A list of records is read element by element; any other value is one piece.
      const bool records =
          f && At(value) == '[' && f->kind == Kind::kList && f->type->elem->elem->kind == Kind::kRecord;
      size_t next;
      if (records) {
        r_.record = rd.name;
        r_.key = f->key;
        if (!ReadListOfRecords(value, *f->type->elem, r_.Present(*f->type, static_cast<char*>(rec) + f->offset), next))
          return false;
      } else {
        if (!Skip(value, next) || next >= n_) return false;
      }
      if (next >= n_) return false;
      if (!f) {
        // A member the record does not know: parsed all the same, so that a fault in it is
        // found as the whole reading finds it.
        if (!Piece(value, next, [](element) {})) return false;
      } else if (!records) {
        const FieldDesc& fd = *f;
        void* slot = static_cast<char*>(rec) + fd.offset;
        if (!Piece(value, next, [&](element e) {
              if (e.type() == element_type::NULL_VALUE) {
                if (!fd.required) fd.type->opt_reset(slot);
                return;
              }
              if (given.Again(fd)) fd.type->opt_reset(slot);
              r_.record = rd.name;
              r_.key = fd.key;
              r_.Read(e, *fd.type, slot);
            }))
          return false;
      }
      GiveBack(next);
      if (At(next) == '}') {
        end = next + 1;
        r_.record = {};
        r_.key = {};
        return true;
      }
      if (At(next) != ',') return false;
      at = next + 1;
    }
  }

  // The list whose '[' is structural k; `end` is set past its ']'. Only the elements that can
  // be records get places (and are remembered); the first other one is the mismatch reported,
  // in its place in the data.
  bool ReadListOfRecords(size_t k, const TypeDesc& t, void* list, size_t& end) {
    std::vector<std::pair<uint32_t, uint32_t>> fits;  // each element's first and past structural
    size_t unfit_at = static_cast<size_t>(-1);        // how many fitting elements came before it
    std::pair<uint32_t, uint32_t> unfit{};
    size_t at = k + 1;
    if (at < n_ && At(at) == ']') {
      at += 1;
    } else {
      for (;;) {
        size_t next;
        if (at >= n_ || !Skip(at, next) || next >= n_) return false;
        if (At(at) == '{' || At(at) == 'n') {
          fits.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(next));
        } else if (unfit_at == static_cast<size_t>(-1)) {
          unfit_at = fits.size();
          unfit = {static_cast<uint32_t>(at), static_cast<uint32_t>(next)};
        } else if (!Piece(at, next, [](element) {})) {
          return false;  // a later element that fits no record is still parsed, for its faults
        }
        if (At(next) == ']') {
          at = next + 1;
          break;
        }
        if (At(next) != ',') return false;
        at = next + 1;
      }
    }
    end = at;
    char* slot = static_cast<char*>(r_.ResetList(t, list, fits.size()));
    const RecordDesc& rd = t.elem->record();
    auto report_unfit = [&] { return Piece(unfit.first, unfit.second, [&](element e) { r_.Mismatch(e, *t.elem); }); };
    for (size_t i = 0; i < fits.size(); ++i) {
      if (i == unfit_at && !report_unfit()) return false;
      if (!Piece(fits[i].first, fits[i].second, [&](element e) {
            if (e.type() == element_type::OBJECT) r_.ReadRecord(e, rd, slot);
          }))
        return false;
      slot += t.elem_size;
      GiveBack(fits[i].second);
    }
    if (unfit_at == fits.size() && !report_unfit()) return false;
    return true;
  }

  // Gives back the structural index before structural k (the walk never looks back), a huge
  // page at a time: up to the last huge-page boundary passed, from the first whole page not
  // given back yet (the index's start need not lie on a huge page).
  void GiveBack(size_t k) {
    constexpr std::uintptr_t kHuge = detail::kHugeChunk - 1;
    constexpr std::uintptr_t kPage = 4095;
    const auto base = reinterpret_cast<std::uintptr_t>(idx_);
    const std::uintptr_t from = (base + given_back_ + kPage) & ~kPage;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(idx_ + k) & ~kHuge;
    if (to > from) {
      ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
      given_back_ = to - base;
    }
  }

  Reader& r_;
  std::string_view json_;
  simdjson::dom::parser& dom_;
  Splitter split_;
  const uint32_t* idx_ = nullptr;
  size_t n_ = 0;
  std::size_t given_back_ = 0;
};

}  // namespace

// Whether a record (or a list of records) is read leniently, as pieces are.
bool ReadsInPieces(const TypeDesc& t) {
  return (t.kind == Kind::kRecord && !t.record().has_required) || (t.kind == Kind::kList && t.elem->kind == Kind::kRecord);
}

// Reads a large answer in pieces (see Pieces); false when it is to be read whole. With `err`
// the result of the reading.
bool ReadInPieces(const TypeDesc& type, void* value, std::string_view json, std::size_t spare, qv::Err& err) {
  if (json.size() < g_pieces_from.load(std::memory_order_relaxed) || json.size() <= CodecCache() / 4 ||
      spare < simdjson::SIMDJSON_PADDING)
    return false;
  const TypeDesc* t = &type;
  void* v = value;
  bool emplaced = false;
  if (t->kind == Kind::kOptional) {
    if (!ReadsInPieces(*t->elem)) return false;
    if (!t->opt_has(v)) {
      t->opt_emplace(v, nullptr);
      emplaced = true;
    }
    v = const_cast<void*>(t->opt_get(v));
    t = t->elem;
  } else if (!ReadsInPieces(*t)) {
    return false;
  }
  // Only into an empty target (a new answer's), so that going over to the whole reading after
  // a fault can start again from empty, as the whole reading would have.
  if (t->kind == Kind::kRecord) {
    const RecordDesc& rd = t->record();
    for (const auto& f : rd.fields)
      if (f.type->opt_has(static_cast<char*>(v) + f.offset) || (f.type->opt_null && f.type->opt_null(static_cast<char*>(v) + f.offset)))
        return false;
  } else if (t->list_size(v) != 0) {
    return false;
  }
  Reader r;
  r.arena = ArenaFor(*t, v, ArenaHint(json.size()));
  r.heap_left = ReadingBudget(json.size());
  bool done = false;
  {
    BudgetScope budget(r.arena, json.size());
    try {
      done = Pieces(r, json).Read(*t, v);
    } catch (const ArenaLimit&) {
      err = OutOfMemory(true);
      return true;
    } catch (const std::bad_alloc&) {
      err = OutOfMemory(false);
      return true;
    }
  }
  if (!done) {
    if (emplaced) type.opt_reset(value);
    else if (t->kind == Kind::kRecord) t->record_reset(v);
    else t->list_reset(v, 0, nullptr);
    return false;
  }
  err = r.first;
  return true;
}

}  // namespace quorvane::codec

namespace quorvane::detail {
void SetPiecesFrom(std::size_t bytes) { codec::g_pieces_from.store(bytes, std::memory_order_relaxed); }
}  // namespace quorvane::detail
