#pragma once
// Storage of the record template's values: the text and list types, the box of large nested
// records, and the arena that holds what one decoded answer is made of.
//
// A decoded answer is thousands of small strings, lists and records. Allocating each one on
// the heap made decoding cost far more than parsing, so the codec places them in an arena that
// the decoded record owns (ArenaHold, a base of every record) and frees in a few large blocks.
// Values keep value semantics all the same:
//  - a copy of any value is a deep copy on the heap, independent of the arena;
//  - a move carries the storage along; the arena travels with the record that holds it, and
//    a nested value can only be read (getters are const), so what lives in an arena never
//    leaves the record that owns the arena;
//  - assigning to a value that lives in an arena stores the new content on the heap.
// The arena's memory is given back at once, when the record that holds it ends. Lists and
// boxes in an arena skip the destructors of values that own nothing outside it (ArenaTrivial
// below); the destructors of the others (any-values, and what holds them) still run and free
// their heap parts.
#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvane {

class Text;
template <class T>
class List;
template <class T>
struct MapEntry;
template <class T>
class OptionalBox;
template <class S>
class Nullable;

namespace detail {
struct StorageAccess;

// The places of n map keys (texts `stride` bytes apart, from `first`) in byte order of the
// keys, keeping of equal keys only the last one; answers true (and leaves `keep` alone) when
// they are in order already with no key twice.
bool OrderKeepingLast(const Text* first, std::size_t stride, std::size_t n, std::vector<std::uint32_t>& keep);

// Memory for large buffers in whole 2 MiB huge pages (a multiple of kHugeChunk bytes, aligned
// to it): one page fault per 2 MiB instead of one per 4 KiB. Chunks of exactly kHugeChunk
// given back are kept for reuse as far as the codec's cache allows.
inline constexpr std::size_t kHugeChunk = std::size_t{2} << 20;
void* TakeHugeChunks(std::size_t bytes);
void GiveHugeChunks(void* mem, std::size_t bytes);
// Asks the kernel to back the whole 2 MiB pages within [p, p + n) with huge pages.
void AdviseHugePages(void* p, std::size_t n);
// Bytes that the chunks of every arena of the process hold at this moment (what decoded
// records keep of their answers), for tests and measurements.
std::size_t LiveArenaBytes();

// Whether a value that the codec placed in an arena owns nothing outside the arena, so that
// its destructor has nothing to do and is skipped when the arena's lists and boxes end. Texts,
// lists, maps and records built by the codec keep everything in the arena; only any-values
// (and what holds them) own heap memory. Arena storage is never grown or refilled in place
// from outside the codec: a list that grows moves to the heap first.
template <class T>
struct ArenaTrivial {
  static bool get() {
    if constexpr (requires { T::QvArenaTrivial(); }) return T::QvArenaTrivial();
    else return std::is_trivially_destructible_v<T>;
  }
};
template <>
struct ArenaTrivial<Text> {
  static bool get() { return true; }
};
template <class T>
struct ArenaTrivial<List<T>> {
  static bool get() { return ArenaTrivial<T>::get(); }
};
template <class T>
struct ArenaTrivial<MapEntry<T>> {
  static bool get() { return ArenaTrivial<T>::get(); }
};
template <class T>
struct ArenaTrivial<std::optional<T>> {
  static bool get() { return ArenaTrivial<T>::get(); }
};
template <class T>
struct ArenaTrivial<OptionalBox<T>> {
  static bool get() { return ArenaTrivial<T>::get(); }
};
template <class S>
struct ArenaTrivial<Nullable<S>> {
  static bool get() { return ArenaTrivial<S>::get(); }
};
}  // namespace detail

// The most memory the codec keeps between answers for the next ones (freed arena chunks, the
// JSON parser's buffers, the writer's buffers). The default keeps a few MiB; callers that
// decode one large answer after another can allow more for the speed of warm memory, or 0 to
// keep nothing.
inline constexpr std::size_t kDefaultCodecCache = std::size_t{4} << 20;
std::size_t CodecCache();
void SetCodecCache(std::size_t bytes);

namespace detail {
// Answers from this size up (4 MiB unless set) are read in pieces, when the codec's cache is
// too small to keep one parsed whole. For tests and fuzzing, which read small texts the way
// large answers are read.
void SetPiecesFrom(std::size_t bytes);
}  // namespace detail

// A bump allocator in chunks; everything is freed when it ends.
class Arena {
 public:
  // `hint`: how many bytes are likely to be needed (the first chunk is about that large).
  explicit Arena(std::size_t hint = 0);
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* Allocate(std::size_t n, std::size_t align) {
    std::uintptr_t p = (cur_ + (align - 1)) & ~static_cast<std::uintptr_t>(align - 1);
    if (p + n <= end_) {
      cur_ = p + n;
      return reinterpret_cast<void*>(p);
    }
    return AllocateSlow(n, align);
  }
  // A NUL-terminated copy of s.
  char* CopyText(std::string_view s) {
    const std::size_t n = s.size();
    char* p = static_cast<char*>(Allocate(n + 1, 1));
    const char* q = s.data();
    // Most texts are short: copy them with two overlapping loads instead of a call.
    if (n >= 8 && n <= 16) {
      std::memcpy(p, q, 8);
      std::memcpy(p + n - 8, q + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(p, q, 4);
      std::memcpy(p + n - 4, q + n - 4, 4);
    } else if (n > 16) {
      std::memcpy(p, q, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) p[i] = q[i];
    }
    p[n] = '\0';
    return p;
  }
  // Takes over every chunk of `other`, which is left empty.
  void Adopt(Arena& other) noexcept;
  // Bytes held in chunks.
  std::size_t Reserved() const { return reserved_; }
  // The most bytes the arena may hold in chunks: an allocation that would need more throws
  // ArenaLimit (a std::bad_alloc). No limit by default.
  void SetLimit(std::size_t bytes) { limit_ = bytes; }
  std::size_t Limit() const { return limit_; }

 private:
  struct Chunk;
  void* AllocateSlow(std::size_t n, std::size_t align);
  void AddChunk(std::size_t at_least);
  std::uintptr_t cur_ = 0;
  std::uintptr_t end_ = 0;
  Chunk* chunks_ = nullptr;
  std::size_t next_size_;
  std::size_t reserved_ = 0;
  std::size_t limit_ = static_cast<std::size_t>(-1);
};

// Thrown when an arena would grow past its limit.
struct ArenaLimit : std::bad_alloc {
  const char* what() const noexcept override { return "arena limit reached"; }
};

// The arena of a record that was decoded: made on first use, carried along by moves, never
// by copies (a copy holds its content on the heap). A record that is assigned (moved or
// copied into) takes the other's arena and frees its own once its old values are replaced
// (codec::MoveRecord): it holds the arena of what it holds now, however many answers were
// assigned to it before. The hold itself is not assignable: the arena must outlive the values
// that are replaced.
class ArenaHold {
 public:
  ArenaHold() noexcept = default;
  ArenaHold(const ArenaHold&) noexcept {}
  ArenaHold(ArenaHold&& o) noexcept : a_(o.a_) { o.a_ = nullptr; }
  ArenaHold& operator=(const ArenaHold&) = delete;
  ArenaHold& operator=(ArenaHold&&) = delete;
  ~ArenaHold() { delete a_; }

 private:
  friend struct detail::StorageAccess;
  Arena* a_ = nullptr;
};

// Text: a UTF-8 string, always NUL-terminated. It reads like std::string_view and converts to
// std::string and std::string_view where those are expected.
class Text {
 public:
  using size_type = std::size_t;
  using value_type = char;
  using const_iterator = const char*;
  using iterator = const char*;
  static constexpr size_type npos = std::string_view::npos;

  Text() noexcept : p_(kEmpty), n_(0), heap_(0) {}
  Text(std::string_view s) : Text() { assign(s); }
  Text(const char* s) : Text(std::string_view(s)) {}
  Text(const char* s, size_type n) : Text(std::string_view(s, n)) {}
  Text(const std::string& s) : Text(std::string_view(s)) {}
  Text(const Text& o) : Text(o.view()) {}
  Text(Text&& o) noexcept : p_(o.p_), n_(o.n_), heap_(o.heap_) { o.SetEmpty(); }
  Text& operator=(const Text& o) {
    if (this != &o) assign(o.view());
    return *this;
  }
  Text& operator=(Text&& o) noexcept {
    if (this != &o) {
      Release();
      p_ = o.p_;
      n_ = o.n_;
      heap_ = o.heap_;
      o.SetEmpty();
    }
    return *this;
  }
  Text& operator=(std::string_view s) { return assign(s); }
  Text& operator=(const char* s) { return assign(std::string_view(s)); }
  Text& operator=(const std::string& s) { return assign(std::string_view(s)); }
  ~Text() { Release(); }

  Text& assign(std::string_view s) {
    if (s.empty()) {
      clear();
      return *this;
    }
    char* p = new char[s.size() + 1];  // copied first: s may be a view of this text
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    Release();
    p_ = p;
    n_ = s.size();
    heap_ = 1;
    return *this;
  }
  void clear() noexcept {
    Release();
    SetEmpty();
  }

  const char* data() const noexcept { return p_; }
  const char* c_str() const noexcept { return p_; }
  size_type size() const noexcept { return n_; }
  size_type length() const noexcept { return n_; }
  bool empty() const noexcept { return n_ == 0; }
  const char* begin() const noexcept { return p_; }
  const char* end() const noexcept { return p_ + n_; }
  const char* cbegin() const noexcept { return p_; }
  const char* cend() const noexcept { return p_ + n_; }
  char operator[](size_type i) const noexcept { return p_[i]; }
  char at(size_type i) const {
    if (i >= n_) throw std::out_of_range("Text::at");
    return p_[i];
  }
  char front() const noexcept { return p_[0]; }
  char back() const noexcept { return p_[n_ - 1]; }

  std::string_view view() const noexcept { return {p_, static_cast<size_type>(n_)}; }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return std::string(view()); }
  std::string str() const { return std::string(view()); }

  size_type find(std::string_view s, size_type pos = 0) const noexcept { return view().find(s, pos); }
  size_type find(char c, size_type pos = 0) const noexcept { return view().find(c, pos); }
  size_type rfind(std::string_view s, size_type pos = npos) const noexcept { return view().rfind(s, pos); }
  size_type rfind(char c, size_type pos = npos) const noexcept { return view().rfind(c, pos); }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
  bool contains(std::string_view s) const noexcept { return view().find(s) != npos; }
  std::string substr(size_type pos = 0, size_type n = npos) const { return std::string(view().substr(pos, n)); }
  int compare(std::string_view s) const noexcept { return view().compare(s); }

  friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == std::string_view(b); }
  friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == std::string_view(b); }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) noexcept { return a.view() <=> b.view(); }
  friend std::strong_ordering operator<=>(const Text& a, const char* b) noexcept { return a.view() <=> std::string_view(b); }
  friend std::strong_ordering operator<=>(const Text& a, const std::string& b) noexcept {
    return a.view() <=> std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const Text& a, std::string_view b) noexcept { return a.view() <=> b; }
  friend std::string operator+(const Text& a, std::string_view b) { return Cat(a.view(), b); }
  friend std::string operator+(std::string_view a, const Text& b) { return Cat(a, b.view()); }
  friend std::string operator+(const Text& a, const std::string& b) { return Cat(a.view(), b); }
  friend std::string operator+(const std::string& a, const Text& b) { return Cat(a, b.view()); }
  friend std::string operator+(const Text& a, const char* b) { return Cat(a.view(), b); }
  friend std::string operator+(const char* a, const Text& b) { return Cat(a, b.view()); }
  friend std::string operator+(const Text& a, const Text& b) { return Cat(a.view(), b.view()); }
  friend std::ostream& operator<<(std::ostream& os, const Text& t);

 private:
  friend struct detail::StorageAccess;
  static constexpr const char* kEmpty = "";
  static std::string Cat(std::string_view a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + b.size());
    s.append(a).append(b);
    return s;
  }
  void SetEmpty() noexcept {
    p_ = kEmpty;
    n_ = 0;
    heap_ = 0;
  }
  void Release() noexcept {
    if (heap_) FreeHeap(p_);
  }
  // Frees the characters of a heap text (out of line: the compiler cannot tell the heap flag
  // apart from the empty text's literal and would warn of freeing it).
  static void FreeHeap(const char* p) noexcept;
  const char* p_;
  size_type n_ : 63;
  size_type heap_ : 1;  // p_ was allocated by this text (else: an arena's, or the empty text)
};

// A list: a contiguous sequence, like std::vector, read through iterators, indexes, size()
// and empty(). It is made from a std::vector or a brace list and converts to a std::vector.
template <class T>
class List {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  List() noexcept : data_(nullptr), size_(0), cap_(0), heap_(0) {}
  List(std::initializer_list<T> il) : List() {
    reserve(il.size());
    for (const T& e : il) emplace_back(e);
  }
  template <class U>
    requires std::constructible_from<T, const U&>
  List(const std::vector<U>& v) : List() {
    reserve(v.size());
    for (const U& e : v) emplace_back(e);
  }
  List(const List& o) : List() {
    reserve(o.size());
    for (const T& e : o) emplace_back(e);
  }
  List(List&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_), heap_(o.heap_) { o.SetEmpty(); }
  List& operator=(const List& o) {
    if (this != &o) {
      List copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  List& operator=(List&& o) noexcept {
    if (this != &o) {
      Release();
      data_ = o.data_;
      size_ = o.size_;
      cap_ = o.cap_;
      heap_ = o.heap_;
      o.SetEmpty();
    }
    return *this;
  }
  ~List() { Release(); }

  size_type size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  size_type capacity() const noexcept { return cap_; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  const T* cbegin() const noexcept { return data_; }
  const T* cend() const noexcept { return data_ + size_; }
  T& operator[](size_type i) noexcept { return data_[i]; }
  const T& operator[](size_type i) const noexcept { return data_[i]; }
  const T& at(size_type i) const {
    if (i >= size_) throw std::out_of_range("List::at");
    return data_[i];
  }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  void reserve(size_type n) {
    if (n > cap_ || (!heap_ && n > size_)) Regrow(n);
  }
  template <class... A>
  T& emplace_back(A&&... a) {
    if (size_ == cap_ || !heap_) Regrow(std::max<size_type>(cap_ ? 2 * static_cast<size_type>(cap_) : 4, size_ + 1));
    T* e = ::new (static_cast<void*>(data_ + size_)) T(std::forward<A>(a)...);
    ++size_;
    return *e;
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  void pop_back() noexcept { data_[--size_].~T(); }  // (an arena list keeps its storage)
  void clear() noexcept {
    std::destroy(data_, data_ + size_);
    size_ = 0;
    if (!heap_) SetEmpty();  // arena storage is not refilled
  }

  template <class U>
    requires std::constructible_from<U, const T&>
  operator std::vector<U>() const {
    return std::vector<U>(begin(), end());
  }

  friend bool operator==(const List& a, const List& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
  template <class U>
  friend bool operator==(const List& a, const std::vector<U>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  friend struct detail::StorageAccess;
  void SetEmpty() noexcept {
    data_ = nullptr;
    size_ = 0;
    cap_ = 0;
    heap_ = 0;
  }
  void Release() noexcept {
    if (heap_) {
      std::destroy(data_, data_ + size_);
      std::allocator<T>().deallocate(data_, cap_);
    } else if (size_ && !detail::ArenaTrivial<T>::get()) {
      std::destroy(data_, data_ + size_);
    }
  }
  // Moves the elements into new heap storage of n places.
  void Regrow(size_type n) {
    if (n > 0x7fffffffu) throw std::length_error("List too long");
    T* fresh = std::allocator<T>().allocate(n);
    std::uninitialized_move(data_, data_ + size_, fresh);
    const std::uint32_t keep = size_;
    Release();
    data_ = fresh;
    size_ = keep;
    cap_ = static_cast<std::uint32_t>(n);
    heap_ = 1;
  }
  T* data_;
  std::uint32_t size_;
  std::uint32_t cap_ : 31;
  std::uint32_t heap_ : 1;  // data_ was allocated by this list (else: an arena's)
};

// A map from text keys, kept in byte order of its keys (as it is written). It reads like
// std::map (find, at, count, contains, iteration over entries with .first and .second), is
// made from a std::map or a brace list of {key, value} and converts to a std::map.
// One entry of a Map.
template <class T>
struct MapEntry {
  Text first;
  T second;
  friend bool operator==(const MapEntry& a, const MapEntry& b) {
    return a.first == b.first.view() && a.second == b.second;
  }
};

template <class T>
class Map {
 public:
  using value_type = MapEntry<T>;
  using key_type = Text;
  using mapped_type = T;
  using size_type = std::size_t;
  using const_iterator = const value_type*;
  using iterator = const value_type*;

  Map() = default;
  Map(std::initializer_list<value_type> il) {
    for (const value_type& e : il) insert_or_assign(e.first, e.second);
  }
  template <class K, class U>
    requires std::constructible_from<T, const U&>
  Map(const std::map<K, U>& m) {
    entries_.reserve(m.size());
    for (const auto& [k, v] : m) entries_.emplace_back(value_type{Text(std::string_view(k)), T(v)});
  }

  size_type size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  const value_type* begin() const noexcept { return entries_.begin(); }
  const value_type* end() const noexcept { return entries_.end(); }
  const value_type* cbegin() const noexcept { return entries_.begin(); }
  const value_type* cend() const noexcept { return entries_.end(); }

  const value_type* find(std::string_view k) const noexcept {
    const value_type* at = LowerBound(k);
    return at != end() && at->first == k ? at : end();
  }
  size_type count(std::string_view k) const noexcept { return find(k) != end() ? 1 : 0; }
  bool contains(std::string_view k) const noexcept { return find(k) != end(); }
  const T& at(std::string_view k) const {
    const value_type* e = find(k);
    if (e == end()) throw std::out_of_range("Map::at");
    return e->second;
  }
  T& at(std::string_view k) { return const_cast<T&>(static_cast<const Map&>(*this).at(k)); }
  // The value under k, inserted empty when there is none.
  T& operator[](std::string_view k) { return Slot(k).second; }
  // Inserts {k, v} unless k is there; answers the entry and whether it was inserted.
  std::pair<const value_type*, bool> emplace(std::string_view k, T v) {
    const value_type* at = LowerBound(k);
    if (at != end() && at->first == k) return {at, false};
    return {InsertAt(static_cast<size_type>(at - begin()), k, std::move(v)), true};
  }
  std::pair<const value_type*, bool> insert(value_type e) { return emplace(e.first, std::move(e.second)); }
  void insert_or_assign(std::string_view k, T v) { Slot(k).second = std::move(v); }
  size_type erase(std::string_view k) {
    const value_type* e = find(k);
    if (e == end()) return 0;
    List<value_type> rest;
    rest.reserve(size() - 1);
    for (auto& x : entries_)
      if (&x != e) rest.emplace_back(std::move(x));
    entries_ = std::move(rest);
    return 1;
  }
  void clear() noexcept { entries_.clear(); }

  template <class U>
    requires std::constructible_from<U, const T&>
  operator std::map<std::string, U>() const {
    std::map<std::string, U> m;
    for (const auto& e : entries_) m.emplace_hint(m.end(), std::string(e.first.view()), U(e.second));
    return m;
  }

  friend bool operator==(const Map& a, const Map& b) { return a.entries_ == b.entries_; }

 private:
  friend struct detail::StorageAccess;
  const value_type* LowerBound(std::string_view k) const noexcept {
    return std::lower_bound(begin(), end(), k, [](const value_type& e, std::string_view x) { return e.first < x; });
  }
  value_type& Slot(std::string_view k) {
    const value_type* at = LowerBound(k);
    if (at != end() && at->first == k) return const_cast<value_type&>(*at);
    return *InsertAt(static_cast<size_type>(at - begin()), k, T());
  }
  value_type* InsertAt(size_type i, std::string_view k, T v) {
    entries_.emplace_back(value_type{Text(k), std::move(v)});
    // Shift the entries after i one place up and put the new one at i.
    for (size_type j = entries_.size() - 1; j > i; --j) std::swap(entries_[j], entries_[j - 1]);
    return &entries_[i];
  }
  // After entries were filled in document order: byte order of the keys, and of several
  // entries with one key only the last.
  void SortKeepingLast() {
    value_type* b = entries_.data();
    const size_type n = entries_.size();
    std::vector<std::uint32_t> keep;
    if (detail::OrderKeepingLast(n ? &b[0].first : nullptr, sizeof(value_type), n, keep)) return;
    // Bring each kept entry to its place (keep[i] goes to i), by swaps: `at` tells which
    // entry stands at each place, `where` where each entry stands.
    std::vector<std::uint32_t> at(n), where(n);
    for (std::uint32_t i = 0; i < n; ++i) at[i] = where[i] = i;
    for (std::uint32_t i = 0; i < keep.size(); ++i) {
      const std::uint32_t j = keep[i], p = where[j];
      if (p == i) continue;
      std::swap(b[i], b[p]);
      where[at[i]] = p;
      at[p] = at[i];
      at[i] = j;
      where[j] = i;
    }
    while (entries_.size() > keep.size()) entries_.pop_back();
  }
  List<value_type> entries_;
};

// Storage of a record-valued property: the record on the heap (or in the decoding arena),
// only when present. It keeps a record's own size small whatever it nests (and lets a record
// hold itself), and moves cheaply.
template <class T>
class OptionalBox {
 public:
  OptionalBox() = default;
  OptionalBox(const OptionalBox& o) : p_(o.get() ? Tag(new T(*o.get()), false) : 0) {}
  OptionalBox(OptionalBox&& o) noexcept : p_(o.p_) { o.p_ = 0; }
  OptionalBox& operator=(const OptionalBox& o) {
    if (this != &o) {
      std::uintptr_t n = o.get() ? Tag(new T(*o.get()), false) : 0;
      reset();
      p_ = n;
    }
    return *this;
  }
  OptionalBox& operator=(OptionalBox&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = 0;
    }
    return *this;
  }
  // A record in an arena is not assigned in place (its destructor may be skipped with the
  // arena's, so what it took over would be lost): the box gets a record of its own instead.
  OptionalBox& operator=(T v) {
    if (p_ && !(p_ & 1)) {
      *get() = std::move(v);
    } else {
      T* fresh = new T(std::move(v));
      reset();
      p_ = Tag(fresh, false);
    }
    return *this;
  }
  ~OptionalBox() { reset(); }
  bool has_value() const { return p_ != 0; }
  explicit operator bool() const { return p_ != 0; }
  const T& operator*() const { return *get(); }
  T& operator*() { return *get(); }
  const T* operator->() const { return get(); }
  T* operator->() { return get(); }
  T& emplace() {
    reset();
    T* t = new T();
    p_ = Tag(t, false);
    return *t;
  }
  void reset() {
    if (!p_) return;
    if (!(p_ & 1)) delete get();
    else if (!detail::ArenaTrivial<T>::get()) get()->~T();
    p_ = 0;
  }

 private:
  friend struct detail::StorageAccess;
  static std::uintptr_t Tag(T* p, bool in_arena) { return reinterpret_cast<std::uintptr_t>(p) | (in_arena ? 1u : 0u); }
  T* get() const { return reinterpret_cast<T*>(p_ & ~static_cast<std::uintptr_t>(1)); }
  std::uintptr_t p_ = 0;  // the record, with bit 0 set when it lives in an arena
};

// The storage of a nullable property: an optional storage S (std::optional or OptionalBox)
// that can also be present as null, which is written as JSON null. Absent, null and a value
// are three states.
template <class S>
class Nullable {
 public:
  using value_type = std::remove_cvref_t<decltype(*std::declval<S&>())>;
  bool has_value() const { return s_.has_value(); }
  explicit operator bool() const { return s_.has_value(); }
  bool is_null() const { return null_; }
  const value_type& operator*() const { return *s_; }
  value_type& operator*() { return *s_; }
  const value_type* operator->() const { return &*s_; }
  Nullable& operator=(value_type v) {
    s_ = std::move(v);
    null_ = false;
    return *this;
  }
  void set_null() {
    s_.reset();
    null_ = true;
  }
  void clear_null() { null_ = false; }
  void reset() {
    s_.reset();
    null_ = false;
  }
  S& storage() { return s_; }
  const S& storage() const { return s_; }

 private:
  S s_;
  bool null_ = false;
};

namespace detail {
// What the codec does to storage that users cannot: place values in an arena.
struct StorageAccess {
  // Gives `to` the arena of `from`, which is left without one; answers the arena `to` held,
  // for the caller to free once nothing lives in it any more.
  static Arena* TakeArena(ArenaHold& to, ArenaHold& from) noexcept {
    Arena* old = to.a_;
    to.a_ = from.a_;
    from.a_ = nullptr;
    return old;
  }
  // Bytes the hold's arena holds in chunks (0 without one).
  static std::size_t ArenaBytes(const ArenaHold& h) noexcept { return h.a_ ? h.a_->Reserved() : 0; }
  // The arena of a hold, made when it has none.
  static Arena& ArenaOf(ArenaHold& h, std::size_t hint) {
    if (!h.a_) h.a_ = new Arena(hint);
    return *h.a_;
  }
  // Makes t a view of a NUL-terminated copy of s in the arena.
  static void SetText(Text& t, std::string_view s, Arena& a) {
    if (s.empty()) {
      t.clear();
      return;
    }
    const char* p = a.CopyText(s);
    t.Release();
    t.p_ = p;
    t.n_ = s.size();
    t.heap_ = 0;
  }
  // Replaces the list's elements by n new empty ones, in the arena (or on the heap when there
  // is none); returns the first.
  template <class T>
  static T* ResetList(List<T>& l, std::size_t n, Arena* a) {
    if (n > 0x7fffffffu) throw std::length_error("List too long");
    l.Release();
    l.SetEmpty();
    if (n == 0) return nullptr;
    T* d = a ? static_cast<T*>(a->Allocate(n * sizeof(T), alignof(T))) : std::allocator<T>().allocate(n);
    l.heap_ = a ? 0 : 1;
    std::uninitialized_value_construct_n(d, n);
    l.data_ = d;
    l.size_ = static_cast<std::uint32_t>(n);
    l.cap_ = static_cast<std::uint32_t>(n);
    return d;
  }
  // Replaces the map's entries by n new empty ones in the arena, to be filled in document
  // order and then put in order by FinishMap.
  template <class T>
  static typename Map<T>::value_type* ResetMap(Map<T>& m, std::size_t n, Arena* a) {
    return ResetList(m.entries_, n, a);
  }
  // Adds n new empty entries after the map's own, to be filled in document order and then
  // put in order by FinishMap (where a key comes twice, the later entry wins). The entries
  // stay where the map's storage is: in the arena when they are there or the map is empty
  // (and there is an arena), else on the heap. Returns the first new entry.
  template <class T>
  static typename Map<T>::value_type* ExtendMap(Map<T>& m, std::size_t n, Arena* a) {
    using E = typename Map<T>::value_type;
    List<E>& l = m.entries_;
    const std::size_t old = l.size();
    if (n > 0x7fffffffu - old) throw std::length_error("List too long");
    if (old == 0) return ResetList(l, n, a);
    const bool in_arena = !l.heap_ && a;
    E* d = in_arena ? static_cast<E*>(a->Allocate((old + n) * sizeof(E), alignof(E)))
                    : std::allocator<E>().allocate(old + n);
    std::uninitialized_move(l.begin(), l.end(), d);
    std::uninitialized_value_construct_n(d + old, n);
    l.Release();
    l.data_ = d;
    l.size_ = static_cast<std::uint32_t>(old + n);
    l.cap_ = static_cast<std::uint32_t>(old + n);
    l.heap_ = in_arena ? 0 : 1;
    return d + old;
  }
  template <class T>
  static void FinishMap(Map<T>& m) {
    m.SortKeepingLast();
  }
  // Makes the box present with a new empty record in the arena.
  template <class T>
  static T& EmplaceBox(OptionalBox<T>& b, Arena& a) {
    b.reset();
    T* t = ::new (a.Allocate(sizeof(T), alignof(T))) T();
    b.p_ = OptionalBox<T>::Tag(t, true);
    return *t;
  }
};
}  // namespace detail

}  // namespace quorvane
