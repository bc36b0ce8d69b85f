// The codec's descriptors: the scalar type descriptors, each record's descriptor (its
// properties in key order, the hash of their keys, the strict reading's order of required
// keys), the property-by-property copy and move of records, and whether a record in an arena
// owns anything outside it.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "quorvane/codec.hpp"
#include "quorvane/codec/common.hpp"
#include "qv/core/ascii.hpp"

namespace quorvane::codec {

// ---- descriptors ----

const TypeDesc kTextDesc{.kind = Kind::kText, .name = "string"};
const TypeDesc kBoolDesc{.kind = Kind::kBool, .name = "bool"};
const TypeDesc kInt32Desc{.kind = Kind::kInt32, .name = "int32"};
const TypeDesc kInt64Desc{.kind = Kind::kInt64, .name = "int64"};
const TypeDesc kDateTimeDesc{.kind = Kind::kDateTime, .name = "date-time"};
const TypeDesc kAnyDesc{.kind = Kind::kAny, .name = "any"};

static inline std::uint32_t HashKey(std::string_view k) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : k) h = (h ^ c) * 16777619u;
  return h;
}

// Byte equality of two keys, inline: keys are short, and a call to memcmp per key costs more
// than the comparison.
static inline bool SameKey(std::string_view a, std::string_view b) {
  size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  std::uint64_t x, y;
  while (n >= 8) {
    std::memcpy(&x, p, 8);
    std::memcpy(&y, q, 8);
    if (x != y) return false;
    p += 8;
    q += 8;
    n -= 8;
  }
  for (; n; --n)
    if (*p++ != *q++) return false;
  return true;
}

RecordDesc::RecordDesc(std::string_view n, std::span<const FieldInit> init, std::span<const std::size_t> offsets,
                       const TypeDesc* s, std::span<const std::string_view> required_order)
    : name(n), self(s) {
  fields.reserve(init.size());
  for (size_t i = 0; i < init.size(); ++i)
    fields.push_back(FieldDesc{init[i].key, init[i].name, &init[i].type(), offsets[i], init[i].required});
  // Property order is the byte order of the JSON keys.
  std::stable_sort(fields.begin(), fields.end(), [](const FieldDesc& a, const FieldDesc& b) { return a.key < b.key; });
  std::uint32_t marks = 0;
  for (auto& fd : fields) {
    has_required = has_required || fd.required;
    // Nullable properties take the general paths of the reader and the writer.
    fd.kind = fd.type->opt_null ? Kind::kOptional : fd.type->elem->kind;
    if (fd.type->elem->kind == Kind::kMap || fd.type->elem->kind == Kind::kRecord) fd.mark = marks++;
    char head[8] = {};
    std::memcpy(head, fd.key.data(), std::min<size_t>(8, fd.key.size()));
    std::memcpy(&fd.prefix, head, 8);
  }
  for (const auto& fd : fields) {
    std::string q;
    WriteStringTo(fd.key, q);
    q.push_back(':');
    quoted.push_back(std::move(q));
  }
  size_t cap = 4;
  while (cap < fields.size() * 2) cap *= 2;
  slots.assign(cap, -1);
  for (size_t i = 0; i < fields.size(); ++i) {
    size_t at = HashKey(fields[i].key) & (cap - 1);
    while (slots[at] >= 0) at = (at + 1) & (cap - 1);
    slots[at] = static_cast<std::int32_t>(i);
  }
  // The required keys a strict reading tests: those named first, in their order, then the
  // others in property order.
  for (std::string_view k : required_order) {
    const int i = Find(k);
    if (i >= 0 && fields[static_cast<size_t>(i)].required &&
        std::find(required.begin(), required.end(), i) == required.end())
      required.push_back(i);
  }
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].required && std::find(required.begin(), required.end(), static_cast<std::int32_t>(i)) == required.end())
      required.push_back(static_cast<std::int32_t>(i));
}

int RecordDesc::Find(std::string_view key) const {
  const size_t mask = slots.size() - 1;
  for (size_t at = HashKey(key) & mask;; at = (at + 1) & mask) {
    const std::int32_t i = slots[at];
    if (i < 0) return -1;
    if (SameKey(fields[static_cast<size_t>(i)].key, key)) return i;
  }
}
int RecordDesc::FindFold(std::string_view key) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (qv::EqualFoldASCII(fields[i].key, key)) return static_cast<int>(i);
  return -1;
}

void CopyFields(const RecordDesc& desc, void* to, const void* from) {
  for (const auto& f : desc.fields)
    f.type->opt_copy(static_cast<char*>(to) + f.offset, static_cast<const char*>(from) + f.offset);
}

void MoveFields(const RecordDesc& desc, void* to, void* from) noexcept {
  for (const auto& f : desc.fields)
    f.type->opt_move(static_cast<char*>(to) + f.offset, static_cast<char*>(from) + f.offset);
}

void MoveRecord(const RecordDesc& desc, void* to, ArenaHold& to_hold, void* from, ArenaHold& from_hold) noexcept {
  std::unique_ptr<Arena> old(detail::StorageAccess::TakeArena(to_hold, from_hold));
  MoveFields(desc, to, from);
}

namespace {
bool TypeArenaTrivial(const TypeDesc& t, std::vector<const RecordDesc*>& open);

bool RecordArenaTrivial(const RecordDesc& rd, std::vector<const RecordDesc*>& open) {
  const signed char known = rd.arena_trivial.load(std::memory_order_relaxed);
  if (known >= 0) return known != 0;
  // A record met again inside itself adds nothing that it does not already own.
  if (std::find(open.begin(), open.end(), &rd) != open.end()) return true;
  open.push_back(&rd);
  bool trivial = true;
  for (const auto& f : rd.fields) trivial = trivial && TypeArenaTrivial(*f.type, open);
  open.pop_back();
  // "true" holds for sure only once no enclosing record is still being decided.
  if (!trivial || open.empty()) rd.arena_trivial.store(trivial ? 1 : 0, std::memory_order_relaxed);
  return trivial;
}

bool TypeArenaTrivial(const TypeDesc& t, std::vector<const RecordDesc*>& open) {
  switch (t.kind) {
    case Kind::kAny: return false;
    case Kind::kList:
    case Kind::kMap:
    case Kind::kOptional: return TypeArenaTrivial(*t.elem, open);
    case Kind::kRecord: return RecordArenaTrivial(t.record(), open);
    default: return true;
  }
}
}  // namespace

bool IsArenaTrivial(const RecordDesc& desc) {
  const signed char known = desc.arena_trivial.load(std::memory_order_relaxed);
  if (known >= 0) return known != 0;
  std::vector<const RecordDesc*> open;
  return RecordArenaTrivial(desc, open);
}

}  // namespace quorvane::codec
