// The arena behind decoded records, and the text type's stream output.
#include "quorvane/storage.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <ostream>

namespace quorvane {

namespace {
// Chunks of this size and more are mapped directly, aligned to it and marked for huge pages:
// a large answer then costs one page fault per 2 MiB instead of one per 4 KiB.
constexpr std::size_t kLargeChunk = std::size_t{2} << 20;
constexpr std::size_t kFirstChunkMin = 1024;

// Freed chunks of exactly kLargeChunk bytes are kept for the next large answer, as many as the
// codec's cache allows (CodecCache: half of it), at most kMaxCachedChunks: the kernel zeroes
// every fresh page, and for a large answer that costs a tenth of decoding. Small answers never
// use such chunks, so nothing is kept for them.
constexpr std::size_t kMaxCachedChunks = 512;

class ChunkCache {
 public:
  void* Take() {
    std::lock_guard<std::mutex> lock(mu_);
    return n_ ? chunks_[--n_] : nullptr;
  }
  bool Keep(void* c) {
    const std::size_t limit = std::min(kMaxCachedChunks, CodecCache() / 2 / kLargeChunk);
    std::lock_guard<std::mutex> lock(mu_);
    if (n_ >= limit) return false;
    chunks_[n_++] = c;
    return true;
  }
  // Gives back the chunks beyond what the cache now allows.
  void Trim() {
    const std::size_t limit = std::min(kMaxCachedChunks, CodecCache() / 2 / kLargeChunk);
    std::lock_guard<std::mutex> lock(mu_);
    while (n_ > limit) ::munmap(chunks_[--n_], kLargeChunk);
  }

 private:
  std::mutex mu_;
  void* chunks_[kMaxCachedChunks] = {};
  std::size_t n_ = 0;
};

ChunkCache& Cache() {
  static ChunkCache* cache = new ChunkCache();  // never destroyed: arenas may end during exit
  return *cache;
}

std::atomic<std::size_t> g_codec_cache{kDefaultCodecCache};

// Bytes held in the chunks of every arena of the process.
std::atomic<std::size_t> g_arena_bytes{0};

}  // namespace

std::size_t CodecCache() { return g_codec_cache.load(std::memory_order_relaxed); }

void SetCodecCache(std::size_t bytes) {
  g_codec_cache.store(bytes, std::memory_order_relaxed);
  Cache().Trim();
}

struct Arena::Chunk {
  Chunk* next;
  std::size_t bytes;  // the whole chunk, this header included
  bool mapped;
};

Arena::Arena(std::size_t hint) : next_size_(std::clamp(hint, kFirstChunkMin, kLargeChunk)) {}

Arena::~Arena() {
  g_arena_bytes.fetch_sub(reserved_, std::memory_order_relaxed);
  for (Chunk* c = chunks_; c;) {
    Chunk* next = c->next;
    if (!c->mapped) std::free(c);
    else detail::GiveHugeChunks(c, c->bytes);
    c = next;
  }
}

void Arena::Adopt(Arena& other) noexcept {
  if (!other.chunks_) return;
  // Our current chunk stays first, so that allocation goes on where it was.
  Chunk* last = other.chunks_;
  while (last->next) last = last->next;
  if (chunks_) {
    last->next = chunks_->next;
    chunks_->next = other.chunks_;
  } else {
    chunks_ = other.chunks_;
    cur_ = other.cur_;
    end_ = other.end_;
  }
  reserved_ += other.reserved_;
  other.chunks_ = nullptr;
  other.cur_ = other.end_ = 0;
  other.reserved_ = 0;
}

void Arena::AddChunk(std::size_t at_least) {
  std::size_t bytes = std::max(next_size_, at_least + sizeof(Chunk) + alignof(std::max_align_t));
  void* mem = nullptr;
  bool mapped = false;
  if (bytes >= kLargeChunk) bytes = (bytes + kLargeChunk - 1) & ~(kLargeChunk - 1);
  if (bytes > limit_ || reserved_ > limit_ - bytes) throw ArenaLimit();
  if (bytes >= kLargeChunk) {
    mem = detail::TakeHugeChunks(bytes);
    mapped = true;
  } else {
    mem = std::malloc(bytes);
    if (!mem) throw std::bad_alloc();
  }
  Chunk* c = static_cast<Chunk*>(mem);
  c->bytes = bytes;
  c->mapped = mapped;
  c->next = chunks_;
  chunks_ = c;
  cur_ = reinterpret_cast<std::uintptr_t>(c + 1);
  end_ = reinterpret_cast<std::uintptr_t>(mem) + bytes;
  reserved_ += bytes;
  g_arena_bytes.fetch_add(bytes, std::memory_order_relaxed);
  // Later chunks grow, up to the huge-page size.
  next_size_ = std::min(kLargeChunk, next_size_ * 2);
}

void* Arena::AllocateSlow(std::size_t n, std::size_t align) {
  AddChunk(n + align);
  return Allocate(n, align);
}

std::ostream& operator<<(std::ostream& os, const Text& t) { return os << t.view(); }

void Text::FreeHeap(const char* p) noexcept { delete[] p; }

namespace detail {

std::size_t LiveArenaBytes() { return g_arena_bytes.load(std::memory_order_relaxed); }

void* TakeHugeChunks(std::size_t bytes) {
  if (bytes == kLargeChunk)
    if (void* mem = Cache().Take()) return mem;
  // Map one huge page more than needed and trim both ends to a 2 MiB boundary.
  void* raw = ::mmap(nullptr, bytes + kLargeChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargeChunk - 1) & ~(kLargeChunk - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + bytes;
  const std::uintptr_t raw_end = start + bytes + kLargeChunk;
  if (raw_end > tail) ::munmap(reinterpret_cast<void*>(tail), raw_end - tail);
  void* mem = reinterpret_cast<void*>(aligned);
  AdviseHugePages(mem, bytes);
  return mem;
}

void GiveHugeChunks(void* mem, std::size_t bytes) {
  if (bytes != kLargeChunk || !Cache().Keep(mem)) ::munmap(mem, bytes);
}

void AdviseHugePages(void* p, std::size_t n) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t from = (start + kLargeChunk - 1) & ~(kLargeChunk - 1);
  const std::uintptr_t to = (start + n) & ~(kLargeChunk - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace detail

namespace detail {
bool OrderKeepingLast(const Text* first, std::size_t stride, std::size_t n, std::vector<std::uint32_t>& keep) {
  auto key = [&](std::size_t i) {
    return reinterpret_cast<const Text*>(reinterpret_cast<const char*>(first) + i * stride)->view();
  };
  bool ordered = true;
  for (std::size_t i = 1; i < n && ordered; ++i) ordered = key(i - 1) < key(i);
  if (ordered) return true;
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  keep.clear();
  for (std::size_t i = 0; i < n; ++i)
    if (i + 1 == n || key(order[i]) != key(order[i + 1])) keep.push_back(order[i]);  // a later one wins
  return false;
}
}  // namespace detail

}  // namespace quorvane
