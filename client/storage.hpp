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
// Destructors always run (a nested any-value or map still frees its heap parts); only the
// arena's memory is given back at once, when the record that holds it ends.
#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvane {

namespace detail {
struct StorageAccess;
}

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

 private:
  struct Chunk;
  void* AllocateSlow(std::size_t n, std::size_t align);
  void AddChunk(std::size_t at_least);
  std::uintptr_t cur_ = 0;
  std::uintptr_t end_ = 0;
  Chunk* chunks_ = nullptr;
  std::size_t next_size_;
  std::size_t reserved_ = 0;
};

// The arena of a record that was decoded: made on first use, carried along by moves, never
// by copies (a copy holds its content on the heap). Assigning from another hold keeps both
// arenas, since the assigned record's old values may still be in its own until they are
// replaced.
class ArenaHold {
 public:
  ArenaHold() noexcept = default;
  ArenaHold(const ArenaHold&) noexcept {}
  ArenaHold(ArenaHold&& o) noexcept : a_(o.a_) { o.a_ = nullptr; }
  ArenaHold& operator=(const ArenaHold&) noexcept { return *this; }
  ArenaHold& operator=(ArenaHold&& o) noexcept {
    if (this != &o && o.a_) {
      if (!a_) {
        a_ = o.a_;
      } else {
        a_->Adopt(*o.a_);
        delete o.a_;
      }
      o.a_ = nullptr;
    }
    return *this;
  }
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

  friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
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
    if (heap_) delete[] p_;
  }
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
    if (n > cap_) Regrow(n);
  }
  template <class... A>
  T& emplace_back(A&&... a) {
    if (size_ == cap_) Regrow(cap_ ? 2 * static_cast<size_type>(cap_) : 4);
    T* e = ::new (static_cast<void*>(data_ + size_)) T(std::forward<A>(a)...);
    ++size_;
    return *e;
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  void pop_back() noexcept { data_[--size_].~T(); }
  void clear() noexcept {
    std::destroy(data_, data_ + size_);
    size_ = 0;
  }

  template <class U>
    requires std::constructible_from<U, const T&>
  operator std::vector<U>() const {
    return std::vector<U>(begin(), end());
  }
  std::vector<T> vec() const { return std::vector<T>(begin(), end()); }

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
    std::destroy(data_, data_ + size_);
    if (heap_) std::allocator<T>().deallocate(data_, cap_);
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
  OptionalBox& operator=(T v) {
    if (p_) *get() = std::move(v);
    else p_ = Tag(new T(std::move(v)), false);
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
    if (p_ & 1) get()->~T();
    else delete get();
    p_ = 0;
  }

 private:
  friend struct detail::StorageAccess;
  static std::uintptr_t Tag(T* p, bool in_arena) { return reinterpret_cast<std::uintptr_t>(p) | (in_arena ? 1u : 0u); }
  T* get() const { return reinterpret_cast<T*>(p_ & ~static_cast<std::uintptr_t>(1)); }
  std::uintptr_t p_ = 0;  // the record, with bit 0 set when it lives in an arena
};

namespace detail {
// What the codec does to storage that users cannot: place values in an arena.
struct StorageAccess {
  // The arena of a hold, made when it has none.
  static Arena& ArenaOf(ArenaHold& h, std::size_t hint) {
    if (!h.a_) h.a_ = new Arena(hint);
    return *h.a_;
  }
  static const Arena* ArenaIn(const ArenaHold& h) { return h.a_; }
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
  // Replaces the list's elements by n new empty ones in the arena; returns the first.
  template <class T>
  static T* ResetList(List<T>& l, std::size_t n, Arena& a) {
    if (n > 0x7fffffffu) throw std::length_error("List too long");
    l.Release();
    l.SetEmpty();
    if (n == 0) return nullptr;
    T* d = static_cast<T*>(a.Allocate(n * sizeof(T), alignof(T)));
    std::uninitialized_value_construct_n(d, n);
    l.data_ = d;
    l.size_ = static_cast<std::uint32_t>(n);
    l.cap_ = static_cast<std::uint32_t>(n);
    return d;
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
