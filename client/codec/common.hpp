#pragma once
// What the codec's parts share (not part of the codec's interface).
#include <string>
#include <string_view>

#include "quorvane/codec.hpp"

namespace quorvane::codec {

inline void* FieldPtr(void* rec, const FieldDesc& f) { return static_cast<char*>(rec) + f.offset; }
inline const void* FieldPtr(const void* rec, const FieldDesc& f) {
  return static_cast<const char*>(rec) + f.offset;
}

// Appends s to out as a JSON string, as the writer writes it (the quoted keys of a descriptor).
void WriteStringTo(std::string_view s, std::string& out);

}  // namespace quorvane::codec
